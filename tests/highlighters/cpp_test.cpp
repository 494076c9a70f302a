#include "highlighters/cpp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TCppHighlighter::TtkTokenKind;
using R = TCppHighlighter::TRangeState;

using Tok = hltest::Tok<K>;

// Scans one line from the given range.
constexpr hltest::LanguageScan<K, R> Scan{hltest::kCheckEndOfLine};
constexpr auto* RangeOf = &hltest::RangeOf<R>;

const std::string DQ = "\"";

using LineCase = hltest::LineCase<K, R>;
using CppLine = hltest::LineTest<TCppHighlighter, LineCase>;

TEST_P(CppLine, Tokens) {
    ExpectTokens(hltest::kCheckEndOfLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cpp, CppLine,
    ::testing::Values(
        LineCase{"keyword_case",
                 "if IF If",
                 {{K::Key, "if"},
                  {K::Space, " "},
                  {K::Identifier, "IF"},
                  {K::Space, " "},
                  {K::Identifier, "If"}}},
        LineCase{"shared_slot",
                 "__int64 int __int8",
                 {{K::Key, "__int64"},
                  {K::Space, " "},
                  {K::Key, "int"},
                  {K::Space, " "},
                  {K::Key, "__int8"}}},
        LineCase{"identifier_with_digits",
                 "int2 x_1",
                 {{K::Identifier, "int2"}, {K::Space, " "}, {K::Identifier, "x_1"}}},
        LineCase{"at_sign", "a@b", {{K::Identifier, "a"}, {K::Invalid, "@"}, {K::Identifier, "b"}}},
        LineCase{"stray_bytes",
                 "$\\`\xE4",
                 {{K::Invalid, "$"}, {K::Invalid, "\\"}, {K::Invalid, "`"}, {K::Invalid, "\xE4"}}},
        LineCase{"include",
                 "  #include <stdio.h> // c",
                 {{K::Space, "  "}, {K::Direc, "#include <stdio.h> "}, {K::Comment, "// c"}}},
        LineCase{"hash_in_code",
                 "a = b # c",
                 {{K::Identifier, "a"},
                  {K::Space, " "},
                  {K::Symbol, "="},
                  {K::Space, " "},
                  {K::Identifier, "b"},
                  {K::Space, " "},
                  {K::Invalid, "#"},
                  {K::Space, " "},
                  {K::Identifier, "c"}}},
        LineCase{"directive_inline_comment",
                 "#define X /* note */ Y",
                 {{K::Direc, "#define X "}, {K::Comment, "/* note */"}, {K::Direc, " Y"}}},
        LineCase{"directive_comment_open",
                 "#define X /* note",
                 {{K::Direc, "#define X "}, {K::Comment, "/* note"}},
                 R::InDirectiveComment},
        LineCase{"directive_comment_closes_at_end",
                 "#if 0 /* x */",
                 {{K::Direc, "#if 0 "}, {K::Comment, "/* x */"}}},
        // Two comments in a row inside a directive give no empty directive token between them.
        LineCase{"directive_two_comments",
                 "#define X /* a *//* b */ Y",
                 {{K::Direc, "#define X "},
                  {K::Comment, "/* a */"},
                  {K::Comment, "/* b */"},
                  {K::Direc, " Y"}}},
        LineCase{"directive_comment_then_line_comment",
                 "#define X /* a */// b",
                 {{K::Direc, "#define X "}, {K::Comment, "/* a */"}, {K::Comment, "// b"}}},
        LineCase{"directive_continued",
                 "#define A \\",
                 {{K::Direc, "#define A \\"}},
                 R::InMultiLineDirective},
        LineCase{"string_escaped_quote",
                 DQ + "a\\" + DQ + "b" + DQ + " x",
                 {{K::String, DQ + "a\\" + DQ + "b" + DQ}, {K::Space, " "}, {K::Identifier, "x"}}},
        LineCase{"string_escaped_backslash",
                 DQ + "a\\\\" + DQ + "b",
                 {{K::String, DQ + "a\\\\" + DQ}, {K::Identifier, "b"}}},
        LineCase{"string_unclosed", DQ + "abc", {{K::String, DQ + "abc"}}},
        LineCase{
            "string_continued", DQ + "abc\\", {{K::String, DQ + "abc\\"}}, R::InMultiLineString},
        LineCase{"char_escaped_quote",
                 "'\\'' x",
                 {{K::Char, "'\\''"}, {K::Space, " "}, {K::Identifier, "x"}}},
        LineCase{"char_unclosed", "'ab", {{K::Char, "'ab"}}},
        LineCase{"comment_line",
                 "x // y /*",
                 {{K::Identifier, "x"}, {K::Space, " "}, {K::Comment, "// y /*"}}},
        LineCase{"comment_block_slash_star_slash", "/*/", {{K::Comment, "/*/"}}, R::InComment},
        LineCase{"comment_block_closed", "/**/x", {{K::Comment, "/**/"}, {K::Identifier, "x"}}},
        LineCase{"slash_symbols",
                 "a/=b/c",
                 {{K::Identifier, "a"},
                  {K::Symbol, "/="},
                  {K::Identifier, "b"},
                  {K::Symbol, "/"},
                  {K::Identifier, "c"}}},
        LineCase{"shift_assign",
                 "a<<=b",
                 {{K::Identifier, "a"}, {K::Symbol, "<<="}, {K::Identifier, "b"}}},
        LineCase{
            "operators",
            "p->x a::b ... ->* >>= >> && &= || |= ++ += -- -= != %= ^= ==",
            {{K::Identifier, "p"}, {K::Symbol, "->"},  {K::Identifier, "x"}, {K::Space, " "},
             {K::Identifier, "a"}, {K::Symbol, "::"},  {K::Identifier, "b"}, {K::Space, " "},
             {K::Symbol, "..."},   {K::Space, " "},    {K::Symbol, "->"},    {K::Symbol, "*"},
             {K::Space, " "},      {K::Symbol, ">>="}, {K::Space, " "},      {K::Symbol, ">>"},
             {K::Space, " "},      {K::Symbol, "&&"},  {K::Space, " "},      {K::Symbol, "&="},
             {K::Space, " "},      {K::Symbol, "||"},  {K::Space, " "},      {K::Symbol, "|="},
             {K::Space, " "},      {K::Symbol, "++"},  {K::Space, " "},      {K::Symbol, "+="},
             {K::Space, " "},      {K::Symbol, "--"},  {K::Space, " "},      {K::Symbol, "-="},
             {K::Space, " "},      {K::Symbol, "!="},  {K::Space, " "},      {K::Symbol, "%="},
             {K::Space, " "},      {K::Symbol, "^="},  {K::Space, " "},      {K::Symbol, "=="}}},
        LineCase{"two_dots", "..", {{K::Symbol, "."}, {K::Symbol, "."}}},
        LineCase{"crlf_inside",
                 "a\r\nb",
                 {{K::Identifier, "a"}, {K::Space, "\r\n"}, {K::Identifier, "b"}}},
        LineCase{"asm_statement",
                 "asm mov ax, 1;",
                 {{K::Key, "asm"},
                  {K::Space, " "},
                  {K::Asm, "mov"},
                  {K::Space, " "},
                  {K::Asm, "ax"},
                  {K::Asm, ","},
                  {K::Space, " "},
                  {K::Asm, "1"},
                  {K::Symbol, ";"}}},
        LineCase{"asm_comment_keeps_kind",
                 "__asm nop // x",
                 {{K::Key, "__asm"},
                  {K::Space, " "},
                  {K::Asm, "nop"},
                  {K::Space, " "},
                  {K::Comment, "// x"}},
                 R::InAsm},
        LineCase{"asm_block_one_line",
                 "_asm { int 3 } x",
                 {{K::Key, "_asm"},
                  {K::Space, " "},
                  {K::Symbol, "{"},
                  {K::Space, " "},
                  {K::Asm, "int"},
                  {K::Space, " "},
                  {K::Asm, "3"},
                  {K::Space, " "},
                  {K::Symbol, "}"},
                  {K::Space, " "},
                  {K::Identifier, "x"}}},
        LineCase{"asm_block_comment",
                 "asm { /* x",
                 {{K::Key, "asm"},
                  {K::Space, " "},
                  {K::Symbol, "{"},
                  {K::Space, " "},
                  {K::Comment, "/* x"}},
                 R::InCommentInAsmBlock}));

// Number forms: the whole line is the text given, the tokens as listed.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CppLine,
    ::testing::Values(
        LineCase{"decimal", "123", {{K::Number, "123"}}},
        LineCase{"hex", "0x1F", {{K::Hex, "0x1F"}}},
        LineCase{"hex_upper_with_suffix", "0XABCDEFul", {{K::Hex, "0XABCDEFul"}}},
        LineCase{"octal", "017", {{K::Octal, "017"}}},
        LineCase{"octal_bad_digit", "08", {{K::Invalid, "08"}}},
        LineCase{"float_leading_zero", "0.8", {{K::Float, "0.8"}}},
        LineCase{"float_exponent", "1e5", {{K::Float, "1e5"}}},
        LineCase{"float_signed_exponent", "1.5e-3", {{K::Float, "1.5e-3"}}},
        LineCase{"float_suffix", "1f", {{K::Float, "1f"}}},
        LineCase{"float_long_suffix", "1.5L", {{K::Float, "1.5L"}}},
        LineCase{"float_f_then_l_stops", "1.5fL", {{K::Invalid, "1.5f"}, {K::Identifier, "L"}}},
        LineCase{"float_dot_start", ".5", {{K::Float, ".5"}}},
        LineCase{"unsigned_long", "10UL", {{K::Number, "10UL"}}},
        LineCase{"long_long", "10LL", {{K::Number, "10LL"}}},
        LineCase{"long_long_long", "10LLL", {{K::Invalid, "10LL"}, {K::Identifier, "L"}}},
        LineCase{"double_unsigned", "10UU", {{K::Invalid, "10U"}, {K::Identifier, "U"}}},
        LineCase{"letters_after_digits", "12abc", {{K::Invalid, "12"}, {K::Identifier, "abc"}}},
        LineCase{"hex_prefix_alone", "0x;", {{K::Invalid, "0x"}, {K::Symbol, ";"}}},
        LineCase{"hex_prefix_before_letter", "0xg", {{K::Invalid, "0"}, {K::Identifier, "xg"}}},
        LineCase{"dot_then_exponent", "1.e5", {{K::Invalid, "1."}, {K::Identifier, "e5"}}},
        LineCase{"two_exponents", "1e5e5", {{K::Invalid, "1e5"}, {K::Identifier, "e5"}}},
        LineCase{
            "exponent_without_digits", "1.5e+x", {{K::Invalid, "1.5e+"}, {K::Identifier, "x"}}},
        LineCase{"hex_with_dot", "0x1.5", {{K::Invalid, "0x1"}, {K::Float, ".5"}}},
        LineCase{"range", "1..2", {{K::Number, "1"}, {K::Symbol, "."}, {K::Float, ".2"}}},
        LineCase{
            "minus_ends_number", "1-2", {{K::Number, "1"}, {K::Symbol, "-"}, {K::Number, "2"}}}));

// ----- ranges across lines ---------------------------------------------------------------

using Step = hltest::Step<K, R>;

struct MultiCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const MultiCase& c, std::ostream* os) {
    *os << c.name;
}

class CppLines : public ::testing::TestWithParam<MultiCase> {};

TEST_P(CppLines, CarriesRange) {
    TCppHighlighter h;
    hltest::ExpectSteps(Scan, h, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cpp, CppLines,
    ::testing::Values(
        MultiCase{"block_comment",
                  {{"/* a", {{K::Comment, "/* a"}}, R::InComment},
                   {"", {}, R::InComment},
                   {"*/x", {{K::Comment, "*/"}, {K::Identifier, "x"}}, R::NoRange}}},
        MultiCase{"directive_comment",
                  {{"#define X /* note",
                    {{K::Direc, "#define X "}, {K::Comment, "/* note"}},
                    R::InDirectiveComment},
                   {"*/ Y", {{K::Comment, "*/"}, {K::Direc, " Y"}}, R::NoRange}}},
        MultiCase{"directive_comment_closing_at_line_end",
                  {{"#if /*", {{K::Direc, "#if "}, {K::Comment, "/*"}}, R::InDirectiveComment},
                   {"x */", {{K::Comment, "x */"}}, R::NoRange},
                   {"y", {{K::Identifier, "y"}}, R::NoRange}}},
        MultiCase{"continued_directive",
                  {{"#define A \\", {{K::Direc, "#define A \\"}}, R::InMultiLineDirective},
                   {"  b // c", {{K::Direc, "  b "}, {K::Comment, "// c"}}, R::NoRange}}},
        MultiCase{"continued_directive_twice",
                  {{"#define A \\", {{K::Direc, "#define A \\"}}, R::InMultiLineDirective},
                   {"", {}, R::InMultiLineDirective},
                   {"b \\", {{K::Direc, "b \\"}}, R::InMultiLineDirective},
                   {"c", {{K::Direc, "c"}}, R::NoRange}}},
        MultiCase{"continued_string",
                  {{DQ + "abc\\", {{K::String, DQ + "abc\\"}}, R::InMultiLineString},
                   {"def" + DQ + " x",
                    {{K::String, "def" + DQ}, {K::Space, " "}, {K::Identifier, "x"}},
                    R::NoRange}}},
        MultiCase{"continued_string_closed_in_column_0",
                  {{DQ + "\\", {{K::String, DQ + "\\"}}, R::InMultiLineString},
                   {DQ + "x", {{K::String, DQ}, {K::Identifier, "x"}}, R::NoRange}}},
        MultiCase{"asm_block",
                  {{"asm {", {{K::Key, "asm"}, {K::Space, " "}, {K::Symbol, "{"}}, R::InAsmBlock},
                   {" mov ax, 1",
                    {{K::Space, " "},
                     {K::Asm, "mov"},
                     {K::Space, " "},
                     {K::Asm, "ax"},
                     {K::Asm, ","},
                     {K::Space, " "},
                     {K::Asm, "1"}},
                    R::InAsmBlock},
                   {"/* c", {{K::Comment, "/* c"}}, R::InCommentInAsmBlock},
                   {"*/ x", {{K::Comment, "*/"}, {K::Space, " "}, {K::Asm, "x"}}, R::InAsmBlock},
                   {"}", {{K::Symbol, "}"}}, R::NoRange}}},
        MultiCase{"asm_statement_over_lines",
                  {{"asm", {{K::Key, "asm"}}, R::InAsm},
                   {"mov /* a",
                    {{K::Asm, "mov"}, {K::Space, " "}, {K::Comment, "/* a"}},
                    R::InCommentInAsm},
                   {"*/ ax;",
                    {{K::Comment, "*/"}, {K::Space, " "}, {K::Asm, "ax"}, {K::Symbol, ";"}},
                    R::NoRange}}}));

// ----- keywords, attributes --------------------------------------------------------------

TEST(CppKeywords, HashValues) {
    struct {
        const char* word;
        int hash;
    } cases[] = {{"if", 17}, {"int", 46}, {"__int64", 46}, {"reinterpret_cast", 206}, {"IF", 15}};
    for (const auto& c : cases) EXPECT_EQ(TCppHighlighter::KeywordHash(c.word), c.hash) << c.word;
}

// Every word of the highlighter's own keyword table is a keyword in its own case only, and
// only as a whole word; the assembler words open assembler code.
TEST(CppKeywords, EveryKeywordIsFoundOnlyInItsOwnCase) {
    const auto words = TCppHighlighter::Keywords();
    EXPECT_EQ(words.size(), 95u);
    TCppHighlighter h;
    for (const std::string_view word : words) {
        const std::string w(word);
        EXPECT_EQ(Scan(h, w), (std::vector<Tok>{{K::Key, w}})) << w;
        const R expected = w.ends_with("asm") ? R::InAsm : R::NoRange;
        EXPECT_EQ(RangeOf(h), expected) << w;
        std::string upper = w;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Scan(h, upper), (std::vector<Tok>{{K::Identifier, upper}})) << upper;
        EXPECT_EQ(Scan(h, w + "x"), (std::vector<Tok>{{K::Identifier, w + "x"}})) << w;
    }
    EXPECT_FALSE(h.KeywordTest("if"));
}

TEST(CppAttributes, RolesDefaultsAndReportedAttribute) {
    TCppHighlighter h;
    ASSERT_EQ(h.AttributeCount(), 14);
    EXPECT_EQ(h.AttributeAt(0)->Name(), "Assembler");
    EXPECT_EQ(h.AttributeAt(13)->Name(), "Symbol");
    EXPECT_EQ(h.SpaceAttri()->Foreground(), clWindow);
    EXPECT_EQ(h.SpaceAttri()->ForegroundDefault(), clWindow);
    EXPECT_EQ(h.CommentAttri()->Style(), fsItalic);
    EXPECT_EQ(h.KeyAttri()->Style(), fsBold);
    EXPECT_EQ(h.DirecAttri()->Name(), "Preprocessor");
    EXPECT_EQ(h.InvalidAttri()->Name(), "Illegal Char");
    EXPECT_EQ(h.RoleAttribute(roleString), h.StringAttri());
    EXPECT_EQ(h.RoleAttribute(-1), nullptr);
    EXPECT_EQ(h.LanguageTitle(), "C/C++");
    EXPECT_FALSE(h.FilterIsCustom());
    EXPECT_EQ(h.FeatureSet(), hcUserSchemes | hcRegistryPersistence);

    // Inside an assembler block the attribute follows the reported kind.
    h.RestoreRange(static_cast<std::uintptr_t>(R::InAsmBlock));
    h.StartLine("mov", 0);
    EXPECT_EQ(h.TokenKindOf(), static_cast<int>(K::Asm));
    EXPECT_EQ(h.TokenAttribute(), h.AsmAttri());
    EXPECT_EQ(h.TokenKindName(h.TokenKindOf()), "Asm");
}

TEST(CppAttributes, StandardSchemeRestoresDefaults) {
    TCppHighlighter h;
    std::vector<std::string> schemes{"x", "y"};
    h.ListUserSchemes(schemes);
    EXPECT_EQ(schemes, std::vector<std::string>{"Standard"});
    h.KeyAttri()->SetForeground(clRed);
    h.KeyAttri()->SetStyle(0);
    EXPECT_TRUE(h.ApplyUserScheme(0));
    EXPECT_EQ(h.KeyAttri()->Foreground(), clNone);
    EXPECT_EQ(h.KeyAttri()->Style(), fsBold);
    EXPECT_FALSE(h.ApplyUserScheme(1));
}

TEST(CppAttributes, SampleTextHasTwentyOneLinesAndEndsClosed) {
    TCppHighlighter h;
    EXPECT_EQ(h.SampleText().rfind("// Syntax Highlighting\r\n", 0), 0u);
    const auto lines = hltest::SampleLines(h);
    EXPECT_EQ(lines.size(), 21u);
    const auto kinds = hltest::KindsSeen<K>(h, lines);
    for (K k : {K::Asm, K::Hex, K::Octal, K::Float, K::Invalid})
        EXPECT_TRUE(kinds.contains(k)) << static_cast<int>(k);
    EXPECT_EQ(RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
