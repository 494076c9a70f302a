#include "highlighters/html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scan.h"

using hl::THtmlHighlighter;
using Range = THtmlHighlighter::TRangeState;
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

class HtmlLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HtmlLine, TokensAndRange) {
    const LineCase& c = GetParam();
    THtmlHighlighter h;
    const auto scan = ScanLine(h, c.line, R(c.start));
    EXPECT_EQ(scan.tokens, c.tokens);
    EXPECT_EQ(scan.range, R(c.end));
}

const LineCase kLines[] = {
    {"TagWithAttribute",
     "<p class=x>",
     Range::NoRange,
     {"Symbol:<", "Key:p", "Space: ", "Identifier:class", "Symbol:=", "Value:x", "Symbol:>"},
     Range::NoRange},
    {"UnknownTag",
     "<foo>",
     Range::NoRange,
     {"Symbol:<", "UndefKey:foo", "Symbol:>"},
     Range::NoRange},
    {"LongUnknownTagBelowLimit",
     "<abcdefghijkl>",
     Range::NoRange,
     {"Symbol:<", "UndefKey:abcdefghijkl", "Symbol:>"},
     Range::NoRange},
    {"TagHashAboveLimitIsIdentifier",
     "<zzzzzzzzzz>",
     Range::NoRange,
     {"Symbol:<", "Identifier:zzzzzzzzzz", "Symbol:>"},
     Range::NoRange},
    {"ClosingFormOfVoidTagIsUnknown",
     "</br>",
     Range::NoRange,
     {"Symbol:<", "UndefKey:/br", "Symbol:>"},
     Range::NoRange},
    {"DigitsEndTagName",
     "<h1x>",
     Range::NoRange,
     {"Symbol:<", "Key:h1", "Identifier:x", "Symbol:>"},
     Range::NoRange},
    {"DigitsCountByValue",
     "<h7>",
     Range::NoRange,
     {"Symbol:<", "UndefKey:h7", "Symbol:>"},
     Range::NoRange},
    {"Doctype",
     "<!DOCTYPE html>",
     Range::NoRange,
     {"Symbol:<", "Key:!DOCTYPE", "Space: ", "Identifier:html", "Symbol:>"},
     Range::NoRange},
    {"EmptyTagNameBeforeDot",
     "<.x>",
     Range::NoRange,
     {"Symbol:<", "UndefKey:", "Identifier:.x", "Symbol:>"},
     Range::NoRange},
    {"AmpersandAfterTagOpen", "<&", Range::NoRange, {"Symbol:<", "Text:&"}, Range::NoRange},
    {"DoubleQuotedValue",
     "<a href=\"x y\" b='c'>",
     Range::NoRange,
     {"Symbol:<", "Key:a", "Space: ", "Identifier:href", "Symbol:=", "Value:\"x y\"",
      "Space: ", "Identifier:b", "Symbol:=", "Value:'c'", "Symbol:>"},
     Range::NoRange},
    {"SingleQuotedValueOpenAtEnd",
     "<a href='one",
     Range::NoRange,
     {"Symbol:<", "Key:a", "Space: ", "Identifier:href", "Symbol:=", "Value:'one"},
     Range::InSingleQuotedValue},
    {"ContinuedSingleQuotedValue",
     "t\"wo'>",
     Range::InSingleQuotedValue,
     {"Value:t\"wo'", "Symbol:>"},
     Range::NoRange},
    {"EmptyLineKeepsValue", "", Range::InDoubleQuotedValue, {}, Range::InDoubleQuotedValue},
    {"UnquotedValueStopsAtTagClose",
     "<a b=c\"d>e",
     Range::NoRange,
     {"Symbol:<", "Key:a", "Space: ", "Identifier:b", "Symbol:=", "Value:c\"d", "Symbol:>",
      "Text:e"},
     Range::NoRange},
    {"NamedReference",
     "a &amp; b",
     Range::NoRange,
     {"Text:a ", "And:&amp;", "Text: b"},
     Range::NoRange},
    {"ReferenceAtLineStart",
     "&amp;x",
     Range::NoRange,
     {"Text:", "And:&amp;", "Text:x"},
     Range::NoRange},
    {"ReferenceWrongCaseIsText", "x &AMP; y", Range::NoRange, {"Text:x &AMP; y"}, Range::NoRange},
    {"LoneAmpersandIsText", "a & b", Range::NoRange, {"Text:a & b"}, Range::NoRange},
    {"LongerNameFirstInTable",
     "&sigmaf;&sigma;",
     Range::NoRange,
     {"Text:", "And:&sigmaf;", "Text:", "And:&sigma;"},
     Range::NoRange},
    {"HexReference", "&#x41;", Range::NoRange, {"Text:", "And:&#x41;"}, Range::NoRange},
    {"DecimalReference",
     "x&#65;y",
     Range::NoRange,
     {"Text:x", "And:&#65;", "Text:y"},
     Range::NoRange},
    {"EmptyNumericReference", "&#;", Range::NoRange, {"Text:", "And:&#;"}, Range::NoRange},
    {"IncompleteNumericReference",
     "&#65 x",
     Range::NoRange,
     {"Text:&#65", "Text: x"},
     Range::NoRange},
    {"IncompleteReferenceBeforeTag",
     "a&#<b>",
     Range::NoRange,
     {"Text:a&#", "Symbol:<", "Key:b", "Symbol:>"},
     Range::NoRange},
    {"Comment",
     "<!-- a -->b",
     Range::NoRange,
     {"Comment:<!--", "Comment: a -->", "Text:b"},
     Range::NoRange},
    {"ShortestComment",
     "<!-->x",
     Range::NoRange,
     {"Comment:<!--", "Comment:>", "Text:x"},
     Range::NoRange},
    {"OpenComment", "<!-- a", Range::NoRange, {"Comment:<!--", "Comment: a"}, Range::InComment},
    {"CommentContinues",
     "- ->x-->y",
     Range::InComment,
     {"Comment:- ->x-->", "Text:y"},
     Range::NoRange},
    {"CommentDashesFromEarlierLineDoNotClose",
     ">",
     Range::InComment,
     {"Comment:>"},
     Range::InComment},
    {"TabEndsText",
     "a\t  b c",
     Range::NoRange,
     {"Text:a", "Space:\t  ", "Text:b c"},
     Range::NoRange},
    {"EveryTabStartsSpaceToken", "\t\t", Range::NoRange, {"Space:\t", "Space:\t"}, Range::NoRange},
    {"CarriageReturnLineFeedInLine",
     "a\r\nb",
     Range::NoRange,
     {"Text:a", "Space:\r\n", "Text:b"},
     Range::NoRange},
    {"TagSpansLine", "<table", Range::NoRange, {"Symbol:<", "Key:table"}, Range::InTag},
    {"ValueAfterEqualsOnNextLine",
     "\"v\">",
     Range::InTagValue,
     {"Value:\"v\"", "Symbol:>"},
     Range::NoRange},
    {"TagNameOnNextLine", "div>", Range::InTagName, {"Key:div", "Symbol:>"}, Range::NoRange},
    {"TextAfterTagCloseKeepsSymbols",
     "a=b\"c'>",
     Range::NoRange,
     {"Text:a=b\"c'>"},
     Range::NoRange},
};

INSTANTIATE_TEST_SUITE_P(Lines, HtmlLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Tag names compare through the hash value table: case does not matter.
TEST(HtmlKeywords, KnownNamesInAnyCase) {
    struct Case {
        const char* tag;
        const char* kind;
    } cases[] = {
        {"BR", "Key"},           {"br", "Key"},          {"Br", "Key"},
        {"legend", "Key"},       {"/LEGEND", "Key"},     {"OBJECT", "Key"},
        {"/Var", "Key"},         {"h6", "Key"},          {"/h6", "Key"},
        {"!doctype", "Key"},     {"/img", "UndefKey"},   {"/area", "UndefKey"},
        {"blockquote", "Key"},   {"/blockquote", "Key"}, {"plaintext", "Key"},
        {"section", "UndefKey"}, {"!", "UndefKey"},      {"xmp", "Key"},
    };
    THtmlHighlighter h;
    for (const Case& c : cases) {
        const auto scan = ScanLine(h, std::string("<") + c.tag + ">", R(Range::NoRange));
        ASSERT_EQ(scan.tokens.size(), 3u) << c.tag;
        EXPECT_EQ(scan.tokens[1], std::string(c.kind) + ":" + c.tag);
    }
}

TEST(HtmlRanges, CommentTagAndValueAcrossLines) {
    THtmlHighlighter h;
    const auto scans = ScanLines(h, {"<!-- start", "", "still -- inside", "--> done",
                                     "<input value='a", "b\"c", "d' name=x", ">tail"});
    EXPECT_EQ(scans[0].range, R(Range::InComment));
    EXPECT_EQ(scans[1].range, R(Range::InComment));
    EXPECT_EQ(scans[2].tokens, (std::vector<std::string>{"Comment:still -- inside"}));
    EXPECT_EQ(scans[3].tokens, (std::vector<std::string>{"Comment:-->", "Text: done"}));
    EXPECT_EQ(scans[4].range, R(Range::InSingleQuotedValue));
    EXPECT_EQ(scans[5].tokens, (std::vector<std::string>{"Value:b\"c"}));
    EXPECT_EQ(scans[6].tokens, (std::vector<std::string>{"Value:d'", "Space: ", "Identifier:name",
                                                         "Symbol:=", "Value:x"}));
    EXPECT_EQ(scans[6].range, R(Range::InTag));
    EXPECT_EQ(scans[7].tokens, (std::vector<std::string>{"Symbol:>", "Text:tail"}));
    EXPECT_EQ(scans[7].range, R(Range::NoRange));
}

// A reference recognised in one line must not carry over into another line scanned next.
TEST(HtmlRanges, RecognisedReferenceBelongsToItsLine) {
    THtmlHighlighter h;
    h.ClearRange();
    h.StartLine("x&thetasym;", 0);  // stops in front of the reference
    ASSERT_EQ(h.TokenText(), "x");
    const std::uintptr_t mid = h.SaveRange();
    EXPECT_EQ(mid, R(Range::InEntity));
    const auto scan = ScanLine(h, "&", mid);
    EXPECT_EQ(scan.tokens, (std::vector<std::string>{"And:&"}));
    EXPECT_EQ(scan.range, R(Range::NoRange));
}

TEST(HtmlHighlighter, AttributesRolesAndTitles) {
    THtmlHighlighter h;
    ASSERT_EQ(h.AttributeCount(), 9);
    const char* sorted[] = {"Comment", "Escape Ampersand", "Identifier", "Reserved Word",
                            "Space",   "Symbol",           "Text",       "Unknown Word",
                            "Value"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(h.AttributeAt(i)->Name(), sorted[i]);
    EXPECT_EQ(h.KeyAttri()->Foreground(), 0xFF0080u);
    EXPECT_EQ(h.KeyAttri()->Style(), hl::fsBold);
    EXPECT_EQ(h.UndefKeyAttri()->Foreground(), hl::clRed);
    EXPECT_EQ(h.ValueAttri()->Foreground(), 0xFF8000u);
    EXPECT_EQ(h.ValueAttri()->Style(), 0);
    EXPECT_EQ(h.AndAttri()->Foreground(), hl::clLime);
    EXPECT_EQ(h.CommentAttri()->Foreground(), hl::clNone);
    EXPECT_EQ(h.RoleAttribute(hl::roleString), nullptr);
    EXPECT_EQ(h.RoleAttribute(hl::roleKeyword), h.KeyAttri());
    EXPECT_EQ(h.RoleAttribute(hl::roleWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.LanguageTitle(), "HTML");
    EXPECT_FALSE(h.FilterIsCustom());
    h.SetDefaultFilter("Web (*.htm)|*.htm");
    EXPECT_TRUE(h.FilterIsCustom());
    EXPECT_TRUE(h.IdentifierSet().Contains('_'));
    EXPECT_TRUE(h.IdentifierSet().Contains(static_cast<unsigned char>(0xE4)));
    EXPECT_FALSE(h.IdentifierSet().Contains(static_cast<unsigned char>(0xD7)));
    EXPECT_FALSE(h.IdentifierSet().Contains('-'));
}

TEST(HtmlHighlighter, SampleTextScansAsDescribed) {
    THtmlHighlighter h;
    const std::string sample = h.SampleText();
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t p = sample.find("\r\n", start);
        lines.push_back(sample.substr(start, p == std::string::npos ? p : p - start));
        if (p == std::string::npos) break;
        start = p + 2;
    }
    ASSERT_EQ(lines.size(), 11u);
    const auto scans = ScanLines(h, lines);
    EXPECT_EQ(scans[0].tokens.front(), "Comment:<!--");
    EXPECT_TRUE(scans[1].tokens.empty());
    EXPECT_EQ(scans[5].range, R(Range::InSingleQuotedValue));
    bool unknown = false, reference = false;
    for (const auto& t : scans[8].tokens) {
        unknown = unknown || t == "UndefKey:invalid";
        reference = reference || t == "And:&copy;";
    }
    EXPECT_TRUE(unknown);
    EXPECT_TRUE(reference);
    EXPECT_EQ(scans[10].range, R(Range::NoRange));
}

}  // namespace
