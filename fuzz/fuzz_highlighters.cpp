// Feeds random lines with random starting ranges to every language and checks the token
// protocol: contiguous tokens that cover the line up to its NUL, a stable end of line, and
// range values that restore the exact scanning state.
//
// Input: byte 0 picks the language, bytes 1..8 the starting range of the first line, the rest
// is split at '\n' into lines (NUL, CR and every other byte stay inside the lines). A line
// that starts with 0x01 takes its starting range from its next byte instead of the previous
// line's range.
// QP_FUZZ_LANGS (comma-separated short names) restricts the languages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlighters/languages.h"

namespace {

struct Token {
    int start;
    int length;
    int kind;
    const hl::THighlighterAttributes* attr;
    bool operator==(const Token&) const = default;
};

struct Pair {
    std::unique_ptr<hl::TCustomHighlighter> main;   // scans the lines in order
    std::unique_ptr<hl::TCustomHighlighter> check;  // rescans single lines from saved ranges
};

// QP_FUZZ_LANGS=html,css limits the run to those languages.
bool Selected(std::string_view name) {
    const char* env = std::getenv("QP_FUZZ_LANGS");
    if (!env || !*env) return true;
    std::string_view list = env;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::vector<Pair>& Instances() {
    static std::vector<Pair> all = [] {
        std::vector<Pair> v;
        for (const hl::TLanguage& l : hl::Languages())
            if (Selected(l.Name)) v.push_back({l.Class.Create(), l.Class.Create()});
        return v;
    }();
    return all;
}

#define CHECK(cond)           \
    do {                      \
        if (!(cond)) {        \
            __builtin_trap(); \
        }                     \
    } while (0)

// Walks one line and returns its tokens; checks the per-line invariants.
std::vector<Token> Walk(hl::TCustomHighlighter& h, const std::string& line, int index) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& instances = Instances();
    if (instances.empty() || size < 9) return 0;
    Pair& p = instances[data[0] % instances.size()];
    std::uintptr_t range = 0;
    std::memcpy(&range, data + 1,
                sizeof(std::uint64_t) < sizeof range ? sizeof(std::uint64_t) : sizeof range);
    // Mostly small values, as real ranges are; sometimes the raw word.
    if ((data[1] & 0x80) == 0) range &= 0xFFFF;

    std::vector<std::string> lines;
    std::size_t startAt = 9;
    for (std::size_t i = 9; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            lines.emplace_back(reinterpret_cast<const char*>(data) + startAt, i - startAt);
            startAt = i + 1;
        }
    }

    hl::TCustomHighlighter& h = *p.main;
    for (std::size_t li = 0; li < lines.size() && li < 512; ++li) {
        std::string& line = lines[li];
        if (line.size() >= 2 && static_cast<unsigned char>(line[0]) == 0x01) {
            range = static_cast<unsigned char>(line[1]);
            line.erase(0, 2);
        }
        h.RestoreRange(range);
        const std::uintptr_t before = h.SaveRange();
        h.RestoreRange(before);
        CHECK(h.SaveRange() == before);

        const std::vector<Token> tokens = Walk(h, line, static_cast<int>(li));
        const std::uintptr_t after = h.SaveRange();
        h.RestoreRange(after);
        CHECK(h.SaveRange() == after);

        // The saved value alone decides the scan: another instance with another history,
        // started from it, yields the same tokens and the same range.
        hl::TCustomHighlighter& c = *p.check;
        c.RestoreRange(before);
        const std::vector<Token> again = Walk(c, line, static_cast<int>(li));
        CHECK(again.size() == tokens.size());
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            CHECK(again[t].start == tokens[t].start && again[t].length == tokens[t].length &&
                  again[t].kind == tokens[t].kind);
            CHECK((again[t].attr == nullptr) == (tokens[t].attr == nullptr));
        }
        CHECK(c.SaveRange() == after);
        range = after;
    }
    return 0;
}
