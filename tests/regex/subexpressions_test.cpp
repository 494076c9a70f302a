// Listing an expression's groups and reporting bracket problems.
#include "regex/subexpressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how CollectSubExpressions breaks the text of an expression into a list and a result code.
// The whole expression comes first, then the groups in the order of their opening brackets;
// positions count from 1. Each table row compares texts, positions and the code, and the tests at
// the end cover the helpers that read the code and a text with a NUL inside.
struct Item {
    std::string text;
    int start;
    int length;
};

struct ListCase {
    const char* text;
    bool extended;
    // 0 means balanced brackets, a positive number is the position of a stray ), and -1 is an
    // unclosed group. Lower values tell where an unclosed class began: in "x[a" the [ is at 2,
    // which gives -2 - 1 = -3.
    int result;
    std::vector<Item> items;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << "«" << c.text << "»";
}

class CollectTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(CollectTest, ItemsAndResult) {
    const ListCase& c = GetParam();
    // The old entry has to be gone afterwards: the list is replaced, not added to.
    std::vector<TSubExpressionItem> list{{"stale", 7}};
    EXPECT_EQ(CollectSubExpressions(c.text, list, c.extended), c.result);
    ASSERT_EQ(list.size(), c.items.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Text, c.items[i].text) << i;
        EXPECT_EQ(list[i].Data, TSubExpressionItem::MakeData(c.items[i].start, c.items[i].length))
            << i;
        EXPECT_EQ(list[i].Start(), c.items[i].start);
        EXPECT_EQ(list[i].Length(), c.items[i].length);
    }
}

// When one pair of brackets encloses the whole text, item 0 loses them but its length still counts
// them: "(abc)" gives "abc" with 1,5. An unclosed group keeps its place in the list with 0,0.
const ListCase kLists[] = {
    {"a(b)c", false, 0, {{"a(b)c", 1, 5}, {"b", 2, 3}}},
    {"(abc)", false, 0, {{"abc", 1, 5}}},
    {"((a)b)", false, 0, {{"(a)b", 1, 6}, {"a", 2, 3}}},
    {"(a)(b)", false, 0, {{"(a)(b)", 1, 6}, {"a", 1, 3}, {"b", 4, 3}}},
    {"", false, 0, {{"", 1, 0}}},
    {"a)b", false, 2, {{"a)b", 1, 3}}},
    {"(a", false, -1, {{"(a", 1, 2}, {"", 0, 0}}},
    {"[ab", false, -2, {{"[ab", 1, 3}}},
    {"x[a", false, -3, {{"x[a", 1, 3}}},
    {"a)[b", false, -4, {{"a)[b", 1, 4}}},
    {"(a))", false, 4, {{"(a))", 1, 4}, {"a", 1, 3}}},
    {"((a)", false, -1, {{"((a)", 1, 4}, {"", 0, 0}, {"a", 2, 3}}},
    {"(?i)a", false, 0, {{"(?i)a", 1, 5}}},
    {"(?#x)a", false, 0, {{"(?#x)a", 1, 6}}},
    {"(?i", false, -1, {{"(?i", 1, 3}}},
    {"\\(a", false, 0, {{"\\(a", 1, 3}}},
    {"[(]", false, 0, {{"[(]", 1, 3}}},
    {"[]()]", false, 0, {{"[]()]", 1, 5}}},
    {"[\\](]", false, 0, {{"[\\](]", 1, 5}}},
    // x-mode: comments to the end of the line hide brackets
    {"a#(\n(b)", true, 0, {{"a#(\n(b)", 1, 7}, {"b", 5, 3}}},
    {"a#(\n(b)", false, -1, {{"a#(\n(b)", 1, 7}, {"", 0, 0}, {"b", 5, 3}}},
    {"(?-x)#(", true, -1, {{"(?-x)#(", 1, 7}, {"", 0, 0}}},
    {"(?x)#(", false, 0, {{"(?x)#(", 1, 6}}},
    {"(?q)#(", true, 0, {{"(?q)#(", 1, 6}}},
};
INSTANTIATE_TEST_SUITE_P(Lists, CollectTest, ::testing::ValuesIn(kLists));

TEST(CollectSubExpressions, ResultHelpers) {
    EXPECT_TRUE(SubExprIsStrayClose(2));
    EXPECT_FALSE(SubExprIsStrayClose(SubExprUnclosedGroup));
    EXPECT_TRUE(SubExprIsUnclosedClass(-3));
    EXPECT_EQ(SubExprUnclosedClassPos(-3), 2);
    EXPECT_FALSE(SubExprIsUnclosedClass(SubExprUnclosedGroup));
}

TEST(CollectSubExpressions, NulEndsTheText) {
    std::vector<TSubExpressionItem> list;
    // The ( behind the NUL would make the result -1 if it were read.
    EXPECT_EQ(CollectSubExpressions(std::string("(a)\0(", 5), list, false), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Text, "a");
}

}  // namespace
