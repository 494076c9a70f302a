/*
 * Scans an expression once from left to right and lists the whole text and its capturing groups.
 * An opening parenthesis reserves a list item and pushes it on a stack; the matching closing one
 * pops it and fills in span and text, so the items keep the order in which the groups open.
 * Comments in x-mode, character classes and escaped characters are stepped over, so parentheses
 * inside them do not count.
 */
#include "regex/subexpressions.h"

#include "regex/regex_engine.h"

int CollectSubExpressions(std::string_view text, std::vector<TSubExpressionItem>& list,
                          bool extended) {
    list.clear();
    text = text.substr(0, text.find('\0'));  // a NUL ends the expression
    const int n = static_cast<int>(text.size());
    // 1-based access; 0 past the end, like the NUL that ends the text.
    auto at = [&](int i) -> char { return (i >= 1 && i <= n) ? text[size_t(i - 1)] : '\0'; };
    struct Open {
        size_t item;
        int pos;
    };
    std::vector<Open> stack;
    int result = 0;
    int i = 1;
    while (i <= n) {
        const char c = at(i);
        if (c == '#' && extended) {
            while (i <= n && at(i) != '\r' && at(i) != '\n') ++i;
            while (i < n && (at(i + 1) == '\r' || at(i + 1) == '\n')) ++i;
        } else if (c == '(' && at(i + 1) == '?') {
            i += 2;
            const int j = i;
            while (i <= n && at(i) != ')') ++i;
            if (i > n) {
                result = -1;
            } else {
                // Starting from the current x state lets letters that do not mention x leave it as
                // it is. For "(?x)" at the start, j is 3 and i is 4, so just "x" is parsed.
                uint32_t bits = extended ? TRegexEngine::ModifierX : 0;
                if (TRegexEngine::ParseModifierLetters(text.substr(size_t(j - 1), size_t(i - j)),
                                                       bits))
                    extended = (bits & TRegexEngine::ModifierX) != 0;
            }
        } else if (c == '(') {
            list.push_back({});
            stack.push_back({list.size() - 1, i});
        } else if (c == ')') {
            if (stack.empty()) {
                result = i;
            } else {
                const Open o = stack.back();
                stack.pop_back();
                const int length = i - o.pos + 1;
                list[o.item].Data = TSubExpressionItem::MakeData(o.pos, length);
                list[o.item].Text = std::string(text.substr(size_t(o.pos), size_t(length - 2)));
            }
        } else if (c == '[') {
            const int j = i;
            i = (at(j + 1) == ']') ? j + 2 : j + 1;
            while (i <= n && at(i) != ']') i += (at(i) == '\\') ? 2 : 1;
            if (i > n) result = -(j + 1);
        } else if (c == '\\') {
            ++i;
        }
        ++i;
    }
    if (!stack.empty()) result = -1;
    // A group over the full text doubles as item 0: "(ab)" gives one item with the text "ab".
    // Length() cannot exceed 65535, so a longer text gets its own item in any case.
    if (list.empty() || list[0].Start() != 1 || list[0].Length() != n ||
        list[0].Data != TSubExpressionItem::MakeData(1, n)) {
        list.insert(list.begin(),
                    TSubExpressionItem{std::string(text), TSubExpressionItem::MakeData(1, n)});
    }
    return result;
}
