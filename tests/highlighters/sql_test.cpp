/*
 * Checks the SQL scanner, whose words, identifier characters, quoting and comments depend on the
 * chosen dialect. Line cases pair a dialect with the expected tokens and the range left at the
 * end. The keyword tests walk the hash table directly and scan its words back, so that storing and
 * finding are held to the same rules. Table names share that table with the keywords, and the
 * settings tests follow them through dialect changes and the notifications sent to listeners. A
 * new highlighter starts in sqlStandard, so a test about another dialect must set it before
 * scanning.
 */
#include "highlighters/sql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/scan.h"
#include "support/tokens.h"

namespace hl {
namespace {

using K = TSqlHighlighter::TtkTokenKind;
using R = TSqlHighlighter::TRangeState;
using D = TSqlHighlighter::TSQLDialect;

// A case's setting is the dialect it is scanned in (unset: Sybase).
void SetDialect(TSqlHighlighter& h, std::optional<D> dialect) {
    // A new highlighter is in sqlStandard, so even a case without a dialect needs this call. The
    // optional keeps an unset dialect apart from every real one.
    h.SetSQLDialect(dialect.value_or(D::sqlSybase));
}

using Sql =
    hltest::Language<TSqlHighlighter, K, R, hltest::kCheckEndOfLine, std::optional<D>, &SetDialect>;

// Being a std::string it can be joined to a literal with +, and it must be defined before the
// tables that use it during initialization.
const std::string DQ = "\"";

// ----- single lines ------------------------------------------------------------------------

using SqlLine = Sql::LineTest;

TEST_P(SqlLine, Tokens) {
    ExpectTokens();
}

// Many results here are particular to Sybase. A doubled quote gives two String tokens, because the
// first quote closes the string and the second opens another, while a doubled double quote stays
// inside one delimited identifier. Square brackets are plain symbols and a backquote is Unknown.
// Keywords match as whole words, so rowcount is Key but rowcount2 is not. A number takes one dot,
// as in 3.14, but stops before two, so 1..10 keeps both dots as separate symbols.
const Sql::LineCase kSybaseLines[] = {
    {"select_from",
     "SELECT¦ ¦*¦ ¦FROM¦ ¦t",
     {K::Key, K::Space, K::Symbol, K::Space, K::Key, K::Space, K::Identifier}},
    {"keyword_case", "select¦ ¦Select", {K::Key, K::Space, K::Key}},
    {"not_keywords",
     "GetDate¦ ¦rowcount2¦ ¦rowcount",
     {K::Identifier, K::Space, K::Identifier, K::Space, K::Key}},
    {"hash_dollar_inside", "a#b¦ ¦e$x", {K::Identifier, K::Space, K::Identifier}},
    {"leading_hash", "#¦temp", {K::Unknown, K::Key}},
    {"accented", "caf¦\xE9", {K::Identifier, K::Unknown}},
    {"variable", "@Integer", {K::Variable}},
    {"double_at", "@¦@rowcount", {K::Variable, K::Variable}},
    {"lone_at", "@¦ ¦x", {K::Variable, K::Space, K::Identifier}},
    {"colon", "a¦:¦b", {K::Identifier, K::Symbol, K::Identifier}},
    {"string_closed", "'abc'¦ ¦x", {K::String, K::Space, K::Identifier}},
    {"doubled_quote_is_two_strings", "'it'¦'s'", {K::String, K::String}},
    {"string_open", "x¦ ¦'abc", {K::Identifier, K::Space, K::String}, R::InString},
    {"comment_open", "/* a", {K::Comment}, R::InComment},
    {"comment_slash_star_slash", "/*/", {K::Comment}, R::InComment},
    {"comment_closed", "/**/¦x", {K::Comment, K::Identifier}},
    {"line_comment", "-- x /*", {K::Comment}},
    {"minus_equals", "-¦=", {K::Symbol, K::Symbol}},
    {"slash_symbols", "/=¦ ¦/", {K::Symbol, K::Space, K::Symbol}},
    {"delimited", DQ + "Positives Only" + DQ, {K::DelimitedIdentifier}},
    {"delimited_doubled",
     DQ + "a" + DQ + DQ + "b" + DQ + "¦c",
     {K::DelimitedIdentifier, K::Identifier}},
    {"delimited_unclosed", DQ + "abc", {K::DelimitedIdentifier}},
    {"bracket", "[¦x¦]", {K::Symbol, K::Identifier, K::Symbol}},
    {"backquote", "`¦x¦`", {K::Unknown, K::Identifier, K::Unknown}},
    {"not_equal", "<¦>", {K::Symbol, K::Symbol}},
    {"numbers",
     "3.14¦ ¦1-2¦ ¦1¦e5",
     {K::Number, K::Space, K::Number, K::Space, K::Number, K::Identifier}},
    {"range_dots", "1¦.¦.¦10", {K::Number, K::Symbol, K::Symbol, K::Number}},
    {"tab_and_crlf", "a¦\t¦\r\n¦b", {K::Identifier, K::Space, K::Space, K::Identifier}},
    {"lone_cr_lf", "\n¦\r", {K::Space, K::Space}},
    {"stray_bytes", "$¦\\¦\x7F", {K::Unknown, K::Unknown, K::Unknown}},
    {"single_symbols",
     "(¦)¦,¦.¦;¦?¦]¦{¦}¦~",
     {K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol, K::Symbol,
      K::Symbol, K::Symbol}},
};

INSTANTIATE_TEST_SUITE_P(Sybase, SqlLine, ::testing::ValuesIn(kSybaseLines));

// Every two- and three-byte operator is one token; each line holds exactly that operator.
class SqlOperator : public ::testing::TestWithParam<const char*> {};

TEST_P(SqlOperator, OneSymbol) {
    TSqlHighlighter h;
    h.SetSQLDialect(D::sqlSybase);
    // The expected text is the whole operator, so a scan that stopped early, taking << and then =
    // out of <<=, would fail.
    EXPECT_EQ(Sql::Scan(h, GetParam()), (std::vector<Sql::Tok>{{K::Symbol, GetParam()}}));
}

INSTANTIATE_TEST_SUITE_P(Sybase, SqlOperator,
                         ::testing::Values("<=", ">=", "!=", "%=", "*=", "^=", "||", "|=", "&&",
                                           "&=", "++", "+=", "==", "=>", ">>", "<<", "<<="));

// The range is written out even when it is NoRange, because the dialect comes after it; a case
// without a dialect runs in Sybase. The same character changes meaning between cases: # starts a
// comment in MySQL, a backslash escapes a quote in MySQL but not in Sybase, square brackets
// delimit a name in the MSSQL dialects, and a colon begins a variable in Oracle and Ingres. Oracle
// also treats REM and its longer form rema as comment openers, whereas remarks is an ordinary
// identifier.
const Sql::LineCase kDialectLines[] = {
    {"mysql_hash_comment",
     "a¦ ¦# b",
     {K::Identifier, K::Space, K::Comment},
     R::NoRange,
     D::sqlMySQL},
    {"mysql_conditional_comment",
     "/*!40101 set",
     {K::ConditionalComment},
     R::InConditionalComment,
     D::sqlMySQL},
    {"mysql_conditional_closed",
     "/*! x */¦y",
     {K::ConditionalComment, K::Identifier},
     R::NoRange,
     D::sqlMySQL},
    {"other_dialect_no_conditional", "/*! x", {K::Comment}, R::InComment},
    {"mysql_backquote",
     "`a``b`¦ ¦x",
     {K::DelimitedIdentifier, K::Space, K::Identifier},
     R::NoRange,
     D::sqlMySQL},
    {"mysql_escaped_quote",
     "'O\\'Neill'¦ ¦x",
     {K::String, K::Space, K::Identifier},
     R::NoRange,
     D::sqlMySQL},
    {"sybase_backslash_ends", "'O\\'¦Neill¦'", {K::String, K::Identifier, K::String}, R::InString},
    {"mysql_at_symbol", "@¦a", {K::Symbol, K::Identifier}, R::NoRange, D::sqlMySQL},
    {"mysql_types_functions",
     "varchar¦ ¦concat",
     {K::DataType, K::Space, K::Function},
     R::NoRange,
     D::sqlMySQL},
    {"mssql_brackets", "[Order Details]", {K::DelimitedIdentifier}, R::NoRange, D::sqlMSSQL7},
    {"mssql_doubled_bracket",
     "[a]]b]¦ ¦c",
     {K::DelimitedIdentifier, K::Space, K::Identifier},
     R::NoRange,
     D::sqlMSSQL2K},
    {"mssql_global_variable",
     "@@ROWCOUNT¦ ¦@@rowcount",
     {K::Function, K::Space, K::Function},
     R::NoRange,
     D::sqlMSSQL7},
    {"mssql_unknown_global", "@@nothing", {K::Identifier}, R::NoRange, D::sqlMSSQL2K},
    {"mssql_local_variable",
     "@a@b¦ ¦x",
     {K::Variable, K::Space, K::Identifier},
     R::NoRange,
     D::sqlMSSQL7},
    {"mssql_colon", ":¦a", {K::Symbol, K::Identifier}, R::NoRange, D::sqlMSSQL2K},
    {"mssql_kinds",
     "select¦ ¦money¦ ¦getdate",
     {K::Key, K::Space, K::DataType, K::Space, K::Function},
     R::NoRange,
     D::sqlMSSQL2K},
    {"oracle_rem", "REM note 'x", {K::Comment}, R::NoRange, D::sqlOracle},
    {"oracle_rem_abbrev_lower", "rema x", {K::Comment}, R::NoRange, D::sqlOracle},
    {"oracle_remarks_is_not", "remarks", {K::Identifier}, R::NoRange, D::sqlOracle},
    {"oracle_bind_variable",
     ":empno#1¦ ¦@¦x",
     {K::Variable, K::Space, K::Symbol, K::Identifier},
     R::NoRange,
     D::sqlOracle},
    {"oracle_kinds",
     "varchar2¦ ¦no_data_found¦ ¦nvl¦ ¦dbms_output¦ ¦pragma¦ ¦spool¦ ¦select",
     {K::DataType, K::Space, K::Exception, K::Space, K::Function, K::Space, K::DefaultPackage,
      K::Space, K::PLSQL, K::Space, K::SQLPlus, K::Space, K::Key},
     R::NoRange,
     D::sqlOracle},
    {"ingres_colon_variable", ":minprice", {K::Variable}, R::NoRange, D::sqlIngres},
    {"ingres_at_variable", "@v", {K::Variable}, R::NoRange, D::sqlIngres},
    {"standard_minus_word_not_scanned_whole",
     "end¦-¦exec",
     {K::Key, K::Symbol, K::Key},
     R::NoRange,
     D::sqlStandard},
    {"interbase_kinds",
     "varchar¦ ¦gen_id¦ ¦select",
     {K::DataType, K::Space, K::Function, K::Space, K::Key},
     R::NoRange,
     D::sqlInterbase6},
};

INSTANTIATE_TEST_SUITE_P(Dialects, SqlLine, ::testing::ValuesIn(kDialectLines));

// ----- ranges across lines -----------------------------------------------------------------

using SqlLines = Sql::LinesTest;

TEST_P(SqlLines, CarriesRange) {
    ExpectSteps();
}

const Sql::MultiLineCase kAcrossLines[] = {
    {"string",
     {{"'abc", {K::String}, R::InString},
      {"", {}, R::InString},
      {"def'¦ ¦x", {K::String, K::Space, K::Identifier}, R::NoRange}}},
    {"string_closed_by_quote_in_column_0",
     {{"'abc", {K::String}, R::InString},
      {"'¦ ¦x", {K::String, K::Space, K::Identifier}, R::NoRange}}},
    {"comment",
     {{"/* a", {K::Comment}, R::InComment},
      {"", {}, R::InComment},
      {"b */¦ ¦c", {K::Comment, K::Space, K::Identifier}, R::NoRange}}},
    {"comment_closed_at_line_start",
     {{"/*", {K::Comment}, R::InComment}, {"*/¦x", {K::Comment, K::Identifier}, R::NoRange}}},
    {"delimited_identifier_sets_no_range",
     {{DQ + "ab", {K::DelimitedIdentifier}, R::NoRange}, {"c", {K::Identifier}, R::NoRange}}},
    {"conditional_comment",
     {{"/*!32302 x", {K::ConditionalComment}, R::InConditionalComment},
      {"y */¦ ¦z", {K::ConditionalComment, K::Space, K::Identifier}, R::NoRange}},
     D::sqlMySQL},
};

INSTANTIATE_TEST_SUITE_P(Sql, SqlLines, ::testing::ValuesIn(kAcrossLines));

// ----- keyword table -----------------------------------------------------------------------

TEST(SqlKeywords, HashValues) {
    TSqlHighlighter h;
    h.SetSQLDialect(D::sqlSybase);
    // The values fit this rule: double the hash, add the letter's code with a = 2 up to z = 27
    // regardless of case, and keep the low byte. For go that is 8, then 16 + 16 = 32. For where
    // the steps are 24, 57, 120, 259 and 524, and 524 - 512 = 12. Digits and # add 0, so x1 and x#
    // both end at 50 and share a bucket.
    struct {
        const char* word;
        int hash;
    } cases[] = {{"select", 125}, {"SELECT", 125}, {"from", 178}, {"where", 12},
                 {"go", 32},      {"temp", 237},   {"x1", 50},    {"x#", 50}};
    for (const auto& c : cases) EXPECT_EQ(h.KeywordHash(c.word), c.hash) << c.word;
}

// Flattens the table bucket by bucket, following each collision chain. The result points at the
// list's own entries, so use it before changing the dialect or the table names.
std::vector<const TKeywordHashEntry*> Entries(const TKeywordHashList& list) {
    std::vector<const TKeywordHashEntry*> out;
    for (int i = 0; i < list.Count(); ++i)
        for (const TKeywordHashEntry* e = list.BucketAt(i); e; e = e->NextEntry) out.push_back(e);
    return out;
}

TEST(SqlKeywords, SybaseListShape) {
    TSqlHighlighter h;
    h.SetSQLDialect(D::sqlSybase);
    const auto entries = Entries(h.Keywords());
    EXPECT_EQ(entries.size(), 373u);
    int used = 0;
    std::size_t longest = 0;
    for (int i = 0; i < h.Keywords().Count(); ++i) {
        std::size_t n = 0;
        for (const TKeywordHashEntry* e = h.Keywords().BucketAt(i); e; e = e->NextEntry) ++n;
        // The comparison is evaluated first and adds 1 for a bucket that holds at least one entry.
        used += n > 0;
        longest = std::max(longest, n);
    }
    // Pins how well the hash spreads: 373 words over 183 buckets is about two per used bucket, and
    // the longest chain costs seven comparisons. Changing the hash or the word list moves these
    // figures.
    EXPECT_EQ(used, 183);
    EXPECT_EQ(longest, 7u);
    for (const TKeywordHashEntry* e : entries) EXPECT_EQ(static_cast<K>(e->Kind), K::Key);
}

// Every word of every dialect is stored where the scanner finds it: scanning the word alone
// gives one token of the word's kind, and KeywordTest agrees. Building a dialect also proves its
// lists free of duplicates, since a duplicate throws.
TEST(SqlKeywords, EveryDialectFindsEveryWord) {
    for (int d = 0; d < TSqlHighlighter::kDialectCount; ++d) {
        TSqlHighlighter h;
        ASSERT_NO_THROW(h.SetSQLDialect(static_cast<D>(d))) << d;
        std::set<K> kinds;
        for (const TKeywordHashEntry* e : Entries(h.Keywords())) {
            const K kind = static_cast<K>(e->Kind);
            kinds.insert(kind);
            // The word's kind has been recorded above; only the scan is skipped, since the hyphen
            // would give more than one token.
            if (e->Word.find('-') != std::string::npos) continue;  // "end-exec" splits
            std::string upper = e->Word;
            // The cast to unsigned char keeps bytes above 127 from reaching AnsiUpper as negative
            // values.
            for (char& c : upper) c = static_cast<char>(AnsiUpper(static_cast<unsigned char>(c)));
            for (const std::string& w : {e->Word, upper}) {
                const auto toks = Sql::Scan(h, w);
                ASSERT_EQ(toks.size(), 1u) << d << " " << w;
                EXPECT_EQ(toks[0].kind, kind) << d << " " << w;
            }
            // Comment words and SQL*Plus commands sit in the table so that the scanner finds them,
            // but KeywordTest must not report them as keywords.
            const bool keyword = kind != K::Comment && kind != K::SQLPlus;
            EXPECT_EQ(h.KeywordTest(e->Word), keyword) << d << " " << e->Word;
        }
        // Guards against an empty table, for which the loop above would pass without checking a
        // word.
        EXPECT_GT(kinds.size(), 0u);
        EXPECT_EQ(kinds.count(K::Identifier), 0u);
    }
}

// Only the identifier at the very start of the text is looked up: "select * from" is tested as
// select, and an empty text has nothing to find.
TEST(SqlKeywords, KeywordTestUsesLeadingRun) {
    TSqlHighlighter h;
    h.SetSQLDialect(D::sqlSybase);
    EXPECT_TRUE(h.KeywordTest("select"));
    EXPECT_TRUE(h.KeywordTest("SeLeCt"));
    EXPECT_TRUE(h.KeywordTest("select * from"));
    EXPECT_FALSE(h.KeywordTest("GetDate"));
    EXPECT_FALSE(h.KeywordTest(""));
    EXPECT_FALSE(h.KeywordTest("@select"));
    // Only the given bytes take part, even when the buffer goes on.
    const char buffer[] = "selection";
    EXPECT_TRUE(h.KeywordTest(std::string_view(buffer, 6)));
}

TEST(SqlKeywords, OracleKindsAndSplitting) {
    TSqlHighlighter h;
    h.SetSQLDialect(D::sqlOracle);
    EXPECT_FALSE(h.KeywordTest("REMARK"));  // a comment word
    EXPECT_TRUE(h.KeywordTest("dbms_output"));
    EXPECT_TRUE(h.KeywordTest("no_data_found"));
    // Adding characters that are already present changes nothing, so equality here means that #
    // and $ both belong to Oracle identifiers.
    EXPECT_EQ(h.IdentifierSet(), h.IdentifierSet() | TCharSet::Of("#$"));
    EXPECT_FALSE(h.IdentifierSet().Contains('@'));
    h.SetSQLDialect(D::sqlMSSQL7);
    EXPECT_TRUE(h.IdentifierSet().Contains('@'));
    EXPECT_FALSE(h.IdentifierSet().Contains('#'));
    h.SetSQLDialect(D::sqlStandard);
    // Without the hyphen in the set, end-exec can be stored as a word but is scanned as end, a
    // symbol and exec.
    EXPECT_FALSE(h.IdentifierSet().Contains('-'));
}

// ----- table names, dialect changes, notifications -----------------------------------------

struct Listener {
    std::vector<TPersistent*> senders;
    // The highlighter keeps a plain function and an untyped pointer, so the pointer registered
    // with it must really be a Listener and must still exist when a notification arrives.
    static void Proc(void* self, TPersistent* sender) {
        static_cast<Listener*>(self)->senders.push_back(sender);
    }
};

// Follows names through the shared table. Of the four given, SELECT is dropped because it is a
// keyword and customers because it repeats Customers in another case, which leaves two new
// entries.
TEST(SqlSettings, TableNamesBecomeTokensUnlessKeywords) {
    TSqlHighlighter h;
    h.SetSQLDialect(D::sqlSybase);
    Listener l;
    h.AddChangeListener({&Listener::Proc, &l});
    h.SetTableNames({"Customers", "SELECT", "customers", "two words"});
    // The whole batch causes one notification, not one per name.
    EXPECT_EQ(l.senders, std::vector<TPersistent*>{&h});
    EXPECT_EQ(
        Sql::Scan(h, "select CUSTOMERS"),
        (std::vector<Sql::Tok>{{K::Key, "select"}, {K::Space, " "}, {K::TableName, "CUSTOMERS"}}));
    // Table names live among the keywords but have their own kind, and KeywordTest does not count
    // them.
    EXPECT_FALSE(h.KeywordTest("customers"));
    // A name with a blank is stored but never found as one identifier.
    EXPECT_EQ(Sql::Scan(h, "two"), (std::vector<Sql::Tok>{{K::Identifier, "two"}}));
    EXPECT_EQ(Entries(h.Keywords()).size(), 373u + 2u);

    h.AddTableName("Orders");
    EXPECT_EQ(Sql::Scan(h, "orders"), (std::vector<Sql::Tok>{{K::TableName, "orders"}}));
    // The names survive a change of dialect.
    h.SetSQLDialect(D::sqlOracle);
    EXPECT_EQ(Sql::Scan(h, "orders"), (std::vector<Sql::Tok>{{K::TableName, "orders"}}));
    h.ClearTableNames();
    EXPECT_EQ(Sql::Scan(h, "orders"), (std::vector<Sql::Tok>{{K::Identifier, "orders"}}));
    // Four calls since the listener was added, one notification each: SetTableNames, AddTableName,
    // SetSQLDialect and ClearTableNames. Putting the names back after the dialect change sends
    // nothing extra.
    EXPECT_EQ(l.senders.size(), 4u);
}

TEST(SqlSettings, DialectChangeNotifiesOnce) {
    TSqlHighlighter h;
    EXPECT_EQ(h.SQLDialect(), D::sqlStandard);
    Listener l;
    h.AddChangeListener({&Listener::Proc, &l});
    // The dialect already in force is set again, so listeners must not be made to rescan.
    h.SetSQLDialect(D::sqlStandard);
    EXPECT_TRUE(l.senders.empty());
    h.SetSQLDialect(D::sqlSybase);
    EXPECT_EQ(l.senders, std::vector<TPersistent*>{&h});
    EXPECT_TRUE(IsRescanNotification(l.senders[0]));
}

// Both the dialect and the colours have to arrive: a copy with the right colours but the old
// dialect would still split lines differently.
TEST(SqlSettings, AssignCopiesDialect) {
    TSqlHighlighter a, b;
    a.SetSQLDialect(D::sqlMySQL);
    a.KeyAttri()->SetForeground(clBlue);
    b.Assign(a);
    EXPECT_EQ(b.SQLDialect(), D::sqlMySQL);
    EXPECT_EQ(b.KeyAttri()->Foreground(), clBlue);
}

TEST(SqlSettings, DialectNames) {
    // Starts from a dialect that none of the lookups below asks for, so the later checks prove
    // that the parameter was written.
    D d = D::sqlStandard;
    EXPECT_TRUE(TSqlHighlighter::DialectFromName("sybase", d));
    EXPECT_EQ(d, D::sqlSybase);
    EXPECT_TRUE(TSqlHighlighter::DialectFromName("sqlMSSQL2K", d));
    EXPECT_EQ(d, D::sqlMSSQL2K);
    // An unknown name is reported by the return value, so callers have to test it before using the
    // parameter.
    EXPECT_FALSE(TSqlHighlighter::DialectFromName("db2", d));
    // Names are accepted with or without the sql prefix, but the full form is what comes back.
    EXPECT_EQ(TSqlHighlighter::DialectName(D::sqlOracle), "sqlOracle");
}

TEST(SqlSettings, AttributesRolesAndDefaults) {
    TSqlHighlighter h;
    // Stops the test here if the count is wrong, because the checks below read index 16, the last
    // valid one.
    ASSERT_EQ(h.AttributeCount(), 17);
    EXPECT_EQ(h.AttributeAt(0)->Name(), "Comment");
    EXPECT_EQ(h.AttributeAt(16)->Name(), "Variable");
    EXPECT_EQ(h.RoleAttribute(roleComment), h.CommentAttri());
    EXPECT_EQ(h.RoleAttribute(roleString), h.StringAttri());
    EXPECT_EQ(h.RoleAttribute(roleWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.RoleAttribute(6), nullptr);
    EXPECT_EQ(h.KeyAttri()->Name(), "Reserved Word");
    EXPECT_EQ(h.KeyAttri()->Style(), fsBold);
    EXPECT_EQ(h.ExceptionAttri()->Style(), fsItalic);
    EXPECT_EQ(h.SQLPlusAttri()->Name(), "SQL*Plus Command");
    EXPECT_EQ(h.KeyAttri()->StyleDefault(), fsBold);
    EXPECT_EQ(h.LanguageTitle(), "SQL");
    EXPECT_FALSE(h.FilterIsCustom());
    h.SetDefaultFilter("x");
    EXPECT_TRUE(h.FilterIsCustom());
    // An unknown byte is painted like an identifier.
    h.SetSQLDialect(D::sqlSybase);
    h.ClearRange();
    h.StartLine("#", 0);
    EXPECT_EQ(static_cast<K>(h.TokenKindOf()), K::Unknown);
    EXPECT_EQ(h.TokenAttribute(), h.IdentifierAttri());
    EXPECT_EQ(h.TokenKindName(h.TokenKindOf()), "Unknown");
}

TEST(SqlSettings, SampleTextsScanInEveryDialect) {
    TSqlHighlighter h;
    for (int d = 0; d < TSqlHighlighter::kDialectCount; ++d) {
        h.SetSQLDialect(static_cast<D>(d));
        const std::string text = h.SampleText();
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find("\r\n"), std::string::npos);
        // Keywords show up and nothing stays open at the end.
        EXPECT_TRUE(hltest::KindsSeen<K>(h, hltest::SampleLines(h)).contains(K::Key)) << d;
        // KindsSeen scans with h itself, so the range read here is the one left by the last sample
        // line.
        EXPECT_EQ(Sql::RangeOf(h), R::NoRange) << d;
    }
    h.SetSQLDialect(D::sqlSybase);
    // The sample depends on the dialect, so it has to be fetched again after a change. A search
    // limited to position 0 tests for a prefix.
    EXPECT_EQ(h.SampleText().rfind("/* SyBase example source */", 0), 0u);
}

}  // namespace
}  // namespace hl
