/*
 * Splits one NUL-terminated line of PHP into tokens, one for each AdvanceToken call, starting
 * where the previous token stopped. The range kept in fRange decides whether a call starts afresh,
 * with a table indexed by the first byte picking the rule, or carries on with a string or comment
 * left open earlier. A double-quoted string comes out in pieces: StringRule stops in front of a
 * variable and leaves a range that sends the next call to EmbeddedVariable, which puts the string
 * range back.
 */
#include "highlighters/php.h"

#include <array>
#include <cstdint>

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::IsLineEnd;

using Kind = TPhpHighlighter::Kind;
using Range = TPhpHighlighter::Range;

// ---------------------------------------------------------------------------------------------
// Tables

constexpr int kMaxKeywordHash = 206;

// clang-format off
constexpr std::string_view kKeywords[] = {
    "and", "array", "break", "case", "cfunction", "class", "const", "continue", "default", "die",
    "do", "double", "echo", "else", "elseif", "empty", "endfor", "endif", "endswitch", "endwhile",
    "eval", "exit", "extends", "false", "float", "for", "foreach", "function", "global",
    "highlight_file", "highlight_string", "if", "include", "int", "integer", "isset", "list",
    "new", "object", "old_function", "or", "print", "real", "require", "return", "show_source",
    "static", "string", "switch", "true", "unset", "var", "while", "xor", "__FILE__", "__LINE__",
};
// clang-format on

// Letters count 1..26 regardless of case, '_' 31, everything else (digits too) 0.
constexpr std::array<std::uint8_t, 256> kHashValue = [] {
    auto t = scan::LetterValues<std::uint8_t>();
    // The sums must stay within kMaxKeywordHash. "highlight_string" reaches it exactly: 88 for
    // "highlight", 31 for '_' and 87 for "string" make 206. A larger value here, or a keyword with
    // a larger sum, needs a higher limit.
    t['_'] = 31;
    return t;
}();

// Letters, digits and '_' (ASCII only).
constexpr scan::ByteTable kIdent = scan::AlnumAnd("_");

// The keyword hash value of each identifier byte; -1 outside identifiers.
constexpr std::array<std::int8_t, 256> kIdentHash = [] {
    std::array<std::int8_t, 256> t{};
    // Digits hash to 0 yet belong to identifiers, so bytes outside are marked -1 rather than 0.
    for (int c = 0; c < 256; ++c) t[c] = kIdent[c] ? static_cast<std::int8_t>(kHashValue[c]) : -1;
    return t;
}();

// Keyword candidates per hash value.
constexpr auto kKeywordTable = kw::BuildSumHashTable<kMaxKeywordHash + 1>(kKeywords, kHashValue);

// Scanning rules by the first character of a token.
enum Rule : std::uint8_t {
    rLineBreak,  // NUL, LF or CR
    rSpaceRun,
    rIdentifier,
    rNumber,
    rVariable,
    rSingleQuote,
    rDoubleQuote,
    rSlash,
    rHash,
    rUnknown,
    rSymbol,  // stands alone
    rOperator,
};

// Each string lists single first bytes, not whole operators. The row "=>" gives '=' the forms "=="
// and "=>", and '>' the forms ">=" and ">>".
constexpr rules::Operators kOperators = {
    {"()[]{},;:.?~@", rules::kAlone},       {"*!%^", rules::kAssign},
    {"&|+", rules::kDoubledOrAssign},       {"-", rules::kMinusOrArrow},
    {"=>", rules::kAssign | rules::kArrow}, {"<", rules::kDoubledAndAssign},
};

constexpr std::array<Rule, 256> kDispatch = [] {
    // Bytes that no later step claims stay rUnknown: the backslash, the backtick and everything
    // from 127 up.
    auto t = scan::WordDispatch(rUnknown, rLineBreak, rSpaceRun, rIdentifier, rNumber);
    kOperators.Route(t, rSymbol, rOperator);
    scan::SetRules(
        t,
        {{"$", rVariable}, {"'", rSingleQuote}, {"\"", rDoubleQuote}, {"/", rSlash}, {"#", rHash}});
    return t;
}();

constexpr auto kKinds = BasicKindTable<Kind>(TTokenKindRow{Kind::Variable, "Variable", "Variable"});
static_assert(IsKindTable(kKinds));

constexpr const char* kSampleText =
    "// Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "{\r\n"
    "  $number = 1234;\r\n"
    "  print \"The number is $number\";\r\n"
    "  for ($i = 0; $i <= $number; $i++)\r\n"
    "  {\r\n"
    "    $x++;\r\n"
    "    $x--;\r\n"
    "    $x += 1.0;\r\n"
    "  }\r\n"
    "}";

constexpr TLanguageInfo kLanguage{
    "TPhpHighlighter", "PHP", "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc",
    kKinds, kSampleText};

}  // namespace

// ---------------------------------------------------------------------------------------------

TPhpHighlighter::TPhpHighlighter() : TRangedHighlighter(kLanguage) {}

[[gnu::flatten]] void TPhpHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    switch (static_cast<Range>(fRange)) {
        case Range::InSingleQuotedString:
        case Range::InDoubleQuotedString:
            StringRule();
            return;
        case Range::InComment:
            BlockCommentRest();
            return;
        case Range::InStringVariable:
            EmbeddedVariable();
            return;
        default:
            fRange = static_cast<std::uint8_t>(Range::NoRange);
            Dispatch();
            return;
    }
}

void TPhpHighlighter::Dispatch() {
    const auto [s, c, next] = ScanBytes();
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            return;
        case rSpaceRun:
            SpaceRunToken();
            return;
        case rIdentifier:
            KeywordOrIdentifierToken(kIdentHash.data(), kKeywordTable, kHashValue.data());
            return;
        case rNumber:
            SetKind(Kind::Number);
            // Scanning starts after the first digit. "0x1F" is one token, while "1..5" ends after
            // the 1 because the tail stops before "..".
            fRun = rules::LooseNumberEnd(s, fRun + 1);
            return;
        case rVariable:
            TakeToken(Kind::Variable, 1);
            while (kIdent[s[fRun]]) ++fRun;
            return;
        case rSingleQuote:
            // The range must be set before StringRule runs, which reads it to choose the closing
            // quote. Stepping over the opening quote keeps it from being taken for the closing
            // one.
            SetRange(Range::InSingleQuotedString);
            ++fRun;
            StringRule();
            return;
        case rDoubleQuote:
            SetRange(Range::InDoubleQuotedString);
            ++fRun;
            StringRule();
            return;
        case rSlash:
            if (next == '*') {
                SetKind(Kind::Comment);
                SetRange(Range::InComment);
                fRun += 2;
                BlockCommentRest();
            } else if (next == '/') {
                RestOfLineToken(Kind::Comment, 2);
            } else {
                SymbolToken(rules::OrAssign(s + fRun));
            }
            return;
        case rHash:
            RestOfLineToken(Kind::Comment, 1);
            return;
        case rUnknown:
            StrayToken(Kind::Unknown);
            return;
        case rSymbol:
            SymbolToken(1);
            return;
        case rOperator:
            SymbolToken(kOperators.Length(s + fRun));
            return;
    }
}

// Body of a block comment from the scan position: up to and including "*/", or up to the end
// of the line, where the comment stays open.
void TPhpHighlighter::BlockCommentRest() {
    if (fRun == fTokenPos && TakeLineBreak()) return;
    SetKind(Kind::Comment);
    MoveToStop(scan::SkipBlockComment(fLine, fRun));
}

void TPhpHighlighter::StringRule() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    if (fRun == fTokenPos && TakeLineBreak()) return;
    SetKind(Kind::String);
    const bool dq = static_cast<Range>(fRange) == Range::InDoubleQuotedString;
    const unsigned char close = dq ? '"' : '\'';
    for (;;) {
        const unsigned char c = s[fRun];
        if (IsLineEnd(c)) {
            // A CR or LF after string text joins the token, but the NUL is never stepped over. The
            // range stays set, so the string goes on in the next line.
            if (c != 0) ++fRun;
            return;
        }
        // An even number of backslashes escapes only themselves: the quote closes the string after
        // two, but not after one.
        if (c == close && !rules::IsEscaped(s, fRun)) {
            ++fRun;
            SetRange(Range::NoRange);
            return;
        }
        if (dq && c == '$' && (s[fRun + 1] == '{' || kIdent[s[fRun + 1]])) {
            int start = fRun;
            // A brace directly before '$' belongs to the variable, provided this token has not
            // left it behind. In "{$a}" with its quotes, '$' is at 2 and start becomes 1, so the
            // quote alone is the first token and the variable runs from 1 to 5.
            if (fRun > fTokenPos && s[fRun - 1] == '{') start = fRun - 1;
            if (!rules::IsEscaped(s, start)) {
                SetRange(Range::InStringVariable);
                if (start == fTokenPos) {
                    // Nothing of the string in front of the variable: scan the variable
                    // right away rather than hand out an empty token.
                    fRun = start;
                    EmbeddedVariable();
                } else {
                    fRun = start;
                }
                return;
            }
        }
        ++fRun;
    }
}

// From `from`, the end of a "{...}" group whose opening brace lies before `from`: just after
// the brace that balances it, or the end of the line.
int TPhpHighlighter::BraceGroupEnd(int from) const {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    // The opening brace is already counted. For "{$a{1}}" scanned from 2, depth goes 2, 1, 0 and
    // the result is 7.
    int depth = 1;
    int p = from;
    for (;;) {
        const unsigned char c = s[p];
        if (IsLineEnd(c)) return p;
        ++p;
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return p;
        }
    }
}

void TPhpHighlighter::EmbeddedVariable() {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    // Set before any return, so that whatever follows the variable is scanned as string text again
    // and can still find the closing quote.
    SetRange(Range::InDoubleQuotedString);
    const unsigned char c = s[fRun];
    if (c == 0) {
        SetKind(Kind::EndOfLine);
        return;
    }
    SetKind(Kind::Variable);
    if ((c == '{' && s[fRun + 1] == '$') || (c == '$' && s[fRun + 1] == '{')) {
        fRun = BraceGroupEnd(fRun + 2);
        return;
    }
    ++fRun;
    while (kIdent[s[fRun]]) ++fRun;
    // Complete accessors extend the variable: ['key'], [name], ->name.
    for (;;) {
        // fRun moves only once an accessor is complete, so an unfinished one stays string text:
        // "$a['k" yields just "$a". Accessors may be chained, as in "$a[0]->b", which is one token
        // of eight bytes.
        const int p = fRun;
        if (s[p] == '[' && s[p + 1] == '\'') {
            int q = p + 2;
            while (!IsLineEnd(s[q]) && s[q] != '\'') ++q;
            if (s[q] == '\'' && s[q + 1] == ']') {
                fRun = q + 2;
                continue;
            }
            return;
        }
        if (s[p] == '[' && kIdent[s[p + 1]]) {
            int q = p + 1;
            while (kIdent[s[q]]) ++q;
            if (s[q] != ']') return;
            fRun = q + 1;
            continue;
        }
        // A name byte must follow the arrow; otherwise "->" is left to the string.
        if (s[p] == '-' && s[p + 1] == '>' && kIdent[s[p + 2]]) {
            int q = p + 2;
            while (kIdent[s[q]]) ++q;
            fRun = q;
            continue;
        }
        return;
    }
}

}  // namespace hl
