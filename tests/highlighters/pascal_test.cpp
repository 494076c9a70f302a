/*
 * Runs lines of Pascal through the highlighter and compares the tokens, and the range state left
 * at each line end, with the expected ones. In the case tables the broken bar marks where one
 * token ends and the next begins. The state carried from line to line matters most, because
 * property clauses, comments, directives and assembler blocks can all stay open past a line end.
 * The plain tests at the end cover the keyword hash, the link between compiler version and package
 * flag, the attributes and the sample text.
 */
#include "highlighters/pascal.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TPascalHighlighter::TtkTokenKind;
using R = TPascalHighlighter::TRangeState;
using V = TPascalHighlighter::TDelphiVersion;

// The compiler version and whether the source is a package's.
struct Settings {
    // These defaults apply to a case that names no settings, so package is a keyword there;
    // no_package_source turns the flag off to see it become an identifier.
    V version = V::dvDelphi2005;
    bool package = true;
};

// The two setters influence each other, so the pair must be consistent. Asking for package source
// under Delphi 2 lifts the version to Delphi 3, and as the package flag is set last here, it would
// silently replace the version a case asked for. That is why the Delphi 1 case passes false.
void Apply(TPascalHighlighter& h, const Settings& s) {
    h.SetDelphiVersion(s.version);
    h.SetPackageSource(s.package);
}

using Pascal =
    hltest::Language<TPascalHighlighter, K, R, hltest::kCheckEndOfLine, Settings, &Apply>;

// Lines of a case are scanned one after the other, each from the range the previous one left.
using Case = Pascal::MultiLineCase;
using PascalScan = Pascal::LinesTest;

TEST_P(PascalScan, Tokens) {
    ExpectSteps();
}

// Words such as read, index and name are keywords only inside a property or exports clause. In
// property_context the first line has read and write as Key; its semicolon closes the clause, so
// Read on the next line is an Identifier. Without a semicolon the clause survives the line end as
// InProperty, while a comment or the word end leaves it. The version cases show the same word
// changing kind: overload is Key in Delphi 2005 but Identifier in Delphi 3, and in Delphi 1 two
// slashes are two symbols instead of a comment.
const Case kKeywords[] = {
    {"case_insensitive", {{"BEGIN¦ ¦begin¦ ¦Begin", {K::Key, K::Space, K::Key, K::Space, K::Key}}}},
    {"digit_or_underscore_after_letters",
     {{"Begin1¦ ¦End_¦ ¦_end¦ ¦x1",
       {K::Identifier, K::Space, K::Identifier, K::Space, K::Identifier, K::Space,
        K::Identifier}}}},
    {"property_context",
     {{"property¦ ¦Count¦:¦ ¦Integer¦ ¦read¦ ¦FCount¦ ¦write¦ ¦SetCount¦;",
       {K::Key, K::Space, K::Identifier, K::Symbol, K::Space, K::Identifier, K::Space, K::Key,
        K::Space, K::Identifier, K::Space, K::Key, K::Space, K::Identifier, K::Symbol}},
      {"Read¦(¦F¦,¦ ¦X¦)¦;",
       {K::Identifier, K::Symbol, K::Identifier, K::Symbol, K::Space, K::Identifier, K::Symbol,
        K::Symbol}}}},
    {"property_over_lines",
     {{"property¦ ¦P¦:¦ ¦Integer",
       {K::Key, K::Space, K::Identifier, K::Symbol, K::Space, K::Identifier},
       R::InProperty},
      {"  ¦index¦ ¦2¦ ¦stored¦ ¦False¦ ¦default¦ ¦0¦ ¦nodefault¦;",
       {K::Space, K::Key, K::Space, K::Number, K::Space, K::Key, K::Space, K::Identifier, K::Space,
        K::Key, K::Space, K::Number, K::Space, K::Key, K::Symbol}}}},
    {"comment_ends_property",
     {{"property¦ ¦X¦:¦ ¦Integer¦ ¦{ note }¦ ¦read",
       {K::Key, K::Space, K::Identifier, K::Symbol, K::Space, K::Identifier, K::Space, K::Comment,
        K::Space, K::Identifier}}}},
    {"end_ends_property",
     {{"property¦ ¦X¦ ¦end¦ ¦read",
       {K::Key, K::Space, K::Identifier, K::Space, K::Key, K::Space, K::Identifier}}}},
    {"exports_context",
     {{"exports¦ ¦Foo¦ ¦index¦ ¦1¦ ¦name¦ ¦'Bar'¦;",
       {K::Key, K::Space, K::Identifier, K::Space, K::Key, K::Space, K::Number, K::Space, K::Key,
        K::Space, K::String, K::Symbol}},
      {"name¦ ¦index¦ ¦read", {K::Identifier, K::Space, K::Identifier, K::Space, K::Identifier}}}},
    {"name_and_write_only_in_their_context",
     {{"property¦ ¦A¦ ¦write¦ ¦name",
       {K::Key, K::Space, K::Identifier, K::Space, K::Key, K::Space, K::Identifier},
       R::InProperty}}},
    {"version_words_in_delphi_2005",
     {{"overload¦ ¦deprecated¦ ¦sealed¦ ¦package",
       {K::Key, K::Space, K::Key, K::Space, K::Key, K::Space, K::Key}}}},
    {"version_words_in_delphi_3",
     {{"stdcall¦ ¦safecall¦ ¦overload¦ ¦sealed",
       {K::Key, K::Space, K::Key, K::Space, K::Identifier, K::Space, K::Identifier}},
      {"property¦ ¦A¦ ¦readonly¦ ¦implements",
       {K::Key, K::Space, K::Identifier, K::Space, K::Key, K::Space, K::Identifier},
       R::InProperty}},
     {V::dvDelphi3}},
    {"delphi_1",
     {{"cdecl¦ ¦x¦ ¦/¦/¦ ¦y",
       {K::Identifier, K::Space, K::Identifier, K::Space, K::Symbol, K::Symbol, K::Space,
        K::Identifier}}},
     {V::dvDelphi1, false}},
    {"no_package_source",
     {{"package¦ ¦contains¦ ¦requires",
       {K::Identifier, K::Space, K::Identifier, K::Space, K::Identifier}}},
     {V::dvDelphi2005, false}},
};

INSTANTIATE_TEST_SUITE_P(Keywords, PascalScan, ::testing::ValuesIn(kKeywords));

// An empty line gives no token and must keep the open range. The text (*) opens a comment without
// closing it, since the star of the opener cannot also serve the closer. In 1..10 the number stops
// before the two dots, whereas 3.14 is one Float. Inside asm, words, numbers and commas all become
// Asm until end. Comments and directives opened there have range values of their own, such as
// InBraceCommentInAsm, because the scanner must know to return to InAsm when they close.
const Case kTokens[] = {
    {"directive", {{"{$R+}", {K::Directive}}}},
    {"brace_comment_over_lines",
     {{"{ open", {K::Comment}, R::InBraceComment},
      {"", {}, R::InBraceComment},
      {"close }¦ ¦x", {K::Comment, K::Space, K::Identifier}}}},
    {"directive_over_lines",
     {{"{$IFDEF", {K::Directive}, R::InDirective}, {" X}¦y", {K::Directive, K::Identifier}}}},
    {"empty_brace_comment", {{"{}¦x", {K::Comment, K::Identifier}}}},
    {"paren_comments",
     {{"(* a *)¦ ¦(**)", {K::Comment, K::Space, K::Comment}},
      {"(*)", {K::Comment}, R::InParenComment},
      {"*)¦ ¦x", {K::Comment, K::Space, K::Identifier}}}},
    {"paren_comment_at_line_end",
     {{"x¦ ¦(*", {K::Identifier, K::Space, K::Comment}, R::InParenComment},
      {"", {}, R::InParenComment},
      {"a", {K::Comment}, R::InParenComment}}},
    {"line_comment", {{"x¦ ¦// y { z", {K::Identifier, K::Space, K::Comment}}}},
    {"symbols",
     {{"(.¦ ¦.)¦ ¦..¦ ¦x¦ ¦:=¦ ¦1¦;¦ ¦<>¦ ¦<=¦ ¦>=¦ ¦@@¦ ¦@¦ ¦/¦ ¦(¦ ¦.¦ ¦>",
       {K::Symbol, K::Space,  K::Symbol, K::Space,  K::Symbol, K::Space,  K::Identifier, K::Space,
        K::Symbol, K::Space,  K::Number, K::Symbol, K::Space,  K::Symbol, K::Space,      K::Symbol,
        K::Space,  K::Symbol, K::Space,  K::Symbol, K::Space,  K::Symbol, K::Space,      K::Symbol,
        K::Space,  K::Symbol, K::Space,  K::Symbol, K::Space,  K::Symbol}}}},
    {"stray_bytes", {{"|¦\xE4¦\x7F¦\"", {K::Unknown, K::Unknown, K::Unknown, K::Symbol}}}},
    {"numbers",
     {{"3.14¦ ¦1e5¦ ¦1E+5¦ ¦2.5e-3¦ ¦12¦ ¦1¦..¦10¦ ¦1¦+¦2",
       {K::Float, K::Space, K::Float, K::Space, K::Float, K::Space, K::Float, K::Space, K::Number,
        K::Space, K::Number, K::Symbol, K::Number, K::Space, K::Number, K::Symbol, K::Number}}}},
    {"hex_and_char_codes",
     {{"$FF¦ ¦$¦ ¦#13¦ ¦#$0D¦ ¦#13¦#10",
       {K::Hex, K::Space, K::Hex, K::Space, K::Char, K::Space, K::Char, K::Space, K::Char,
        K::Char}}}},
    {"strings", {{"'it''s'¦ ¦'open", {K::String, K::Space, K::String}}, {"x", {K::Identifier}}}},
    {"crlf_inside", {{"a¦\r\n¦b", {K::Identifier, K::Space, K::Identifier}}}},
    {"asm_block",
     {{"asm", {K::Key}, R::InAsm},
      {"mov¦ ¦ax¦,¦ ¦1¦ ¦{ c }¦ ¦{$R-}",
       {K::Asm, K::Space, K::Asm, K::Asm, K::Space, K::Asm, K::Space, K::Comment, K::Space,
        K::Directive},
       R::InAsm},
      {"(* x", {K::Comment}, R::InParenCommentInAsm},
      {"*)¦ ¦nop", {K::Comment, K::Space, K::Asm}, R::InAsm},
      {"{ y", {K::Comment}, R::InBraceCommentInAsm},
      {"}¦ ¦// z", {K::Comment, K::Space, K::Comment}, R::InAsm},
      {"{$IF", {K::Directive}, R::InDirectiveInAsm},
      {"}", {K::Directive}, R::InAsm},
      {"end¦;", {K::Key, K::Symbol}}}},
};

INSTANTIATE_TEST_SUITE_P(Tokens, PascalScan, ::testing::ValuesIn(kTokens));

// The expected values fit a sum of alphabet positions that ignores case: If is 9 + 6 = 15 and End
// is 5 + 14 + 4 = 23. The digit in End1 adds nothing, so it collides with End. A matching hash
// therefore only selects candidates, and the word itself still has to be compared.
TEST(PascalKeywords, HashValues) {
    struct {
        const char* word;
        int hash;
    } cases[] = {{"If", 15},   {"if", 15},
                 {"End", 23},  {"Initialization", 168},
                 {"End1", 23}, {"Stringresource", 191}};
    for (const auto& c : cases)
        EXPECT_EQ(TPascalHighlighter::KeywordHash(c.word), c.hash) << c.word;
}

TEST(PascalSettings, VersionAndPackageSourceKeepEachOtherConsistent) {
    TPascalHighlighter h;
    EXPECT_EQ(h.DelphiVersion(), V::dvDelphi2005);
    EXPECT_TRUE(h.PackageSource());
    std::vector<TPersistent*> senders;
    struct L {
        // The listener is a function pointer plus an untyped context pointer, so the vector
        // arrives as void* and must be cast back to exactly the type registered below.
        static void Proc(void* r, TPersistent* s) {
            static_cast<std::vector<TPersistent*>*>(r)->push_back(s);
        }
    };
    h.AddChangeListener({&L::Proc, &senders});

    h.SetDelphiVersion(V::dvDelphi2005);
    EXPECT_TRUE(senders.empty());
    h.SetDelphiVersion(V::dvDelphi2);
    EXPECT_FALSE(h.PackageSource());
    h.SetPackageSource(true);
    EXPECT_EQ(h.DelphiVersion(), V::dvDelphi3);
    h.SetPackageSource(true);
    // Two notifications in total: one for the drop to Delphi 2, which also clears the package
    // flag, and one for the package flag, which also raises the version. Setting a value that is
    // already in force sends none.
    EXPECT_EQ(senders, (std::vector<TPersistent*>{&h, &h}));
    EXPECT_TRUE(IsRescanNotification(senders[0]));
}

TEST(PascalAttributes, RolesDefaultsAndReportedAttribute) {
    TPascalHighlighter h;
    EXPECT_EQ(Pascal::RangeOf(h), R::NoRange);
    // The idle state is not zero, so a zeroed range is something else; ClearRange is the way back
    // to the start state.
    EXPECT_EQ(static_cast<int>(R::NoRange), 10);
    h.RestoreRange(0);
    h.ClearRange();
    EXPECT_EQ(h.SaveRange(), 10u);
    ASSERT_EQ(h.AttributeCount(), 12);
    EXPECT_EQ(h.AttributeAt(0)->Name(), "Assembler");
    EXPECT_EQ(h.DirectiveAttri()->Name(), "Preprocessor");
    EXPECT_EQ(h.DirectiveAttri()->Style(), fsItalic);
    EXPECT_EQ(h.CommentAttri()->Style(), fsItalic);
    EXPECT_EQ(h.KeyAttri()->Style(), fsBold);
    EXPECT_EQ(h.RoleAttribute(roleSymbol), h.SymbolAttri());
    EXPECT_EQ(h.RoleAttribute(roleWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.LanguageTitle(), "Object Pascal");
    EXPECT_FALSE(h.FilterIsCustom());
    EXPECT_EQ(h.FeatureSet(), hcUserSchemes | hcRegistryPersistence);

    // A vertical bar is Unknown, painted like a symbol.
    h.StartLine("|", 0);
    // StartLine has already scanned the first token, so its kind can be read without calling
    // AdvanceToken.
    EXPECT_EQ(h.TokenKindOf(), static_cast<int>(K::Unknown));
    EXPECT_EQ(h.TokenAttribute(), h.SymbolAttri());
    EXPECT_EQ(h.TokenKindName(h.TokenKindOf()), "Unknown");
    // Inside assembler code, the attribute follows the reported kind.
    h.RestoreRange(static_cast<std::uintptr_t>(R::InAsm));
    h.StartLine("mov", 0);
    EXPECT_EQ(h.TokenAttribute(), h.AsmAttri());
}

TEST(PascalAttributes, SampleTextHasTwentyOneLinesAndEndsClosed) {
    TPascalHighlighter h;
    EXPECT_EQ(h.SampleText().rfind("{ Syntax highlighting }\r\n", 0), 0u);
    const auto lines = hltest::SampleLines(h);
    EXPECT_EQ(lines.size(), 21u);
    const auto kinds = hltest::KindsSeen<K>(h, lines);
    for (K k : {K::Asm, K::Hex, K::Char, K::Float, K::Directive})
        EXPECT_TRUE(kinds.contains(k)) << static_cast<int>(k);
    // Relies on KindsSeen scanning with h itself, which leaves the range of the last sample line
    // in it.
    EXPECT_EQ(Pascal::RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
