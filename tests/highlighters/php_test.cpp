#include "highlighters/php.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TPhpHighlighter::Kind;
using R = TPhpHighlighter::Range;

using Tok = hltest::Tok<K>;

// Scans one line from the given range.
constexpr hltest::LanguageScan<K, R> Scan{hltest::kCheckCover};
constexpr auto* RangeOf = &hltest::RangeOf<R>;

using LineCase = hltest::LineCase<K, R>;
using PhpLine = hltest::LineTest<TPhpHighlighter, LineCase>;

TEST_P(PhpLine, Tokens) {
    ExpectTokens(hltest::kCheckCover);
}

const std::string DQ = "\"";

INSTANTIATE_TEST_SUITE_P(
    Php, PhpLine,
    ::testing::Values(
        LineCase{"assignment",
                 "$x = 1.5;",
                 {{K::Variable, "$x"},
                  {K::Space, " "},
                  {K::Symbol, "="},
                  {K::Space, " "},
                  {K::Number, "1.5"},
                  {K::Symbol, ";"}}},
        LineCase{
            "bare_dollar", "$ $_a1", {{K::Variable, "$"}, {K::Space, " "}, {K::Variable, "$_a1"}}},
        LineCase{"escaped_quote", "'it\\'s'", {{K::String, "'it\\'s'"}}},
        LineCase{
            "two_backslashes_close", "'a\\\\'b", {{K::String, "'a\\\\'"}, {K::Identifier, "b"}}},
        LineCase{"embedded_variable",
                 DQ + "a $b c" + DQ,
                 {{K::String, DQ + "a "}, {K::Variable, "$b"}, {K::String, " c" + DQ}}},
        LineCase{"escaped_dollar", DQ + "a \\$b" + DQ, {{K::String, DQ + "a \\$b" + DQ}}},
        LineCase{"brace_variable",
                 DQ + "{$a['x']}" + DQ,
                 {{K::String, DQ}, {K::Variable, "{$a['x']}"}, {K::String, DQ}}},
        LineCase{"dollar_brace_nested",
                 DQ + "${a{b}c} d" + DQ,
                 {{K::String, DQ}, {K::Variable, "${a{b}c}"}, {K::String, " d" + DQ}}},
        LineCase{"escaped_brace", DQ + "\\{$a}" + DQ, {{K::String, DQ + "\\{$a}" + DQ}}},
        LineCase{"accessors",
                 DQ + "$a[1] $a['k'] $obj->name->x" + DQ,
                 {{K::String, DQ},
                  {K::Variable, "$a[1]"},
                  {K::String, " "},
                  {K::Variable, "$a['k']"},
                  {K::String, " "},
                  {K::Variable, "$obj->name->x"},
                  {K::String, DQ}}},
        LineCase{"incomplete_accessors",
                 DQ + "$a[$b] $c->" + DQ,
                 {{K::String, DQ},
                  {K::Variable, "$a"},
                  {K::String, "["},
                  {K::Variable, "$b"},
                  {K::String, "] "},
                  {K::Variable, "$c"},
                  {K::String, "->" + DQ}}},
        LineCase{"adjacent_variables",
                 DQ + "$a$b" + DQ,
                 {{K::String, DQ}, {K::Variable, "$a"}, {K::Variable, "$b"}, {K::String, DQ}}},
        LineCase{"single_quotes_no_variables", "'$a'", {{K::String, "'$a'"}}},
        LineCase{"comments",
                 "x # note",
                 {{K::Identifier, "x"}, {K::Space, " "}, {K::Comment, "# note"}}},
        LineCase{"line_comment", "// note", {{K::Comment, "// note"}}},
        LineCase{"closed_block", "/* a */b", {{K::Comment, "/* a */"}, {K::Identifier, "b"}}},
        LineCase{"shift_assign",
                 "a<<=b",
                 {{K::Identifier, "a"}, {K::Symbol, "<<="}, {K::Identifier, "b"}}},
        LineCase{"arrow", "a->b", {{K::Identifier, "a"}, {K::Symbol, "->"}, {K::Identifier, "b"}}},
        LineCase{"identity",
                 "===!==::",
                 {{K::Symbol, "=="},
                  {K::Symbol, "="},
                  {K::Symbol, "!="},
                  {K::Symbol, "="},
                  {K::Symbol, ":"},
                  {K::Symbol, ":"}}},
        LineCase{"two_char_ops",
                 "&&||++--=>>=/=",
                 {{K::Symbol, "&&"},
                  {K::Symbol, "||"},
                  {K::Symbol, "++"},
                  {K::Symbol, "--"},
                  {K::Symbol, "=>"},
                  {K::Symbol, ">="},
                  {K::Symbol, "/="}}},
        LineCase{"unknown_chars",
                 "\xE9\\`",
                 {{K::Unknown, "\xE9"}, {K::Unknown, "\\"}, {K::Unknown, "`"}}},
        LineCase{
            "accented_ends_identifier", "ab\xE9", {{K::Identifier, "ab"}, {K::Unknown, "\xE9"}}},
        LineCase{"numbers",
                 "0x1F 1.5e3 12-3",
                 {{K::Number, "0x1F"},
                  {K::Space, " "},
                  {K::Number, "1.5e3"},
                  {K::Space, " "},
                  {K::Number, "12-3"}}},
        LineCase{"range_dots",
                 "1..9",
                 {{K::Number, "1"}, {K::Symbol, "."}, {K::Symbol, "."}, {K::Number, "9"}}},
        LineCase{"open_tag_is_not_special",
                 "<?php",
                 {{K::Symbol, "<"}, {K::Symbol, "?"}, {K::Identifier, "php"}}},
        LineCase{"control_chars_and_cr_lf",
                 "\t\x01 a\r\nb",
                 {{K::Space, "\t\x01 "},
                  {K::Identifier, "a"},
                  {K::Space, "\r\n"},
                  {K::Identifier, "b"}}}),
    hltest::CaseName);

TEST(Php, KeywordsIgnoreCase) {
    const std::pair<const char*, K> cases[] = {
        {"echo", K::Key},
        {"ECHO", K::Key},
        {"Echo", K::Key},
        {"echoes", K::Identifier},
        {"__FILE__", K::Key},
        {"__line__", K::Key},
        {"highlight_string", K::Key},
        {"old_function", K::Key},
        {"foreach", K::Key},
        {"xor", K::Key},
        {"php", K::Identifier},
        {"function1", K::Identifier},
        {"zzzzzzzzzz", K::Identifier},  // hash above the table
    };
    TPhpHighlighter h;
    hltest::ExpectWordKinds(Scan, h, cases);
}

using MultiLineCase = hltest::MultiLineCase<K, R>;
class PhpLines : public ::testing::TestWithParam<MultiLineCase> {};

TEST_P(PhpLines, RangesCarryOver) {
    TPhpHighlighter h;
    h.ClearRange();
    hltest::ExpectLines(Scan, h, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Php, PhpLines,
    ::testing::Values(
        MultiLineCase{"block_comment",
                      {"/* a", "", "b */ c"},
                      {{{K::Comment, "/* a"}},
                       {},
                       {{K::Comment, "b */"}, {K::Space, " "}, {K::Identifier, "c"}}},
                      {R::InComment, R::InComment, R::NoRange}},
        MultiLineCase{"slash_star_slash_stays_open",
                      {"/*/", "*/"},
                      {{{K::Comment, "/*/"}}, {{K::Comment, "*/"}}},
                      {R::InComment, R::NoRange}},
        MultiLineCase{"double_quoted_continues",
                      {"x = \"ab", "\\\"cd", "e\" f"},
                      {{{K::Identifier, "x"},
                        {K::Space, " "},
                        {K::Symbol, "="},
                        {K::Space, " "},
                        {K::String, "\"ab"}},
                       {{K::String, "\\\"cd"}},
                       {{K::String, "e\""}, {K::Space, " "}, {K::Identifier, "f"}}},
                      {R::InDoubleQuotedString, R::InDoubleQuotedString, R::NoRange}},
        MultiLineCase{
            "quote_as_last_character",
            {"a '", "b'"},
            {{{K::Identifier, "a"}, {K::Space, " "}, {K::String, "'"}}, {{K::String, "b'"}}},
            {R::InSingleQuotedString, R::NoRange}},
        MultiLineCase{"variable_on_continued_line",
                      {"\"", "$v x\""},
                      {{{K::String, "\""}}, {{K::Variable, "$v"}, {K::String, " x\""}}},
                      {R::InDoubleQuotedString, R::NoRange}},
        MultiLineCase{"unclosed_brace_variable_ends_at_line_end",
                      {"\"{$a[", "b\""},
                      {{{K::String, "\""}, {K::Variable, "{$a["}}, {{K::String, "b\""}}},
                      {R::InDoubleQuotedString, R::NoRange}}),
    hltest::CaseName);

TEST(Php, EmptyLineAndEndOfLineRepeat) {
    TPhpHighlighter h;
    for (R r : {R::NoRange, R::InComment, R::InSingleQuotedString, R::InDoubleQuotedString}) {
        h.RestoreRange(static_cast<std::uintptr_t>(r));
        h.StartLine("", 0);
        EXPECT_TRUE(h.LineEnded());
        EXPECT_EQ(RangeOf(h), r);
    }
    h.ClearRange();
    h.StartLine("ab", 3);
    h.SkipToLineEnd();
    for (int i = 0; i < 3; ++i) {
        h.AdvanceToken();
        EXPECT_TRUE(h.LineEnded());
        EXPECT_EQ(h.TokenStart(), 2);
        EXPECT_EQ(h.TokenAttribute(), nullptr);
    }
}

TEST(Php, UnknownRangeValueScansAsNoRange) {
    TPhpHighlighter h;
    h.RestoreRange(0x1234);  // low byte 0x34: not a state of this language
    h.StartLine("a", 0);
    EXPECT_EQ(static_cast<K>(h.TokenKindOf()), K::Identifier);
    EXPECT_EQ(RangeOf(h), R::NoRange);
}

TEST(Php, AttributesAndRoles) {
    TPhpHighlighter h;
    const std::pair<const char*, TFontStyles> expected[] = {
        {"Comment", fsItalic}, {"Identifier", 0}, {"Number", 0}, {"Reserved Word", fsBold},
        {"Space", 0},          {"String", 0},     {"Symbol", 0}, {"Variable", 0},
    };
    hltest::ExpectAttributes(h, expected);
    for (int i = 0; i < h.AttributeCount(); ++i) EXPECT_EQ(h.AttributeAt(i)->Foreground(), clNone);
    EXPECT_EQ(h.RoleAttribute(roleKeyword), h.KeyAttri());
    EXPECT_EQ(h.RoleAttribute(roleWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.RoleAttribute(6), nullptr);

    h.StartLine("\xE9", 0);
    EXPECT_EQ(h.TokenAttribute(), h.IdentifierAttri());  // unknown characters look like names

    EXPECT_EQ(h.LanguageTitle(), "PHP");
    EXPECT_FALSE(h.FilterIsCustom());
    h.SetDefaultFilter("PHP (*.php)|*.php");
    EXPECT_TRUE(h.FilterIsCustom());

    // Word selection covers accented letters even though they scan as unknown characters.
    EXPECT_TRUE(h.WordCharacters().Contains(static_cast<unsigned char>(0xE9)));
    EXPECT_FALSE(h.WordCharacters().Contains(static_cast<unsigned char>(0xD7)));
    EXPECT_FALSE(h.WordCharacters().Contains('$'));
}

TEST(Php, SampleTextScansWithoutOpenRange) {
    TPhpHighlighter h;
    const auto lines = hltest::SampleLines(h);
    EXPECT_EQ(lines.size(), 12u);
    h.ClearRange();
    bool sawEmbedded = false;
    for (const auto& l : lines) {
        for (const auto& t : Scan(h, l, RangeOf(h)))
            sawEmbedded = sawEmbedded || (t.kind == K::Variable && t.text == "$number");
    }
    EXPECT_TRUE(sawEmbedded);
    EXPECT_EQ(RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
