#include "highlighters/css.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/scan.h"

using hl::TCssHighlighter;
using Range = TCssHighlighter::TRangeState;
using hltest::ScanLine;
using hltest::ScanLines;

namespace {

constexpr std::uintptr_t R(Range r) {
    return static_cast<std::uintptr_t>(r);
}

struct LineCase {
    const char* name;
    std::string line;
    Range start;
    std::vector<std::string> tokens;
    Range end;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class CssLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CssLine, TokensAndRange) {
    const LineCase& c = GetParam();
    TCssHighlighter h;
    const auto scan = ScanLine(h, c.line, R(c.start));
    EXPECT_EQ(scan.tokens, c.tokens);
    EXPECT_EQ(scan.range, R(c.end));
}

const LineCase kLines[] = {
    {"Rule",
     "h1 { color: red; font: 12px Arial }",
     Range::NoRange,
     {"Key:h1 ", "Symbol:{", "Space: ", "Property:color", "Symbol::", "Space: ", "Value:red",
      "Symbol:;", "Space: ", "Property:font", "Symbol::", "Space: ", "Number:12", "Value:px Arial ",
      "Symbol:}"},
     Range::NoRange},
    {"SelectorListIsOneToken",
     "a:hover, p.note {",
     Range::NoRange,
     {"Key:a:hover, p.note ", "Symbol:{"},
     Range::InRule},
    {"CloseBraceInSelectorText", "x } y", Range::NoRange, {"Key:x } y"}, Range::NoRange},
    {"UpperCaseProperty",
     "COLOR:x",
     Range::InRule,
     {"Property:COLOR", "Symbol::", "Value:x"},
     Range::InRule},
    {"UnknownProperty",
     "made-up-property: 1",
     Range::InRule,
     {"UndefProperty:made-up-property", "Symbol::", "Space: ", "Number:1"},
     Range::InValue},
    {"MisspelledProperty", "colour", Range::InRule, {"UndefProperty:colour"}, Range::InRule},
    {"PropertyAfterSemicolon",
     "z-index",
     Range::InRuleAfterSemicolon,
     {"Property:z-index"},
     Range::InRuleAfterSemicolon},
    {"PropertyNameRunsToStop",
     "color_x\"",
     Range::InRule,
     {"Property:color_x", "String:\""},
     Range::InRule},
    {"ColorCode",
     "#000099;",
     Range::InValue,
     {"Color:#000099", "Symbol:;"},
     Range::InRuleAfterSemicolon},
    {"BareHash", "# x", Range::InValue, {"Color:#", "Space: ", "Value:x"}, Range::InRule},
    {"HashThenWord", "#xyz", Range::InValue, {"Color:#", "Value:xyz"}, Range::InRule},
    {"LeadingPointNumber", ".5em", Range::InValue, {"Number:.5", "Value:em"}, Range::InRule},
    {"DoublePoint", "1..2", Range::InValue, {"Number:1", "Number:..2"}, Range::InValue},
    {"ValueRunsToComma",
     "a b/c,d",
     Range::InValue,
     {"Value:a b/c", "Symbol:,", "Value:d"},
     Range::InRule},
    {"StringWithoutClose", "\"abc", Range::InValue, {"String:\"abc"}, Range::InValue},
    {"StringCloses", "\"a\"b", Range::InValue, {"String:\"a\"", "Value:b"}, Range::InRule},
    {"CommentInRule",
     "p { /* note */ color: red }",
     Range::NoRange,
     {"Key:p ", "Symbol:{", "Space: ", "Comment:/* note */", "Space: ", "Property:color",
      "Symbol::", "Space: ", "Value:red ", "Symbol:}"},
     Range::NoRange},
    {"SlashAloneIsSymbol", "/a/b", Range::InRule, {"Symbol:/", "UndefProperty:a/b"}, Range::InRule},
    {"SlashEndsSelector", "a/b", Range::NoRange, {"Key:a", "Symbol:/", "Key:b"}, Range::NoRange},
    {"OpenCommentAtEnd", "/* a", Range::NoRange, {"Comment:/* a"}, Range::InComment},
    {"CommentOpenerAtEndOfLine", "x/*", Range::NoRange, {"Key:x", "Comment:/*"}, Range::InComment},
    {"StarSlashOverlappingOpenerDoesNotClose",
     "/*/",
     Range::NoRange,
     {"Comment:/*/"},
     Range::InComment},
    {"CommentClosesToSelector",
     "b */ h2 {",
     Range::InComment,
     {"Comment:b */", "Key: h2 ", "Symbol:{"},
     Range::InRule},
    {"EmptyLineInComment", "", Range::InComment, {}, Range::InComment},
    {"TabEndsSelector", "a\t  b", Range::NoRange, {"Key:a", "Space:\t  ", "Key:b"}, Range::NoRange},
    {"CrLfInComment", "/* a\r\nb", Range::NoRange, {"Comment:/* a\r\nb"}, Range::InComment},
};

INSTANTIATE_TEST_SUITE_P(Lines, CssLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The range a comment returns to travels with the saved range, so lines scanned out of
// order (as an editor repaints them) still close each comment into its own context.
TEST(CssRanges, CommentReturnsToItsOwnContext) {
    TCssHighlighter h;
    const auto inRule = ScanLines(h, {"p {", "/* inside a rule"});
    const auto outside = ScanLines(h, {"/* outside rules"});
    EXPECT_NE(inRule[1].range, outside[0].range);
    EXPECT_EQ(outside[0].range, R(Range::InComment));

    const auto closeInRule = ScanLine(h, "*/ color: red", inRule[1].range);
    EXPECT_EQ(closeInRule.tokens[2], "Property:color");
    const auto closeOutside = ScanLine(h, "*/ h1 {", outside[0].range);
    EXPECT_EQ(closeOutside.tokens[1], "Key: h1 ");
    EXPECT_EQ(closeOutside.range, R(Range::InRule));

    // Once closed, the state no longer depends on where the comment came from.
    const auto closed = ScanLine(h, "*/", inRule[1].range);
    EXPECT_EQ(closed.range, R(Range::InRule));
}

TEST(CssRanges, RestoreOfSavedValueGivesSameState) {
    TCssHighlighter h;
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
    EXPECT_EQ(list.Count(), TCssHighlighter::kMaxKeyHash + 1);
    int words = 0;
    for (int slot = 0; slot < list.Count(); ++slot) {
        int previousLength = 0;
        for (const hl::TKeywordHashEntry* e = list.BucketAt(slot); e; e = e->NextEntry) {
            ++words;
            EXPECT_GE(e->WordLength, previousLength);
            previousLength = e->WordLength;
            EXPECT_EQ(TCssHighlighter::KeywordHash(e->Word.c_str(), nullptr), slot) << e->Word;
            // Every listed word is a property in any case.
            std::string upper = e->Word;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(ScanLine(h, upper, R(Range::InRule)).tokens[0], "Property:" + upper);
        }
    }
    EXPECT_EQ(words, 122);
}

TEST(CssKeywords, HashAddsDigitsByValue) {
    int length = 0;
    EXPECT_EQ(TCssHighlighter::KeywordHash("ab12x", &length), 1 + 2 + 1 + 2);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(TCssHighlighter::KeywordHash("-", &length), 0);
    EXPECT_EQ(length, 1);
    const std::string longWord(10000, 'z');
    EXPECT_GT(TCssHighlighter::KeywordHash(longWord.c_str(), &length),
              TCssHighlighter::kMaxKeyHash);
    EXPECT_EQ(length, 10000);
}

TEST(CssHighlighter, AttributesRolesAndTitles) {
    TCssHighlighter h;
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
    EXPECT_EQ(h.RoleAttribute(hl::roleSymbol), nullptr);
    EXPECT_EQ(h.RoleAttribute(hl::roleString), h.StringAttri());
    EXPECT_EQ(h.LanguageTitle(), "Cascading Style Sheet");
    EXPECT_EQ(h.DefaultFilter(), "Cascading Stylesheets (*.css)|*.css");
    EXPECT_FALSE(h.FilterIsCustom());
    EXPECT_TRUE(h.IdentifierSet().Contains('-'));
    EXPECT_FALSE(h.IdentifierSet().Contains('.'));
}

TEST(CssHighlighter, SampleText) {
    TCssHighlighter h;
    const std::string sample = h.SampleText();
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t p = sample.find("\r\n", start);
        lines.push_back(sample.substr(start, p == std::string::npos ? p : p - start));
        if (p == std::string::npos) break;
        start = p + 2;
    }
    ASSERT_EQ(lines.size(), 3u);
    const auto scans = ScanLines(h, lines);
    EXPECT_EQ(scans[0].tokens, (std::vector<std::string>{"Comment:/* Syntax Highlighting */"}));
    const auto& last = scans[2].tokens;
    EXPECT_NE(std::find(last.begin(), last.end(), "Color:#000099"), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "UndefProperty:made-up-property"), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "Number:18"), last.end());
}

}  // namespace
