/*
 * Checks the PHP scanner on single lines, then on runs of lines where an open comment or string
 * has to be resumed. The range is what links one line to the next: it is restored before a line
 * and read back after it. Variables inside double quotes are the delicate part, since they cut a
 * string into several tokens while the string itself remains open. The remaining tests cover line
 * ends, odd range values, attributes and the sample text.
 */
#include "highlighters/php.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TPhpHighlighter::Kind;
using R = TPhpHighlighter::Range;
using Php = hltest::Language<TPhpHighlighter, K, R, hltest::kCheckCover>;

using PhpLine = Php::LineTest;

TEST_P(PhpLine, Tokens) {
    ExpectTokens();
}

// A std::string, because two plain literals cannot be joined with +. It has to stand above kLines,
// which uses it while globals are being initialized in order of definition.
const std::string DQ = "\"";

// In double quotes a variable takes its accessor along when that is complete: $a[1] and
// $obj->name->x are one token each, but in $a[$b] the bracket goes back to the string. Brace forms
// run to the matching brace, so ${a{b}c} climbs to depth 2, falls to 1 after b and ends at 0 after
// c. A backslash before the dollar or the brace leaves plain string text. Operators have at most
// two characters except <<=, so === gives == and then =.
const Php::LineCase kLines[] = {
    {"assignment",
     "$x¦ ¦=¦ ¦1.5¦;",
     {K::Variable, K::Space, K::Symbol, K::Space, K::Number, K::Symbol}},
    {"bare_dollar", "$¦ ¦$_a1", {K::Variable, K::Space, K::Variable}},
    {"escaped_quote", "'it\\'s'", {K::String}},
    {"two_backslashes_close", "'a\\\\'¦b", {K::String, K::Identifier}},
    {"embedded_variable", DQ + "a ¦$b¦ c" + DQ, {K::String, K::Variable, K::String}},
    {"escaped_dollar", DQ + "a \\$b" + DQ, {K::String}},
    {"brace_variable", DQ + "¦{$a['x']}¦" + DQ, {K::String, K::Variable, K::String}},
    {"dollar_brace_nested", DQ + "¦${a{b}c}¦ d" + DQ, {K::String, K::Variable, K::String}},
    {"escaped_brace", DQ + "\\{$a}" + DQ, {K::String}},
    {"accessors",
     DQ + "¦$a[1]¦ ¦$a['k']¦ ¦$obj->name->x¦" + DQ,
     {K::String, K::Variable, K::String, K::Variable, K::String, K::Variable, K::String}},
    {"incomplete_accessors",
     DQ + "¦$a¦[¦$b¦] ¦$c¦->" + DQ,
     {K::String, K::Variable, K::String, K::Variable, K::String, K::Variable, K::String}},
    {"adjacent_variables", DQ + "¦$a¦$b¦" + DQ, {K::String, K::Variable, K::Variable, K::String}},
    {"single_quotes_no_variables", "'$a'", {K::String}},
    {"comments", "x¦ ¦# note", {K::Identifier, K::Space, K::Comment}},
    {"line_comment", "// note", {K::Comment}},
    {"closed_block", "/* a */¦b", {K::Comment, K::Identifier}},
    {"shift_assign", "a¦<<=¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"arrow", "a¦->¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"identity",
     "==¦=¦!=¦=¦:¦:",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol}},
    {"two_char_ops",
     "&&¦||¦++¦--¦=>¦>=¦/=",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol}},
    {"unknown_chars", "\xE9¦\\¦`", {K::Unknown, K::Unknown, K::Unknown}},
    {"accented_ends_identifier", "ab¦\xE9", {K::Identifier, K::Unknown}},
    {"numbers", "0x1F¦ ¦1.5e3¦ ¦12-3", {K::Number, K::Space, K::Number, K::Space, K::Number}},
    {"range_dots", "1¦.¦.¦9", {K::Number, K::Symbol, K::Symbol, K::Number}},
    {"open_tag_is_not_special", "<¦?¦php", {K::Symbol, K::Symbol, K::Identifier}},
    {"control_chars_and_cr_lf",
     "\t\x01 ¦a¦\r\n¦b",
     {K::Space, K::Identifier, K::Space, K::Identifier}},
};

INSTANTIATE_TEST_SUITE_P(Php, PhpLine, ::testing::ValuesIn(kLines), hltest::CaseName);

// Case is ignored, yet the whole word has to match: function1 merely begins with a keyword and
// stays an identifier.
TEST(Php, KeywordsIgnoreCase) {
    TPhpHighlighter h;
    hltest::ExpectWordsOfKind(Php::Scan, h, K::Key,
                              {"echo", "ECHO", "Echo", "__FILE__", "__line__", "highlight_string",
                               "old_function", "foreach", "xor"});
    // zzzzzzzzzz hashes above the table.
    hltest::ExpectWordsOfKind(Php::Scan, h, K::Identifier,
                              {"echoes", "php", "function1", "zzzzzzzzzz"});
}

using PhpLines = Php::LinesTest;

TEST_P(PhpLines, RangesCarryOver) {
    ExpectSteps();
}

const Php::MultiLineCase kAcrossLines[] = {
    {"block_comment",
     {{"/* a", {K::Comment}, R::InComment},
      {"", {}, R::InComment},
      {"b */¦ ¦c", {K::Comment, K::Space, K::Identifier}, R::NoRange}}},
    {"slash_star_slash_stays_open",
     {{"/*/", {K::Comment}, R::InComment}, {"*/", {K::Comment}, R::NoRange}}},
    {"double_quoted_continues",
     {{"x¦ ¦=¦ ¦\"ab",
       {K::Identifier, K::Space, K::Symbol, K::Space, K::String},
       R::InDoubleQuotedString},
      {"\\\"cd", {K::String}, R::InDoubleQuotedString},
      {"e\"¦ ¦f", {K::String, K::Space, K::Identifier}, R::NoRange}}},
    {"quote_as_last_character",
     {{"a¦ ¦'", {K::Identifier, K::Space, K::String}, R::InSingleQuotedString},
      {"b'", {K::String}, R::NoRange}}},
    {"variable_on_continued_line",
     {{"\"", {K::String}, R::InDoubleQuotedString},
      {"$v¦ x\"", {K::Variable, K::String}, R::NoRange}}},
    {"unclosed_brace_variable_ends_at_line_end",
     {{"\"¦{$a[", {K::String, K::Variable}, R::InDoubleQuotedString},
      {"b\"", {K::String}, R::NoRange}}},
};

INSTANTIATE_TEST_SUITE_P(Php, PhpLines, ::testing::ValuesIn(kAcrossLines), hltest::CaseName);

TEST(Php, EmptyLineAndEndOfLineRepeat) {
    TPhpHighlighter h;
    // An empty line yields no token, and it must hand on whichever range was open before it.
    for (R r : {R::NoRange, R::InComment, R::InSingleQuotedString, R::InDoubleQuotedString}) {
        h.RestoreRange(static_cast<std::uintptr_t>(r));
        h.StartLine("", 0);
        EXPECT_TRUE(h.LineEnded());
        EXPECT_EQ(Php::RangeOf(h), r);
    }
    h.ClearRange();
    h.StartLine("ab", 3);
    h.SkipToLineEnd();
    // Advancing past the end has to be harmless: the position stays at 2, the length of the text,
    // and there is no attribute to paint with.
    for (int i = 0; i < 3; ++i) {
        h.AdvanceToken();
        EXPECT_TRUE(h.LineEnded());
        EXPECT_EQ(h.TokenStart(), 2);
        EXPECT_EQ(h.TokenAttribute(), nullptr);
    }
}

// Ranges are stored outside the highlighter as plain integers, so a value that names no state can
// come back. It must scan like NoRange and is replaced by NoRange afterwards.
TEST(Php, UnknownRangeValueScansAsNoRange) {
    TPhpHighlighter h;
    h.RestoreRange(0x1234);  // low byte 0x34: not a state of this language
    h.StartLine("a", 0);
    EXPECT_EQ(static_cast<K>(h.TokenKindOf()), K::Identifier);
    EXPECT_EQ(Php::RangeOf(h), R::NoRange);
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
    // The six roles are numbered 0 to 5, so 6 is the first value past the end and has to give
    // null.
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
    // The dollar sign starts a variable token but is no word character, so word selection and
    // token bounds differ here.
    EXPECT_FALSE(h.WordCharacters().Contains('$'));
}

TEST(Php, SampleTextScansWithoutOpenRange) {
    TPhpHighlighter h;
    const auto lines = hltest::SampleLines(h);
    EXPECT_EQ(lines.size(), 12u);
    h.ClearRange();
    bool sawEmbedded = false;
    for (const auto& l : lines) {
        // Each line starts from the range the previous scan left in h, so the order of the sample
        // lines matters.
        for (const auto& t : Php::Scan(h, l, Php::RangeOf(h)))
            sawEmbedded = sawEmbedded || (t.kind == K::Variable && t.text == "$number");
    }
    EXPECT_TRUE(sawEmbedded);
    EXPECT_EQ(Php::RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
