// Shared by the highlighter fuzz targets: the trap on a broken invariant, the input cut into
// lines, and the walk over one line's tokens with the checks the token protocol asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "highlighters/highlighter.h"

#define CHECK(cond)           \
    do {                      \
        if (!(cond)) {        \
            __builtin_trap(); \
        }                     \
    } while (0)

namespace fuzzwalk {

struct Token {
    int start;
    int length;
    int kind;
    const hl::THighlighterAttributes* attr;  // of the highlighter that scanned it
};

// Two scans of a line by different instances give the same tokens: the same places and kinds,
// painted or not alike.
inline bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].kind != b[i].kind ||
            (a[i].attr == nullptr) != (b[i].attr == nullptr))
            return false;
    }
    return true;
}

// The bytes from `from` on, split at '\n' (every other byte stays inside the lines).
inline std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size,
                                           std::size_t from) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            lines.emplace_back(reinterpret_cast<const char*>(data) + from, i - from);
            from = i + 1;
        }
    }
    return lines;
}

// Walks one line and returns its tokens: contiguous tokens inside the line up to its NUL, each
// of a named kind, then EndOfLine without attribute at the end, staying there when advanced.
inline std::vector<Token> Walk(hl::TCustomHighlighter& h, const std::string& line, int index) {
    const int end = static_cast<int>(std::strlen(line.c_str()));
    std::vector<Token> tokens;
    h.StartLine(line.c_str(), index);
    int expect = 0;
    int guard = 0;
    while (!h.LineEnded()) {
        CHECK(++guard <= 2 * end + 4);  // no endless run of empty tokens
        const int start = h.TokenStart();
        const std::string_view text = h.TokenText();
        CHECK(start == expect);
        CHECK(start + static_cast<int>(text.size()) <= end);
        CHECK(text.data() == line.c_str() + start);
        const int kind = h.TokenKindOf();
        CHECK(!h.TokenKindName(kind).empty());
        CHECK(h.TokenKindName(kind) != "EndOfLine");
        tokens.push_back({start, static_cast<int>(text.size()), kind, h.TokenAttribute()});
        expect = start + static_cast<int>(text.size());
        h.AdvanceToken();
    }
    CHECK(h.TokenStart() == end);
    CHECK(expect == end);
    CHECK(h.TokenText().empty());
    CHECK(h.TokenAttribute() == nullptr);
    CHECK(h.TokenKindName(h.TokenKindOf()) == "EndOfLine");
    h.AdvanceToken();  // EndOfLine repeats at the same place
    CHECK(h.LineEnded());
    CHECK(h.TokenStart() == end);
    return tokens;
}

}  // namespace fuzzwalk
