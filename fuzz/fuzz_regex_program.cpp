// The program listing on arbitrary bytes behind the magic byte: it reads only inside the
// program, whatever it holds. A program compiled from the same bytes lists completely.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regex/program.h"
#include "regex/regex_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // An exact-size copy, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty()) bytes[0] = rx::kProgramMagic;
    const std::string raw = rx::Dump(bytes.data(), bytes.size());
    if (!raw.empty() && raw.back() != '\n') __builtin_trap();

    TRegexEngine re;
    try {
        re.SetExpression(std::string_view(reinterpret_cast<const char*>(data), size));
        re.CompileExpression();
    } catch (const ERegexEngine&) {
        return 0;
    }
    const std::string listing = rx::Dump(re.Program().data(), re.Program().size());
    size_t line = 0;
    while (line < listing.size()) {
        const size_t end = listing.find('\n', line);
        const std::string_view text(listing.data() + line, end - line);
        // "%5d  Name ...": a damaged or unknown node would say so in the name's place.
        const std::string_view name = text.substr(7);
        if (name.substr(0, 1) == "?" || name.substr(0, 9) == "truncated") __builtin_trap();
        line = end + 1;
    }
    if (listing.rfind("  End\n") != listing.size() - 6) __builtin_trap();
    return 0;
}
