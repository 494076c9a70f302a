// Compile-and-search: the input is "modifier byte, expression, NUL, subject". Every outcome is
// a match, no match or an ERegexEngine; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "regex/regex_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = in.find('\0');
    const std::string_view expr = in.substr(0, split);
    const std::string_view subject =
        split == std::string_view::npos ? std::string_view() : in.substr(split + 1);

    TRegexEngine re;
    re.SetModifiers(data[0] & 63u);
    if (data[0] & 64u) re.SetLinePairedSeparator("");
    if (data[0] & 128u) re.SetLineBreakChars("\n");
    re.SetStepLimit(200000);  // exponential backtracking is legal; keep each run short
    re.SetBacktrackMemoryLimit(64u << 20);
    try {
        re.SetExpression(expr);
        if (!re.Exec(subject)) return 0;
        int matches = 0;
        do {
            const int last = re.LastGroupIndex();
            if (last < 0 || last > 14) __builtin_trap();
            for (int k = 0; k <= last; ++k) {
                const int start = re.MatchStart(k), length = re.MatchLength(k);
                if (start < 0) continue;
                if (length < 0 || size_t(start - 1 + length) > re.InputString().size())
                    __builtin_trap();
                if (re.MatchText(k).size() != size_t(length)) __builtin_trap();
            }
        } while (++matches < 64 && re.ExecNext());
    } catch (const ERegexEngine&) {
    }
    return 0;
}
