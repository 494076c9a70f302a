// Byte runs over a NUL-terminated line whose end is known, sixteen bytes at a time where the
// processor allows it. Never reads outside the line and its terminating NUL: a block that
// would run past the NUL is taken from the line's last sixteen bytes instead, and lines
// shorter than that are walked byte by byte.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hl::scan {

using Byte = unsigned char;

// The terminating NUL of `line`.
inline const Byte* LineEnd(const char* line) {
    return reinterpret_cast<const Byte*>(line + std::strlen(line));
}

#if defined(__SSE2__)

using Block = __m128i;

inline Block Splat(Byte c) {
    return _mm_set1_epi8(static_cast<char>(c));
}
inline Block Eq(Block v, Byte c) {
    return _mm_cmpeq_epi8(v, Splat(c));
}
// lo <= byte <= hi, unsigned (hi - lo below 127).
inline Block Between(Block v, Byte lo, Byte hi) {
    const Block shifted = _mm_add_epi8(v, Splat(static_cast<Byte>(0x80 - lo)));
    return _mm_cmplt_epi8(shifted, Splat(static_cast<Byte>(0x80 + (hi - lo) + 1)));
}
// 'A'..'Z' or 'a'..'z'.
inline Block Letter(Block v) {
    return Between(_mm_or_si128(v, Splat(0x20)), 'a', 'z');
}
inline Block Digit(Block v) {
    return Between(v, '0', '9');
}
inline Block LineBreakOrNul(Block v) {
    return _mm_or_si128(_mm_or_si128(Eq(v, 0), Eq(v, 10)), Eq(v, 13));
}
inline Block Or(Block a, Block b) {
    return _mm_or_si128(a, b);
}
// a and not b.
inline Block AndNot(Block a, Block b) {
    return _mm_andnot_si128(b, a);
}
inline Block Not(Block a) {
    return _mm_xor_si128(a, _mm_set1_epi8(-1));
}

#endif

// The first byte at or after `p` that does not belong to the run. `inBlock` marks the bytes of
// a block that belong (as 0xFF), `inByte` answers for one byte; neither may accept NUL, so the
// run ends at the line end at the latest. `begin` is the start of the line, `end` its NUL.
template <class InBlock, class InByte>
inline const Byte* SkipRun(const Byte* p, [[maybe_unused]] const Byte* begin,
                           [[maybe_unused]] const Byte* end, [[maybe_unused]] InBlock inBlock,
                           InByte inByte) {
#if defined(__SSE2__)
    while (end - p >= 15) {
        const Block v = _mm_loadu_si128(reinterpret_cast<const Block*>(p));
        const unsigned out = static_cast<unsigned>(_mm_movemask_epi8(inBlock(v))) ^ 0xFFFFu;
        if (out) return p + __builtin_ctz(out);
        p += 16;
    }
    if (end - begin >= 15) {
        // The last sixteen bytes of the line, NUL included; the NUL ends the run for sure.
        const Byte* q = end - 15;
        const Block v = _mm_loadu_si128(reinterpret_cast<const Block*>(q));
        const unsigned out = static_cast<unsigned>(_mm_movemask_epi8(inBlock(v))) ^ 0xFFFFu;
        return p + __builtin_ctz(out >> (p - q));
    }
#endif
    while (inByte(*p)) ++p;
    return p;
}

}  // namespace hl::scan
