#include "highlighters/perl.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/tokens.h"

namespace hl {
namespace {

using K = TPerlHighlighter::Kind;
using Perl = hltest::Language<TPerlHighlighter, K, void, hltest::kCheckNoRange>;

using PerlLine = Perl::LineTest;

TEST_P(PerlLine, Tokens) {
    ExpectTokens();
}

// Read the C++ escapes first: the escaped_quote case is the Perl text "a\"b", where one backslash
// keeps the quote from closing the string. In even_backslashes the two backslashes pair up with
// each other, so the next quote does close it and b is an Identifier. Only predefined names are
// Variable: $_ and $0 are, while an ordinary $x is an Identifier. A caret belongs to the variable
// in $^W, but $^Q falls apart into three tokens.
const Perl::LineCase kLines[] = {
    {"use_strict", "use¦ ¦strict¦;", {K::Key, K::Space, K::Pragma, K::Symbol}},
    {"underscore_variable", "$_¦foo", {K::Variable, K::Identifier}},
    {"punctuation_variables",
     "$0¦$!¦$$¦$;¦$\\",
     {K::Variable, K::Variable, K::Variable, K::Variable, K::Variable}},
    {"comma_is_no_variable", "$¦,", {K::Identifier, K::Symbol}},
    {"caret_variables",
     "$^W¦ ¦$¦^¦ ¦$¦^¦Q",
     {K::Variable, K::Space, K::Identifier, K::Symbol, K::Space, K::Identifier, K::Symbol,
      K::Identifier}},
    {"caret_at_line_end", "$^", {K::Variable}},
    {"modulo_between_blanks",
     "a¦ ¦%¦ ¦b",
     {K::Identifier, K::Space, K::Identifier, K::Space, K::Identifier}},
    {"modulo_assign_and_end", "%=¦ ¦%", {K::Symbol, K::Space, K::Symbol}},
    {"repetition_operator", "x=¦ ¦x", {K::Symbol, K::Space, K::Symbol}},
    {"hash_and_array_names", "%hash¦ ¦@list", {K::Identifier, K::Space, K::Identifier}},
    {"hex_assignment",
     "$x¦ ¦=¦ ¦0x1F¦;",
     {K::Identifier, K::Space, K::Symbol, K::Space, K::Number, K::Symbol}},
    {"exponent_minus", "1.5e¦-¦3", {K::Number, K::Symbol, K::Number}},
    {"minus_before_e", "1-e2", {K::Number}},
    {"difference", "1¦-¦2", {K::Number, K::Symbol, K::Number}},
    {"range", "1¦..¦10", {K::Number, K::Symbol, K::Number}},
    {"ellipsis_and_concat_assign", "...¦$a¦.=¦1", {K::Symbol, K::Identifier, K::Symbol, K::Number}},
    {"fraction", ".5¦ ¦1_000", {K::Number, K::Space, K::Number}},
    {"member_dot", "$a¦.¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"concat_dot_is_number",
     "$a¦ ¦.¦ ¦$b",
     {K::Identifier, K::Space, K::Number, K::Space, K::Identifier}},
    {"escaped_quote", "\"a\\\"b\"", {K::String}},
    {"even_backslashes", "\"a\\\\\"¦b¦\"", {K::String, K::Identifier, K::String}},
    {"single_quote_ignores_backslash", "'it\\'¦s¦'", {K::String, K::Identifier, K::String}},
    {"tripled_quote", "\"\"\"a\"", {K::String}},
    {"string_takes_line_break", "\"a\n¦b", {K::String, K::Identifier}},
    {"shebang", "#!/bin/perl", {K::Comment}},
    {"spaceship", "$a¦ ¦<=>¦ ¦$b", {K::Identifier, K::Space, K::Symbol, K::Space, K::Identifier}},
    {"arrow_into_hash",
     "$h¦->¦{¦x¦}",
     {K::Identifier, K::Symbol, K::Symbol, K::Identifier, K::Symbol}},
    {"three_byte_operators",
     "&&=¦**=¦||=¦<<=¦>>=",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol}},
    {"two_byte_operators",
     "!~¦=~¦=>¦==¦::¦^=¦|=¦/=¦!=",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol,
      K::Symbol}},
    {"stray_bytes",
     "`¦\x7F¦\xE9¦t¦\xE9",
     {K::Invalid, K::Invalid, K::Invalid, K::Identifier, K::Invalid}},
};

// CaseName supplies the instance names, which GoogleTest requires to be unique within one
// instantiation, so a new case needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Perl, PerlLine, ::testing::ValuesIn(kLines), hltest::CaseName);

// Matching respects case and takes the whole word together with its leading sign: print is a
// keyword but PRINT is not, and $ARGV is predefined while $argv and $ARGV2 are plain identifiers.
TEST(Perl, WordKinds) {
    TPerlHighlighter h;
    hltest::ExpectWordsOfKind(Perl::Scan, h, K::Key,
                              {"if", "print", "my", "qw", "getprotobynumber"});
    hltest::ExpectWordsOfKind(Perl::Scan, h, K::Identifier,
                              {"If", "PRINT", "$argv", "$foo", "@list", "$ARGV2"});
    hltest::ExpectWordsOfKind(Perl::Scan, h, K::Operator, {"eq", "and", "cmp", "xor"});
    hltest::ExpectWordsOfKind(Perl::Scan, h, K::Pragma, {"diagnostics"});
    // $FORMAT_LINE_BREAK_CHARACTERS has the largest hash of all.
    hltest::ExpectWordsOfKind(Perl::Scan, h, K::Variable,
                              {"$ARGV", "@ARGV", "%INC", "$FORMAT_LINE_BREAK_CHARACTERS"});
}

// With no range to restore, the tokens of a line must not depend on what the line before it left
// open.
TEST(Perl, LinesScanOnTheirOwn) {
    TPerlHighlighter h;
    hltest::ExpectLinesScanOnTheirOwn(Perl::Scan, h, K::Identifier, K::String);
}

TEST(Perl, AttributesAndRoles) {
    TPerlHighlighter h;
    const std::pair<const char*, TFontStyles> expected[] = {
        {"Comment", fsItalic}, {"Identifier", 0},  {"Illegal Char", 0},       {"Number", 0},
        {"Operator", 0},       {"Pragma", fsBold}, {"Reserved Word", fsBold}, {"Space", 0},
        {"String", 0},         {"Symbol", 0},      {"Variable", fsBold},
    };
    hltest::ExpectAttributes(h, expected);
    EXPECT_EQ(h.SpaceAttri()->Foreground(), clWindow);
    EXPECT_EQ(h.RoleAttribute(roleKeyword), h.KeyAttri());
    EXPECT_EQ(h.RoleAttribute(roleWhitespace), h.SpaceAttri());
    // Each text is a single token, painted by the attribute of its kind; $0 and $a look alike but
    // differ because only the first is predefined.
    const std::pair<const char*, THighlighterAttributes*> painted[] = {
        {"`", h.InvalidAttri()},   {"ne", h.OperatorAttri()},   {"vars", h.PragmaAttri()},
        {"$0", h.VariableAttri()}, {"$a", h.IdentifierAttri()},
    };
    hltest::ExpectPainted(h, painted);
    // The signs count as word characters, in line with the scanner, which keeps them in one token
    // with the name.
    EXPECT_TRUE(h.WordCharacters().Contains('@'));
    EXPECT_TRUE(h.WordCharacters().Contains('$'));
    EXPECT_EQ(h.LanguageTitle(), "Perl");
    EXPECT_FALSE(h.FilterIsCustom());
    EXPECT_EQ(h.SampleText().substr(0, 13), "#!/bin/perl\r\n");
}

}  // namespace
}  // namespace hl
