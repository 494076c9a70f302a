/*
 * Checks the CSS highlighter, whose reading of a word depends on where it stands: the same text
 * may be a selector, a property or a value. Table cases therefore give the range a line starts
 * from as well as its tokens and the range it ends in. Further tests save and restore ranges out
 * of line order, compare the keyword list with the hash function that fills its slots, and check
 * attributes and the sample text. Ranges travel between calls as saved integers, and scanned
 * tokens are compared as "Kind:text" strings.
 */
#include "highlighters/css.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

using hl::TCssHighlighter;
using K = TCssHighlighter::TtkTokenKind;
using Range = TCssHighlighter::TRangeState;
using hltest::ScanLine;
using hltest::ScanLines;

namespace {

// Gives a range in its saved integer form, which is what ScanLine takes as a start and what a scan
// reports at its end.
constexpr auto* R = &hltest::Saved<Range>;

// Each case starts from the range it names (unset: NoRange).
using Css = hltest::Language<TCssHighlighter, K, Range, hltest::kCheckEndOfLine,
                             std::optional<Range>, &hltest::StartFrom<Range>>;
using CssLine = Css::LineTest;

// In an entry the range after the kinds is the one expected at the line end, and the last one is
// the start.
TEST_P(CssLine, TokensAndRange) {
    ExpectTokens();
}

// What was read last decides the range after a value: numbers, colours and strings stay InValue,
// while a value word falls back to InRule. So 1..2 ends InValue, but "a"b ends InRule because of
// the b. Selector text runs on over blanks, commas and even a closing brace, so "x } y" is a
// single Key; a tab, a slash or an opening brace does end it. In "12px Arial " the digits are one
// token and the rest, with its trailing space, another.
const Css::LineCase kLines[] = {
    {"Rule",
     "h1 ¦{¦ ¦color¦:¦ ¦red¦;¦ ¦font¦:¦ ¦12¦px Arial ¦}",
     {K::Key, K::Symbol, K::Space, K::Property, K::Symbol, K::Space, K::Value, K::Symbol, K::Space,
      K::Property, K::Symbol, K::Space, K::Number, K::Value, K::Symbol}},
    {"SelectorListIsOneToken", "a:hover, p.note ¦{", {K::Key, K::Symbol}, Range::InRule},
    {"CloseBraceInSelectorText", "x } y", {K::Key}},
    {"UpperCaseProperty",
     "COLOR¦:¦x",
     {K::Property, K::Symbol, K::Value},
     Range::InRule,
     Range::InRule},
    {"UnknownProperty",
     "made-up-property¦:¦ ¦1",
     {K::UndefProperty, K::Symbol, K::Space, K::Number},
     Range::InValue,
     Range::InRule},
    {"MisspelledProperty", "colour", {K::UndefProperty}, Range::InRule, Range::InRule},
    {"PropertyAfterSemicolon",
     "z-index",
     {K::Property},
     Range::InRuleAfterSemicolon,
     Range::InRuleAfterSemicolon},
    {"PropertyNameRunsToStop",
     "color_x¦\"",
     {K::Property, K::String},
     Range::InRule,
     Range::InRule},
    {"ColorCode", "#000099¦;", {K::Color, K::Symbol}, Range::InRuleAfterSemicolon, Range::InValue},
    {"BareHash", "#¦ ¦x", {K::Color, K::Space, K::Value}, Range::InRule, Range::InValue},
    {"HashThenWord", "#¦xyz", {K::Color, K::Value}, Range::InRule, Range::InValue},
    {"LeadingPointNumber", ".5¦em", {K::Number, K::Value}, Range::InRule, Range::InValue},
    {"DoublePoint", "1¦..2", {K::Number, K::Number}, Range::InValue, Range::InValue},
    {"ValueRunsToComma",
     "a b/c¦,¦d",
     {K::Value, K::Symbol, K::Value},
     Range::InRule,
     Range::InValue},
    {"StringWithoutClose", "\"abc", {K::String}, Range::InValue, Range::InValue},
    {"StringCloses", "\"a\"¦b", {K::String, K::Value}, Range::InRule, Range::InValue},
    {"CommentInRule",
     "p ¦{¦ ¦/* note */¦ ¦color¦:¦ ¦red ¦}",
     {K::Key, K::Symbol, K::Space, K::Comment, K::Space, K::Property, K::Symbol, K::Space, K::Value,
      K::Symbol}},
    {"SlashAloneIsSymbol", "/¦a/b", {K::Symbol, K::UndefProperty}, Range::InRule, Range::InRule},
    {"SlashEndsSelector", "a¦/¦b", {K::Key, K::Symbol, K::Key}},
    {"OpenCommentAtEnd", "/* a", {K::Comment}, Range::InComment},
    {"CommentOpenerAtEndOfLine", "x¦/*", {K::Key, K::Comment}, Range::InComment},
    {"StarSlashOverlappingOpenerDoesNotClose", "/*/", {K::Comment}, Range::InComment},
    {"CommentClosesToSelector",
     "b */¦ h2 ¦{",
     {K::Comment, K::Key, K::Symbol},
     Range::InRule,
     Range::InComment},
    {"EmptyLineInComment", "", {}, Range::InComment, Range::InComment},
    {"TabEndsSelector", "a¦\t  ¦b", {K::Key, K::Space, K::Key}},
    {"CrLfInComment", "/* a\r\nb", {K::Comment}, Range::InComment},
};

// The last argument builds the test names, which GoogleTest wants unique within the suite, so two
// entries must not share a name.
INSTANTIATE_TEST_SUITE_P(Lines, CssLine, ::testing::ValuesIn(kLines), hltest::CaseName);

// The range a comment returns to travels with the saved range, so lines scanned out of
// order (as an editor repaints them) still close each comment into its own context.
TEST(CssRanges, CommentReturnsToItsOwnContext) {
    TCssHighlighter h;
    const auto inRule = ScanLines(h, {"p {", "/* inside a rule"});
    const auto outside = ScanLines(h, {"/* outside rules"});
    // Both lines end inside a comment, yet their saved values differ: the one from the rule also
    // carries the place to return to, while the one from outside equals a plain InComment.
    EXPECT_NE(inRule[1].range, outside[0].range);
    EXPECT_EQ(outside[0].range, R(Range::InComment));

    const auto closeInRule = ScanLine(h, "*/ color: red", inRule[1].range);
    EXPECT_EQ(closeInRule.tokens[2], "Property:color");
    const auto closeOutside = ScanLine(h, "*/ h1 {", outside[0].range);
    EXPECT_EQ(closeOutside.tokens[1], "Key: h1 ");
    EXPECT_EQ(closeOutside.range, R(Range::InRule));

    // Once closed, the state no longer depends on where the comment came from.
    const auto closed = ScanLine(h, "*/", inRule[1].range);
    // An origin left over in the value would make this line differ from one that reached InRule
    // without a comment.
    EXPECT_EQ(closed.range, R(Range::InRule));
}

TEST(CssRanges, RestoreOfSavedValueGivesSameState) {
    TCssHighlighter h;
    // The three texts stop in a comment opened after a semicolon in a rule, outside rules and in a
    // value, so the saved number has to hold each of these origins.
    for (const auto& lines : std::vector<std::vector<std::string>>{
             {"a {", "b: c; /* x"}, {"/* y"}, {"a {", "b:", "/* z"}}) {
        const auto scans = ScanLines(h, lines);
        const std::uintptr_t saved = scans.back().range;
        h.RestoreRange(saved);
        EXPECT_EQ(h.SaveRange(), saved);
    }
}

TEST(CssKeywords, ListHoldsEveryPropertyOnce) {
    TCssHighlighter h;
    const hl::TKeywordHashList& list = h.Keywords();
    // Slots run from 0 to kMaxKeyHash inclusive, hence the extra one.
    EXPECT_EQ(list.Count(), TCssHighlighter::kMaxKeyHash + 1);
    int words = 0;
    for (int slot = 0; slot < list.Count(); ++slot) {
        int previousLength = 0;
        for (const hl::TKeywordHashEntry* e = list.BucketAt(slot); e; e = e->NextEntry) {
            ++words;
            // Lengths must not fall along a chain, because FindKind stops at the first entry
            // longer than the word it seeks; a shorter word behind it would not be found. The
            // comparison restarts with each slot.
            EXPECT_GE(e->WordLength, previousLength);
            previousLength = e->WordLength;
            // A word has to sit in the slot its own text hashes to, or a lookup would search the
            // wrong chain. Null is accepted when the length is not wanted.
            EXPECT_EQ(TCssHighlighter::KeywordHash(e->Word.c_str(), nullptr), slot) << e->Word;
            // Every listed word is a property in any case.
            std::string upper = e->Word;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The scan starts InRule, since outside a rule the same word would be read as a
            // selector.
            EXPECT_EQ(ScanLine(h, upper, R(Range::InRule)).tokens[0], "Property:" + upper);
        }
    }
    // Guards against lost words, as the loops above would also pass for empty slots.
    EXPECT_EQ(words, 122);
}

TEST(CssKeywords, HashAddsDigitsByValue) {
    int length = 0;
    // The letters a and b add 1 and 2, the digits 1 and 2 their own values, 6 in all. The x behind
    // the digits is not read, so the length is 4.
    EXPECT_EQ(TCssHighlighter::KeywordHash("ab12x", &length), 1 + 2 + 1 + 2);
    EXPECT_EQ(length, 4);
    // A hyphen adds nothing to the sum but still counts in the length.
    EXPECT_EQ(TCssHighlighter::KeywordHash("-", &length), 0);
    EXPECT_EQ(length, 1);
    // Long input can push the hash past the last slot. The lookup has to treat such a value as not
    // found, for which BucketAt gives null outside the list; the length still covers the whole
    // word.
    const std::string longWord(10000, 'z');
    EXPECT_GT(TCssHighlighter::KeywordHash(longWord.c_str(), &length),
              TCssHighlighter::kMaxKeyHash);
    EXPECT_EQ(length, 10000);
}

TEST(CssHighlighter, AttributesRolesAndTitles) {
    TCssHighlighter h;
    // A wrong count stops the test here, before the loop dereferences a null attribute. The array
    // below is in sorted order, the order in which AttributeAt counts.
    ASSERT_EQ(h.AttributeCount(), 11);
    const char* sorted[] = {"Color Value", "Comment", "Number", "Property", "Reserved Word",
                            "Space",       "String",  "Symbol", "Text",     "Undefined Property",
                            "Value"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(h.AttributeAt(i)->Name(), sorted[i]);
    EXPECT_EQ(h.PropertyAttri()->Style(), hl::fsBold);
    EXPECT_EQ(h.KeyAttri()->Foreground(), 0xFF0080u);
    EXPECT_EQ(h.UndefPropertyAttri()->Foreground(), 0xFF0080u);
    EXPECT_EQ(h.ValueAttri()->Foreground(), 0xFF8000u);
    EXPECT_EQ(h.RoleAttribute(hl::roleIdentifier), nullptr);
    // Null although an attribute named Symbol exists, so callers of RoleAttribute have to expect
    // null even for a role that seems to have a match.
    EXPECT_EQ(h.RoleAttribute(hl::roleSymbol), nullptr);
    EXPECT_EQ(h.RoleAttribute(hl::roleString), h.StringAttri());
    EXPECT_EQ(h.LanguageTitle(), "Cascading Style Sheet");
    EXPECT_EQ(h.DefaultFilter(), "Cascading Stylesheets (*.css)|*.css");
    EXPECT_FALSE(h.FilterIsCustom());
    // The hyphen belongs to a word, as in z-index, while the point does not.
    EXPECT_TRUE(h.IdentifierSet().Contains('-'));
    EXPECT_FALSE(h.IdentifierSet().Contains('.'));
}

TEST(CssHighlighter, SampleText) {
    TCssHighlighter h;
    const std::vector<std::string> lines = hltest::SampleLines(h);
    // The checks below index the scans up to 2, so any other number of lines must stop the test.
    ASSERT_EQ(lines.size(), 3u);
    const auto scans = ScanLines(h, lines);
    EXPECT_EQ(scans[0].tokens, (std::vector<std::string>{"Comment:/* Syntax Highlighting */"}));
    const auto& last = scans[2].tokens;
    EXPECT_NE(std::find(last.begin(), last.end(), "Color:#000099"), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "UndefProperty:made-up-property"), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "Number:18"), last.end());
}

}  // namespace
