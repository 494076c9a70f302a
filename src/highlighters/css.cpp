/*
 * Splits style sheet text into tokens, with fRange deciding how the next characters are read.
 * Outside a rule, text goes to SelectorProc; inside one, Dispatch chooses by the first character,
 * and punctuation moves fRange between property names and values. A comment can interrupt any of
 * these states, so SlashProc parks the current one in fCommentReturn and CommentProc puts it back.
 * SaveRange packs both into one number for RestoreRange, so scanning can resume in the middle of a
 * comment. Property names are found in a hash list that the constructor fills with the same
 * KeywordHash the scanner uses.
 */
#include "highlighters/css.h"

#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::At;

using Kind = TCssHighlighter::TtkTokenKind;
using Range = TCssHighlighter::TRangeState;

// Keyword hash values: letters 1..26 regardless of case; '-', digits and all else 0.
constexpr std::array<int, 256> kHashValue = scan::LetterValues<int>();

// Commas and spaces both separate names; neither is in kIdentifiers, the set given to
// ForEachKeyword. The literals join into one string, so a line that lost its closing comma would
// fuse its last name with the next line's first. Keep names to letters and hyphens, optionally
// ending in digits, because KeywordHash stops at anything else.
constexpr const char* kPropertyList =
    "azimuth,background,background-attachment,background-color,background-image,"
    "background-position,background-repeat,border,border-collapse,border-color,border-spacing,"
    "border-style,border-top border-right border-bottom border-left,"
    "border-top-color border-right-color border-bottom-color border-left-color,"
    "border-top-style border-right-style border-bottom-style border-left-style,"
    "border-top-width border-right-width border-bottom-width border-left-width,border-width,"
    "bottom,caption-side,clear,clip,color,content,counter-increment,counter-reset,cue,"
    "cue-after,cue-before,cursor,direction,display,elevation,empty-cells,float,font,"
    "font-family,font-size,font-size-adjust,font-stretch,font-style,font-variant,font-weight,"
    "height,left,letter-spacing,line-height,list-style,list-style-image,list-style-position,"
    "list-style-type,margin,margin-top margin-right margin-bottom margin-left,marker-offset,"
    "marks,max-height,max-width,min-height,min-width,orphans,outline,outline-color,"
    "outline-style,outline-width,overflow,padding,"
    "padding-top padding-right padding-bottom padding-left,page,page-break-after,"
    "page-break-before,page-break-inside,pause,pause-after,pause-before,pitch,pitch-range,"
    "play-during,position,quotes,richness,right,size,speak,speak-header,speak-numeral,"
    "speak-punctuation,speech-rate,stress,table-layout,text-align,text-decoration,text-indent,"
    "text-shadow,text-transform,top,unicode-bidi,vertical-align,visibility,voice-family,volume,"
    "white-space,widows,width,word-spacing,z-index";

constexpr TCharSet kLetters = TCharSet::Range('A', 'Z') | TCharSet::Range('a', 'z');
constexpr TCharSet kDigits = TCharSet::Range('0', '9');
constexpr TCharSet kHexDigits = kDigits | TCharSet::Range('A', 'F') | TCharSet::Range('a', 'f');
constexpr TCharSet kIdentifiers = kLetters | kDigits | TCharSet::Of("-_");
// Leaves out digits and '_', unlike kIdentifiers: KeywordHash takes digits in a second pass, and
// an underscore ends the hashed word.
constexpr TCharSet kHashLetters = kLetters | TCharSet::Of("-");
// End a property name: 0..32, '"', ':', ';', '}'.
constexpr TCharSet kPropertyStop = TCharSet::Range(0, 32) | TCharSet::Of("\":;}");
// End a value: 0, 10, 13, ',', ';', '}'.
constexpr TCharSet kValueStop = TCharSet::Of(std::string_view("\0\n\r,;}", 6));
// End selector text: below 32, '/', '{'.
constexpr TCharSet kSelectorStop = TCharSet::Range(0, 31) | TCharSet::Of("/{");

enum Rule : std::uint8_t {
    rWord,
    rLineBreak,  // NUL, LF or CR
    rSpace,
    rString,
    rColor,
    rNumber,
    rSlash,
    rOpenBrace,
    rCloseBrace,
    rSemicolon,
    rColonComma,
};

// Characters without a rule of their own stay rWord and reach WordProc, so the "-5px" in "margin:
// -5px" is read as one value word, not as a number.
constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::BasicDispatch(rWord, rLineBreak, rSpace);
    scan::SetRules(t, {{"\"", rString},
                       {"#", rColor},
                       {".", rNumber},
                       {scan::kDigits, rNumber},
                       {"/", rSlash},
                       {"{", rOpenBrace},
                       {"}", rCloseBrace},
                       {";", rSemicolon},
                       {":,", rColonComma}});
    return t;
}();

// UndefProperty has the same default colour and weight as Key, while a known property is only
// bold, so the colour tells an unknown name from a known one.
constexpr TTokenKindRow kKinds[] = {
    {Kind::Comment, "Comment", "Comment"},
    {Kind::Property, "Property", "Property", {.Style = fsBold}},
    {Kind::Key, "Key", "Reserved Word", {.Foreground = 0xFF0080, .Style = fsBold}},
    {Kind::EndOfLine, "EndOfLine"},
    {Kind::Space, "Space", "Space"},
    {Kind::String, "String", "String"},
    {Kind::Symbol, "Symbol", "Symbol"},
    {Kind::Text, "Text", "Text"},
    {Kind::UndefProperty,
     "UndefProperty",
     "Undefined Property",
     {.Foreground = 0xFF0080, .Style = fsBold}},
    {Kind::Value, "Value", "Value", {.Foreground = 0xFF8000}},
    {Kind::Color, "Color", "Color Value"},
    {Kind::Number, "Number", "Number"},
};
static_assert(IsKindTable(kKinds));

constexpr std::uint8_t kNoRange = static_cast<std::uint8_t>(Range::NoRange);
constexpr std::uint8_t kInComment = static_cast<std::uint8_t>(Range::InComment);

// Reaches most token kinds: selectors, a comma-separated value list, numbers with units, a colour,
// and a property missing from kPropertyList that shows as UndefProperty.
constexpr const char* kSampleText =
    "/* Syntax Highlighting */\r\n"
    "body { font-family: Tahoma, Verdana, Arial, sans-serif; font-size: 8pt }\r\n"
    "H1 { font-size: 18pt; color: #000099; made-up-property: 1 }";

constexpr TLanguageInfo kLanguage{"TCssHighlighter",
                                  "Cascading Style Sheet",
                                  "Cascading Stylesheets (*.css)|*.css",
                                  kKinds,
                                  kSampleText,
                                  kIdentifiers};

}  // namespace

// Adds up the letter values, then the values of any digits that follow; a hyphen counts as 0.
// "top" gives 20 + 15 + 16 = 51, in either case of letters. `length`, which may be null, receives
// the number of characters hashed, so it is 0 when the word starts with some other character.
int TCssHighlighter::KeywordHash(const char* word, int* length) {
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    int n = 0;
    long long hash = 0;
    while (kHashLetters.Contains(p[n])) hash += kHashValue[p[n++]];
    while (kDigits.Contains(p[n])) hash += p[n++] - '0';
    if (length) *length = n;
    // Beyond every slot either way; keeps the sum in range on absurdly long words.
    return hash > kMaxKeyHash ? kMaxKeyHash + 1 : static_cast<int>(hash);
}

TCssHighlighter::TCssHighlighter()
    : TRangedHighlighter(kLanguage), fKeywords(std::make_unique<TKeywordHashList>()) {
    ForEachKeyword(int(TtkTokenKind::Property), kPropertyList, kIdentifiers,
                   [this](std::string_view word, int kind) {
                       // KeywordHash takes no length and reads until a character that does not
                       // belong, so it needs a NUL-terminated copy rather than the view.
                       const std::string w(word);
                       const int hash = KeywordHash(w.c_str(), nullptr);
                       fKeywords->AddToBucket(hash, std::make_unique<TKeywordHashEntry>(w, kind));
                   });

    // Symbols answer no role here.
    SetRoleAttributes(CommentAttri(), nullptr, KeyAttri(), StringAttri(), SpaceAttri(), nullptr);
}

TCssHighlighter::~TCssHighlighter() {
    fKeywords.reset();
}

// Outside a comment the state alone is enough. Inside one, the second byte holds the state to
// return to, XORed with kNoRange so that a comment opened outside any rule leaves that byte zero
// and saves as plain kInComment.
std::uintptr_t TCssHighlighter::SaveRange() const {
    if (fRange != kInComment) return fRange;
    return fRange | (std::uintptr_t(fCommentReturn ^ kNoRange) << 8);
}

// Applies the same XOR again to recover the return state. For any other state the upper bits are
// ignored and fCommentReturn goes back to kNoRange.
void TCssHighlighter::RestoreRange(std::uintptr_t value) {
    fRange = static_cast<std::uint8_t>(value & 0xFF);
    fCommentReturn = fRange == kInComment
                         ? static_cast<std::uint8_t>(((value >> 8) & 0xFF) ^ kNoRange)
                         : kNoRange;
}

void TCssHighlighter::ClearRange() {
    SetRange(TRangeState::NoRange);
    fCommentReturn = kNoRange;
}

// ----- scanning ------------------------------------------------------------------------------

void TCssHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    switch (static_cast<TRangeState>(fRange)) {
        case TRangeState::InComment:
            CommentProc();
            break;
        case TRangeState::NoRange:
            SelectorProc();
            break;
        // InRule, InRuleAfterSemicolon and InValue share one scanner; WordProc is where InValue is
        // treated differently.
        default:
            Dispatch(At(fLine, fRun));
            break;
    }
}

void TCssHighlighter::Dispatch(unsigned char c) {
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            break;
        case rSpace:
            SpaceRunToken(scan::kSpaceRunButTab);
            break;
        case rString:
            SetKind(TtkTokenKind::String);
            // Starts after the opening quote, which would otherwise be taken for the closing one.
            // fRange is untouched, so text after a quoted value is still read as a value.
            fRun = scan::SkipPast(fLine, fRun + 1, '"').pos;
            break;
        case rColor:
            TakeToken(TtkTokenKind::Color, 1);
            while (kHexDigits.Contains(At(fLine, fRun))) ++fRun;
            break;
        case rNumber:
            // The unit is not part of the number: "18pt" gives Number "18", and "pt" then goes to
            // WordProc as a value because fRange is still InValue.
            TakeToken(TtkTokenKind::Number, 1);
            for (;;) {
                const char ch = fLine[fRun];
                if (ch >= '0' && ch <= '9') {
                    ++fRun;
                } else if (ch == '.' && fLine[fRun + 1] != '.') {
                    ++fRun;
                } else {
                    break;
                }
            }
            break;
        case rSlash:
            SlashProc();
            break;
        case rOpenBrace:
            RangeSymbolToken(TRangeState::InRule);
            break;
        case rCloseBrace:
            RangeSymbolToken(TRangeState::NoRange);
            break;
        case rSemicolon:
            RangeSymbolToken(TRangeState::InRuleAfterSemicolon);
            break;
        // A comma reopens the value state because WordProc leaves it after one value: in "Tahoma,
        // Verdana" the comma is what makes "Verdana" a value rather than a property name.
        case rColonComma:
            RangeSymbolToken(TRangeState::InValue);
            break;
        default:
            WordProc();
            break;
    }
}

void TCssHighlighter::SlashProc() {
    if (fLine[fRun + 1] != '*') {
        SymbolToken(1);
        return;
    }
    SetKind(TtkTokenKind::Comment);
    // Must be stored before SetRange replaces fRange, or the comment would return to itself and
    // never end.
    fCommentReturn = fRange;
    SetRange(TRangeState::InComment);
    fRun += 2;
    const char c = fLine[fRun];
    // With nothing after the opener, the token ends here as Comment. Calling CommentProc at the
    // NUL would relabel the two characters already taken as EndOfLine.
    if (c == 0 || c == '\n' || c == '\r') return;
    CommentProc();
}

// Continues a comment from fRun, either just after its opener or at the start of a later call.
// Reaching the NUL leaves fRange at InComment, so the comment carries on in the next line.
void TCssHighlighter::CommentProc() {
    if (fLine[fRun] == 0) {
        SetKind(TtkTokenKind::EndOfLine);
        return;
    }
    SetKind(TtkTokenKind::Comment);
    for (;;) {
        const char c = fLine[fRun];
        if (c == 0) return;
        if (c == '*' && fLine[fRun + 1] == '/') {
            fRun += 2;
            fRange = fCommentReturn;
            fCommentReturn = kNoRange;
            return;
        }
        ++fRun;
    }
}

// Takes everything up to '/', '{' or a control character as one Key token, spaces included: "H1 {"
// gives "H1 " and then the brace. The characters handed to Dispatch are those in kSelectorStop,
// NUL among them, so the step past the first character cannot cross the end of the line.
void TCssHighlighter::SelectorProc() {
    const unsigned char first = At(fLine, fRun);
    if (first < 32 || first == '/' || first == '{') {
        Dispatch(first);
        return;
    }
    TakeToken(TtkTokenKind::Key, 1);
    while (!kSelectorStop.Contains(At(fLine, fRun))) ++fRun;
}

void TCssHighlighter::WordProc() {
    // A value runs to a comma, semicolon, closing brace or line end, so it may contain spaces. The
    // state drops to InRule at once, and a later ':' or ',' brings InValue back.
    if (fRange == static_cast<std::uint8_t>(TRangeState::InValue)) {
        SetKind(TtkTokenKind::Value);
        SetRange(TRangeState::InRule);
        ++fRun;
        while (!kValueStop.Contains(At(fLine, fRun))) ++fRun;
        return;
    }
    // Inside a rule (and in any state that scans like one): a property name.
    int length = 0;
    const int hash = KeywordHash(fLine + fRun, &length);
    // Set before the lookup because the comparison lambda passes on just the candidate name and
    // the value table, not the word being scanned.
    fToIdent = fLine + fRun;
    fStringLen = length;
    fTokenKind = fKeywords->FindKind(
        hash, length,
        [this](std::string_view w) { return KeywordEqualsHashed(w, kHashValue.data()); },
        int(TtkTokenKind::UndefProperty));
    // The first character is taken unconditionally so that the token is never empty, even for one
    // such as '*' that hashes to length 0. NUL cannot arrive here, as Dispatch sends it to
    // LineBreakToken.
    ++fRun;
    while (!kPropertyStop.Contains(At(fLine, fRun))) ++fRun;
}

}  // namespace hl
