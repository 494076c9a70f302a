// The sub-expression lister on arbitrary text: spans must lie inside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "regex/subexpressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<TSubExpressionItem> list;
    const int result = CollectSubExpressions(text, list, data[0] & 1);
    const size_t n = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    if (list.empty()) __builtin_trap();
    if (result > int(n) || result < -int(n) - 1) __builtin_trap();
    for (const auto& item : list) {
        if (item.Data == 0) continue;  // a group left open
        if (item.Start() < 1 || size_t(item.Start() - 1 + item.Length()) > n) __builtin_trap();
    }
    return 0;
}
