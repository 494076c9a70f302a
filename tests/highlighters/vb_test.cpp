/*
 * Pins down how TVBHighlighter cuts Visual Basic text into tokens and which kinds and attributes
 * it gives them. Each row of kLines runs as its own VbLine test with a new highlighter, while the
 * plain tests cover keywords, independence of lines and attributes. Scans made through Vb also
 * require the saved range to be 0 after the line.
 */
#include "highlighters/vb.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/tokens.h"

namespace hl {
namespace {

using K = TVBHighlighter::Kind;
using Vb = hltest::Language<TVBHighlighter, K, void, hltest::kCheckNoRange>;

using VbLine = Vb::LineTest;

TEST_P(VbLine, Tokens) {
    ExpectTokens();
}

// Each row needs one kind per piece, or CutTokens adds a token that makes it fail. A sign ends a
// number, so 1.5E-3 is three tokens while 1.5E3 is one. A comment stops before a line break, but
// an open string takes the CR with it. Two strings that touch stay two tokens, yet three opening
// quotes begin a single one.
const Vb::LineCase kLines[] = {
    {"rem_is_a_keyword_not_a_comment", "Rem¦ ¦this", {K::Key, K::Space, K::Identifier}},
    {"apostrophe_comment",
     "x¦ ¦=¦ ¦1¦ ¦' note",
     {K::Identifier, K::Space, K::Symbol, K::Space, K::Number, K::Space, K::Comment}},
    {"comment_stops_at_line_break", "'a¦\r\n¦b", {K::Comment, K::Space, K::Identifier}},
    {"date_literal", "#1/1/2000#¦ ¦x", {K::String, K::Space, K::Identifier}},
    {"open_date_literal", "#1/1", {K::String}},
    {"exponent", "1.5E3", {K::Number}},
    {"negative_exponent", "1.5E¦-¦3", {K::Number, K::Symbol, K::Number}},
    {"hex_literal", "&¦h4c", {K::Symbol, K::Identifier}},
    {"not_equal", "a¦ ¦<>¦ ¦b", {K::Identifier, K::Space, K::Symbol, K::Space, K::Identifier}},
    {"comparisons", "<=¦ ¦>=¦<", {K::Symbol, K::Space, K::Symbol, K::Symbol}},
    {"arrow_is_two_symbols", "=¦>", {K::Symbol, K::Symbol}},
    {"one_byte_symbols",
     "&¦(¦)¦*¦+¦,¦-¦.¦/¦:¦;¦=¦^¦{¦}",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol,
      K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol}},
    {"stray_bytes",
     "@¦!¦$¦%¦?¦[¦\\¦]¦`¦|¦~¦\xE9",
     {K::Unknown, K::Unknown, K::Unknown, K::Unknown, K::Unknown, K::Unknown, K::Unknown,
      K::Unknown, K::Unknown, K::Unknown, K::Unknown, K::Unknown}},
    {"type_suffix", "total¦$", {K::Identifier, K::Unknown}},
    {"doubled_quotes_split", "\"a\"¦\"b\"", {K::String, K::String}},
    {"empty_string", "\"\"¦ ¦x", {K::String, K::Space, K::Identifier}},
    {"tripled_quote", "\"\"\"a\"", {K::String}},
    {"open_string", "\"abc", {K::String}},
    {"string_takes_line_break", "\"a\r¦b", {K::String, K::Identifier}},
    {"backslash_is_text", "\"a\\\"¦ ¦b", {K::String, K::Space, K::Identifier}},
    {"underscore_and_digits", "_x1¦ ¦x_y", {K::Identifier, K::Space, K::Identifier}},
};

// CaseName makes the row's name part of the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vb, VbLine, ::testing::ValuesIn(kLines), hltest::CaseName);

TEST(Vb, KeywordsIgnoreCase) {
    TVBHighlighter h;
    hltest::ExpectWordsOfKind(Vb::Scan, h, K::Key,
                              {"Dim", "DIM", "dim", "PROPERTY", "CreateObject", "isNumeric", "xor",
                               "fv", "Name", "wend"});
    // Dimension begins with the keyword Dim and is still an identifier, so the whole word has to
    // match.
    hltest::ExpectWordsOfKind(Vb::Scan, h, K::Identifier,
                              {"Dimension", "Response", "end1", "e_nd", "zzzzzzzz"});
}

TEST(Vb, LinesScanOnTheirOwn) {
    TVBHighlighter h;
    // The helper restores range 5 before its second line, which must still scan as fresh text and
    // leave range 0.
    hltest::ExpectLinesScanOnTheirOwn(Vb::Scan, h, K::Identifier, K::String);
}

TEST(Vb, AttributesAndRoles) {
    TVBHighlighter h;
    // Compared by index and count, so a new or moved attribute needs the same change here.
    const std::pair<const char*, TFontStyles> expected[] = {
        {"Comment", fsItalic}, {"Identifier", 0}, {"Number", 0}, {"Reserved Word", fsBold},
        {"Space", 0},          {"String", 0},     {"Symbol", 0},
    };
    hltest::ExpectAttributes(h, expected);
    EXPECT_EQ(h.RoleAttribute(roleComment), h.CommentAttri());
    EXPECT_EQ(h.RoleAttribute(roleSymbol), h.SymbolAttri());
    // StartLine already loads the first token, so no advance is needed. This byte has kind Unknown
    // in kLines but is painted as an identifier.
    h.StartLine("\xE9", 0);
    EXPECT_EQ(h.TokenAttribute(), h.IdentifierAttri());
    EXPECT_TRUE(h.WordCharacters().Contains(static_cast<unsigned char>(0xE9)));
    EXPECT_EQ(h.LanguageTitle(), "Visual Basic");
    EXPECT_FALSE(h.FilterIsCustom());
    EXPECT_EQ(h.SampleText().substr(0, 23), "' Syntax highlighting\r\n");
}

}  // namespace
}  // namespace hl
