#include "highlighters/pascal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TPascalHighlighter::TtkTokenKind;
using R = TPascalHighlighter::TRangeState;
using V = TPascalHighlighter::TDelphiVersion;

using Tok = hltest::Tok<K>;

// Scans one line from the given range.
constexpr hltest::LanguageScan<K, R> Scan{hltest::kCheckEndOfLine};
constexpr auto* RangeOf = &hltest::RangeOf<R>;

// Lines of a case are scanned one after the other, each from the range the previous one left.
using Step = hltest::Step<K, R>;

struct Case {
    const char* name;
    std::vector<Step> steps;
    V version = V::dvDelphi2005;
    bool package = true;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PascalScan : public ::testing::TestWithParam<Case> {};

TEST_P(PascalScan, Tokens) {
    const Case& c = GetParam();
    TPascalHighlighter h;
    h.SetDelphiVersion(c.version);
    h.SetPackageSource(c.package);
    hltest::ExpectSteps(Scan, h, c.steps);
}

Step S(std::string line, std::vector<Tok> tokens, R after = R::NoRange) {
    return {std::move(line), std::move(tokens), after};
}

const Tok SP{K::Space, " "};

INSTANTIATE_TEST_SUITE_P(
    Keywords, PascalScan,
    ::testing::Values(
        Case{"case_insensitive",
             {S("BEGIN begin Begin",
                {{K::Key, "BEGIN"}, SP, {K::Key, "begin"}, SP, {K::Key, "Begin"}})}},
        Case{"digit_or_underscore_after_letters",
             {S("Begin1 End_ _end x1", {{K::Identifier, "Begin1"},
                                        SP,
                                        {K::Identifier, "End_"},
                                        SP,
                                        {K::Identifier, "_end"},
                                        SP,
                                        {K::Identifier, "x1"}})}},
        Case{"property_context",
             {S("property Count: Integer read FCount write SetCount;", {{K::Key, "property"},
                                                                        SP,
                                                                        {K::Identifier, "Count"},
                                                                        {K::Symbol, ":"},
                                                                        SP,
                                                                        {K::Identifier, "Integer"},
                                                                        SP,
                                                                        {K::Key, "read"},
                                                                        SP,
                                                                        {K::Identifier, "FCount"},
                                                                        SP,
                                                                        {K::Key, "write"},
                                                                        SP,
                                                                        {K::Identifier, "SetCount"},
                                                                        {K::Symbol, ";"}}),
              S("Read(F, X);", {{K::Identifier, "Read"},
                                {K::Symbol, "("},
                                {K::Identifier, "F"},
                                {K::Symbol, ","},
                                SP,
                                {K::Identifier, "X"},
                                {K::Symbol, ")"},
                                {K::Symbol, ";"}})}},
        Case{"property_over_lines",
             {S("property P: Integer",
                {{K::Key, "property"},
                 SP,
                 {K::Identifier, "P"},
                 {K::Symbol, ":"},
                 SP,
                 {K::Identifier, "Integer"}},
                R::InProperty),
              S("  index 2 stored False default 0 nodefault;", {{K::Space, "  "},
                                                                {K::Key, "index"},
                                                                SP,
                                                                {K::Number, "2"},
                                                                SP,
                                                                {K::Key, "stored"},
                                                                SP,
                                                                {K::Identifier, "False"},
                                                                SP,
                                                                {K::Key, "default"},
                                                                SP,
                                                                {K::Number, "0"},
                                                                SP,
                                                                {K::Key, "nodefault"},
                                                                {K::Symbol, ";"}})}},
        Case{"comment_ends_property",
             {S("property X: Integer { note } read", {{K::Key, "property"},
                                                      SP,
                                                      {K::Identifier, "X"},
                                                      {K::Symbol, ":"},
                                                      SP,
                                                      {K::Identifier, "Integer"},
                                                      SP,
                                                      {K::Comment, "{ note }"},
                                                      SP,
                                                      {K::Identifier, "read"}})}},
        Case{"end_ends_property",
             {S("property X end read", {{K::Key, "property"},
                                        SP,
                                        {K::Identifier, "X"},
                                        SP,
                                        {K::Key, "end"},
                                        SP,
                                        {K::Identifier, "read"}})}},
        Case{"exports_context",
             {S("exports Foo index 1 name 'Bar';", {{K::Key, "exports"},
                                                    SP,
                                                    {K::Identifier, "Foo"},
                                                    SP,
                                                    {K::Key, "index"},
                                                    SP,
                                                    {K::Number, "1"},
                                                    SP,
                                                    {K::Key, "name"},
                                                    SP,
                                                    {K::String, "'Bar'"},
                                                    {K::Symbol, ";"}}),
              S("name index read", {{K::Identifier, "name"},
                                    SP,
                                    {K::Identifier, "index"},
                                    SP,
                                    {K::Identifier, "read"}})}},
        Case{"name_and_write_only_in_their_context",
             {S("property A write name",
                {{K::Key, "property"},
                 SP,
                 {K::Identifier, "A"},
                 SP,
                 {K::Key, "write"},
                 SP,
                 {K::Identifier, "name"}},
                R::InProperty)}},
        Case{"version_words_in_delphi_2005",
             {S("overload deprecated sealed package", {{K::Key, "overload"},
                                                       SP,
                                                       {K::Key, "deprecated"},
                                                       SP,
                                                       {K::Key, "sealed"},
                                                       SP,
                                                       {K::Key, "package"}})}},
        Case{"version_words_in_delphi_3",
             {S("stdcall safecall overload sealed", {{K::Key, "stdcall"},
                                                     SP,
                                                     {K::Key, "safecall"},
                                                     SP,
                                                     {K::Identifier, "overload"},
                                                     SP,
                                                     {K::Identifier, "sealed"}}),
              S("property A readonly implements",
                {{K::Key, "property"},
                 SP,
                 {K::Identifier, "A"},
                 SP,
                 {K::Key, "readonly"},
                 SP,
                 {K::Identifier, "implements"}},
                R::InProperty)},
             V::dvDelphi3},
        Case{"delphi_1",
             {S("cdecl x // y", {{K::Identifier, "cdecl"},
                                 SP,
                                 {K::Identifier, "x"},
                                 SP,
                                 {K::Symbol, "/"},
                                 {K::Symbol, "/"},
                                 SP,
                                 {K::Identifier, "y"}})},
             V::dvDelphi1,
             false},
        Case{"no_package_source",
             {S("package contains requires", {{K::Identifier, "package"},
                                              SP,
                                              {K::Identifier, "contains"},
                                              SP,
                                              {K::Identifier, "requires"}})},
             V::dvDelphi2005,
             false}));

INSTANTIATE_TEST_SUITE_P(
    Tokens, PascalScan,
    ::testing::Values(
        Case{"directive", {S("{$R+}", {{K::Directive, "{$R+}"}})}},
        Case{
            "brace_comment_over_lines",
            {S("{ open", {{K::Comment, "{ open"}}, R::InBraceComment), S("", {}, R::InBraceComment),
             S("close } x", {{K::Comment, "close }"}, SP, {K::Identifier, "x"}})}},
        Case{"directive_over_lines",
             {S("{$IFDEF", {{K::Directive, "{$IFDEF"}}, R::InDirective),
              S(" X}y", {{K::Directive, " X}"}, {K::Identifier, "y"}})}},
        Case{"empty_brace_comment", {S("{}x", {{K::Comment, "{}"}, {K::Identifier, "x"}})}},
        Case{"paren_comments",
             {S("(* a *) (**)", {{K::Comment, "(* a *)"}, SP, {K::Comment, "(**)"}}),
              S("(*)", {{K::Comment, "(*)"}}, R::InParenComment),
              S("*) x", {{K::Comment, "*)"}, SP, {K::Identifier, "x"}})}},
        Case{"paren_comment_at_line_end",
             {S("x (*", {{K::Identifier, "x"}, SP, {K::Comment, "(*"}}, R::InParenComment),
              S("", {}, R::InParenComment), S("a", {{K::Comment, "a"}}, R::InParenComment)}},
        Case{"line_comment",
             {S("x // y { z", {{K::Identifier, "x"}, SP, {K::Comment, "// y { z"}})}},
        Case{"symbols",
             {S("(. .) .. x := 1; <> <= >= @@ @ / ( . >", {{K::Symbol, "(."},
                                                           SP,
                                                           {K::Symbol, ".)"},
                                                           SP,
                                                           {K::Symbol, ".."},
                                                           SP,
                                                           {K::Identifier, "x"},
                                                           SP,
                                                           {K::Symbol, ":="},
                                                           SP,
                                                           {K::Number, "1"},
                                                           {K::Symbol, ";"},
                                                           SP,
                                                           {K::Symbol, "<>"},
                                                           SP,
                                                           {K::Symbol, "<="},
                                                           SP,
                                                           {K::Symbol, ">="},
                                                           SP,
                                                           {K::Symbol, "@@"},
                                                           SP,
                                                           {K::Symbol, "@"},
                                                           SP,
                                                           {K::Symbol, "/"},
                                                           SP,
                                                           {K::Symbol, "("},
                                                           SP,
                                                           {K::Symbol, "."},
                                                           SP,
                                                           {K::Symbol, ">"}})}},
        Case{"stray_bytes",
             {S("|\xE4\x7F\"", {{K::Unknown, "|"},
                                {K::Unknown, "\xE4"},
                                {K::Unknown, "\x7F"},
                                {K::Symbol, "\""}})}},
        Case{"numbers",
             {S("3.14 1e5 1E+5 2.5e-3 12 1..10 1+2", {{K::Float, "3.14"},
                                                      SP,
                                                      {K::Float, "1e5"},
                                                      SP,
                                                      {K::Float, "1E+5"},
                                                      SP,
                                                      {K::Float, "2.5e-3"},
                                                      SP,
                                                      {K::Number, "12"},
                                                      SP,
                                                      {K::Number, "1"},
                                                      {K::Symbol, ".."},
                                                      {K::Number, "10"},
                                                      SP,
                                                      {K::Number, "1"},
                                                      {K::Symbol, "+"},
                                                      {K::Number, "2"}})}},
        Case{"hex_and_char_codes",
             {S("$FF $ #13 #$0D #13#10", {{K::Hex, "$FF"},
                                          SP,
                                          {K::Hex, "$"},
                                          SP,
                                          {K::Char, "#13"},
                                          SP,
                                          {K::Char, "#$0D"},
                                          SP,
                                          {K::Char, "#13"},
                                          {K::Char, "#10"}})}},
        Case{"strings",
             {S("'it''s' 'open", {{K::String, "'it''s'"}, SP, {K::String, "'open"}}),
              S("x", {{K::Identifier, "x"}})}},
        Case{"crlf_inside",
             {S("a\r\nb", {{K::Identifier, "a"}, {K::Space, "\r\n"}, {K::Identifier, "b"}})}},
        Case{"asm_block",
             {S("asm", {{K::Key, "asm"}}, R::InAsm),
              S("mov ax, 1 { c } {$R-}",
                {{K::Asm, "mov"},
                 SP,
                 {K::Asm, "ax"},
                 {K::Asm, ","},
                 SP,
                 {K::Asm, "1"},
                 SP,
                 {K::Comment, "{ c }"},
                 SP,
                 {K::Directive, "{$R-}"}},
                R::InAsm),
              S("(* x", {{K::Comment, "(* x"}}, R::InParenCommentInAsm),
              S("*) nop", {{K::Comment, "*)"}, SP, {K::Asm, "nop"}}, R::InAsm),
              S("{ y", {{K::Comment, "{ y"}}, R::InBraceCommentInAsm),
              S("} // z", {{K::Comment, "}"}, SP, {K::Comment, "// z"}}, R::InAsm),
              S("{$IF", {{K::Directive, "{$IF"}}, R::InDirectiveInAsm),
              S("}", {{K::Directive, "}"}}, R::InAsm),
              S("end;", {{K::Key, "end"}, {K::Symbol, ";"}})}}));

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
    EXPECT_EQ(senders, (std::vector<TPersistent*>{&h, &h}));
    EXPECT_TRUE(IsRescanNotification(senders[0]));
}

TEST(PascalAttributes, RolesDefaultsAndReportedAttribute) {
    TPascalHighlighter h;
    EXPECT_EQ(RangeOf(h), R::NoRange);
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
    EXPECT_EQ(RangeOf(h), R::NoRange);
}

}  // namespace
}  // namespace hl
