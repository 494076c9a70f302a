/*
 * Checks the C/C++ highlighter's scanner against tables of lines and expected token kinds, then
 * its keyword table, attributes, user scheme and sample text. A table entry writes its line with ¦
 * between the tokens, gives one kind per token and may name the range still open at the line end.
 * Single lines go through one parameterised test, while the multi-line cases carry the open range
 * from one line into the next. The remaining tests drive a highlighter object directly, so there
 * the order of restoring, starting and reading matters.
 */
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
using Cpp = hltest::Language<TCppHighlighter, K, R, hltest::kCheckEndOfLine>;

// Being a std::string, this lets the string cases join literals with + and keeps quote escapes
// apart from the backslashes under test. DQ + "a\\" + DQ + "b" + DQ is the six-character line
// "a\"b". It must stay above the tables, because objects in one source file are initialised in the
// order they are defined.
const std::string DQ = "\"";

using CppLine = Cpp::LineTest;

// Runs for the entries of both kLines and kNumbers, since both are instantiated on this fixture
// under different prefixes.
TEST_P(CppLine, Tokens) {
    ExpectTokens();
}

const Cpp::LineCase kLines[] = {
    {"keyword_case", "if¦ ¦IF¦ ¦If", {K::Key, K::Space, K::Identifier, K::Space, K::Identifier}},
    {"shared_slot", "__int64¦ ¦int¦ ¦__int8", {K::Key, K::Space, K::Key, K::Space, K::Key}},
    {"identifier_with_digits", "int2¦ ¦x_1", {K::Identifier, K::Space, K::Identifier}},
    {"at_sign", "a¦@¦b", {K::Identifier, K::Invalid, K::Identifier}},
    {"stray_bytes", "$¦\\¦`¦\xE4", {K::Invalid, K::Invalid, K::Invalid, K::Invalid}},
    {"include", "  ¦#include <stdio.h> ¦// c", {K::Space, K::Direc, K::Comment}},
    {"hash_in_code",
     "a¦ ¦=¦ ¦b¦ ¦#¦ ¦c",
     {K::Identifier, K::Space, K::Symbol, K::Space, K::Identifier, K::Space, K::Invalid, K::Space,
      K::Identifier}},
    {"directive_inline_comment", "#define X ¦/* note */¦ Y", {K::Direc, K::Comment, K::Direc}},
    {"directive_comment_open", "#define X ¦/* note", {K::Direc, K::Comment}, R::InDirectiveComment},
    {"directive_comment_closes_at_end", "#if 0 ¦/* x */", {K::Direc, K::Comment}},
    // Two comments in a row inside a directive give no empty directive token between them.
    {"directive_two_comments",
     "#define X ¦/* a */¦/* b */¦ Y",
     {K::Direc, K::Comment, K::Comment, K::Direc}},
    {"directive_comment_then_line_comment",
     "#define X ¦/* a */¦// b",
     {K::Direc, K::Comment, K::Comment}},
    {"directive_continued", "#define A \\", {K::Direc}, R::InMultiLineDirective},
    {"string_escaped_quote",
     DQ + "a\\" + DQ + "b" + DQ + "¦ ¦x",
     {K::String, K::Space, K::Identifier}},
    {"string_escaped_backslash", DQ + "a\\\\" + DQ + "¦b", {K::String, K::Identifier}},
    {"string_unclosed", DQ + "abc", {K::String}},
    {"string_continued", DQ + "abc\\", {K::String}, R::InMultiLineString},
    {"char_escaped_quote", "'\\''¦ ¦x", {K::Char, K::Space, K::Identifier}},
    {"char_unclosed", "'ab", {K::Char}},
    {"comment_line", "x¦ ¦// y /*", {K::Identifier, K::Space, K::Comment}},
    {"comment_block_slash_star_slash", "/*/", {K::Comment}, R::InComment},
    {"comment_block_closed", "/**/¦x", {K::Comment, K::Identifier}},
    {"slash_symbols",
     "a¦/=¦b¦/¦c",
     {K::Identifier, K::Symbol, K::Identifier, K::Symbol, K::Identifier}},
    {"shift_assign", "a¦<<=¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"operators",
     "p¦->¦x¦ ¦a¦::¦b¦ ¦...¦ ¦->¦*¦ ¦>>=¦ ¦>>¦ ¦&&¦ ¦&=¦ ¦||¦ ¦|=¦ ¦++¦ ¦+=¦ ¦--¦ ¦-=¦ "
     "¦!=¦ ¦%=¦ ¦^=¦ ¦==",
     {K::Identifier, K::Symbol, K::Identifier, K::Space,  K::Identifier, K::Symbol, K::Identifier,
      K::Space,      K::Symbol, K::Space,      K::Symbol, K::Symbol,     K::Space,  K::Symbol,
      K::Space,      K::Symbol, K::Space,      K::Symbol, K::Space,      K::Symbol, K::Space,
      K::Symbol,     K::Space,  K::Symbol,     K::Space,  K::Symbol,     K::Space,  K::Symbol,
      K::Space,      K::Symbol, K::Space,      K::Symbol, K::Space,      K::Symbol, K::Space,
      K::Symbol,     K::Space,  K::Symbol,     K::Space,  K::Symbol}},
    {"two_dots", ".¦.", {K::Symbol, K::Symbol}},
    {"crlf_inside", "a¦\r\n¦b", {K::Identifier, K::Space, K::Identifier}},
    {"asm_statement",
     "asm¦ ¦mov¦ ¦ax¦,¦ ¦1¦;",
     {K::Key, K::Space, K::Asm, K::Space, K::Asm, K::Asm, K::Space, K::Asm, K::Symbol}},
    {"asm_comment_keeps_kind",
     "__asm¦ ¦nop¦ ¦// x",
     {K::Key, K::Space, K::Asm, K::Space, K::Comment},
     R::InAsm},
    {"asm_block_one_line",
     "_asm¦ ¦{¦ ¦int¦ ¦3¦ ¦}¦ ¦x",
     {K::Key, K::Space, K::Symbol, K::Space, K::Asm, K::Space, K::Asm, K::Space, K::Symbol,
      K::Space, K::Identifier}},
    {"asm_block_comment",
     "asm¦ ¦{¦ ¦/* x",
     {K::Key, K::Space, K::Symbol, K::Space, K::Comment},
     R::InCommentInAsmBlock},
};

INSTANTIATE_TEST_SUITE_P(Cpp, CppLine, ::testing::ValuesIn(kLines));

// Number forms: the whole line is the text given, the tokens as listed.
const Cpp::LineCase kNumbers[] = {
    {"decimal", "123", {K::Number}},
    {"hex", "0x1F", {K::Hex}},
    {"hex_upper_with_suffix", "0XABCDEFul", {K::Hex}},
    {"octal", "017", {K::Octal}},
    {"octal_bad_digit", "08", {K::Invalid}},
    {"float_leading_zero", "0.8", {K::Float}},
    {"float_exponent", "1e5", {K::Float}},
    {"float_signed_exponent", "1.5e-3", {K::Float}},
    {"float_suffix", "1f", {K::Float}},
    {"float_long_suffix", "1.5L", {K::Float}},
    {"float_f_then_l_stops", "1.5f¦L", {K::Invalid, K::Identifier}},
    {"float_dot_start", ".5", {K::Float}},
    {"unsigned_long", "10UL", {K::Number}},
    {"long_long", "10LL", {K::Number}},
    {"long_long_long", "10LL¦L", {K::Invalid, K::Identifier}},
    {"double_unsigned", "10U¦U", {K::Invalid, K::Identifier}},
    {"letters_after_digits", "12¦abc", {K::Invalid, K::Identifier}},
    {"hex_prefix_alone", "0x¦;", {K::Invalid, K::Symbol}},
    {"hex_prefix_before_letter", "0¦xg", {K::Invalid, K::Identifier}},
    {"dot_then_exponent", "1.¦e5", {K::Invalid, K::Identifier}},
    {"two_exponents", "1e5¦e5", {K::Invalid, K::Identifier}},
    {"exponent_without_digits", "1.5e+¦x", {K::Invalid, K::Identifier}},
    {"hex_with_dot", "0x1¦.5", {K::Invalid, K::Float}},
    {"range", "1¦.¦.2", {K::Number, K::Symbol, K::Float}},
    {"minus_ends_number", "1¦-¦2", {K::Number, K::Symbol, K::Number}},
};

// A malformed number becomes Invalid up to the character that broke it, and scanning resumes there
// with a fresh token. So 1.5fL gives Invalid 1.5f and identifier L, and 0x1.5 gives Invalid 0x1
// and float .5. Two dots are no such error: 1..2 is the number 1, a symbol and the float .2.
INSTANTIATE_TEST_SUITE_P(Numbers, CppLine, ::testing::ValuesIn(kNumbers));

// ----- ranges across lines ---------------------------------------------------------------

using CppLines = Cpp::LinesTest;

// The steps of a case run in order, and each depends on the range left by the one before, so a
// wrong range shows up in the tokens of the next line as well.
TEST_P(CppLines, CarriesRange) {
    ExpectSteps();
}

const Cpp::MultiLineCase kAcrossLines[] = {
    {"block_comment",
     {{"/* a", {K::Comment}, R::InComment},
      {"", {}, R::InComment},
      {"*/¦x", {K::Comment, K::Identifier}, R::NoRange}}},
    {"directive_comment",
     {{"#define X ¦/* note", {K::Direc, K::Comment}, R::InDirectiveComment},
      {"*/¦ Y", {K::Comment, K::Direc}, R::NoRange}}},
    {"directive_comment_closing_at_line_end",
     {{"#if ¦/*", {K::Direc, K::Comment}, R::InDirectiveComment},
      {"x */", {K::Comment}, R::NoRange},
      {"y", {K::Identifier}, R::NoRange}}},
    {"continued_directive",
     {{"#define A \\", {K::Direc}, R::InMultiLineDirective},
      {"  b ¦// c", {K::Direc, K::Comment}, R::NoRange}}},
    {"continued_directive_twice",
     {{"#define A \\", {K::Direc}, R::InMultiLineDirective},
      {"", {}, R::InMultiLineDirective},
      {"b \\", {K::Direc}, R::InMultiLineDirective},
      {"c", {K::Direc}, R::NoRange}}},
    {"continued_string",
     {{DQ + "abc\\", {K::String}, R::InMultiLineString},
      {"def" + DQ + "¦ ¦x", {K::String, K::Space, K::Identifier}, R::NoRange}}},
    {"continued_string_closed_in_column_0",
     {{DQ + "\\", {K::String}, R::InMultiLineString},
      {DQ + "¦x", {K::String, K::Identifier}, R::NoRange}}},
    {"asm_block",
     {{"asm¦ ¦{", {K::Key, K::Space, K::Symbol}, R::InAsmBlock},
      {" ¦mov¦ ¦ax¦,¦ ¦1",
       {K::Space, K::Asm, K::Space, K::Asm, K::Asm, K::Space, K::Asm},
       R::InAsmBlock},
      {"/* c", {K::Comment}, R::InCommentInAsmBlock},
      {"*/¦ ¦x", {K::Comment, K::Space, K::Asm}, R::InAsmBlock},
      {"}", {K::Symbol}, R::NoRange}}},
    {"asm_statement_over_lines",
     {{"asm", {K::Key}, R::InAsm},
      {"mov¦ ¦/* a", {K::Asm, K::Space, K::Comment}, R::InCommentInAsm},
      {"*/¦ ¦ax¦;", {K::Comment, K::Space, K::Asm, K::Symbol}, R::NoRange}}},
};

INSTANTIATE_TEST_SUITE_P(Cpp, CppLines, ::testing::ValuesIn(kAcrossLines));

// ----- keywords, attributes --------------------------------------------------------------

TEST(CppKeywords, HashValues) {
    // Both int and __int64 give 46, so a hash alone cannot identify a keyword and the text must be
    // compared too. Case counts in the sum: if gives 17, IF gives 15.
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
    // Pins the size of the table, because the loop below would pass for a table that had lost
    // words.
    EXPECT_EQ(words.size(), 95u);
    TCppHighlighter h;
    for (const std::string_view word : words) {
        const std::string w(word);
        // One highlighter serves the whole loop, so each scan has to start with no range open.
        // After asm has left InAsm behind, the scan of ASM must still give an identifier, not
        // assembler text.
        EXPECT_EQ(Cpp::Scan(h, w), (std::vector<Cpp::Tok>{{K::Key, w}})) << w;
        // The spellings asm, _asm and __asm share this ending, and a lone one leaves the statement
        // open for the next line.
        const R expected = w.ends_with("asm") ? R::InAsm : R::NoRange;
        EXPECT_EQ(Cpp::RangeOf(h), expected) << w;
        std::string upper = w;
        // The cast matters because toupper is undefined for negative values other than EOF, and a
        // plain char may be negative.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Cpp::Scan(h, upper), (std::vector<Cpp::Tok>{{K::Identifier, upper}})) << upper;
        // With one letter more the word is another identifier; a match on the prefix alone would
        // show up here as Key.
        EXPECT_EQ(Cpp::Scan(h, w + "x"), (std::vector<Cpp::Tok>{{K::Identifier, w + "x"}})) << w;
    }
    // The scanner paints if as a keyword, yet this call answers false, so its false does not mean
    // that a word is no keyword of the language.
    EXPECT_FALSE(h.KeywordTest("if"));
}

TEST(CppAttributes, RolesDefaultsAndReportedAttribute) {
    TCppHighlighter h;
    // ASSERT rather than EXPECT: AttributeAt gives null outside the list, and the next lines
    // dereference what it returns. The list is sorted by name, so index 0 is Assembler and index
    // 13, the last of 14, is Symbol.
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
    // The range has to be restored before the line starts, because StartLine already reads the
    // first token. Outside assembler code mov would be an ordinary identifier.
    h.StartLine("mov", 0);
    EXPECT_EQ(h.TokenKindOf(), static_cast<int>(K::Asm));
    EXPECT_EQ(h.TokenAttribute(), h.AsmAttri());
    EXPECT_EQ(h.TokenKindName(h.TokenKindOf()), "Asm");
}

TEST(CppAttributes, StandardSchemeRestoresDefaults) {
    TCppHighlighter h;
    // The list starts with other entries to show that ListUserSchemes replaces its contents
    // instead of appending to them.
    std::vector<std::string> schemes{"x", "y"};
    h.ListUserSchemes(schemes);
    EXPECT_EQ(schemes, std::vector<std::string>{"Standard"});
    // Colour and style are both moved off their defaults first; otherwise the restored values
    // below would prove nothing.
    h.KeyAttri()->SetForeground(clRed);
    h.KeyAttri()->SetStyle(0);
    EXPECT_TRUE(h.ApplyUserScheme(0));
    EXPECT_EQ(h.KeyAttri()->Foreground(), clNone);
    EXPECT_EQ(h.KeyAttri()->Style(), fsBold);
    // Index 1 is one past the single scheme, so it is refused with false.
    EXPECT_FALSE(h.ApplyUserScheme(1));
}

TEST(CppAttributes, SampleTextHasTwentyOneLinesAndEndsClosed) {
    TCppHighlighter h;
    // With position 0, rfind tries the start of the text alone: it gives 0 if the sample begins
    // with this line and npos otherwise, without searching the rest.
    EXPECT_EQ(h.SampleText().rfind("// Syntax Highlighting\r\n", 0), 0u);
    const auto lines = hltest::SampleLines(h);
    EXPECT_EQ(lines.size(), 21u);
    const auto kinds = hltest::KindsSeen<K>(h, lines);
    // The sample has to show these less common kinds as well, so that a change to any of their
    // colours can be seen in it.
    for (K k : {K::Asm, K::Hex, K::Octal, K::Float, K::Invalid})
        EXPECT_TRUE(kinds.contains(k)) << static_cast<int>(k);
    // Reads the state in which the sample scan left h, so no other scan may come in between. The
    // sample must not end inside a comment, string, directive or assembler block.
    EXPECT_EQ(Cpp::RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
