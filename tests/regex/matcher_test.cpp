// Searching: matches and groups, the search entry points and their errors.
#include <gtest/gtest.h>

#include <string>

#include "regex/regex_engine.h"
#include "support/regex_test_util.h"

using rxtest::AllMatches;
using rxtest::FirstMatch;

namespace {

// Checks the search side of the regex engine in two ways. Tables of cases go through FirstMatch,
// which builds a new engine for each row, searches once and turns the registers into text, so rows
// cannot affect one another. The other tests call an engine directly, and there the order of calls
// matters: subject, expression, modifiers and the registers of the last search stay in the engine
// and decide what the next call finds or which error it raises. Positions count from 1.
struct MatchCase {
    const char* pattern;
    const char* letters;  // applied to the default modifiers
    std::string subject;
    // Unset groups behind the last set one are not listed: on "b", (a)|b gives "1,1", but (a)|(b)
    // gives "1,1 - 1,1", because group 2 is set and group 1 needs a placeholder.
    const char* expected;  // groups "start,length" from 0 to LastGroupIndex, "-" unset; or none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase; without it a failing row would be printed as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << "«" << c.pattern << "» /" << c.letters << " on «" << c.subject << "»";
}

class FirstMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FirstMatchTest, FindsExpectedGroups) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(FirstMatch(c.pattern, c.subject, c.letters), c.expected);
}

// In (a|b){2,3}?c on "ababc", start 1 fails because neither two nor three rounds end before the c.
// Start 2 takes b and a, sees b instead of c, adds a third round at 4 and then finds the c: the
// match is 2,4 and the group keeps its last round, 4,1.
const MatchCase kBasics[] = {
    // '.' and line separators: s is on by default
    {"a.c", "", "a\nc", "1,3"},
    {"a.c", "-s", "a\nc", "none"},
    {"a.c", "-s", "a\rc", "none"},
    {"a.c", "-s", "abc", "1,3"},
    {"a.+c", "-s", "ab\nabbc", "4,4"},
    {"x.*y", "-s", "x1\r\nx22y", "5,4"},
    // repeats that may match nothing only start where a longer match could
    {"x*", "", "abc", "none"},
    {"x*", "", "axxb", "2,2"},
    {"$", "", "abc", "none"},
    {"$", "", "", "none"},
    {"^$", "", "", "1,0"},
    {"^", "", "abc", "1,0"},
    {"a|ab", "", "ab", "1,1"},
    // greedy, non-greedy and g off
    {"a+", "", "aaa", "1,3"},
    {"a+?", "", "aaa", "1,1"},
    {"a+", "-g", "aaa", "1,1"},
    {"a{2,}?", "", "aaaa", "1,2"},
    {"a{2,3}", "", "aaaa", "1,3"},
    {"a{2}", "", "a aa", "3,2"},
    {"a*?b", "", "aaab", "1,4"},
    {"a??b", "", "ab", "1,2"},
    {"(ab)+?c", "", "ababc", "1,5 3,2"},
    {"(ab){2}c", "", "abababc", "3,5 5,2"},
    {"(a|b){2,3}?c", "", "ababc", "2,4 4,1"},
    {"(ab)*x", "-g", "ababx", "1,5 3,2"},
    // groups, unset groups
    {"(a)|b", "", "b", "1,1"},
    {"(a)|(b)", "", "b", "1,1 - 1,1"},
    {"(a(b)?)+", "", "aba", "1,3 3,1 2,1"},
    {"((a)|(b))+", "", "ab", "1,2 2,1 1,1 2,1"},
    // word boundaries
    {"\\bfoo\\b", "", "a foo.", "3,3"},
    {"\\bfoo\\b", "", "afoo", "none"},
    {"\\Boo", "", "oo foo", "5,2"},
    // case-insensitive
    {"ABC", "i", "xabc", "2,3"},
    {"[a-c]+", "i", "CAB", "1,3"},
    {"\xE4rger", "i", "\xC4RGER", "1,5"},
    {"(a)\\1", "i", "aA", "1,2 1,1"},
    // back-references
    {"(a+)b\\1", "", "aabaa", "1,5 1,2"},
    {"(ab)\\1*ab", "", "ababab", "1,6 1,2"},
    {"(ab)\\2", "", "abab", "none"},
    {"(a)\\1{2}", "", "aaaa", "1,3 1,1"},
    {"(\\d)\\1+?", "", "1222", "2,2 2,1"},
    // escapes and classes
    {"\\d+\\D", "", "ab123c", "3,4"},
    {"\\s\\S", "", "a \tb", "3,2"},
    {"\\w+\\W", "", "..ab_1!", "3,5"},
    {"\\x41\\x{42}\\x{0043}", "", "ABC", "1,3"},
    {"a\\.b", "", "axb a.b", "5,3"},
    {"\\t\\n", "", "x\t\n", "2,2"},
    {"[^abcd]", "", "abcde", "5,1"},
    {"[]a]+", "", "x]a]", "2,3"},
    {"[a-c-e]+", "", "d-ace", "2,4"},
    {"[\\d-z]+", "", "y1-z", "2,3"},
    {"[a-\\d]+", "", "b-a9", "2,3"},
    {"[\\D]", "", "1D", "2,1"},
    {"[\\x00]", "", "abc", "none"},
    {"[\\xff-\\xff]", "", "\xfe\xff", "2,1"},
    {"[\xe0-\xff]", "", "\xb8", "1,1"},
    {"[\xe0-\xff]", "-r", "\xb8", "none"},
    {"[\xc0-\xdf]", "", "\xa8", "1,1"},
    // a leading repeat that runs to the end of the subject; an escaped NUL before a loop
    {"a*\\d", "", "xa", "none"},
    {"\\x{}(ab)*c", "", "abc", "none"},
    {"x\\x00(ab)*c", "", "xabc", "1,4 2,2"},
    // braces that are no operator are literal text
    {"a{x", "", "a{x", "1,3"},
    {"a{,3}", "", "a{,3}", "1,5"},
    {"a{3,x", "", "a{3,x", "1,5"},
    {"abc*", "", "abccc", "1,5"},
    {"abc*", "", "ab", "1,2"},
    {"abc{2}", "", "abcabcc", "4,4"},
    // inline modifiers end with their group
    {"(?i)ab", "", "AB", "1,2"},
    {"(a(?i)b)c", "", "aBc", "1,3 1,2"},
    {"(a(?i)b)c", "", "aBC", "none"},
    {"(a(?i)b)c", "", "Abc", "none"},
    {"(?)a", "", "a", "1,1"},
    {"(?-i)a", "i", "A", "none"},
    {"a(?#note)b", "", "ab", "1,2"},
    // x-mode
    {"a b # note\n", "x", "ab", "1,2"},
    {"[#]", "x", "#", "1,1"},
    {"\\#", "x", "#", "1,1"},
    {"a\\ b", "x", "a b", "1,3"},
    // anchors
    {"\\Aab", "m", "x\nab", "none"},
    {"ab\\Z", "m", "ab\nab", "4,2"},
    {"^ab", "", "x\nab", "none"},
};
INSTANTIATE_TEST_SUITE_P(Basics, FirstMatchTest, ::testing::ValuesIn(kBasics));

// Lines with m: CR LF is one separator, lone CR and lone LF are separators too.
const MatchCase kLines[] = {
    {"^b", "m", "a\r\nb", "4,1"},    {"a$", "m", "a\r\nb", "1,1"},
    {"^\\n", "m", "a\r\nb", "none"},  // never between CR and LF
    {"\\r$", "m", "a\r\nb", "none"},  // nor is the CR the end of a line
    {"^b", "m", "a\rb", "3,1"},      {"^b", "m", "a\nb", "3,1"},
    {"b$", "m", "b\r", "1,1"},       {"b$", "m", "b", "1,1"},
    {"^b", "", "a\nb", "none"},
};
INSTANTIATE_TEST_SUITE_P(Lines, FirstMatchTest, ::testing::ValuesIn(kLines));

// A repeated operand that can match nothing ends the repeat instead of going round forever.
const MatchCase kEmptyIterations[] = {
    {"(a{0,3})*", "", "b", "none"},        {"(a{0,3})*", "", "aab", "1,2 3,0"},
    {"(x{0,2}y{0,2})+", "", "z", "none"},  {"(x{0,2}y{0,2})+", "", "xyz", "1,2 3,0"},
    {"()(\\1)*", "", "ab", "1,0 1,0 1,0"}, {"(a)(\\1{0,1})+b", "", "ab", "1,2 1,1 2,0"},
    {"(a{0,2})*?b", "", "aab", "1,3 1,2"}, {"(a{0,2}){3,}b", "", "ab", "1,2 2,0"},
    {"(a\\1?)+c", "", "aac", "1,3 2,1"},
};
// An empty round still sets the group. (a{0,3})* on "aab" takes "aa" in the first round, then an
// empty round at 3 ends the repeat and leaves the group at 3,0. In (a{0,2}){3,}b on "ab", empty
// rounds make up the minimum of three.
INSTANTIATE_TEST_SUITE_P(EmptyIterations, FirstMatchTest, ::testing::ValuesIn(kEmptyIterations));

// AllMatches loops until ExecNext returns false, so an engine that found the same empty match
// again would never finish this test. The search has to move on after an empty match: 3,0 is
// followed by 4,0.
TEST(Matcher, ExecNextNeverRepeatsAnEmptyMatch) {
    TRegexEngine re;
    re.SetExpression("a*?");
    EXPECT_EQ(AllMatches(re, "bbaa"), "3,0;4,0");
    re.SetExpression("\\d+");
    EXPECT_EQ(AllMatches(re, "a1 22 333"), "2,1;4,2;7,3");
    re.SetExpression("o");
    EXPECT_EQ(AllMatches(re, "foo boo"), "2,1;3,1;6,1;7,1");
}

TEST(Matcher, ExecPosOffsets) {
    TRegexEngine re;
    re.SetExpression("b");
    ASSERT_TRUE(re.Exec("abcb"));
    // ExecPos searches the subject kept from Exec; starting at 3 skips the b at 2 and finds the
    // one at 4.
    EXPECT_TRUE(re.ExecPos(3));
    EXPECT_EQ(re.MatchStart(0), 4);
    EXPECT_FALSE(re.ExecPos(5));  // length + 1: nothing to find
    EXPECT_FALSE(re.ExecPos(6));  // beyond: no error either
    EXPECT_EQ(re.MatchStart(0), 4) << "a search that tried no position keeps the registers";
    const ERegexEngine e = rxtest::ErrorOf([&] { re.ExecPos(0); });
    EXPECT_EQ(e.ErrorId, 1006);
    EXPECT_STREQ(e.what(), "TRegexEngine(exec): Offset Must Be Greater Then 0");
    EXPECT_EQ(e.ErrorPos, 0);
    re.SetExpression("^");
    EXPECT_TRUE(re.Exec("")) << "anchored at the start of an empty subject";
    EXPECT_TRUE(re.ExecPos(1));
}

TEST(Matcher, FailedSearchClearsRegistersAndBlocksExecNext) {
    TRegexEngine re;
    re.SetExpression("ab");
    ASSERT_TRUE(re.Exec("xab"));
    EXPECT_FALSE(re.ExecNext());
    EXPECT_EQ(re.MatchStart(0), 2) << "no position was tried: nothing cleared";
    EXPECT_FALSE(re.Exec("xa a b"));  // 'a' occurs: positions were tried
    EXPECT_EQ(re.MatchStart(0), -1);
    EXPECT_EQ(re.LastGroupIndex(), 0);
    // After a failed search there is no match to continue from, so ExecNext raises an error
    // instead of returning false.
    const ERegexEngine e = rxtest::ErrorOf([&] { re.ExecNext(); });
    EXPECT_EQ(e.ErrorId, 1007);
    EXPECT_STREQ(e.what(), "TRegexEngine(exec): ExecNext Without Exec[Pos]");
}

TEST(Matcher, SearchErrors) {
    struct Case {
        const char* pattern;
        bool exec;  // Exec before ExecPos
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"", true, 1003, "TRegexEngine(exec): Not Assigned Expression Property"},
        {"a", false, 1005, "TRegexEngine(exec): No Inpit String Specified"},
    };
    for (const Case& c : cases) {
        // Each row needs a new engine: a subject kept from the Exec of the first row would let
        // ExecPos(1) search instead of raising 1005.
        TRegexEngine re;
        re.SetExpression(c.pattern);
        const ERegexEngine e = rxtest::ErrorOf([&] {
            if (c.exec)
                re.Exec("abc");
            else
                re.ExecPos(1);
        });
        EXPECT_EQ(e.ErrorId, c.code) << c.pattern;
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.ErrorPos, 0);
    }
    // With neither an expression nor a subject set, ExecNext reports the lack of an earlier
    // search, not 1003 or 1005.
    TRegexEngine re;
    const ERegexEngine e = rxtest::ErrorOf([&] { re.ExecNext(); });
    EXPECT_EQ(e.ErrorId, 1007);
}

TEST(Matcher, ElevenNestedLoopsExceedTheLoopStack) {
    std::string pattern = "(a)+";
    // Ten wraps around (a)+ give eleven loops, one inside the other.
    for (int i = 0; i < 10; ++i) pattern = "(" + pattern + ")+";
    TRegexEngine re;
    rxtest::ApplyLetters(re, "-g");
    re.SetExpression(pattern);
    const ERegexEngine e = rxtest::ErrorOf([&] { re.Exec("a"); });
    EXPECT_EQ(e.ErrorId, 1014);
    EXPECT_STREQ(e.what(), "TRegexEngine(exec): Loop Stack Exceeded");
    // Ten still work.
    pattern = "(a)+";
    for (int i = 0; i < 9; ++i) pattern = "(" + pattern + ")+";
    re.SetExpression(pattern);
    EXPECT_TRUE(re.Exec("aa"));
    // With g off each + stops after its first round, so only one of the two letters is matched.
    EXPECT_EQ(re.MatchLength(0), 1);
}

TEST(Matcher, MatchTextAndOutOfRangeGroups) {
    TRegexEngine re;
    EXPECT_EQ(re.LastGroupIndex(), -1);
    EXPECT_EQ(re.MatchStart(0), -1);
    re.SetExpression("(b+)(x)?");
    ASSERT_TRUE(re.Exec("abbc"));
    EXPECT_EQ(re.MatchText(0), "bb");
    EXPECT_EQ(re.MatchText(1), "bb");
    EXPECT_EQ(re.MatchText(2), "");
    // The text of an unset group looks like that of an empty one; a start of -1 tells them apart.
    EXPECT_EQ(re.MatchStart(2), -1);
    EXPECT_EQ(re.MatchLength(2), -1);
    EXPECT_EQ(re.LastGroupIndex(), 1);
    for (int n : {-1, 15, 100}) {
        EXPECT_EQ(re.MatchStart(n), -1);
        EXPECT_EQ(re.MatchLength(n), -1);
        EXPECT_EQ(re.MatchText(n), "");
    }
}

TEST(Matcher, NulEndsTheSubject) {
    TRegexEngine re;
    re.SetExpression("b");
    // The length 3 is needed: built from the literal alone, the string would stop at the NUL by
    // itself and never bring the b to the engine.
    EXPECT_FALSE(re.Exec(std::string("a\0b", 3)));
    EXPECT_EQ(re.InputString(), "a");
    re.SetExpression("a$");
    EXPECT_TRUE(re.Exec(std::string("a\0b", 3)));
}

TEST(Matcher, ChangedModifiersRecompileAtTheNextSearch) {
    TRegexEngine re;
    re.SetExpression("ABC");
    EXPECT_FALSE(re.Exec("abc"));
    re.WriteModifier(1, true);
    EXPECT_TRUE(re.Exec("abc"));
    re.WriteModifier(1, false);
    // ExecPos searches the kept "abc" again. If the program compiled for the previous search were
    // reused, it would still match.
    EXPECT_FALSE(re.ExecPos(1));
}

TEST(Matcher, CustomLineSettings) {
    TRegexEngine re;
    rxtest::ApplyLetters(re, "m-s");
    re.SetLineBreakChars(";");
    re.SetLinePairedSeparator("");
    re.SetExpression("^b.$");
    // At 3 the b is followed by c, and the line ends at the ; in 5. At 6 the dot would have to
    // take the ; in 7, which it may not with s off.
    EXPECT_EQ(AllMatches(re, "a;bc;b;"), "3,2");
    re.SetLinePairedSeparator("<>");
    re.SetExpression("a.c");
    EXPECT_EQ(AllMatches(re, "a<>c a<c a;c"), "6,3");
    re.SetWordCharList("ab");
    re.SetExpression("\\bc");
    // With only a and b as word characters, a boundary lies between the a and the c at 2, but not
    // between the blank and the c at 4.
    EXPECT_EQ(AllMatches(re, "ac c"), "2,1");
}

TEST(Matcher, CustomFlipCase) {
    TRegexEngine re;
    // The mapping goes one way: x gives y, and y stays y. The y at 5 can therefore only be found
    // by flipping the x of the pattern; X is left alone and does not match.
    re.SetFlipCase([](unsigned char c) -> unsigned char { return c == 'x' ? 'y' : c; });
    rxtest::ApplyLetters(re, "i");
    re.SetExpression("x");
    EXPECT_EQ(AllMatches(re, "X x y"), "3,1;5,1");
}

// Long subjects: the match depth does not depend on the machine stack.
TEST(Matcher, LongSubjectsDoNotExhaustTheStack) {
    // This is 10,485,760, an even number, so adding "ab" fills the subject to exactly n. A matcher
    // that called itself once per round of (ab)* would need over five million frames.
    const size_t n = 10u << 20;
    std::string ab;
    ab.reserve(n);
    while (ab.size() < n) ab += "ab";
    struct Case {
        const char* pattern;
        const char* letters;
        std::string suffix;
        int length;  // of the first match, -1 none
    };
    const Case cases[] = {
        {"(ab)*", "", "", int(n)},         {"(a|b)*c", "", "c", int(n) + 1},
        {"(a|b)*?c", "", "c", int(n) + 1}, {"(x+x+)+y", "", "", -1},
        {".+c", "-s", "c", int(n) + 1},
    };
    for (const Case& c : cases) {
        TRegexEngine re;
        rxtest::ApplyLetters(re, c.letters);
        re.SetExpression(c.pattern);
        const bool found = re.Exec(ab + c.suffix);
        EXPECT_EQ(found ? re.MatchLength(0) : -1, c.length) << c.pattern;
    }
}

TEST(Matcher, StepLimitStopsCatastrophicBacktracking) {
    TRegexEngine re;
    re.SetStepLimit(100000);
    re.SetExpression("(x+x+)+y");
    // The ! keeps the y out of reach, so there is no match, yet 40 letters can be split between
    // the two x+ and the rounds of the group in exponentially many ways.
    const ERegexEngine e = rxtest::ErrorOf([&] { re.Exec(std::string(40, 'x') + "!y"); });
    EXPECT_EQ(e.ErrorId, TRegexEngine::ErrStepLimit);
    EXPECT_STREQ(e.what(), "TRegexEngine(exec): Step Limit Exceeded");
    // Zero is not a budget of no steps: this search succeeds, and on the engine that has just
    // raised the error.
    re.SetStepLimit(0);
    EXPECT_TRUE(re.Exec("xxxy"));
}

}  // namespace
