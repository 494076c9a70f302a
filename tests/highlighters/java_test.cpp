#include "highlighters/java.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TJavaHighlighter::Kind;
using R = TJavaHighlighter::Range;

using Tok = hltest::Tok<K>;

// Scans one line from the given range.
constexpr hltest::LanguageScan<K, R> Scan{hltest::kCheckCover};
constexpr auto* RangeOf = &hltest::RangeOf<R>;

using LineCase = hltest::LineCase<K, R>;
using JavaLine = hltest::LineTest<TJavaHighlighter, LineCase>;

TEST_P(JavaLine, Tokens) {
    ExpectTokens(hltest::kCheckCover);
}

INSTANTIATE_TEST_SUITE_P(
    Java, JavaLine,
    ::testing::Values(
        LineCase{"dollar_names",
                 "$name a$b",
                 {{K::Identifier, "$name"}, {K::Space, " "}, {K::Identifier, "a$b"}}},
        LineCase{"accented_letters_in_names",
                 "\xE9t\xE9 a\xFC",
                 {{K::Identifier, "\xE9t\xE9"}, {K::Space, " "}, {K::Identifier, "a\xFC"}}},
        LineCase{"times_and_divide_signs_are_stray",
                 "a\xD7"
                 "b\xF7",
                 {{K::Identifier, "a"},
                  {K::Unknown, "\xD7"},
                  {K::Identifier, "b"},
                  {K::Unknown, "\xF7"}}},
        LineCase{
            "annotation",
            "@Override #",
            {{K::Invalid, "@"}, {K::Identifier, "Override"}, {K::Space, " "}, {K::Invalid, "#"}}},
        LineCase{
            "stray_bytes",
            "\\`\x7F\x80",
            {{K::Unknown, "\\"}, {K::Unknown, "`"}, {K::Unknown, "\x7F"}, {K::Unknown, "\x80"}}},
        LineCase{"numbers",
                 "0x1F 10L 1.5 1.5f 1-2 1e5",
                 {{K::Number, "0x1F"},
                  {K::Space, " "},
                  {K::Number, "10L"},
                  {K::Space, " "},
                  {K::Number, "1.5"},
                  {K::Space, " "},
                  {K::Number, "1.5f"},
                  {K::Space, " "},
                  {K::Number, "1-2"},
                  {K::Space, " "},
                  {K::Number, "1e5"}}},
        LineCase{"exponent_sign", "1e+5", {{K::Number, "1e"}, {K::Symbol, "+"}, {K::Number, "5"}}},
        LineCase{"number_range", "1..2", {{K::Number, "1"}, {K::Symbol, "."}, {K::Number, ".2"}}},
        LineCase{
            "member_access", "a.b", {{K::Identifier, "a"}, {K::Symbol, "."}, {K::Identifier, "b"}}},
        LineCase{"documentation",
                 "/** doc */ x",
                 {{K::Document, "/** doc */"}, {K::Space, " "}, {K::Identifier, "x"}}},
        LineCase{"closed_comment", "/* c */x", {{K::Comment, "/* c */"}, {K::Identifier, "x"}}},
        LineCase{"line_comment", "// a /* b", {{K::Comment, "// a /* b"}}},
        LineCase{"chars", "'a' '\\''", {{K::String, "'a'"}, {K::Space, " "}, {K::String, "'\\''"}}},
        LineCase{"escaped_double_quote",
                 "\"a\\\"b\" c",
                 {{K::String, "\"a\\\"b\""}, {K::Space, " "}, {K::Identifier, "c"}}},
        LineCase{"empty_string", "\"\"x", {{K::String, "\"\""}, {K::Identifier, "x"}}},
        LineCase{"text_block_opener", "\"\"\"a\"", {{K::String, "\"\"\"a\""}}},
        LineCase{"unclosed_string", "\"abc", {{K::String, "\"abc"}}},
        LineCase{"backslash_at_end", "'\\", {{K::String, "'\\"}}},
        LineCase{"string_takes_line_break", "\"a\nb", {{K::String, "\"a\n"}, {K::Identifier, "b"}}},
        LineCase{"unsigned_shift_assign",
                 "a >>>= b",
                 {{K::Identifier, "a"},
                  {K::Space, " "},
                  {K::Symbol, ">>>="},
                  {K::Space, " "},
                  {K::Identifier, "b"}}},
        LineCase{"shifts",
                 ">>> >>= >> >=<<=<<<=",
                 {{K::Symbol, ">>>"},
                  {K::Space, " "},
                  {K::Symbol, ">>="},
                  {K::Space, " "},
                  {K::Symbol, ">>"},
                  {K::Space, " "},
                  {K::Symbol, ">="},
                  {K::Symbol, "<<="},
                  {K::Symbol, "<<"},
                  {K::Symbol, "<="}}},
        LineCase{"no_arrow",
                 "x->y",
                 {{K::Identifier, "x"}, {K::Symbol, "-"}, {K::Symbol, ">"}, {K::Identifier, "y"}}},
        LineCase{"assign_ops",
                 "!=%=*===^=&&&=||/=++--",
                 {{K::Symbol, "!="},
                  {K::Symbol, "%="},
                  {K::Symbol, "*="},
                  {K::Symbol, "=="},
                  {K::Symbol, "^="},
                  {K::Symbol, "&&"},
                  {K::Symbol, "&="},
                  {K::Symbol, "||"},
                  {K::Symbol, "/="},
                  {K::Symbol, "++"},
                  {K::Symbol, "--"}}}),
    hltest::CaseName);

TEST(Java, KeywordsAreCaseSensitive) {
    const std::pair<const char*, K> cases[] = {
        {"if", K::Key},           {"If", K::Identifier}, {"IF", K::Identifier},
        {"null", K::Key},         {"true", K::Key},      {"String", K::Identifier},
        {"synchronized", K::Key}, {"strictfp", K::Key},  {"assert", K::Key},
        {"instanceof", K::Key},   {"while", K::Key},     {"whiles", K::Identifier},
        {"x_1", K::Identifier},   {"$x", K::Identifier}, {"synchronizedx", K::Identifier},
    };
    TJavaHighlighter h;
    hltest::ExpectWordKinds(Scan, h, cases);
}

using MultiLineCase = hltest::MultiLineCase<K, R>;
class JavaLines : public ::testing::TestWithParam<MultiLineCase> {};

TEST_P(JavaLines, RangesCarryOver) {
    TJavaHighlighter h;
    hltest::ExpectLines(Scan, h, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Java, JavaLines,
    ::testing::Values(MultiLineCase{"comment",
                                    {"/* a", "", "b */ c"},
                                    {{{K::Comment, "/* a"}},
                                     {},
                                     {{K::Comment, "b */"}, {K::Space, " "}, {K::Identifier, "c"}}},
                                    {R::InComment, R::InComment, R::NoRange}},
                      MultiLineCase{
                          "documentation",
                          {"x /** a", "b", "*/y"},
                          {{{K::Identifier, "x"}, {K::Space, " "}, {K::Document, "/** a"}},
                           {{K::Document, "b"}},
                           {{K::Document, "*/"}, {K::Identifier, "y"}}},
                          {R::InDocument, R::InDocument, R::NoRange}},
                      MultiLineCase{"empty_doc_comment_stays_open",
                                    {"/**/", "*/"},
                                    {{{K::Document, "/**/"}}, {{K::Document, "*/"}}},
                                    {R::InDocument, R::NoRange}},
                      MultiLineCase{"slash_star_slash_stays_open",
                                    {"/*/", "a"},
                                    {{{K::Comment, "/*/"}}, {{K::Comment, "a"}}},
                                    {R::InComment, R::InComment}},
                      MultiLineCase{"line_break_inside_comment_line",
                                    {"/*", "a\rb"},
                                    {{{K::Comment, "/*"}},
                                     {{K::Comment, "a"}, {K::Space, "\r"}, {K::Comment, "b"}}},
                                    {R::InComment, R::InComment}}),
    hltest::CaseName);

TEST(Java, RangeValues) {
    TJavaHighlighter h;
    EXPECT_EQ(h.SaveRange(), 3u);  // nothing open from the start
    h.RestoreRange(1);
    h.ClearRange();
    EXPECT_EQ(h.SaveRange(), 3u);
    // A value that is no state of the language scans as nothing open.
    for (std::uintptr_t v : {std::uintptr_t{0}, std::uintptr_t{7}}) {
        h.RestoreRange(v);
        h.StartLine("a", 0);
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
    h.ClearRange();
    bool doc = false;
    for (const auto& l : lines)
        for (const auto& t : Scan(h, l, RangeOf(h))) doc = doc || t.kind == K::Document;
    EXPECT_TRUE(doc);
    EXPECT_EQ(RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
