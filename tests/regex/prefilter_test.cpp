// The search shortcuts must find exactly what a plain position-by-position search finds. A
// pattern wrapped as "()(P)" starts with a group, which turns every shortcut off, so it serves
// as the reference for P.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "regex/regex_engine.h"
#include "support/regex_test_util.h"

namespace {

std::string Matches(const std::string& pattern, const std::string& letters,
                    const std::string& subject, int groupShift) {
    TRegexEngine re;
    rxtest::ApplyLetters(re, letters);
    re.SetExpression(pattern);
    std::string out;
    if (!re.Exec(subject)) return out;
    int n = 0;
    do {
        auto pair = [&](int k) {
            out.append(std::to_string(re.MatchStart(k)));
            out.push_back(',');
            out.append(std::to_string(re.MatchLength(k)));
        };
        pair(0);
        for (int k = 1; k + groupShift <= re.LastGroupIndex(); ++k) {
            out.push_back('/');
            pair(k + groupShift);
        }
        out.push_back(';');
    } while (++n < 10000 && re.ExecNext());
    return out;
}

TEST(Prefilters, AgreeWithPlainSearch) {
    const char* patterns[] = {
        "abc",     "ab+c",      "[a-c]+ing",  "[a-c]*ing", "[a-c]+?ing", "[a-c]*?ing", "a+c",
        "a*c",     ".*bc",      ".+bc",       ".*?bc",     "b*",         "[ab]+c|c",   "\\d+\\.",
        "x*ab(c)", "(ab)+c",    "a{2,}b",     "ABC",       "[^a]+b",     "a+",         ".*a$",
        ".*\\n",   ".*c.*",     "[abc]+b\\b", "b+a+c",     "ab|ca|b",    "(ab|c)i",    "(ab|c)*i",
        "(in|g)+", "ing|a|(b)", "Ab",
    };
    const char* letterSets[] = {"", "-s", "i", "m-s", "-g"};
    // Subjects over a small alphabet so that matches, near misses and line breaks are common.
    const char alphabet[] = "abcing.\n\r1 AB";
    uint32_t seed = 7;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 60; ++round) {
        std::string subject;
        const uint32_t len = rnd(60);
        for (uint32_t i = 0; i < len; ++i) subject += alphabet[rnd(sizeof alphabet - 1)];
        for (const char* pattern : patterns)
            for (const char* letters : letterSets) {
                const std::string fast = Matches(pattern, letters, subject, 0);
                std::string wrapped = "()(";
                wrapped.append(pattern).push_back(')');
                const std::string plain = Matches(wrapped, letters, subject, 2);
                ASSERT_EQ(fast, plain)
                    << "«" << pattern << "» /" << letters << " on «" << subject << "»";
            }
    }
}

}  // namespace
