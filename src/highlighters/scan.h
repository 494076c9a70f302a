// Byte runs over a NUL-terminated line whose end is known, sixteen bytes at a time where the
// processor allows it. Never reads outside the line and its terminating NUL: a block that
// would run past the NUL is taken from the line's last sixteen bytes instead, and lines
// shorter than that are walked byte by byte.
#pragma once

#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hl::scan {

using Byte = unsigned char;

// The terminating NUL of `line`.
inline const Byte* LineEnd(const char* line) {
    return reinterpret_cast<const Byte*>(line + std::strlen(line));
}

inline unsigned char At(const char* s, int i) {
    return static_cast<unsigned char>(s[i]);
}
// NUL, LF or CR.
constexpr bool IsLineEnd(Byte c) {
    return c == 0 || c == 10 || c == 13;
}
// Blanks and control bytes other than NUL and the line breaks.
constexpr bool IsSpaceRunChar(Byte c) {
    return c != 0 && c != 10 && c != 13 && c <= 32;
}
constexpr bool IsDigit(Byte c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetter(Byte c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool IsHexDigit(Byte c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Byte tables for SkipWhile.
using ByteTable = std::array<bool, 256>;
// Everything but NUL, LF, CR and `stop`.
constexpr ByteTable NotBreakOr(char stop) {
    ByteTable t{};
    for (int c = 1; c < 256; ++c) t[c] = c != 10 && c != 13 && c != static_cast<Byte>(stop);
    return t;
}
// Digits, ASCII letters and the bytes of `extra`.
constexpr ByteTable AlnumAnd(std::string_view extra) {
    ByteTable t{};
    for (int c = 0; c < 256; ++c)
        t[c] = IsDigit(static_cast<Byte>(c)) || IsLetter(static_cast<Byte>(c));
    for (char c : extra) t[static_cast<Byte>(c)] = true;
    return t;
}
// Digits, 'A'..'F', 'a'..'f' and the bytes of `extra`.
constexpr ByteTable HexDigitsAnd(std::string_view extra) {
    ByteTable t{};
    for (int c = 0; c < 256; ++c) t[c] = IsHexDigit(static_cast<Byte>(c));
    for (char c : extra) t[static_cast<Byte>(c)] = true;
    return t;
}
inline constexpr ByteTable kNotLineEnd = NotBreakOr(0);
inline constexpr ByteTable kSpaceRun = [] {
    ByteTable t{};
    for (int c = 0; c < 256; ++c) t[c] = IsSpaceRunChar(static_cast<Byte>(c));
    return t;
}();
// kSpaceRun without the tab: in the markup languages a tab starts a blank token of its own.
inline constexpr ByteTable kSpaceRunButTab = [] {
    ByteTable t = kSpaceRun;
    t['\t'] = false;
    return t;
}();

// ----- character dispatch tables

inline constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kDigits = "0123456789";

// The start of a language's character dispatch table: every byte names `other`, NUL, LF and
// CR name `lineBreak` and the other bytes up to the blank name `space`.
template <class Rule>
constexpr std::array<Rule, 256> BasicDispatch(Rule other, Rule lineBreak, Rule space) {
    std::array<Rule, 256> t{};
    t.fill(other);
    for (int c = 1; c <= 32; ++c) t[c] = space;
    t[0] = t[10] = t[13] = lineBreak;
    return t;
}
// BasicDispatch for a language whose names start with an ASCII letter or '_' (`identifier`)
// and whose numbers start with a digit (`number`).
template <class Rule>
constexpr std::array<Rule, 256> WordDispatch(Rule other, Rule lineBreak, Rule space,
                                             Rule identifier, Rule number) {
    auto t = BasicDispatch(other, lineBreak, space);
    for (char c : kLetters) t[static_cast<Byte>(c)] = identifier;
    t['_'] = identifier;
    for (char c : kDigits) t[static_cast<Byte>(c)] = number;
    return t;
}
// A byte table for keyword hashes: each letter its place in the alphabet (1..26, either case),
// every other byte `other`.
template <class T>
constexpr std::array<T, 256> LetterValues(T other = 0) {
    std::array<T, 256> t{};
    t.fill(other);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<T>(c - 'A' + 1);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<T>(c - 'a' + 1);
    return t;
}
// Every byte of `bytes` names `rule`.
template <class Rule>
constexpr void SetBytes(std::array<Rule, 256>& t, std::string_view bytes, Rule rule) {
    for (char c : bytes) t[static_cast<Byte>(c)] = rule;
}
// The bytes that name one rule of a dispatch table.
template <class Rule>
struct RuleBytes {
    std::string_view bytes;
    Rule rule;
};
// Every row's bytes name its rule; a later row wins.
template <class Rule>
constexpr void SetRules(std::array<Rule, 256>& t,
                        std::initializer_list<RuleBytes<std::type_identity_t<Rule>>> rows) {
    for (const auto& row : rows) SetBytes(t, row.bytes, row.rule);
}

// The hot loops run on locals, so that the scan position is stored once per token.
inline int SkipWhile(const char* line, int pos, const ByteTable& table) {
    while (table[static_cast<Byte>(line[pos])]) ++pos;
    return pos;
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
// Any of `bytes`.
template <Byte... bytes>
inline Block AnyOf(Block v) {
    Block r = _mm_setzero_si128();
    ((r = Or(r, Eq(v, bytes))), ...);
    return r;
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

// Blanks and control bytes other than the line breaks.
inline const Byte* SkipSpaceRun(const Byte* p, const Byte* begin, const Byte* end) {
    return SkipRun(
        p, begin, end,
        [](auto v) {
#if defined(__SSE2__)
            return AndNot(Between(v, 1, 32), Or(Eq(v, 10), Eq(v, 13)));
#else
            return v;
#endif
        },
        [](Byte c) { return IsSpaceRunChar(c); });
}

// Up to a line break or the end of the line, or up to one of `stops`.
template <Byte... stops>
inline const Byte* SkipToBreak(const Byte* p, const Byte* begin, const Byte* end) {
    return SkipRun(
        p, begin, end,
        [](auto v) {
#if defined(__SSE2__)
            return Not(Or(LineBreakOrNul(v), AnyOf<stops...>(v)));
#else
            return v;
#endif
        },
        [](Byte c) { return !IsLineEnd(c) && ((c != stops) && ...); });
}

// Digits, ASCII letters and `extra` bytes.
template <Byte... extra>
inline const Byte* SkipAlnumAnd(const Byte* p, const Byte* begin, const Byte* end) {
    return SkipRun(
        p, begin, end,
        [](auto v) {
#if defined(__SSE2__)
            return Or(Or(Letter(v), Digit(v)), AnyOf<extra...>(v));
#else
            return v;
#endif
        },
        [](Byte c) { return IsLetter(c) || IsDigit(c) || ((c == extra) || ...); });
}

// ----- closed texts: block comments, quoted values

// Where a text that is open at the scan position (a comment, a quoted value) stops on this
// line.
struct Stop {
    int pos;      // just after the closing mark, or at the line break or the end of the line
    bool closed;  // the text ended on this line
};
// Up to and including the first `close`, or up to the line break or the end of the line.
inline Stop SkipPast(const char* line, int pos, char close) {
    for (;;) {
        const char c = line[pos];
        if (IsLineEnd(static_cast<Byte>(c))) return {pos, false};
        ++pos;
        if (c == close) return {pos, true};
    }
}
inline constexpr ByteTable kNotBreakOrStar = NotBreakOr('*');
// The comment closes at '*' followed by `close`; skipToStar(pos) answers the first '*', line
// break or NUL at or after pos.
template <Byte close, class SkipToStar>
inline Stop BlockCommentStop(const Byte* s, int pos, SkipToStar skipToStar) {
    for (;;) {
        pos = skipToStar(pos);
        if (s[pos] != '*') return {pos, false};
        if (s[pos + 1] == close) return {pos + 2, true};
        ++pos;
    }
}
// "*/" (or "*" `close`), byte by byte.
template <Byte close = '/'>
inline Stop SkipBlockComment(const char* line, int pos) {
    return BlockCommentStop<close>(reinterpret_cast<const Byte*>(line), pos,
                                   [line](int p) { return SkipWhile(line, p, kNotBreakOrStar); });
}
// "*/", sixteen bytes at a time; `end` is the NUL of the line `s`.
inline Stop SkipBlockComment(const Byte* s, int pos, const Byte* end) {
    return BlockCommentStop<'/'>(
        s, pos, [s, end](int p) { return static_cast<int>(SkipToBreak<'*'>(s + p, s, end) - s); });
}

}  // namespace hl::scan
