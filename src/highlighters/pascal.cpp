/*
 * Splits Object Pascal source into tokens, one for each AdvanceToken call. A comment or directive
 * left open is finished first; otherwise the byte at the scan position selects a rule through a
 * table. The range carries context between tokens and lines: an open comment, a property
 * declaration, an exports clause or assembler code, and inside assembler code the comment ranges
 * have variants that lead back to it. Words are looked up by a letter-sum hash, then accepted or
 * refused according to the language version, the package setting and the current range.
 */
#include "highlighters/pascal.h"

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::At;
using scan::IsDigit;
using scan::IsHexDigit;
using scan::IsLineEnd;
using scan::kNotLineEnd;
using scan::NotBreakOr;
using scan::SkipWhile;

using Kind = TPascalHighlighter::TtkTokenKind;
using Range = TPascalHighlighter::TRangeState;
using Version = TPascalHighlighter::TDelphiVersion;

// ----- tables --------------------------------------------------------------------------------

constexpr scan::ByteTable kIdent = scan::AlnumAnd("_");

// Keyword hash values: letters 1..26 regardless of case, '_' 31, everything else 0.
constexpr std::array<int, 256> kHashValue = [] {
    auto t = scan::LetterValues<int>();
    // This value never enters a keyword hash, because HashOf stops at the first byte that is not a
    // letter; the table also goes to the word comparison in IdentifierProc.
    t['_'] = 31;
    return t;
}();

// When a word is a keyword.
enum Condition : std::uint8_t {
    cAlways,
    cPackage,            // only in package sources
    cProperty,           // only inside a property declaration
    cPropertyOrExports,  // inside a property declaration or an exports clause
    cExports,            // only inside an exports clause
};

// What a recognised keyword does to the range.
enum Action : std::uint8_t { aNone, aEnd, aAsm, aProperty, aExports };
// The range an action sets (aNone, first, sets none).
constexpr Range kRangeAfter[] = {Range::NoRange, Range::NoRange, Range::InAsm, Range::InProperty,
                                 Range::InExports};

// The defaults describe a plain reserved word: active everywhere, from the first version on, with
// no effect on the range. An empty {} in the version column is the enum's zero value, dvDelphi1.
struct Keyword {
    std::string_view word;
    Condition condition = cAlways;
    Version since = TPascalHighlighter::dvDelphi1;
    Action action = aNone;
};

constexpr Keyword kKeywords[] = {
    // always
    {"Absolute"},
    {"Abstract"},
    {"And"},
    {"Array"},
    {"As"},
    {"Asm", cAlways, {}, aAsm},
    {"Assembler"},
    {"Begin"},
    {"Case"},
    {"Class"},
    {"Const"},
    {"Constructor"},
    {"Default"},
    {"Destructor"},
    {"Div"},
    {"Do"},
    {"Downto"},
    {"Dynamic"},
    {"Else"},
    {"End", cAlways, {}, aEnd},
    {"Except"},
    {"Export"},
    {"Exports", cAlways, {}, aExports},
    {"External"},
    {"Far"},
    {"File"},
    {"Finally"},
    {"For"},
    {"Forward"},
    {"Function"},
    {"Goto"},
    {"If"},
    {"Implementation"},
    {"In"},
    {"Inherited"},
    {"Initialization"},
    {"Inline"},
    {"Interface"},
    {"Is"},
    {"Label"},
    {"Library"},
    {"Message"},
    {"Mod"},
    {"Near"},
    {"Nil"},
    {"Not"},
    {"Object"},
    {"Of"},
    {"on"},
    {"Or"},
    {"Out"},
    {"Override"},
    {"Packed"},
    {"Pascal"},
    {"Private"},
    {"Procedure"},
    {"Program"},
    {"Property", cAlways, {}, aProperty},
    {"Protected"},
    {"Public"},
    {"Published"},
    {"Raise"},
    {"Record"},
    {"Register"},
    {"Repeat"},
    {"Set"},
    {"Shl"},
    {"Shr"},
    {"String"},
    {"Then"},
    {"To"},
    {"Try"},
    {"Type"},
    {"Unit"},
    {"Until"},
    {"Uses"},
    {"Var"},
    {"Virtual"},
    {"While"},
    {"With"},
    {"Xor"},
    // by language version
    {"Cdecl", cAlways, TPascalHighlighter::dvDelphi2},
    {"Finalization", cAlways, TPascalHighlighter::dvDelphi2},
    {"Stdcall", cAlways, TPascalHighlighter::dvDelphi2},
    {"Automated", cAlways, TPascalHighlighter::dvDelphi3},
    {"Dispid", cAlways, TPascalHighlighter::dvDelphi3},
    {"Dispinterface", cAlways, TPascalHighlighter::dvDelphi3},
    {"Resourcestring", cAlways, TPascalHighlighter::dvDelphi3},
    {"Safecall", cAlways, TPascalHighlighter::dvDelphi3},
    {"Stringresource", cAlways, TPascalHighlighter::dvDelphi3},
    {"Threadvar", cAlways, TPascalHighlighter::dvDelphi3},
    {"overload", cAlways, TPascalHighlighter::dvDelphi4},
    {"Reintroduce", cAlways, TPascalHighlighter::dvDelphi4},
    {"deprecated", cAlways, TPascalHighlighter::dvDelphi6},
    {"platform", cAlways, TPascalHighlighter::dvDelphi6},
    {"Final", cAlways, TPascalHighlighter::dvDelphi8},
    {"Helper", cAlways, TPascalHighlighter::dvDelphi8},
    {"Operator", cAlways, TPascalHighlighter::dvDelphi8},
    {"Sealed", cAlways, TPascalHighlighter::dvDelphi8},
    // package sources
    {"contains", cPackage},
    {"package", cPackage},
    {"requires", cPackage},
    // context words
    {"Nodefault", cProperty},
    {"Read", cProperty},
    {"Stored", cProperty},
    {"Write", cProperty},
    {"Readonly", cProperty, TPascalHighlighter::dvDelphi3},
    {"Writeonly", cProperty, TPascalHighlighter::dvDelphi3},
    {"Implements", cProperty, TPascalHighlighter::dvDelphi4},
    {"Index", cPropertyOrExports},
    {"name", cExports}};
constexpr int kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);
// Adding or removing a keyword means changing this number too, which catches an entry lost or
// duplicated by accident.
static_assert(kKeywordCount == 111);

// Hash values of the letters only: the run of letters ends at the first 0.
constexpr std::array<std::uint8_t, 256> kLetterHash = scan::LetterValues<std::uint8_t>();

// The sum ignores letter order and case, so "Stringresource" and "Resourcestring" share a value
// and a matching hash alone does not prove a match.
constexpr int HashOf(std::string_view s) {
    int h = 0;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Setting bit 0x20 folds upper case onto lower case, so one range test covers both; '@'
        // and '[' become values just outside a..z and still end the word.
        if ((u | 0x20) < 'a' || (u | 0x20) > 'z') break;
        h += kHashValue[u];
    }
    return h;
}

// The keyword check table: candidates per hash value.
constexpr auto kSlots = kw::BuildKeywordTable<TPascalHighlighter::kKeywordTableSize>(
    std::to_array(kKeywords), [](const Keyword& k) { return HashOf(k.word); });
// "If" is 9 + 6 and "End" is 5 + 14 + 4. The value 191 is the last index of a table of 192, so a
// keyword with a larger sum needs a larger kKeywordTableSize.
static_assert(HashOf("If") == 15 && HashOf("End") == 23 && HashOf("Initialization") == 168 &&
              HashOf("Stringresource") == 191);
static_assert(kSlots.Candidates(63).size() == 5);  // Public, Record, Array, Try, Inline

// Whether a keyword counts under the language version, the kind of source and the range.
constexpr bool IsActive(const Keyword& k, Version version, bool packageSource, Range range) {
    // The version is tested before the context, so "Readonly" inside a property declaration is
    // still an identifier below Delphi 3.
    if (version < k.since) return false;
    switch (k.condition) {
        case cAlways:
            return true;
        case cPackage:
            return packageSource;
        case cProperty:
            return range == Range::InProperty;
        case cPropertyOrExports:
            return range == Range::InProperty || range == Range::InExports;
        case cExports:
            return range == Range::InExports;
    }
    return false;
}

enum Rule : std::uint8_t {
    rSymbol,     // and every other byte, which stands alone
    rLineBreak,  // NUL, LF or CR
    rSpace,
    rIdentifier,
    rNumber,
    rHex,
    rCharCode,
    rString,
    rOpenBrace,
    rOpenParen,
    rSlash,
    rDot,  // "..", ".)", "."
    rSemicolon,
    rOperator,
    rStray,
};

// These bytes can begin a two-byte symbol such as ":=", ">=", "<=", "<>" or "@@"; a byte that is
// not listed and has no rule of its own stands alone.
constexpr rules::Operators kOperators = {
    {":>", rules::kAssign},
    {"<", rules::kAssign | rules::kArrow},
    {"@", rules::kDoubled},
};

// Built in layers, where a later assignment replaces an earlier one: general word rules, then
// operators, then the bytes with their own scanning code.
constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::WordDispatch(rSymbol, rLineBreak, rSpace, rIdentifier, rNumber);
    kOperators.Route(t, rSymbol, rOperator);
    scan::SetRules(t, {{"$", rHex},
                       {"#", rCharCode},
                       {"'", rString},
                       {"{", rOpenBrace},
                       {"(", rOpenParen},
                       {"/", rSlash},
                       {".", rDot},
                       {";", rSemicolon},
                       {"|", rStray}});
    // Bytes from 127 up are stray even where an encoding would use them for letters, so they never
    // join an identifier.
    for (int c = 127; c <= 255; ++c) t[c] = rStray;
    return t;
}();

// The rows follow the numeric order of the token kinds, from Asm at 0 to Char at 13.
constexpr TTokenKindRow kKinds[] = {
    {Kind::Asm, "Asm", "Assembler"},
    {Kind::Comment, "Comment", "Comment", {.Style = fsItalic}},
    {Kind::Identifier, "Identifier", "Identifier"},
    {Kind::Key, "Key", "Reserved Word", {.Style = fsBold}},
    {Kind::EndOfLine, "EndOfLine"},
    {Kind::Number, "Number", "Number"},
    {Kind::Space, "Space", "Space"},
    {Kind::String, "String", "String"},
    {Kind::Symbol, "Symbol", "Symbol"},
    {Kind::Unknown, "Unknown", "Symbol"},
    {Kind::Float, "Float", "Float"},
    {Kind::Hex, "Hex", "Hexadecimal"},
    {Kind::Directive, "Directive", "Preprocessor", {.Style = fsItalic}},
    {Kind::Char, "Char", "Character"},
};
static_assert(IsKindTable(kKinds));

// An opening brace counts as ordinary text here, so brace comments do not nest and the first '}'
// ends them.
constexpr std::array<bool, 256> kInBrace = NotBreakOr('}');

inline int PosOfLineEnd(const char* line, int pos) {
    return SkipWhile(line, pos, kNotLineEnd);
}

constexpr const char* kSampleText =
    "{ Syntax highlighting }\r\n"
    "procedure TForm1.Button1Click(Sender: TObject);\r\n"
    "var\r\n"
    "  Number, I, X: Integer;\r\n"
    "  S: string;\r\n"
    "begin\r\n"
    "  Number := 123456;\r\n"
    "  S := 'The sum is' + #32 + IntToStr(Number);\r\n"
    "  Caption := S;\r\n"
    "  for I := 0 to Number do\r\n"
    "  begin\r\n"
    "    Inc(X, Round(1.5 * I));\r\n"
    "    Dec(X, $FF);\r\n"
    "  end;\r\n"
    "  {$R+}\r\n"
    "  asm\r\n"
    "    MOV AX,1234H\r\n"
    "    MOV Number,AX\r\n"
    "  end;\r\n"
    "  {$R-}\r\n"
    "end;";

constexpr TLanguageInfo kLanguage{
    "TPascalHighlighter", "Object Pascal",
    "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc", kKinds,
    kSampleText};

}  // namespace

// ----- construction --------------------------------------------------------------------------

TPascalHighlighter::TPascalHighlighter() : TRangedHighlighter(kLanguage) {
    OfferStandardScheme();
}

void TPascalHighlighter::SetDelphiVersion(TDelphiVersion value) {
    if (value == fDelphiVersion) return;
    fDelphiVersion = value;
    // Together with SetPackageSource this keeps one rule: a package source implies Delphi 3 or
    // later. Going down to Delphi 2 gives up the package setting, and both fields are settled
    // before anyone is notified.
    if (value <= dvDelphi2) fPackageSource = false;
    NotifyChange(this);
}

void TPascalHighlighter::SetPackageSource(bool value) {
    if (value == fPackageSource) return;
    fPackageSource = value;
    // The same rule from the other side: turning package sources on under Delphi 1 or 2 raises the
    // version to Delphi 3. Turning them off leaves the version alone.
    if (value && fDelphiVersion <= dvDelphi2) fDelphiVersion = dvDelphi3;
    NotifyChange(this);
}

int TPascalHighlighter::KeywordHash(std::string_view word) {
    return HashOf(word);
}

// The stored kind is translated only when asked for, so the scanner can work with the real kinds.
// The opening "asm" is excluded because its range is already InAsm when it is reported, and it
// must still show as a keyword. The closing "end" needs no exception, since it has left the range
// by then.
int TPascalHighlighter::TokenKindOf() const {
    return InRange(TRangeState::InAsm) && !fAsmStart
               ? rules::KindInAsm<Kind>(fTokenKind, Kind::Directive)
               : fTokenKind;
}

// ----- scanning ------------------------------------------------------------------------------

void TPascalHighlighter::AdvanceToken() {
    // Cleared for every token, so the exception made for "asm" lasts exactly one token.
    fAsmStart = false;
    fTokenPos = fRun;
    // An open comment or directive has to be continued before the byte is looked at, or its text
    // on the next line would be read as code.
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InParenComment:
        case TRangeState::InParenCommentInAsm:
            ParenCommentContinuation();
            return;
        case TRangeState::InBraceComment:
        case TRangeState::InBraceCommentInAsm:
        case TRangeState::InDirective:
        case TRangeState::InDirectiveInAsm:
            BraceContinuation();
            return;
        default:
            break;
    }
    const unsigned char c = At(fLine, fRun);
    const std::uint8_t rule = kDispatch[c];
    // The two most frequent tokens go without the indirect jump of the switch.
    if (rule == rIdentifier) return IdentifierProc();
    if (rule == rSpace) return SpaceRunToken();
    const char next = c != 0 ? fLine[fRun + 1] : 0;  // never read past the NUL
    switch (rule) {
        case rLineBreak:
            LineBreakToken(c);
            break;
        case rNumber:
            NumberProc();
            break;
        case rHex:
            // The '$' is taken first and the digits follow, so "$FF" is one token of three bytes
            // and a lone '$' is still Hex.
            TakeToken(TtkTokenKind::Hex, 1);
            while (IsHexDigit(At(fLine, fRun))) ++fRun;
            break;
        case rCharCode:
            // Accepting '$' as well as hex digits keeps both "#32" and "#$0D" whole.
            TakeToken(TtkTokenKind::Char, 1);
            while (IsHexDigit(At(fLine, fRun)) || fLine[fRun] == '$') ++fRun;
            break;
        case rString:
            StringProc();
            break;
        case rOpenBrace: {
            // The range must be chosen before BraceContinuation runs, because that method reads
            // the token kind and the range to return to from it. The brace itself is not consumed
            // here; the continuation runs over it as text.
            const bool inAsm = InRange(TRangeState::InAsm);
            if (next == '$') {
                SetRange(inAsm ? TRangeState::InDirectiveInAsm : TRangeState::InDirective);
            } else {
                SetRange(inAsm ? TRangeState::InBraceCommentInAsm : TRangeState::InBraceComment);
            }
            BraceContinuation();
            break;
        }
        case rOpenParen:
            OpenParenProc();
            break;
        case rSlash:
            // Under Delphi 1 the two slashes are two separate symbols and the rest of the line is
            // scanned as code.
            if (next == '/' && fDelphiVersion >= dvDelphi2) {
                SetKind(TtkTokenKind::Comment);
                fRun = PosOfLineEnd(fLine, fRun);
            } else {
                SymbolToken(1);
            }
            break;
        case rDot:
            // Besides the range "..", the pair ".)" is one symbol, the alternative spelling of
            // ']'; OpenParenProc does the same for "(.".
            SymbolToken((next == '.' || next == ')') ? 2 : 1);
            break;
        case rSemicolon:
            SymbolToken(1);
            // The semicolon ends the clause, so "read", "index" or "name" after it are identifiers
            // again. Other ranges are kept, which matters in assembler code.
            if (InRange(TRangeState::InProperty) || InRange(TRangeState::InExports))
                SetRange(TRangeState::NoRange);
            break;
        case rStray:
            StrayToken(TtkTokenKind::Unknown);
            break;
        case rOperator:
            SymbolToken(kOperators.Length(reinterpret_cast<const unsigned char*>(fLine + fRun)));
            break;
        default:
            SymbolToken(1);
            break;
    }
}

void TPascalHighlighter::IdentifierProc() {
    // Hashing and measuring happen in one pass over the leading letters, and the first zero in the
    // table stops it. The rest of the identifier is then skipped without being hashed.
    const char* p = fLine + fRun;
    int hash = 0;
    int letters = 0;
    for (int v; (v = kLetterHash[At(p, letters)]) != 0; ++letters) hash += v;
    // A digit or '_' right after the letters counts, so «End1» cannot match "End".
    const unsigned char after = At(p, letters);
    // These two fields describe the candidate word for KeywordEqualsHashed, so they must be set
    // before the lookup below.
    fToIdent = p;
    fStringLen = letters + ((IsDigit(after) || after == '_') ? 1 : 0);
    fRun += fStringLen;
    fRun = SkipWhile(fLine, fRun, kIdent);

    // Identifier is the fallback: a word that is unknown, or a keyword that is inactive here,
    // leaves with this kind and does not touch the range.
    SetKind(TtkTokenKind::Identifier);
    const Keyword* k = kSlots.Find(static_cast<std::size_t>(hash), [this](const Keyword& w) {
        return KeywordEqualsHashed(w.word, kHashValue.data());
    });
    if (!k || !IsActive(*k, fDelphiVersion, fPackageSource, static_cast<TRangeState>(fRange)))
        return;
    SetKind(TtkTokenKind::Key);
    if (k->action == aNone) return;
    // "End" maps to NoRange, which is how it closes an assembler block as well as a property or
    // exports range.
    SetRange(kRangeAfter[k->action]);
    fAsmStart = k->action == aAsm;
}

void TPascalHighlighter::NumberProc() {
    TakeToken(TtkTokenKind::Number, 1);
    // The kind starts as Number and turns into Float at the first point or exponent letter.
    // "1.5e-3" is therefore one Float, while "1-2" stops at the minus and yields the Number "1".
    for (;; ++fRun) {
        const unsigned char c = At(fLine, fRun);
        if (IsDigit(c)) continue;
        if (c == '.') {
            // Two points are a range, so "1..10" gives "1", ".." and "10" rather than a float.
            if (fLine[fRun + 1] == '.') break;
            SetKind(TtkTokenKind::Float);
        } else if (c == 'E' || c == 'e') {
            SetKind(TtkTokenKind::Float);
        } else if (c == '+' || c == '-') {
            // Reading one byte back is within the line because the first digit has already been
            // taken. A sign belongs to the number only directly after the exponent letter.
            const char prev = fLine[fRun - 1];
            if (fTokenKind != int(TtkTokenKind::Float) || (prev != 'E' && prev != 'e')) break;
        } else {
            break;
        }
    }
}

void TPascalHighlighter::StringProc() {
    TakeToken(TtkTokenKind::String, 1);
    for (;;) {
        const unsigned char c = At(fLine, fRun);
        // A string without a closing quote stops before the line break and sets no range, so the
        // next line starts as code.
        if (IsLineEnd(c)) return;
        if (c == '\'') {
            // A quote not followed by another one closes the string. In 'a''b' the pair in the
            // middle is stepped over, which makes one token of six bytes, while '' closes at once
            // with two.
            if (fLine[fRun + 1] != '\'') {
                ++fRun;
                return;
            }
            ++fRun;  // a doubled quote stands for one quote
        }
        ++fRun;
    }
}

void TPascalHighlighter::BraceContinuation() {
    // Read before scanning, since closing the brace replaces the range that tells a directive from
    // a comment.
    const bool directive =
        InRange(TRangeState::InDirective) || InRange(TRangeState::InDirectiveInAsm);
    if (!ContinueRange(directive ? TtkTokenKind::Directive : TtkTokenKind::Comment)) return;
    fRun = SkipWhile(fLine, fRun, kInBrace);
    // Without a closing brace the range stays as it is, and the next line continues in this
    // method.
    if (fLine[fRun] == '}') {
        ++fRun;
        const bool inAsm =
            InRange(TRangeState::InBraceCommentInAsm) || InRange(TRangeState::InDirectiveInAsm);
        SetRange(inAsm ? TRangeState::InAsm : TRangeState::NoRange);
    }
}

void TPascalHighlighter::OpenParenProc() {
    const char next = fLine[fRun + 1];
    if (next == '*') {
        // The old range is about to be overwritten, so whether the comment began in assembler code
        // is recorded in the choice of the new one.
        SetRange(InRange(TRangeState::InAsm) ? TRangeState::InParenCommentInAsm
                                             : TRangeState::InParenComment);
        // Both opening bytes are consumed before the search, otherwise the star in "(*)" would
        // also serve as the start of the closing "*)".
        TakeToken(TtkTokenKind::Comment, 2);
        // When "(*" ends the line there is nothing to search; the comment range is already set and
        // the next line goes on from it.
        if (!IsLineEnd(At(fLine, fRun))) ParenCommentScan();
    } else {
        SymbolToken(next == '.' ? 2 : 1);
    }
}

// From the scan position to just after the first "*)" or to the end of the line.
void TPascalHighlighter::ParenCommentScan() {
    // The range to return to is worked out from the comment range still in force, so assembler
    // code resumes after a comment inside it.
    MoveToStop(scan::SkipBlockComment<')'>(fLine, fRun), InRange(TRangeState::InParenCommentInAsm)
                                                             ? TRangeState::InAsm
                                                             : TRangeState::NoRange);
}

void TPascalHighlighter::ParenCommentContinuation() {
    if (ContinueRange(TtkTokenKind::Comment)) ParenCommentScan();
}

}  // namespace hl
