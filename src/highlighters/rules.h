// Rules the languages share: operator lengths, loose number tails, backslash escapes and the
// kinds inside assembler code. An operator's first byte at `p` is never NUL, so the byte after
// it is still inside the line; a further byte is looked at only when the one before matched.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "highlighters/scan.h"

namespace hl::rules {

using scan::Byte;

// "x" or "x=".
constexpr int OrAssign(const Byte* p) {
    return p[1] == '=' ? 2 : 1;
}

// ----- operators

// The forms an operator may take after its first byte x; the longest form the text has wins.
using OperatorForms = std::uint8_t;
inline constexpr OperatorForms kAlone = 0;          // only "x"
inline constexpr OperatorForms kAssign = 1;         // "x="
inline constexpr OperatorForms kDoubled = 2;        // "xx"
inline constexpr OperatorForms kDoubledAssign = 4;  // "xx=", with kDoubled
inline constexpr OperatorForms kTripled = 8;        // "xxx" and "xxx=", with kDoubled
inline constexpr OperatorForms kArrow = 16;         // "x>"
inline constexpr OperatorForms kTilde = 32;         // "x~"
// The combinations the C family shares: "x=" or the doubled "xx" ("&&", "||", "++", "--");
// "->" besides; "<<=" and ">>=" (in Perl "&&=", "**=", "||=" too); Java's ">>>=".
inline constexpr OperatorForms kDoubledOrAssign = kDoubled | kAssign;
inline constexpr OperatorForms kMinusOrArrow = kDoubledOrAssign | kArrow;
inline constexpr OperatorForms kDoubledAndAssign = kDoubledOrAssign | kDoubledAssign;
inline constexpr OperatorForms kTripledAndAssign = kDoubledAndAssign | kTripled;

// The length of the operator at `p` that may take `forms`. Few branches: whether a second byte
// belongs is hard to foresee.
constexpr int OperatorLength(OperatorForms forms, const Byte* p) {
    const Byte x = p[0];
    const Byte next = p[1];
    const unsigned second = (next == x ? kDoubled : 0u) | (next == '=' ? kAssign : 0u) |
                            (next == '>' ? kArrow : 0u) | (next == '~' ? kTilde : 0u);
    const unsigned matched = second & forms;
    if (matched & kDoubled) {
        const Byte third = p[2];
        if ((forms & kTripled) && third == x) return 3 + (p[3] == '=');
        return 2 + ((forms & kDoubledAssign) && third == '=');
    }
    return 1 + (matched != 0);
}

// The operator bytes of a language that share forms.
struct OperatorRow {
    std::string_view bytes;
    OperatorForms forms;
};

// A language's operators by their first byte: one dispatch rule serves them all, and one more
// those that always stand alone.
class Operators {
  public:
    constexpr Operators(std::initializer_list<OperatorRow> rows) {
        for (const OperatorRow& row : rows)
            for (char c : row.bytes) {
                fForms[static_cast<Byte>(c)] = row.forms;
                fListed[static_cast<Byte>(c)] = true;
            }
    }
    // The length of the operator at `p`; a byte not listed stands alone.
    constexpr int Length(const Byte* p) const { return OperatorLength(fForms[*p], p); }
    // In a dispatch table, the listed bytes that always stand alone name `alone`, a rule that
    // need look no further, and the others `longer`.
    template <class Rule>
    constexpr void Route(std::array<Rule, 256>& table, Rule alone, Rule longer) const {
        for (int c = 0; c < 256; ++c)
            if (fListed[c]) table[c] = fForms[c] == kAlone ? alone : longer;
    }

  private:
    std::array<OperatorForms, 256> fForms{};
    std::array<bool, 256> fListed{};
};

// The bytes that continue a number after its first byte where Java and PHP take it loosely:
// hex digits, '-', '.', 'L' and 'X' in either case.
inline constexpr scan::ByteTable kLooseNumberChar = scan::HexDigitsAnd("-.LXlx");
// The end of such a number from `pos`; it stops before "..".
inline int LooseNumberEnd(const Byte* s, int pos) {
    while (kLooseNumberChar[s[pos]] && !(s[pos] == '.' && s[pos + 1] == '.')) ++pos;
    return pos;
}

// The kind a token shows inside assembler code: Asm, but comments, blanks, line ends and the
// `kept` kinds keep their own.
template <class Kind, class... Kept>
constexpr int KindInAsm(int kind, Kept... kept) {
    const auto is = [kind](Kind k) { return kind == static_cast<int>(k); };
    if (is(Kind::Comment) || is(Kind::Space) || is(Kind::EndOfLine) || (is(kept) || ...))
        return kind;
    return static_cast<int>(Kind::Asm);
}

// The byte at `pos` of the line `s` is escaped: an odd number of backslashes stands directly in
// front of it, counted back to the start of the line.
inline bool IsEscaped(const Byte* s, int pos) {
    int n = 0;
    while (pos - n > 0 && s[pos - n - 1] == '\\') ++n;
    return (n & 1) != 0;
}

}  // namespace hl::rules
