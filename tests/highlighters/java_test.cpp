/*
 * Checks the Java highlighter on single lines, on runs of lines that share a range, and on its
 * attributes and sample text. A scan turns a line into tokens with their kinds, starting from a
 * given range, and the parameterised tests compare the result with the rows of two tables. The
 * range is what a line leaves open, such as a comment, and has to be passed on for the next line
 * to be read correctly. Word lists, attributes and painting go through shared helpers that take
 * the highlighter and the expected values.
 */
#include "highlighters/java.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TJavaHighlighter::Kind;
using R = TJavaHighlighter::Range;
using Java = hltest::Language<TJavaHighlighter, K, R, hltest::kCheckCover>;

using JavaLine = Java::LineTest;

TEST_P(JavaLine, Tokens) {
    ExpectTokens();
}

// Some token borders are easy to get wrong. ">>>=" is one Symbol, yet "->" is two. In "1..2" the
// first dot is a Symbol and ".2" a Number. "1-2" is a single Number, because a minus sign
// continues it, while the plus in "1e+5" ends it. A string without a closing quote ends with the
// line; a line break inside the text is still taken into the string before it stops.
const Java::LineCase kLines[] = {
    {"dollar_names", "$name¦ ¦a$b", {K::Identifier, K::Space, K::Identifier}},
    {"accented_letters_in_names", "\xE9t\xE9¦ ¦a\xFC", {K::Identifier, K::Space, K::Identifier}},
    {"times_and_divide_signs_are_stray",
     "a¦\xD7¦b¦\xF7",
     {K::Identifier, K::Unknown, K::Identifier, K::Unknown}},
    {"annotation", "@¦Override¦ ¦#", {K::Invalid, K::Identifier, K::Space, K::Invalid}},
    {"stray_bytes", "\\¦`¦\x7F¦\x80", {K::Unknown, K::Unknown, K::Unknown, K::Unknown}},
    {"numbers",
     "0x1F¦ ¦10L¦ ¦1.5¦ ¦1.5f¦ ¦1-2¦ ¦1e5",
     {K::Number, K::Space, K::Number, K::Space, K::Number, K::Space, K::Number, K::Space, K::Number,
      K::Space, K::Number}},
    {"exponent_sign", "1e¦+¦5", {K::Number, K::Symbol, K::Number}},
    {"number_range", "1¦.¦.2", {K::Number, K::Symbol, K::Number}},
    {"member_access", "a¦.¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"documentation", "/** doc */¦ ¦x", {K::Document, K::Space, K::Identifier}},
    {"closed_comment", "/* c */¦x", {K::Comment, K::Identifier}},
    {"line_comment", "// a /* b", {K::Comment}},
    {"chars", "'a'¦ ¦'\\''", {K::String, K::Space, K::String}},
    {"escaped_double_quote", "\"a\\\"b\"¦ ¦c", {K::String, K::Space, K::Identifier}},
    {"empty_string", "\"\"¦x", {K::String, K::Identifier}},
    {"text_block_opener", "\"\"\"a\"", {K::String}},
    {"unclosed_string", "\"abc", {K::String}},
    {"backslash_at_end", "'\\", {K::String}},
    {"string_takes_line_break", "\"a\n¦b", {K::String, K::Identifier}},
    {"unsigned_shift_assign",
     "a¦ ¦>>>=¦ ¦b",
     {K::Identifier, K::Space, K::Symbol, K::Space, K::Identifier}},
    {"shifts",
     ">>>¦ ¦>>=¦ ¦>>¦ ¦>=¦<<=¦<<¦<=",
     {K::Symbol, K::Space, K::Symbol, K::Space, K::Symbol, K::Space, K::Symbol, K::Symbol,
      K::Symbol, K::Symbol}},
    {"no_arrow", "x¦-¦>¦y", {K::Identifier, K::Symbol, K::Symbol, K::Identifier}},
    {"assign_ops",
     "!=¦%=¦*=¦==¦^=¦&&¦&=¦||¦/=¦++¦--",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol,
      K::Symbol, K::Symbol, K::Symbol}},
};

INSTANTIATE_TEST_SUITE_P(Java, JavaLine, ::testing::ValuesIn(kLines), hltest::CaseName);

TEST(Java, KeywordsAreCaseSensitive) {
    TJavaHighlighter h;
    hltest::ExpectWordsOfKind(
        Java::Scan, h, K::Key,
        {"if", "null", "true", "synchronized", "strictfp", "assert", "instanceof", "while"});
    // "whiles" and "synchronizedx" show that a keyword counts only as a whole word, "If" and "IF"
    // that its case must match.
    hltest::ExpectWordsOfKind(Java::Scan, h, K::Identifier,
                              {"If", "IF", "String", "whiles", "x_1", "$x", "synchronizedx"});
}

using JavaLines = Java::LinesTest;

TEST_P(JavaLines, RangesCarryOver) {
    ExpectSteps();
}

const Java::MultiLineCase kAcrossLines[] = {
    {"comment",
     {{"/* a", {K::Comment}, R::InComment},
      {"", {}, R::InComment},
      {"b */¦ ¦c", {K::Comment, K::Space, K::Identifier}, R::NoRange}}},
    {"documentation",
     {{"x¦ ¦/** a", {K::Identifier, K::Space, K::Document}, R::InDocument},
      {"b", {K::Document}, R::InDocument},
      {"*/¦y", {K::Document, K::Identifier}, R::NoRange}}},
    {"empty_doc_comment_stays_open",
     {{"/**/", {K::Document}, R::InDocument}, {"*/", {K::Document}, R::NoRange}}},
    {"slash_star_slash_stays_open",
     {{"/*/", {K::Comment}, R::InComment}, {"a", {K::Comment}, R::InComment}}},
    {"line_break_inside_comment_line",
     {{"/*", {K::Comment}, R::InComment},
      {"a¦\r¦b", {K::Comment, K::Space, K::Comment}, R::InComment}}},
};

INSTANTIATE_TEST_SUITE_P(Java, JavaLines, ::testing::ValuesIn(kAcrossLines), hltest::CaseName);

TEST(Java, RangeValues) {
    TJavaHighlighter h;
    // This compares with the number itself, so renumbering the states fails here even if the scan
    // results stay the same.
    EXPECT_EQ(h.SaveRange(), 3u);  // nothing open from the start
    // Puts another value in place first, so that ClearRange has something to reset.
    h.RestoreRange(1);
    h.ClearRange();
    EXPECT_EQ(h.SaveRange(), 3u);
    // A value that is no state of the language scans as nothing open.
    for (std::uintptr_t v : {std::uintptr_t{0}, std::uintptr_t{7}}) {
        h.RestoreRange(v);
        h.StartLine("a", 0);
        // StartLine has already read the first token, so its kind is available without a further
        // call.
        EXPECT_EQ(static_cast<K>(h.TokenKindOf()), K::Identifier);
        EXPECT_EQ(h.SaveRange(), 3u);
    }
}

TEST(Java, AttributesAndRoles) {
    TJavaHighlighter h;
    const std::pair<const char*, TFontStyles> expected[] = {
        {"Comment", fsItalic}, {"Documentation", fsItalic},
        {"Identifier", 0},     {"Invalid Symbol", 0},
        {"Number", 0},         {"Reserved Word", fsBold},
        {"Space", 0},          {"String", 0},
        {"Symbol", 0},
    };
    hltest::ExpectAttributes(h, expected);
    EXPECT_EQ(h.SpaceAttri()->Foreground(), clWindow);
    EXPECT_EQ(h.SpaceAttri()->ForegroundDefault(), clWindow);
    EXPECT_EQ(h.RoleAttribute(roleWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.RoleAttribute(-1), nullptr);

    // The backslash scans as Unknown and "@" as Invalid, but both are painted with InvalidAttri;
    // the list above has no attribute for Unknown.
    const std::pair<const char*, THighlighterAttributes*> painted[] = {
        {"\\", h.InvalidAttri()},
        {"@", h.InvalidAttri()},
        {"/**", h.DocumentAttri()},
        {"1", h.NumberAttri()},
    };
    hltest::ExpectPainted(h, painted);
    EXPECT_EQ(h.LanguageTitle(), "Java");
    EXPECT_FALSE(h.FilterIsCustom());
    EXPECT_TRUE(h.WordCharacters().Contains('$'));
    EXPECT_FALSE(h.KeywordTest("class"));
}

TEST(Java, SampleTextClosesItsComments) {
    TJavaHighlighter h;
    const auto lines = hltest::SampleLines(h);
    ASSERT_EQ(lines.size(), 11u);
    // The loop takes the start of its first line from the highlighter, so the range has to be
    // reset before it.
    h.ClearRange();
    bool doc = false;
    // RangeOf reads the range the previous line left behind. Without it, a comment over several
    // lines would be read as code from its second line on.
    for (const auto& l : lines)
        for (const auto& t : Java::Scan(h, l, Java::RangeOf(h))) doc = doc || t.kind == K::Document;
    EXPECT_TRUE(doc);
    EXPECT_EQ(Java::RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
