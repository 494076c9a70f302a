/*
 * Splits C and C++ source into coloured tokens, one for each AdvanceToken call, starting at fRun
 * and leaving fRun just behind the token. Constant tables built at compile time choose the scanner
 * from the token's first byte and recognise keywords by a letter-sum hash. What must outlive a
 * token, such as an open comment, a continued string or directive, or assembler code, is kept in
 * fRange, which AdvanceToken looks at before the byte itself. The scanners look ahead freely
 * because a NUL ends the line and stops them. TokenKindOf adjusts the stored kind for assembler
 * code only when it is asked.
 */
#include "highlighters/cpp.h"

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::At;
using scan::IsDigit;
using scan::IsHexDigit;
using scan::IsLetter;
using scan::IsLineEnd;
using scan::kNotLineEnd;
using scan::SkipWhile;

using Kind = TCppHighlighter::TtkTokenKind;
using Range = TCppHighlighter::TRangeState;

// ----- tables --------------------------------------------------------------------------------

constexpr scan::ByteTable kIdent = scan::AlnumAnd("_");

// Keyword hash values: 'A'..'Z' 1..26, 'a'..'z' 2..27, everything else 0.
constexpr std::array<int, 256> kHashValue = [] {
    std::array<int, 256> t{};
    // The two cases start one apart, so the hash depends on case: "A" gives 1 and "a" gives 2.
    // Digits and '_' stay at 0 and add nothing to a sum.
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = c - 'A' + 1;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = c - 'a' + 2;
    return t;
}();

// Several words may share a hash: "int", "__int8", "__int16", "__int32" and "__int64" all sum to
// 46, because digits and underscores count as 0. A hash therefore only narrows the choice, and the
// text has to be compared as well.
constexpr std::string_view kKeywords[] = {"__asm",
                                          "__automated",
                                          "__cdecl",
                                          "__classid",
                                          "__closure",
                                          "__declspec",
                                          "__dispid",
                                          "__except",
                                          "__export",
                                          "__fastcall",
                                          "__finally",
                                          "__import",
                                          "__int16",
                                          "__int32",
                                          "__int64",
                                          "__int8",
                                          "__pascal",
                                          "__property",
                                          "__published",
                                          "__rtti",
                                          "__stdcall",
                                          "__thread",
                                          "__try",
                                          "_asm",
                                          "_cdecl",
                                          "_export",
                                          "_fastcall",
                                          "_import",
                                          "_pascal",
                                          "_stdcall",
                                          "asm",
                                          "auto",
                                          "bool",
                                          "break",
                                          "case",
                                          "catch",
                                          "cdecl",
                                          "char",
                                          "class",
                                          "const",
                                          "const_cast",
                                          "continue",
                                          "default",
                                          "delete",
                                          "do",
                                          "double",
                                          "dynamic_cast",
                                          "else",
                                          "enum",
                                          "explicit",
                                          "extern",
                                          "false",
                                          "float",
                                          "for",
                                          "friend",
                                          "goto",
                                          "if",
                                          "inline",
                                          "int",
                                          "interface",
                                          "long",
                                          "mutable",
                                          "namespace",
                                          "new",
                                          "operator",
                                          "pascal",
                                          "private",
                                          "protected",
                                          "public",
                                          "register",
                                          "reinterpret_cast",
                                          "return",
                                          "short",
                                          "signed",
                                          "sizeof",
                                          "static",
                                          "static_cast",
                                          "struct",
                                          "switch",
                                          "template",
                                          "this",
                                          "throw",
                                          "true",
                                          "try",
                                          "typedef",
                                          "typeid",
                                          "typename",
                                          "union",
                                          "unsigned",
                                          "using",
                                          "virtual",
                                          "void",
                                          "volatile",
                                          "wchar_t",
                                          "while"};
constexpr int kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);
// Adding or removing a keyword stops the build here until this count is changed too.
static_assert(kKeywordCount == 95);

constexpr int HashOf(std::string_view s) {
    int h = 0;
    for (char c : s) {
        // The sum ends at the first byte that cannot belong to an identifier, so the rest of a
        // longer text has no influence.
        if (!kIdent[static_cast<unsigned char>(c)]) break;
        h += kHashValue[static_cast<unsigned char>(c)];
    }
    return h;
}

// The keyword check table: candidates per hash value.
constexpr auto kSlots = kw::BuildKeywordTable<TCppHighlighter::kKeywordTableSize>(
    std::to_array(kKeywords), [](std::string_view k) { return HashOf(k); });

// One lookup per identifier byte: its hash value, or -1 for a byte that ends the identifier.
constexpr std::array<std::int8_t, 256> kIdentHash = [] {
    std::array<std::int8_t, 256> t{};
    // 0 and -1 must stay distinct: a digit or '_' has hash 0 and continues the identifier, while
    // -1 ends it. The largest value is 27, for 'z', so a signed byte is wide enough.
    for (int c = 0; c < 256; ++c) t[c] = kIdent[c] ? static_cast<std::int8_t>(kHashValue[c]) : -1;
    return t;
}();
// Pins the hash to values worked out by hand: 'i' is 10 and 'f' is 7, which gives 17 for "if"; 'n'
// is 15 and 't' is 21, which gives 46 for "int".
static_assert(HashOf("reinterpret_cast") == 206 && HashOf("if") == 17 && HashOf("int") == 46);

// The values of kDispatch: the first byte of a token selects one of these, and AdvanceToken
// switches on it.
enum Rule : std::uint8_t {
    rStray,
    rLineBreak,  // NUL, LF or CR
    rSpace,
    rIdentifier,
    rNumber,
    rString,
    rChar,
    rPreprocessor,
    rSlash,
    rDot,
    rOpenBrace,
    rCloseBrace,
    rSemicolon,
    rSymbol,  // stands alone
    rOperator,
    rAt,
};

// Operator characters grouped by how they may be extended into a longer token. '/' and '.' are
// left out because they can also begin a comment or a number, so they have rules and scanners of
// their own.
constexpr rules::Operators kOperators = {
    {"(),?[]~", rules::kAlone},       {"!%*=^", rules::kAssign},   {":", rules::kDoubled},
    {"&+|", rules::kDoubledOrAssign}, {"-", rules::kMinusOrArrow}, {"<>", rules::kDoubledAndAssign},
};

// Built in layers on one table: words, blanks and digits first, then the operators, then the
// single characters that need a scanner or a range change of their own.
constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::WordDispatch(rStray, rLineBreak, rSpace, rIdentifier, rNumber);
    kOperators.Route(t, rSymbol, rOperator);
    scan::SetRules(t, {{"\"", rString},
                       {"'", rChar},
                       {"#", rPreprocessor},
                       {"/", rSlash},
                       {".", rDot},
                       {"{", rOpenBrace},
                       {"}", rCloseBrace},
                       {";", rSemicolon},
                       {"@", rAt}});
    return t;
}();

constexpr TTokenKindRow kKinds[] = {
    {Kind::Asm, "Asm", "Assembler"},
    {Kind::Comment, "Comment", "Comment", {.Style = fsItalic}},
    {Kind::Direc, "Direc", "Preprocessor"},
    {Kind::Identifier, "Identifier", "Identifier"},
    {Kind::Key, "Key", "Reserved Word", {.Style = fsBold}},
    {Kind::EndOfLine, "EndOfLine"},
    {Kind::Number, "Number", "Number"},
    {Kind::Space, "Space", "Space", {.Foreground = clWindow}},
    {Kind::String, "String", "String"},
    {Kind::Symbol, "Symbol", "Symbol"},
    {Kind::Invalid, "Invalid", "Illegal Char"},
    {Kind::Char, "Char", "Character"},
    {Kind::Float, "Float", "Float"},
    {Kind::Hex, "Hex", "Hexadecimal"},
    {Kind::Octal, "Octal", "Octal"},
};
static_assert(IsKindTable(kKinds));

// ----- numbers -------------------------------------------------------------------------------

// What one byte does to the number literal being scanned.
enum class NumberStep : std::uint8_t {
    // NumberProc acts on these: Take moves on to the next byte, the other three finish the token.
    // End and Cut differ only when a letter or '_' follows: End then turns the kind Invalid, Cut
    // leaves it as the step set it.
    Take,      // belongs to it
    End,       // ends it before the byte; a letter or '_' there makes it Invalid
    Cut,       // ends it before the byte, as it stands
    TakeLast,  // is its last byte
};

constexpr bool IsExponentMark(unsigned char c) {
    return c == 'E' || c == 'e';
}
constexpr bool IsSignOrDigit(unsigned char c) {
    return c == '+' || c == '-' || IsDigit(c);
}

// A number literal from line[start], a digit or a '.', and its kind so far.
struct NumberScan {
    const char* line;
    int start;
    // Working state as well as result: later steps read it to decide what is allowed. Invalid is
    // not final, since "08.5" turns Invalid at the '8' and Float at the '.'.
    Kind kind = Kind::Number;

    // Looking one byte ahead stays inside the line, because the steps do so only from a byte that
    // is not the closing NUL.
    unsigned char Byte(int i) const { return At(line, i); }
    bool LeadingZero() const { return line[start] == '0'; }
    // Whether a or b stands in line[start .. to).
    bool Seen(int to, char a, char b) const {
        // The byte at `to` is not examined, so a step that passes its own position asks only about
        // the bytes before it.
        for (int i = start; i < to; ++i)
            if (line[i] == a || line[i] == b) return true;
        return false;
    }
    // Marks the number and hands the step back, so a caller can do both in one return expression.
    NumberStep Invalid(NumberStep step) {
        kind = Kind::Invalid;
        return step;
    }

    NumberStep Dot(int i) {
        // Two dots are not part of a number: "1..5" gives the number "1", a single dot, and then
        // ".5".
        if (Byte(i + 1) == '.') return NumberStep::End;
        // A hexadecimal number takes no fraction: "0x1.5" becomes an Invalid "0x1" followed by the
        // Float ".5".
        if (kind == Kind::Hex) return Invalid(NumberStep::Cut);
        kind = Kind::Float;
        return NumberStep::Take;
    }
    // '+' or '-': only right after the exponent mark of a float.
    NumberStep Sign(int i) {
        // In "1+2" the sign ends the number "1" and becomes an operator. In "0x1E+5" it does so
        // too, since the kind is Hex and the 'E' is a digit there.
        if (kind != Kind::Float || !IsExponentMark(Byte(i - 1))) return NumberStep::Cut;
        // "1e+5" goes on after the sign, whereas "1e+" followed by a blank becomes one Invalid
        // token that includes the sign.
        return IsSignOrDigit(Byte(i + 1)) ? NumberStep::Take : Invalid(NumberStep::TakeLast);
    }
    NumberStep OctalDigit(int i) {
        // Only the second byte can make the number octal. "0" alone therefore stays Number and
        // "0377" becomes Octal, while in "0.5" the '5' is the third byte and leaves Float
        // untouched.
        if (i - start == 1 && LeadingZero()) kind = Kind::Octal;
        return NumberStep::Take;
    }
    // '8' or '9': not in an octal number.
    NumberStep DecimalDigit() {
        // "089" turns Invalid at the '8'. Hex and Float are exempt because a leading zero means
        // nothing octal in "0x18" or "0.8".
        if (LeadingZero() && kind != Kind::Hex && kind != Kind::Float) kind = Kind::Invalid;
        return NumberStep::Take;
    }
    // In "12ab" the 'a' ends the number, and NumberProc then marks "12" Invalid because a letter
    // follows; "ab" becomes the next token.
    NumberStep HexLetter() const { return kind == Kind::Hex ? NumberStep::Take : NumberStep::End; }
    NumberStep Exponent(int i) {
        // Must come first: in a hexadecimal number 'E' is a digit, may repeat and needs nothing
        // particular around it.
        if (kind == Kind::Hex) return NumberStep::Take;
        if (!IsDigit(Byte(i - 1))) return NumberStep::End;
        // A second exponent cuts the number: "1e5e3" gives an Invalid "1e5" and then the
        // identifier "e3".
        if (Seen(i, 'E', 'e')) return Invalid(NumberStep::Cut);
        if (!IsSignOrDigit(Byte(i + 1))) return NumberStep::End;
        kind = Kind::Float;
        return NumberStep::Take;
    }
    NumberStep FloatSuffix(int i) {
        if (kind == Kind::Hex) return NumberStep::Take;
        // In "1ff" the second 'f' cuts off an Invalid "1f" and starts the next token itself.
        if (Seen(i, 'F', 'f')) return Invalid(NumberStep::Cut);
        if (kind == Kind::Float) {
            const unsigned char prev = Byte(i - 1);
            // A float takes either an L or an F suffix. In "1.5Lf" the 'f' ends the number, which
            // NumberProc then marks Invalid because a letter follows.
            return prev == 'L' || prev == 'l' ? NumberStep::End : NumberStep::Take;
        }
        // The suffix alone makes a float out of a whole number, as in "1f".
        kind = Kind::Float;
        return NumberStep::Take;
    }
    // "LL" passes; a third L does not.
    NumberStep LongSuffix(int i) {
        // Passing i - 1 leaves the byte just before out of the search, which is what lets the
        // second L through. At the third L of "1LLL" the first one is found, so "1LL" is cut off
        // as Invalid.
        if (Seen(i - 1, 'L', 'l')) return Invalid(NumberStep::Cut);
        const unsigned char prev = Byte(i - 1);
        return kind == Kind::Float && (prev == 'F' || prev == 'f') ? NumberStep::End
                                                                   : NumberStep::Take;
    }
    NumberStep UnsignedSuffix(int i) {
        if (kind == Kind::Float) return NumberStep::End;
        // "10u" is accepted and stays Number; in "10uu" the second 'u' cuts off an Invalid "10u".
        if (Seen(i, 'U', 'u')) return Invalid(NumberStep::Cut);
        return NumberStep::Take;
    }
    // 'X' or 'x', never the first byte.
    NumberStep HexMark(int i) {
        const unsigned char next = Byte(i + 1);
        // The mark counts only as the second byte after a zero and with a hexadecimal digit behind
        // it, so "0xFF" switches to Hex here, before its first digit is scanned.
        if (i - start == 1 && LeadingZero() && IsHexDigit(next)) {
            kind = Kind::Hex;
            return NumberStep::Take;
        }
        // In "0xg" the mark goes to the following word: the number ends as "0", Invalid because a
        // letter follows, and "xg" is the next token.
        if (IsLetter(next) || IsDigit(next) || next == '_') return NumberStep::End;
        // "0x" without digits: the mark is the number's last byte.
        if (line[start + 1] == 'X' || line[start + 1] == 'x') return Invalid(NumberStep::TakeLast);
        return NumberStep::End;
    }

    // Decides about the byte at i without moving; NumberProc owns the position. The first byte is
    // a digit or a '.', so the steps that look back at i - 1 never leave the number.
    NumberStep Step(int i) {
        switch (Byte(i)) {
            case '.':
                return Dot(i);
            case '+':
            case '-':
                return Sign(i);
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
                return OctalDigit(i);
            case '8':
            case '9':
                return DecimalDigit();
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'a':
            case 'b':
            case 'c':
            case 'd':
                return HexLetter();
            case 'E':
            case 'e':
                return Exponent(i);
            case 'F':
            case 'f':
                return FloatSuffix(i);
            case 'L':
            case 'l':
                return LongSuffix(i);
            case 'U':
            case 'u':
                return UnsignedSuffix(i);
            case 'X':
            case 'x':
                return HexMark(i);
            default:
                // Reached by the line end, blanks and operators, but also by '_' and letters such
                // as 'g', for which NumberProc changes the kind to Invalid.
                return NumberStep::End;
        }
    }
};

// Chosen to show many token kinds at once: hexadecimal, octal and float literals, a directive, an
// assembler block, and '@' as an illegal character.
constexpr const char* kSampleText =
    "// Syntax Highlighting\r\n"
    "void __fastcall TForm1::Button1Click(TObject *Sender)\r\n"
    "{\r\n"
    "  int number = 123456;\r\n"
    "  char c = 'a';\r\n"
    "  AnsiString s = \"String\" + AnsiString(\" concatenation\");\r\n"
    "  for (int i = 0; i <= number; i++)\r\n"
    "  {\r\n"
    "    x += 0xFF;\r\n"
    "    x -= 0377;\r\n"
    "    x *= 1.5e3;\r\n"
    "    y = x @ 2; // illegal character\r\n"
    "  }\r\n"
    "  #ifdef USE_ASM\r\n"
    "    asm\r\n"
    "    {\r\n"
    "      mov eax, number\r\n"
    "      add eax, 2\r\n"
    "    }\r\n"
    "  #endif\r\n"
    "}";

constexpr TLanguageInfo kLanguage{"TCppHighlighter", "C/C++",
                                  "C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp", kKinds,
                                  kSampleText};

}  // namespace

// ----- construction --------------------------------------------------------------------------

TCppHighlighter::TCppHighlighter() : TRangedHighlighter(kLanguage) {
    OfferStandardScheme();
}

int TCppHighlighter::KeywordHash(std::string_view word) {
    return HashOf(word);
}

std::span<const std::string_view> TCppHighlighter::Keywords() {
    // The span refers to a constant array with static lifetime, so it stays valid for the whole
    // run of the program.
    return kKeywords;
}

int TCppHighlighter::TokenKindOf() const {
    const bool inAsm = InRange(TRangeState::InAsm) || InRange(TRangeState::InAsmBlock);
    // The word that opens assembler code and its '{' set the range before their kind is asked for,
    // so fAsmStart exempts them. The closing '}' or ';' needs no such flag, because the range is
    // already NoRange by then.
    return inAsm && !fAsmStart ? rules::KindInAsm<Kind>(fTokenKind) : fTokenKind;
}

// ----- scanning ------------------------------------------------------------------------------

void TCppHighlighter::AdvanceToken() {
    // The flag describes the current token only; left set, it would exempt the following assembler
    // tokens too.
    fAsmStart = false;
    fTokenPos = fRun;
    // A construct still open has to be continued before the byte is looked at: a quote or '#'
    // inside a block comment must not start a token of its own. The two assembler ranges take the
    // default, since their text is split like ordinary code.
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InComment:
        case TRangeState::InCommentInAsm:
        case TRangeState::InCommentInAsmBlock:
        case TRangeState::InDirectiveComment:
            CommentContinuation();
            return;
        case TRangeState::InMultiLineString:
            StringContinuation();
            return;
        case TRangeState::InMultiLineDirective:
            DirectiveContinuation();
            return;
        default:
            break;
    }
    const unsigned char c = At(fLine, fRun);
    const std::uint8_t rule = kDispatch[c];
    // The two most frequent tokens go without the indirect jump of the switch.
    if (rule == rIdentifier) return IdentifierProc();
    if (rule == rSpace) return SpaceRunToken();
    const auto* op = reinterpret_cast<const unsigned char*>(fLine + fRun);
    switch (rule) {
        case rLineBreak:
            LineBreakToken(c);
            break;
        case rNumber:
            NumberProc();
            break;
        case rString:
            StringProc();
            break;
        case rChar:
            CharProc();
            break;
        case rPreprocessor:
            PreprocessorProc();
            break;
        case rSlash:
            SlashProc();
            break;
        case rDot:
            DotProc();
            break;
        case rOpenBrace:
            SymbolToken(1);
            // Only a brace that follows the asm keyword opens a block; in ordinary code the range
            // stays as it is.
            if (InRange(TRangeState::InAsm)) {
                SetRange(TRangeState::InAsmBlock);
                fAsmStart = true;
            }
            break;
        case rCloseBrace:
            SymbolToken(1);
            // Braces are not counted: the first '}' in an assembler block ends it.
            if (InRange(TRangeState::InAsmBlock)) SetRange(TRangeState::NoRange);
            break;
        case rSemicolon:
            SymbolToken(1);
            // A semicolon ends assembler code without braces, as in "asm nop;". Inside a block the
            // range is InAsmBlock, so the code goes on until the '}'.
            if (InRange(TRangeState::InAsm)) SetRange(TRangeState::NoRange);
            break;
        case rSymbol:
            SymbolToken(1);
            break;
        case rOperator:
            SymbolToken(kOperators.Length(op));
            break;
        case rAt:
            TakeToken(TtkTokenKind::Invalid, 1);
            break;
        default:
            StrayToken(TtkTokenKind::Invalid);
            break;
    }
}

void TCppHighlighter::IdentifierProc() {
    // Consumes the whole identifier and sets its kind; the result is null when the word is not a
    // keyword.
    const std::string_view* k = KeywordOrIdentifierToken(kIdentHash.data(), kSlots);
    if (!k) return;
    // "asm", "_asm" and "__asm" open assembler code.
    if (k->size() <= 5 && k->ends_with("asm")) {
        // The range applies from the next token on, and fAsmStart keeps the keyword itself from
        // being treated as assembler text.
        SetRange(TRangeState::InAsm);
        fAsmStart = true;
    }
}

void TCppHighlighter::CharProc() {
    SetKind(TtkTokenKind::Char);
    unsigned char c;
    // The body runs before the test because fRun still stands on the opening quote, which would
    // otherwise end the literal at once.
    do {
        if (fLine[fRun] == '\\' && (fLine[fRun + 1] == '\'' || fLine[fRun + 1] == '\\')) ++fRun;
        ++fRun;
        c = At(fLine, fRun);
    } while (!IsLineEnd(c) && c != '\'');
    // An unclosed literal stops at the line end and leaves no range behind, so the next line
    // starts afresh.
    if (c == '\'') ++fRun;
}

void TCppHighlighter::StringProc() {
    // The opening quote is taken here and not in StringScan, which also serves continued lines,
    // where there is none.
    TakeToken(TtkTokenKind::String, 1);
    StringScan();
}

// From inside a string to just after its closing quote, to the end of the line, or past a
// final backslash that continues it on the next line.
void TCppHighlighter::StringScan() {
    for (;;) {
        const unsigned char c = At(fLine, fRun);
        if (IsLineEnd(c) || c == '"') break;
        if (c == '\\') {
            const char next = fLine[fRun + 1];
            // A backslash as the last byte before the NUL joins the next line to the string. It
            // belongs to this token, and the range makes the next line start in
            // StringContinuation.
            if (next == 0) {
                ++fRun;
                SetRange(TRangeState::InMultiLineString);
                return;
            }
            // Skips the escaped byte too: in "a\"b" the middle quote does not close the string,
            // and in "a\\" the second backslash does not escape the closing quote.
            if (next == '"' || next == '\\') ++fRun;
        }
        ++fRun;
    }
    if (fLine[fRun] == '"') ++fRun;
}

void TCppHighlighter::StringContinuation() {
    if (!ContinueRange(TtkTokenKind::String)) return;
    // Reset before the scan, because StringScan sets the range only when another final backslash
    // continues the string. Resetting afterwards would lose that.
    SetRange(TRangeState::NoRange);
    StringScan();
}

void TCppHighlighter::PreprocessorProc() {
    // A directive only where nothing but blanks stands before the '#'.
    for (int i = fRun - 1; i >= 0; --i) {
        // Bytes up to 32 count as blanks, so an indented "#ifdef" is a directive, while the '#' in
        // "x #" is an Invalid token of one byte.
        if (At(fLine, i) > 32) {
            TakeToken(TtkTokenKind::Invalid, 1);
            return;
        }
    }
    TakeToken(TtkTokenKind::Direc, 1);
    DirectiveScan();
}

// Runs a directive up to "//" (range NoRange), "/*" (InDirectiveComment), a final backslash
// (included, InMultiLineDirective) or the end of the line.
void TCppHighlighter::DirectiveScan() {
    for (;;) {
        const unsigned char c = At(fLine, fRun);
        // The range is left alone here, so a continued directive ends with its line only because
        // DirectiveContinuation has reset the range beforehand.
        if (IsLineEnd(c)) return;
        const char next = fLine[fRun + 1];
        // The comment is not consumed: the directive token stops in front of it, so that the
        // comment becomes a token of its own.
        if (c == '/' && next == '/') {
            SetRange(TRangeState::NoRange);
            return;
        }
        if (c == '/' && next == '*') {
            SetRange(TRangeState::InDirectiveComment);
            return;
        }
        // Advancing before the test for a continuation makes the final backslash part of the
        // directive token.
        ++fRun;
        if (c == '\\' && next == 0) {
            SetRange(TRangeState::InMultiLineDirective);
            return;
        }
    }
}

void TCppHighlighter::DirectiveContinuation() {
    if (!ContinueRange(TtkTokenKind::Direc)) return;
    // As with strings, the range is cleared first so that DirectiveScan can set it again for a
    // further line or a comment.
    SetRange(TRangeState::NoRange);
    DirectiveScan();
    // A token must not be empty. DirectiveScan consumes nothing when the continued text begins
    // with a comment, as in a second line that starts with "//".
    if (fRun > fTokenPos) return;
    // The directive text is empty: the comment that stops it is this token.
    if (InRange(TRangeState::InDirectiveComment)) {
        CommentContinuation();
    } else {
        SetKind(TtkTokenKind::Comment);
        fRun = SkipWhile(fLine, fRun, kNotLineEnd);
    }
}

void TCppHighlighter::SlashProc() {
    const char next = fLine[fRun + 1];
    if (next == '/') {
        SetKind(TtkTokenKind::Comment);
        fRun = SkipWhile(fLine, fRun, kNotLineEnd);
        return;
    }
    if (next == '*') {
        SetKind(TtkTokenKind::Comment);
        // The comment's range remembers which kind of code it interrupted, since fRange has room
        // for one state only; CommentScan turns it back into InAsm, InAsmBlock or NoRange.
        const TRangeState opened = InRange(TRangeState::InAsm) ? TRangeState::InCommentInAsm
                                   : InRange(TRangeState::InAsmBlock)
                                       ? TRangeState::InCommentInAsmBlock
                                       : TRangeState::InComment;
        SetRange(opened);
        fRun += 2;
        CommentScan();
        return;
    }
    // What is left is a division, either "/" or "/=".
    SymbolToken(rules::OrAssign(reinterpret_cast<const unsigned char*>(fLine + fRun)));
}

void TCppHighlighter::CommentContinuation() {
    if (ContinueRange(TtkTokenKind::Comment)) CommentScan();
}

// From inside a block comment to just after its "*/" (leaving the range the comment returns
// to) or to the end of the line.
void TCppHighlighter::CommentScan() {
    const scan::Stop stop = scan::SkipBlockComment(fLine, fRun);
    fRun = stop.pos;
    // While the comment is open its range stays set, and the next line enters through
    // CommentContinuation.
    if (!stop.closed) return;
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InCommentInAsm:
            SetRange(TRangeState::InAsm);
            break;
        case TRangeState::InCommentInAsmBlock:
            SetRange(TRangeState::InAsmBlock);
            break;
        case TRangeState::InDirectiveComment:
            // The rest of the preprocessor line follows the comment.
            SetRange(IsLineEnd(At(fLine, fRun)) ? TRangeState::NoRange
                                                : TRangeState::InMultiLineDirective);
            break;
        default:
            SetRange(TRangeState::NoRange);
            break;
    }
}

void TCppHighlighter::DotProc() {
    const char next = fLine[fRun + 1];
    // The third byte is read only after a second dot has been seen, so the look-ahead cannot pass
    // the closing NUL. Two dots alone become two tokens.
    if (next == '.' && fLine[fRun + 2] == '.') {
        SymbolToken(3);
    } else if (IsDigit(static_cast<unsigned char>(next))) {
        NumberProc();
    } else {
        SymbolToken(1);
    }
}

// Numbers: decimal, octal, hexadecimal and floating point with suffixes. Malformed forms
// become Invalid; where the form ends before a letter, the letter starts the next token.
void TCppHighlighter::NumberProc() {
    // The first byte is always taken, being a digit or a '.' with a digit behind it, so the token
    // is never empty.
    NumberScan number{fLine, fRun};
    for (;; ++fRun) {
        switch (number.Step(fRun)) {
            case NumberStep::Take:
                // Continues the for loop, which moves fRun on; the breaks below leave only the
                // switch and reach SetKind.
                continue;
            case NumberStep::End: {
                const unsigned char c = At(fLine, fRun);
                if (IsLetter(c) || c == '_') number.kind = Kind::Invalid;
                break;
            }
            case NumberStep::Cut:
                break;
            case NumberStep::TakeLast:
                ++fRun;
                break;
        }
        SetKind(number.kind);
        return;
    }
}

}  // namespace hl
