/*
 * Checks the HTML highlighter by scanning short lines and comparing token kinds, token text and
 * the range left at the end of the line. Single lines are table cases run through a parameterised
 * test, while lines that depend on each other go through ScanLines, which passes the range from
 * one line to the next. Ranges are saved as plain numbers, so an expected range is converted
 * before it is compared with a saved one. The remaining tests look at attributes, filter,
 * identifier characters and the built-in sample text.
 */
#include "highlighters/html.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

using hl::THtmlHighlighter;
using K = THtmlHighlighter::TtkTokenKind;
using Range = THtmlHighlighter::TRangeState;
using hltest::ScanLine;
using hltest::ScanLines;

namespace {

// Turns a Range into the number that SaveRange returns and ScanLine takes as its start, so both
// sides compare in the same type.
constexpr auto* R = &hltest::Saved<Range>;

// Each case starts from the range it names (unset: NoRange).
using Html = hltest::Language<THtmlHighlighter, K, Range,
                              hltest::kCheckEndOfLine | hltest::kAllowEmptyTokens,
                              std::optional<Range>, &hltest::StartFrom<Range>>;
using HtmlLine = Html::LineTest;

TEST_P(HtmlLine, TokensAndRange) {
    ExpectTokens();
}

// The mark ¦ shows where one token ends and the next starts. After the kinds come the range
// expected at the end of the line and then the range it starts from. Empty tokens are listed too:
// "¦&amp;¦x" is an empty Text, the reference and the Text x, because the text part in front of a
// reference is reported even when it has no characters. In the same way "<¦¦.x¦>" has an empty
// UndefKey where the tag name would stand.
const Html::LineCase kLines[] = {
    {"TagWithAttribute",
     "<¦p¦ ¦class¦=¦x¦>",
     {K::Symbol, K::Key, K::Space, K::Identifier, K::Symbol, K::Value, K::Symbol}},
    {"UnknownTag", "<¦foo¦>", {K::Symbol, K::UndefKey, K::Symbol}},
    {"LongUnknownTagBelowLimit", "<¦abcdefghijkl¦>", {K::Symbol, K::UndefKey, K::Symbol}},
    {"TagHashAboveLimitIsIdentifier", "<¦zzzzzzzzzz¦>", {K::Symbol, K::Identifier, K::Symbol}},
    {"ClosingFormOfVoidTagIsUnknown", "<¦/br¦>", {K::Symbol, K::UndefKey, K::Symbol}},
    {"DigitsEndTagName", "<¦h1¦x¦>", {K::Symbol, K::Key, K::Identifier, K::Symbol}},
    {"DigitsCountByValue", "<¦h7¦>", {K::Symbol, K::UndefKey, K::Symbol}},
    {"Doctype", "<¦!DOCTYPE¦ ¦html¦>", {K::Symbol, K::Key, K::Space, K::Identifier, K::Symbol}},
    {"EmptyTagNameBeforeDot", "<¦¦.x¦>", {K::Symbol, K::UndefKey, K::Identifier, K::Symbol}},
    {"AmpersandAfterTagOpen", "<¦&", {K::Symbol, K::Text}},
    {"DoubleQuotedValue",
     "<¦a¦ ¦href¦=¦\"x y\"¦ ¦b¦=¦'c'¦>",
     {K::Symbol, K::Key, K::Space, K::Identifier, K::Symbol, K::Value, K::Space, K::Identifier,
      K::Symbol, K::Value, K::Symbol}},
    {"SingleQuotedValueOpenAtEnd",
     "<¦a¦ ¦href¦=¦'one",
     {K::Symbol, K::Key, K::Space, K::Identifier, K::Symbol, K::Value},
     Range::InSingleQuotedValue},
    {"ContinuedSingleQuotedValue",
     "t\"wo'¦>",
     {K::Value, K::Symbol},
     Range::NoRange,
     Range::InSingleQuotedValue},
    {"EmptyLineKeepsValue", "", {}, Range::InDoubleQuotedValue, Range::InDoubleQuotedValue},
    {"UnquotedValueStopsAtTagClose",
     "<¦a¦ ¦b¦=¦c\"d¦>¦e",
     {K::Symbol, K::Key, K::Space, K::Identifier, K::Symbol, K::Value, K::Symbol, K::Text}},
    {"NamedReference", "a ¦&amp;¦ b", {K::Text, K::And, K::Text}},
    {"ReferenceAtLineStart", "¦&amp;¦x", {K::Text, K::And, K::Text}},
    {"ReferenceWrongCaseIsText", "x &AMP; y", {K::Text}},
    {"LoneAmpersandIsText", "a & b", {K::Text}},
    {"LongerNameFirstInTable", "¦&sigmaf;¦¦&sigma;", {K::Text, K::And, K::Text, K::And}},
    {"HexReference", "¦&#x41;", {K::Text, K::And}},
    {"DecimalReference", "x¦&#65;¦y", {K::Text, K::And, K::Text}},
    {"EmptyNumericReference", "¦&#;", {K::Text, K::And}},
    {"IncompleteNumericReference", "&#65¦ x", {K::Text, K::Text}},
    {"IncompleteReferenceBeforeTag", "a&#¦<¦b¦>", {K::Text, K::Symbol, K::Key, K::Symbol}},
    {"Comment", "<!--¦ a -->¦b", {K::Comment, K::Comment, K::Text}},
    {"ShortestComment", "<!--¦>¦x", {K::Comment, K::Comment, K::Text}},
    {"OpenComment", "<!--¦ a", {K::Comment, K::Comment}, Range::InComment},
    {"CommentContinues", "- ->x-->¦y", {K::Comment, K::Text}, Range::NoRange, Range::InComment},
    {"CommentDashesFromEarlierLineDoNotClose",
     ">",
     {K::Comment},
     Range::InComment,
     Range::InComment},
    {"TabEndsText", "a¦\t  ¦b c", {K::Text, K::Space, K::Text}},
    {"EveryTabStartsSpaceToken", "\t¦\t", {K::Space, K::Space}},
    {"CarriageReturnLineFeedInLine", "a¦\r\n¦b", {K::Text, K::Space, K::Text}},
    {"TagSpansLine", "<¦table", {K::Symbol, K::Key}, Range::InTag},
    {"ValueAfterEqualsOnNextLine",
     "\"v\"¦>",
     {K::Value, K::Symbol},
     Range::NoRange,
     Range::InTagValue},
    {"TagNameOnNextLine", "div¦>", {K::Key, K::Symbol}, Range::NoRange, Range::InTagName},
    {"TextAfterTagCloseKeepsSymbols", "a=b\"c'>", {K::Text}},
};

// CaseName supplies the name suffix of each instance. GoogleTest needs these to be unique, so a
// new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Lines, HtmlLine, ::testing::ValuesIn(kLines), hltest::CaseName);

// Tag names compare through the hash value table: case does not matter.
TEST(HtmlKeywords, KnownNamesInAnyCase) {
    // The kind is the text in front of the colon in the "Kind:text" strings that ScanLine returns.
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
        // A slash or exclamation mark belongs to the name token, so "</h6>" gives "<", "/h6" and
        // ">". The count has to hold before tokens[1] is read.
        ASSERT_EQ(scan.tokens.size(), 3u) << c.tag;
        EXPECT_EQ(scan.tokens[1], std::string(c.kind) + ":" + c.tag);
    }
}

TEST(HtmlRanges, CommentTagAndValueAcrossLines) {
    THtmlHighlighter h;
    // Each result holds the range after its line. The comment survives an empty line and a bare
    // "--" and ends at "-->". The value opened by a single quote runs through b"c, since a double
    // quote does not end it, and closes at d'. The tag itself stays open until the ">" of the last
    // line.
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
    // The highlighter is driven directly here, because the range is needed in the middle of a line
    // and the result of ScanLine holds the one at its end.
    h.ClearRange();
    h.StartLine("x&thetasym;", 0);  // stops in front of the reference
    ASSERT_EQ(h.TokenText(), "x");
    const std::uintptr_t mid = h.SaveRange();
    EXPECT_EQ(mid, R(Range::InEntity));
    // The new line holds just "&". If the ten characters of "&thetasym;" were still remembered,
    // the token would reach past the end of this line. Instead it is one And character, and the
    // range falls back to NoRange.
    const auto scan = ScanLine(h, "&", mid);
    EXPECT_EQ(scan.tokens, (std::vector<std::string>{"And:&"}));
    EXPECT_EQ(scan.range, R(Range::NoRange));
}

TEST(HtmlHighlighter, AttributesRolesAndTitles) {
    THtmlHighlighter h;
    // The count has to be right before the loop below asks for indexes 0 to 8.
    ASSERT_EQ(h.AttributeCount(), 9);
    const char* sorted[] = {"Comment", "Escape Ampersand", "Identifier", "Reserved Word",
                            "Space",   "Symbol",           "Text",       "Unknown Word",
                            "Value"};
    // AttributeAt goes by name order, so a new attribute shifts the indexes of those sorted behind
    // it.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(h.AttributeAt(i)->Name(), sorted[i]);
    EXPECT_EQ(h.KeyAttri()->Foreground(), 0xFF0080u);
    EXPECT_EQ(h.KeyAttri()->Style(), hl::fsBold);
    EXPECT_EQ(h.UndefKeyAttri()->Foreground(), hl::clRed);
    EXPECT_EQ(h.ValueAttri()->Foreground(), 0xFF8000u);
    EXPECT_EQ(h.ValueAttri()->Style(), 0);
    EXPECT_EQ(h.AndAttri()->Foreground(), hl::clLime);
    EXPECT_EQ(h.CommentAttri()->Foreground(), hl::clNone);
    // The string role gives null here, although quoted values have an attribute of their own.
    EXPECT_EQ(h.RoleAttribute(hl::roleString), nullptr);
    EXPECT_EQ(h.RoleAttribute(hl::roleKeyword), h.KeyAttri());
    EXPECT_EQ(h.RoleAttribute(hl::roleWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.LanguageTitle(), "HTML");
    EXPECT_FALSE(h.FilterIsCustom());
    h.SetDefaultFilter("Web (*.htm)|*.htm");
    EXPECT_TRUE(h.FilterIsCustom());
    EXPECT_TRUE(h.IdentifierSet().Contains('_'));
    // Read as Latin-1, 0xE4 is a letter and belongs to names, while 0xD7 is the multiplication
    // sign and does not.
    EXPECT_TRUE(h.IdentifierSet().Contains(static_cast<unsigned char>(0xE4)));
    EXPECT_FALSE(h.IdentifierSet().Contains(static_cast<unsigned char>(0xD7)));
    EXPECT_FALSE(h.IdentifierSet().Contains('-'));
}

TEST(HtmlHighlighter, SampleTextScansAsDescribed) {
    THtmlHighlighter h;
    const std::vector<std::string> lines = hltest::SampleLines(h);
    // The checks below read results up to index 10, so the test stops here if the sample has
    // another length.
    ASSERT_EQ(lines.size(), 11u);
    const auto scans = ScanLines(h, lines);
    EXPECT_EQ(scans[0].tokens.front(), "Comment:<!--");
    EXPECT_TRUE(scans[1].tokens.empty());
    // The sample leaves a single-quoted value open at the end of this line, to be continued on the
    // next.
    EXPECT_EQ(scans[5].range, R(Range::InSingleQuotedValue));
    // The flags are collected over the whole line, so the two tokens may move within it without
    // breaking the test.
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
