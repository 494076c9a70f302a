// The six standard roles of every language: which attribute answers each, by display name.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "highlighters/highlighter.h"
#include "highlighters/languages.h"

namespace {

using namespace hl;

struct RoleCase {
    const char* Language;
    // In THighlighterRole order: comment, identifier, keyword, string, whitespace, symbol;
    // null where the language answers a role with no attribute.
    std::array<const char*, 6> Attributes;
};
// GoogleTest finds this overload through the namespace of RoleCase, so it must stay beside the
// struct; without it a failing parameter would be harder to recognize.
void PrintTo(const RoleCase& c, std::ostream* os) {
    *os << c.Language;
}

constexpr const char* kNone = nullptr;
constexpr std::array<const char*, 6> kStandard = {"Comment", "Identifier", "Reserved Word",
                                                  "String",  "Space",      "Symbol"};

const RoleCase kRoleCases[] = {
    {"html", {"Comment", "Identifier", "Reserved Word", kNone, "Space", "Symbol"}},
    {"css", {"Comment", kNone, "Reserved Word", "String", "Space", kNone}},
    {"php", kStandard},
    {"js", kStandard},
    {"sql", kStandard},
    {"cpp", kStandard},
    {"java", kStandard},
    {"pas", kStandard},
    {"perl", kStandard},
    {"vb", kStandard},
};

class Roles : public ::testing::TestWithParam<RoleCase> {};

TEST_P(Roles, AnsweredByTheAttributeOfTheirKind) {
    const RoleCase& c = GetParam();
    auto h = CreateHighlighter(c.Language);
    ASSERT_NE(h, nullptr);
    // The role number doubles as the index into Attributes, so the roles must stay consecutive
    // from 0 and in the order of the table.
    for (int role = roleComment; role <= roleSymbol; ++role) {
        const char* expected = c.Attributes[static_cast<std::size_t>(role)];
        THighlighterAttributes* a = h->RoleAttribute(role);
        if (!expected) {
            EXPECT_EQ(a, nullptr) << "role " << role;
            continue;
        }
        ASSERT_NE(a, nullptr) << "role " << role;
        EXPECT_EQ(a->Name(), expected) << "role " << role;
        // Compares pointers, because an equally named second attribute would not follow changes
        // made to the first.
        EXPECT_EQ(a, h->AttributeByName(expected)) << "role " << role;
    }
    // One past the last role must give null instead of another attribute.
    EXPECT_EQ(h->RoleAttribute(roleSymbol + 1), nullptr);
}

// The language keys become instance names, so they must be unique and may hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, Roles, ::testing::ValuesIn(kRoleCases),
                         [](const auto& info) { return std::string(info.param.Language); });

}  // namespace
