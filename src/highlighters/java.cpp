/*
 * Splits Java text into tokens for colouring, one for every AdvanceToken call. A call either
 * resumes a block comment left open by an earlier line or lets Dispatch pick a rule for the
 * current byte through kDispatch. The tables are built at compile time, and kIdentHash does double
 * duty: it tells which bytes belong to identifiers and supplies the values for the keyword hash.
 * The rules move fRun past the token, while fRange carries an open ordinary or documentation
 * comment over to the next line.
 */
#include "highlighters/java.h"

#include <array>
#include <cstdint>

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::IsLineEnd;

using Kind = TJavaHighlighter::Kind;
using Range = TJavaHighlighter::Range;

// ---------------------------------------------------------------------------------------------
// Tables

constexpr int kMaxKeywordHash = 172;

// clang-format off
constexpr std::string_view kKeywords[] = {
    "abstract", "assert", "boolean", "break", "byte", "case", "catch", "char", "class", "const",
    "continue", "default", "do", "double", "else", "extends", "false", "final", "finally", "float",
    "for", "goto", "if", "implements", "import", "instanceof", "int", "interface", "long",
    "native", "new", "null", "package", "private", "protected", "public", "return", "short",
    "static", "strictfp", "super", "switch", "synchronized", "this", "throw", "throws",
    "transient", "true", "try", "void", "volatile", "while",
};
// clang-format on

constexpr bool IsHighLetter(int c) {
    // The gaps at 215 and 247 are the multiplication and division signs in Latin-1, not letters.
    return (c >= 192 && c <= 214) || (c >= 216 && c <= 246) || (c >= 248 && c <= 255);
}

// Identifier characters with their hash values; -1 marks a character outside identifiers.
// 'A'..'Z' count 1..26, 'a'..'z' 2..27, accented letters their code minus 95; '$', '_' and
// the digits belong to identifiers but add nothing.
constexpr std::array<std::int16_t, 256> kIdentHash = [] {
    std::array<std::int16_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = -1;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::int16_t>(c - 'A' + 1);
    // "synchronized" gives 20+26+15+4+9+19+16+15+10+27+6+5 = 172, exactly kMaxKeywordHash. A
    // keyword with a larger sum fails the build until that limit is raised.
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::int16_t>(c - 'a' + 2);
    for (int c = 192; c < 256; ++c)
        if (IsHighLetter(c)) t[c] = static_cast<std::int16_t>(c - 95);
    // Zero, not -1, keeps digits inside identifiers. Because they add nothing, "if" and "if2"
    // share the sum 10 + 7 = 17, and only the comparison within the slot tells them apart.
    for (int c = '0'; c <= '9'; ++c) t[c] = 0;
    t['$'] = 0;
    t['_'] = 0;
    return t;
}();

// Keyword candidates per hash value.
constexpr auto kKeywordTable = kw::BuildSumHashTable<kMaxKeywordHash + 1>(kKeywords, kIdentHash);

enum Rule : std::uint8_t {
    rLineBreak,  // NUL, LF or CR
    rSpaceRun,
    rIdentifier,
    rNumber,
    rDoubleQuote,
    rSingleQuote,
    rSlash,
    rDot,
    rSymbol,  // stands alone
    rOperator,
    rInvalid,
    rStray,
};

// '/' and '.' are left out because Dispatch has to look at the following byte first, which may
// make them the start of a comment or a number.
constexpr rules::Operators kOperators = {
    {"(),:;?[]{}~", rules::kAlone},    {"!%*=^", rules::kAssign},
    {"&|+-", rules::kDoubledOrAssign}, {"<", rules::kDoubledAndAssign},
    {">", rules::kTripledAndAssign},
};

constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::BasicDispatch(rStray, rLineBreak, rSpaceRun);
    kOperators.Route(t, rSymbol, rOperator);
    // This claims the digits too, since their hash value is 0. The SetRules call has to come later
    // to hand them to rNumber; in the other order "10" would be scanned as an identifier.
    for (int c = 0; c < 256; ++c)
        if (kIdentHash[c] >= 0) t[c] = rIdentifier;
    scan::SetRules(t, {{scan::kDigits, rNumber},
                       {"\"", rDoubleQuote},
                       {"'", rSingleQuote},
                       {"/", rSlash},
                       {".", rDot},
                       {"#@", rInvalid}});
    return t;
}();

// The rows stand in the order of TJavaKind's values, 0 to 10, so a kind added to the enum needs
// its row at the same place here.
constexpr TTokenKindRow kKinds[] = {
    {Kind::Comment, "Comment", "Comment", {.Style = fsItalic}},
    {Kind::Document, "Document", "Documentation", {.Style = fsItalic}},
    {Kind::Identifier, "Identifier", "Identifier"},
    {Kind::Invalid, "Invalid", "Invalid Symbol"},
    {Kind::Key, "Key", "Reserved Word", {.Style = fsBold}},
    {Kind::EndOfLine, "EndOfLine"},
    {Kind::Number, "Number", "Number"},
    {Kind::Space, "Space", "Space", {.Foreground = clWindow}},
    {Kind::String, "String", "String"},
    {Kind::Symbol, "Symbol", "Symbol"},
    {Kind::Unknown, "Unknown", "Invalid Symbol"},
};
static_assert(IsKindTable(kKinds));

constexpr const char* kSampleText =
    "/* Java syntax highlighting */\r\n"
    "import java.util.*;\r\n"
    "\r\n"
    "/** Example class */\r\n"
    "public class Sample {\r\n"
    "  public static void main(String[] args) {\r\n"
    "    int i = 0;\r\n"
    "    for(i = 0; i < 10; i++)\r\n"
    "      System.out.println(\"Hello world\");\r\n"
    "  }\r\n"
    "}";

constexpr TLanguageInfo kLanguage{
    "TJavaHighlighter",  "Java", "Java Files (*.java)|*.java", kKinds, kSampleText,
    IdentifierChars("$")};

}  // namespace

// ---------------------------------------------------------------------------------------------

TJavaHighlighter::TJavaHighlighter() : TRangedHighlighter(kLanguage) {}

// fTokenPos is taken before anything moves fRun, so the token is the text between the two on
// return. An open comment bypasses Dispatch, which is why quotes and keywords inside it have no
// effect.
void TJavaHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    const auto range = static_cast<Range>(fRange);
    if (range == Range::InComment || range == Range::InDocument) {
        if (ContinueRange(range == Range::InComment ? Kind::Comment : Kind::Document))
            CommentBody();
        return;
    }
    // NoRange is 3, so an fRange of 0 also gets here and is turned into a named state. Dispatch
    // may replace it again when a comment opens.
    fRange = static_cast<std::uint8_t>(Range::NoRange);
    Dispatch();
}

// Up to and including the first "*/" (the comment closes), or up to the end of the line.
void TJavaHighlighter::CommentBody() {
    MoveToStop(scan::SkipBlockComment(fLine, fRun));
}

void TJavaHighlighter::Dispatch() {
    const auto [s, c, next] = ScanBytes();
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            return;
        case rSpaceRun:
            SpaceRunToken();
            return;
        case rIdentifier:
            KeywordOrIdentifierToken(kIdentHash.data(), kKeywordTable);
            return;
        case rNumber:
            TakeToken(Kind::Number, 1);
            NumberTail();
            return;
        case rDot:
            // ".5" is a number whose first two bytes are taken at once; in "a.b" the dot is a
            // symbol.
            if (next >= '0' && next <= '9') {
                TakeToken(Kind::Number, 2);
                NumberTail();
            } else {
                SymbolToken(1);
            }
            return;
        case rDoubleQuote:
        case rSingleQuote:
            StringRule(c);
            return;
        case rSlash:
            if (next == '*') {
                // Reading two bytes ahead stays within the line: next is '*', so the byte after it
                // is at worst the terminating NUL.
                const bool doc = s[fRun + 2] == '*';
                SetKind(doc ? Kind::Document : Kind::Comment);
                // The range is set before the body is scanned. Set afterwards, it would mark a
                // comment that closes on this line as still open.
                fRange = static_cast<std::uint8_t>(doc ? Range::InDocument : Range::InComment);
                fRun += doc ? 3 : 2;
                CommentBody();
            } else if (next == '/') {
                RestOfLineToken(Kind::Comment, 2);
            } else {
                SymbolToken(rules::OrAssign(s + fRun));
            }
            return;
        case rSymbol:
            SymbolToken(1);
            return;
        case rOperator:
            SymbolToken(kOperators.Length(s + fRun));
            return;
        case rInvalid:
            TakeToken(Kind::Invalid, 1);
            return;
        case rStray:
            StrayToken(Kind::Unknown);
            return;
    }
}

// Both callers have already taken the start of the number, one byte for "12" and two for ".5", so
// the scan goes on from fRun.
void TJavaHighlighter::NumberTail() {
    fRun = rules::LooseNumberEnd(reinterpret_cast<const unsigned char*>(fLine), fRun);
}

// Strings never continue onto the next line; a backslash protects the character after it.
void TJavaHighlighter::StringRule(unsigned char quote) {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    SetKind(Kind::String);
    // With three quotes in a row the scan starts at the third, so that the empty pair in front
    // does not end the token.
    if (quote == '"' && s[fRun + 1] == '"' && s[fRun + 2] == '"') fRun += 2;
    // The closing quote is looked for after the step, so the opening quote, passed in the first
    // round, is not mistaken for it. In "a\"b" the backslash moves fRun onto the inner quote and
    // the step moves it past, so the token ends at the last quote.
    for (;;) {
        const unsigned char c = s[fRun];
        if (IsLineEnd(c)) break;
        if (c == '\\') ++fRun;
        // A backslash may be the last byte before the NUL; fRun then already stands on the NUL and
        // must not go beyond it.
        if (s[fRun] != 0) ++fRun;
        if (s[fRun] == quote) break;
    }
    if (s[fRun] != 0) ++fRun;
}

}  // namespace hl
