// The compiled program format: opcodes, node layout and operand readers, shared by the
// compiler, the start optimisations, the matcher and the tools. Plain C++, no Qt.
//
// A program is the magic byte followed by nodes. Every node starts with a header of its
// opcode and a 32-bit offset to the next node, relative to the node (0 = none), followed by
// its operands:
//
//   Literal, LiteralCI   text, NUL-terminated (an escape for NUL is stored as NUL NUL)
//   TinySet, TinySetNot  three member bytes (fewer members are repeated)
//   FullSet              32-byte bitmap: byte c is bit (c mod 8) of byte (c div 8)
//   BackRef, BackRefCI   group number, one byte
//   Braces[NonGreedy]    minimum, maximum (32-bit); the repeated node follows
//   Star, Plus [NonGreedy]  no operands; the repeated node follows
//   Loop[NonGreedy]      minimum, maximum, offset of the body relative to the node
//
// Numbers are little-endian. Nodes lie one after another in the buffer; a repeat's operand
// node is a node of its own right after the repeat's header.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace rx {

inline constexpr uint8_t kProgramMagic = 216;

enum Opcode : uint8_t {
    OpEnd = 0,
    OpInputStart = 1,
    OpInputEnd = 2,
    OpAnyChar = 3,
    OpBranch = 6,
    OpBack = 7,
    OpLiteral = 8,
    OpEmpty = 9,
    OpStar = 10,
    OpPlus = 11,
    OpDigit = 12,
    OpNotDigit = 13,
    OpBraces = 18,
    OpComment = 19,
    OpLiteralCI = 20,
    OpLoopEntry = 23,
    OpLoop = 24,
    OpTinySet = 25,
    OpTinySetNot = 26,
    OpFullSet = 27,
    OpBackRef = 28,
    OpBackRefCI = 29,
    OpStarNonGreedy = 30,
    OpPlusNonGreedy = 31,
    OpBracesNonGreedy = 32,
    OpLoopNonGreedy = 33,
    OpLineStart = 34,
    OpLineEnd = 35,
    OpAnyButSeparator = 36,
    OpWordBoundary = 37,
    OpNotWordBoundary = 38,
    OpOpenBase = 39,   // OpOpenBase + n: group n (1..14) begins
    OpCloseBase = 54,  // OpCloseBase + n: group n ends
    OpMax = 68,
};

inline constexpr int kMaxGroupNumber = 14;

constexpr bool IsOpen(uint8_t op) {
    return op >= OpOpenBase + 1 && op <= OpOpenBase + kMaxGroupNumber;
}
constexpr bool IsClose(uint8_t op) {
    return op >= OpCloseBase + 1 && op <= OpCloseBase + kMaxGroupNumber;
}

// --- layout -------------------------------------------------------------------------------

inline constexpr int kHeader = 5;                     // opcode + next offset
inline constexpr int kBracesHeader = kHeader + 8;     // + minimum + maximum
inline constexpr int kLoopSize = kHeader + 12;        // + minimum + maximum + body offset
inline constexpr int kTinySetSize = kHeader + 3;      // + three members
inline constexpr int kFullSetSize = kHeader + 32;     // + bitmap
inline constexpr int kBackRefSize = kHeader + 1;      // + group number
inline constexpr int32_t kInfinite = 2147483647;      // maximum of an unbounded Braces
inline constexpr int32_t kLoopInfinite = 2147483646;  // maximum of an unbounded Loop

inline int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);  // little-endian host assumed (x86-64, ARM64)
    return v;
}
inline void WriteI32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}
inline bool BitTest(const uint8_t* set, uint8_t c) {
    return (set[c >> 3] >> (c & 7)) & 1;
}
inline void BitSet(uint8_t* set, uint8_t c) {
    set[c >> 3] |= uint8_t(1u << (c & 7));
}

// --- operand readers (p: the program, node: a node's offset) -------------------------------

// Offset of the next node relative to node; 0 when there is none.
inline int32_t NextOffset(const uint8_t* p, int32_t node) {
    return ReadI32(p + node + 1);
}
// The next node, or -1.
inline int32_t NextNode(const uint8_t* p, int32_t node) {
    const int32_t off = NextOffset(p, node);
    return off == 0 ? -1 : node + off;
}
// Where the operands start.
inline const uint8_t* Operands(const uint8_t* p, int32_t node) {
    return p + node + kHeader;
}
// The text of a Literal node.
inline const char* LiteralText(const uint8_t* p, int32_t node) {
    return reinterpret_cast<const char*>(p + node + kHeader);
}
inline size_t LiteralLength(const uint8_t* p, int32_t node) {
    return std::strlen(LiteralText(p, node));
}
inline int BackRefGroup(const uint8_t* p, int32_t node) {
    return p[node + kHeader];
}
// Minimum and maximum of Braces and Loop nodes.
inline int32_t RepeatMin(const uint8_t* p, int32_t node) {
    return ReadI32(p + node + kHeader);
}
inline int32_t RepeatMax(const uint8_t* p, int32_t node) {
    return ReadI32(p + node + kHeader + 4);
}
// The first node of a Loop's body.
inline int32_t LoopBody(const uint8_t* p, int32_t node) {
    return node + ReadI32(p + node + kHeader + 8);
}
// The node a Star, Plus or Braces repeats.
inline int32_t RepeatOperand(const uint8_t* p, int32_t node) {
    const uint8_t op = p[node];
    return node + (op == OpBraces || op == OpBracesNonGreedy ? kBracesHeader : kHeader);
}

// --- writers (the compiler) ----------------------------------------------------------------

inline void SetNextOffset(uint8_t* p, int32_t node, int32_t offset) {
    WriteI32(p + node + 1, offset);
}
inline void SetRepeatBounds(uint8_t* p, int32_t node, int32_t min, int32_t max) {
    WriteI32(p + node + kHeader, min);
    WriteI32(p + node + kHeader + 4, max);
}

// Bytes a node occupies before the next node in the buffer.
int32_t NodeSize(const uint8_t* p, int32_t node);

// The opcode's name ("?" for bytes that are no opcode).
const char* OpcodeName(uint8_t op);

// A readable listing, one node per line: its offset, name, operands and next node, e.g.
//     1  Branch             -> 20
//     6  Literal "abc"      -> 20
// A damaged program ends the listing with a line saying where.
std::string Dump(const uint8_t* program, size_t size);

}  // namespace rx
