// The sixteen-byte run scan must end every run exactly where a byte-by-byte scan ends it:
// inside a block, across blocks, in the last block of the line and on lines too short for one.
#include "highlighters/scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hl::scan::Byte;

const Byte* SkipDigits(const Byte* p, const Byte* begin, const Byte* end) {
    return hl::scan::SkipRun(
        p, begin, end,
        [](auto v) {
#if defined(__SSE2__)
            return hl::scan::Digit(v);
#else
            return v;
#endif
        },
        [](Byte c) { return c >= '0' && c <= '9'; });
}

TEST(ScanTest, RunEndsWhereTheByteScanEndsIt) {
    for (int length = 0; length <= 40; ++length) {
        for (int start = 0; start <= length; ++start) {
            for (int runEnd = start; runEnd <= length; ++runEnd) {
                // Digits from start to runEnd, then a letter (if the line goes on), then digits.
                std::string line(static_cast<std::size_t>(length), '7');
                for (int i = 0; i < start; ++i) line[static_cast<std::size_t>(i)] = 'x';
                if (runEnd < length) line[static_cast<std::size_t>(runEnd)] = 'x';
                const auto* begin = reinterpret_cast<const Byte*>(line.c_str());
                const Byte* end = hl::scan::LineEnd(line.c_str());
                ASSERT_EQ(end - begin, length);
                EXPECT_EQ(SkipDigits(begin + start, begin, end) - begin, runEnd)
                    << "length " << length << ", start " << start;
            }
        }
    }
}

TEST(ScanTest, RunStopsAtTheNulOfAnEmbeddedTerminator) {
    // The line ends at the first NUL even when digits follow it in memory.
    const char buffer[] =
        "12345\0"
        "678901234567890123456789";
    const auto* begin = reinterpret_cast<const Byte*>(buffer);
    const Byte* end = hl::scan::LineEnd(buffer);
    EXPECT_EQ(SkipDigits(begin, begin, end) - begin, 5);
}

}  // namespace
