// Lists an expression and its capturing groups without compiling it, and reports the first
// bracket problem a user should fix. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSubExpressionItem {
    std::string Text;   // the whole expression, or what lies between a group's parentheses
    uint32_t Data = 0;  // 1-based start (low 16 bits) + length (high 16 bits) of the span

    int Start() const { return static_cast<int>(Data & 0xFFFFu); }
    int Length() const { return static_cast<int>(Data >> 16); }
    static uint32_t MakeData(int start, int length) {
        return static_cast<uint32_t>(start) + static_cast<uint32_t>(length) * 65536u;
    }
};

// Result codes of CollectSubExpressions: 0 = fine; -1 = a group left open (or "(?" without
// ')'); p > 0 = unexpected ')' at position p; -(p + 1) = '[' at position p without ']'.
constexpr int SubExprOk = 0;
constexpr int SubExprUnclosedGroup = -1;
inline bool SubExprIsStrayClose(int result) {
    return result > 0;
}
inline bool SubExprIsUnclosedClass(int result) {
    return result < -1;
}
inline int SubExprUnclosedClassPos(int result) {
    return -result - 1;
}

// Clears list and fills it: item 0 is the whole expression unless the first group spans it,
// then the groups in the order of their '('. `extended` starts the scan in x-mode.
int CollectSubExpressions(std::string_view text, std::vector<TSubExpressionItem>& list,
                          bool extended);
