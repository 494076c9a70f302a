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

#include "highlighter_walk.h"
#include "highlighters/languages.h"

namespace {

using fuzzwalk::Token;
using fuzzwalk::Walk;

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

    std::vector<std::string> lines = fuzzwalk::SplitLines(data, size, 9);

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
        CHECK(fuzzwalk::SameTokens(again, tokens));
        CHECK(c.SaveRange() == after);
        range = after;
    }
    return 0;
}
