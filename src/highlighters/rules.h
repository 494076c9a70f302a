// Token lengths of the operators the C family of languages shares. Each takes the operator's
// first byte at `p`, which is never NUL, so the byte after it is still inside the line; a
// second byte is looked at only when the first matched, and so on.
#pragma once

#include "highlighters/scan.h"

namespace hl::rules {

using scan::Byte;

// "x" or "x=".
constexpr int OrAssign(const Byte* p) {
    return p[1] == '=' ? 2 : 1;
}
// "x", "x=" or the doubled "xx" ("&&", "||", "++", "--").
constexpr int DoubledOrAssign(const Byte* p) {
    return p[1] == p[0] || p[1] == '=' ? 2 : 1;
}
// "-", "-=", "--" or "->".
constexpr int MinusOrArrow(const Byte* p) {
    return p[1] == '>' ? 2 : DoubledOrAssign(p);
}
// "x", "x=", "xx" or "xx=" ("<<=", ">>=", and in Perl "&&=", "**=", "||=").
constexpr int DoubledAndAssign(const Byte* p) {
    return p[1] == p[0] ? 1 + OrAssign(p + 1) : OrAssign(p);
}
// DoubledAndAssign, and ">>>" or ">>>=" besides.
constexpr int TripledAndAssign(const Byte* p) {
    return p[1] == p[0] && p[2] == p[0] ? 2 + OrAssign(p + 2) : DoubledAndAssign(p);
}

// The bytes that continue a number after its first byte where Java and PHP take it loosely:
// hex digits, '-', '.', 'L' and 'X' in either case.
inline constexpr scan::ByteTable kLooseNumberChar = scan::HexDigitsAnd("-.LXlx");
// The end of such a number from `pos`; it stops before "..".
inline int LooseNumberEnd(const Byte* s, int pos) {
    while (kLooseNumberChar[s[pos]] && !(s[pos] == '.' && s[pos + 1] == '.')) ++pos;
    return pos;
}

}  // namespace hl::rules
