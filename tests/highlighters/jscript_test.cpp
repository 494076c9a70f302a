/*
 * Checks how the JavaScript highlighter splits lines into tokens, sorts words into keywords,
 * non-reserved keywords, events and identifiers, and carries an open block comment to the
 * following line. Expected tokens stand in two tables, one for single lines and one for runs of
 * lines, where the range left by a line is the start of the next. Separate tests cover the word
 * lists, the end of a line, the attributes and the sample text. The last of these depends on the
 * range being cleared before its lines are scanned in order.
 */
#include "highlighters/jscript.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TJScriptHighlighter::Kind;
using R = TJScriptHighlighter::Range;
using Js = hltest::Language<TJScriptHighlighter, K, R, hltest::kCheckCover>;

using JsLine = Js::LineTest;

TEST_P(JsLine, Tokens) {
    ExpectTokens();
}

// Operators differ in how they are split: "+=", "&&" and "->" are one Symbol, but "<=" is two and
// "===" three. "1.2.3" is one Number, while "1..2" gives two single dots and "1e5" splits before
// the e. A hex number needs a hex digit behind the x: in "0x g" the 0 stands alone and x is an
// Identifier. "$" and the byte 0xE9 are Unknown and not part of names.
const Js::LineCase kLines[] = {
    {"new_array",
     "var¦ ¦x¦ ¦=¦ ¦new¦ ¦Array¦(¦)¦;",
     {K::Key, K::Space, K::Identifier, K::Space, K::Symbol, K::Space, K::Key, K::Space,
      K::NonReservedKey, K::Symbol, K::Symbol, K::Symbol}},
    {"document_write",
     "document¦.¦write¦(¦\"a\"¦)",
     {K::NonReservedKey, K::Symbol, K::NonReservedKey, K::Symbol, K::String, K::Symbol}},
    {"at_sign_unknown",
     "i¦ ¦+=¦ ¦@¦;",
     {K::Identifier, K::Space, K::Symbol, K::Space, K::Unknown, K::Symbol}},
    {"unknown_chars",
     "$¦#¦\\¦^¦`¦\xE9",
     {K::Unknown, K::Unknown, K::Unknown, K::Unknown, K::Unknown, K::Unknown}},
    {"strict_equality_splits",
     "x¦ ¦=¦=¦=¦ ¦y",
     {K::Identifier, K::Space, K::Symbol, K::Symbol, K::Symbol, K::Space, K::Identifier}},
    {"comparisons_are_single",
     "<¦=¦!¦=¦>¦=",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol}},
    {"two_char_ops",
     "&&¦|=¦++¦->¦*=¦%=¦/=",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol}},
    {"spread", "a¦...¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"two_dots", "a¦.¦.¦b", {K::Identifier, K::Symbol, K::Symbol, K::Identifier}},
    {"hex", "0x1F", {K::Number}},
    {"decimal_then_letters", "12¦ab", {K::Number, K::Identifier}},
    {"no_exponent", "1¦e5", {K::Number, K::Identifier}},
    {"dotted", "1.2.3", {K::Number}},
    {"bare_hex_prefix", "0¦x¦ ¦g", {K::Number, K::Identifier, K::Space, K::Identifier}},
    {"x_not_second", "10¦x1", {K::Number, K::Identifier}},
    {"number_range", "1¦.¦.¦2", {K::Number, K::Symbol, K::Symbol, K::Number}},
    {"escaped_quote", "'it\\'s'", {K::String}},
    {"backslash_before_last_quote", "'a\\\\' b", {K::String}},
    {"empty_strings", "''¦\"\"", {K::String, K::String}},
    {"tripled_quote", "'''a'¦b", {K::String, K::Identifier}},
    {"open_string_ends_at_line_end", "\"abc", {K::String}},
    {"string_takes_cr", "'a\r¦b", {K::String, K::Identifier}},
    {"line_comment", "x¦ ¦// c */", {K::Identifier, K::Space, K::Comment}},
    {"closed_block", "/* a */¦b", {K::Comment, K::Identifier}},
    {"identifier_with_digits_and_underscore",
     "_a1¦ ¦a¦\xE9",
     {K::Identifier, K::Space, K::Identifier, K::Unknown}},
};

INSTANTIATE_TEST_SUITE_P(Js, JsLine, ::testing::ValuesIn(kLines), hltest::CaseName);

TEST(Js, KeywordListsAreCaseSensitive) {
    TJScriptHighlighter h;
    hltest::ExpectWordsOfKind(Js::Scan, h, K::Key, {"var", "NaN", "synchronized"});
    // Case decides whether a word is found: "Array" is listed and "array" is not, and "onClick" is
    // an Event while "onclick" is an Identifier.
    hltest::ExpectWordsOfKind(
        Js::Scan, h, K::Identifier,
        {"Var", "nan", "array", "ARRAY", "ALL", "e", "onclick", "undefinedX"});
    // Some names are listed in two spellings, such as "All" and "all"; "ALL" matches neither.
    hltest::ExpectWordsOfKind(
        Js::Scan, h, K::NonReservedKey,
        {"Array", "All", "all", "Select", "select", "E", "MAX_VALUE", "SQRT1_2", "SQRT2", "LN10",
         "getUTCMilliseconds", "POSITIVE_INFINITY"});
    hltest::ExpectWordsOfKind(Js::Scan, h, K::Event, {"onClick", "onMouseOver", "onUnload"});
}

using JsLines = Js::LinesTest;

TEST_P(JsLines, RangesCarryOver) {
    ExpectSteps();
}

// An open comment carries over, an open string does not: after "'abc" the next line starts from
// NoRange, so def is an Identifier and the quote behind it opens a new String. The CR LF inside a
// comment is one Space token and leaves the range as it was.
const Js::MultiLineCase kAcrossLines[] = {
    {"block_comment",
     {{"x¦ ¦/* a", {K::Identifier, K::Space, K::Comment}, R::InComment},
      {"", {}, R::InComment},
      {"b */¦ ¦c", {K::Comment, K::Space, K::Identifier}, R::NoRange}}},
    {"close_at_line_start",
     {{"/*/", {K::Comment}, R::InComment}, {"*/¦x", {K::Comment, K::Identifier}, R::NoRange}}},
    {"line_break_inside_comment_line",
     {{"/*", {K::Comment}, R::InComment},
      {"a¦\r\n¦b", {K::Comment, K::Space, K::Comment}, R::InComment}}},
    {"string_does_not_continue",
     {{"'abc", {K::String}, R::NoRange}, {"def¦'", {K::Identifier, K::String}, R::NoRange}}},
};

INSTANTIATE_TEST_SUITE_P(Js, JsLines, ::testing::ValuesIn(kAcrossLines), hltest::CaseName);

TEST(Js, EndOfLineRepeatsAndKeepsRange) {
    TJScriptHighlighter h;
    // The range is set by hand to something other than NoRange, so that losing it on the empty
    // line would show.
    h.RestoreRange(static_cast<std::uintptr_t>(R::InComment));
    h.StartLine("", 0);
    // With no characters to read, the line is over as soon as it has started.
    EXPECT_TRUE(h.LineEnded());
    EXPECT_EQ(Js::RangeOf(h), R::InComment);
    // Leaves the comment, so that "a" is not scanned as part of it.
    h.ClearRange();
    hltest::ExpectSkipEndsLine(h, "a");
}

TEST(Js, AttributesAndRoles) {
    TJScriptHighlighter h;
    const std::pair<const char*, TFontStyles> expected[] = {
        {"Comment", fsItalic}, {"Event", 0},
        {"Identifier", 0},     {"Non-reserved Keyword", 0},
        {"Number", 0},         {"Reserved Word", fsBold},
        {"Space", 0},          {"String", 0},
        {"Symbol", 0},
    };
    hltest::ExpectAttributes(h, expected);
    EXPECT_EQ(h.RoleAttribute(roleComment), h.CommentAttri());
    EXPECT_EQ(h.RoleAttribute(roleString), h.StringAttri());

    // "$" has the kind Unknown, yet it is painted with the attribute for identifiers; the list
    // above has none for Unknown.
    const std::pair<const char*, THighlighterAttributes*> painted[] = {
        {"$", h.IdentifierAttri()},
        {"window", h.NonReservedKeyAttri()},
        {"onLoad", h.EventAttri()},
        {"while", h.KeyAttri()},
    };
    hltest::ExpectPainted(h, painted);
    EXPECT_EQ(h.LanguageTitle(), "JavaScript");
    EXPECT_FALSE(h.FilterIsCustom());
}

TEST(Js, SampleTextHasFifteenLinesAndMarksTheAtSign) {
    TJScriptHighlighter h;
    const auto lines = hltest::SampleLines(h);
    // back() below needs a list that is not empty, which this check ensures.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.back(), "body.onLoad = printNumber;");
    h.ClearRange();
    int unknown = 0;
    // Each comparison adds 1 or 0, so the sum is the number of Unknown tokens in the whole sample.
    for (const auto& l : lines)
        for (const auto& t : Js::Scan(h, l, Js::RangeOf(h))) unknown += t.kind == K::Unknown;
    // Other characters of this kind, such as "$" or "#" in the code of the sample, would raise the
    // count and fail the test.
    EXPECT_EQ(unknown, 1);
}

}  // namespace
}  // namespace hl
