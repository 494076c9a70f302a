#include "highlighters/vb.h"

#include <array>
#include <cstdint>

#include "highlighters/keyword_table.h"
#include "highlighters/rules.h"
#include "highlighters/scan.h"

namespace hl {

namespace {

using scan::IsLineEnd;

using Kind = TVBHighlighter::Kind;

// ---------------------------------------------------------------------------------------------
// Tables

constexpr int kMaxKeywordHash = 133;

// Statements, types and built-in functions.
// clang-format off
constexpr std::string_view kKeywords[] = {
    "abs", "and", "appactivate", "array", "as", "asc", "atn", "attribute", "base", "beep", "begin",
    "boolean", "byte", "call", "case", "cbool", "cbyte", "ccur", "cdate", "cdbl", "chdir",
    "chdrive", "chr", "cint", "circle", "class", "clear", "clng", "close", "command", "compare",
    "const", "cos", "createobject", "csng", "cstr", "curdir", "currency", "cvar", "cverr", "date",
    "dateadd", "datediff", "datepart", "dateserial", "datevalue", "ddb", "deftype", "dim", "dir",
    "do", "doevents", "double", "each", "else", "elseif", "empty", "end", "environ", "eof", "eqv",
    "erase", "err", "error", "exit", "exp", "explicit", "fileattr", "filecopy", "filedatetime",
    "filelen", "fix", "for", "form", "format", "freefile", "function", "fv", "get", "getattr",
    "getobject", "gosub", "goto", "hex", "hour", "if", "iif", "imp", "input", "instr", "int",
    "integer", "ipmt", "irr", "is", "isarray", "isdate", "isempty", "iserror", "ismissing",
    "isnull", "isnumeric", "isobject", "kill", "lbound", "lcase", "left", "len", "let", "line",
    "loc", "lock", "lof", "log", "long", "loop", "lset", "ltrim", "me", "mid", "minute", "mirr",
    "mkdir", "mod", "module", "month", "msgbox", "name", "new", "next", "not", "nothing", "now",
    "nper", "npv", "object", "oct", "on", "open", "option", "or", "pmt", "ppmt", "print",
    "private", "property", "pset", "public", "put", "pv", "qbcolor", "raise", "randomize", "rate",
    "redim", "rem", "reset", "resume", "return", "rgb", "right", "rmdir", "rnd", "rset", "rtrim",
    "second", "seek", "select", "sendkeys", "set", "setattr", "sgn", "shell", "sin", "single",
    "sln", "space", "spc", "sqr", "static", "stop", "str", "strcomp", "strconv", "string", "sub",
    "switch", "syd", "system", "tab", "tan", "then", "time", "timer", "timeserial", "timevalue",
    "to", "trim", "typename", "ubound", "ucase", "unlock", "until", "val", "variant", "vartype",
    "version", "weekday", "wend", "while", "width", "with", "write", "xor",
};
// clang-format on

// Identifier characters with their hash values; -1 marks a character outside identifiers.
// Letters count 1..26 regardless of case, '_' 31, digits 0.
constexpr std::array<std::int8_t, 256> kIdentHash = [] {
    auto t = scan::LetterValues<std::int8_t>(-1);
    for (int c = '0'; c <= '9'; ++c) t[c] = 0;
    t['_'] = 31;
    return t;
}();

// The hash value table proper (0 outside identifiers): keywords compare through it, which
// makes the comparison ignore case.
constexpr std::array<std::uint8_t, 256> kHashValue = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = kIdentHash[c] < 0 ? 0 : static_cast<std::uint8_t>(kIdentHash[c]);
    return t;
}();

// Keyword candidates per hash value.
constexpr auto kKeywordTable = kw::BuildSumHashTable<kMaxKeywordHash + 1>(kKeywords, kHashValue);

enum Rule : std::uint8_t {
    rLineBreak,  // NUL, LF or CR
    rSpaceRun,
    rString,
    rDate,
    rComment,
    rNumber,
    rIdentifier,
    rSymbol,  // stands alone
    rOperator,
    rStray,
};

constexpr rules::Operators kOperators = {
    {"&()*+,-./:;=^{}", rules::kAlone},
    {"<", rules::kAssign | rules::kArrow},
    {">", rules::kAssign},
};

constexpr std::array<Rule, 256> kDispatch = [] {
    auto t = scan::WordDispatch(rStray, rLineBreak, rSpaceRun, rIdentifier, rNumber);
    kOperators.Route(t, rSymbol, rOperator);
    scan::SetRules(t, {{"\"", rString}, {"#", rDate}, {"'", rComment}});
    return t;
}();

constexpr auto kKinds = BasicKindTable<Kind>();
static_assert(IsKindTable(kKinds));

constexpr const char* kSampleText =
    "' Syntax highlighting\r\n"
    "Function PrintNumber()\r\n"
    "  Dim Number As Integer\r\n"
    "  Dim X As Double\r\n"
    "  Number = 1234\r\n"
    "  Print \"The number is \" & Number\r\n"
    "  For I = 0 To Number\r\n"
    "    X = X + 1.5E3\r\n"
    "  Next I\r\n"
    "End Function";

constexpr TLanguageInfo kLanguage{"TVBHighlighter", "Visual Basic",
                                  "Visual Basic Files (*.bas)|*.bas", kKinds, kSampleText};

}  // namespace

// ---------------------------------------------------------------------------------------------

TVBHighlighter::TVBHighlighter() : TLanguageHighlighter(kLanguage) {}

[[gnu::flatten]] void TVBHighlighter::AdvanceToken() {
    fTokenPos = fRun;
    const auto [s, c, next] = ScanBytes();
    switch (kDispatch[c]) {
        case rLineBreak:
            LineBreakToken(c);
            return;
        case rSpaceRun:
            SpaceRunToken();
            return;
        case rString:
            if (next == '"' && s[fRun + 2] == '"') fRun += 2;
            Delimited('"');
            return;
        case rDate:
            Delimited('#');
            return;
        case rComment:
            RestOfLineToken(Kind::Comment, 1);
            return;
        case rNumber:
            TakeToken(Kind::Number, 1);
            for (unsigned char d;
                 (d = s[fRun]) == '.' || d == 'E' || d == 'e' || (d >= '0' && d <= '9');)
                ++fRun;
            return;
        case rIdentifier:
            KeywordOrIdentifierToken(kIdentHash.data(), kKeywordTable, kHashValue.data());
            return;
        case rSymbol:
            SymbolToken(1);
            return;
        case rOperator:
            OperatorToken();
            return;
        case rStray:
            StrayToken(Kind::Unknown);
            return;
    }
}

// '<' or '>' and what belongs to it. Rare in Visual Basic, so kept out of AdvanceToken, whose
// every call would otherwise pay for the registers this needs.
[[gnu::noinline]] void TVBHighlighter::OperatorToken() {
    SymbolToken(kOperators.Length(reinterpret_cast<const unsigned char*>(fLine) + fRun));
}

// A string or date literal from the scan position: up to and including the next delimiter, or
// to the end of the line (a line break byte where it stops is taken as well). A doubled quote
// therefore ends one token and starts the next.
void TVBHighlighter::Delimited(unsigned char delimiter) {
    const auto* s = reinterpret_cast<const unsigned char*>(fLine);
    SetKind(Kind::String);
    for (;;) {
        if (IsLineEnd(s[fRun])) break;
        ++fRun;
        if (s[fRun] == delimiter) break;
    }
    if (s[fRun] != 0) ++fRun;
}

}  // namespace hl
