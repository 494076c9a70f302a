// State shared by the engine object, the compiler and the matcher. Not part of the public API.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "regex/regex_engine.h"

struct TRegexEngine::Impl {
    explicit Impl(TRegexEngine* owner);

    TRegexEngine* owner;

    // --- match registers: offsets into input, -1 = unset ---
    int32_t groupStart[MaxGroups];
    int32_t groupEnd[MaxGroups];
    bool registersDirty = true;

    // --- start optimisations ---
    uint8_t startLiteralChar = 0;
    bool anchoredAtStart = false;
    int32_t requiredLiteralOffset = -1;  // offset of the literal text in program
    uint32_t requiredLiteralLength = 0;
    std::array<uint8_t, 32> startCharSet{};
    // Beyond the described prefilters: the leading literal string (searched as a whole), and a
    // leading unbounded repeat of one character class whose failed attempt rules out the rest
    // of the run it covered.
    int32_t leadingLiteralOffset = -1;
    uint32_t leadingLiteralLength = 0;
    int32_t leadingRunNode = -1;  // node of the leading repeat, -1 = none

    // --- compiler ---
    const char* exprStart = nullptr;  // set only while a compilation runs
    const char* parsePos = nullptr;
    int groupCounter = 1;
    bool sizing = false;
    size_t emitPos = 0;
    int64_t programSize = 0;
    bool compiled = false;

    std::vector<uint8_t> program;
    std::string expression;
    std::string input;
    bool hasInput = false;

    uint32_t modifiers = DefaultModifiers;
    uint32_t parseModifiers = DefaultModifiers;
    uint32_t programModifiers = DefaultModifiers;

    std::string spaceChars;
    std::string wordChars;
    std::string lineBreakChars;
    FlipCaseFunction flipFn;  // empty = DefaultFlipCase
    uint8_t flipTable[256];
    bool wordTable[256];
    bool pairedSet = true;
    uint8_t pairedHead = 13, pairedTail = 10;
    std::array<uint8_t, 32> lineBreakSet{};
    int lastError = 0;

    // Loops built from branches (x* and x+ over wider operands): for each program offset of a
    // loop head, its index + 1 (0 = not a head). Used by the empty-iteration guard.
    std::vector<uint16_t> loopHeadIndex;
    int branchLoopCount = 0;

    void RebuildFlipTable();
    void RebuildWordTable();
    void RebuildLineBreakSet();
    void DiscardProgram();
    void ClearRegisters();

    // compiler (compiler.cpp)
    void BuildProgram(const char* text);
    void ComputeStartOptimisations();
    void AnalyseLoops();

    // matcher (matcher.cpp)
    bool ExecPrim(int32_t offset);
    struct Matcher;
};

namespace rx_detail {

inline int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);  // little-endian host assumed (x86-64, ARM64)
    return v;
}
inline void WriteI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline bool BitTest(const uint8_t* set, uint8_t c) { return (set[c >> 3] >> (c & 7)) & 1; }
inline void BitSet(uint8_t* set, uint8_t c) { set[c >> 3] |= uint8_t(1u << (c & 7)); }

constexpr int kHeader = 5;        // opcode + next offset
constexpr int kBracesHeader = 13;  // opcode + next + min + max
constexpr int32_t kInfinite = 2147483647;
constexpr int32_t kLoopInfinite = 2147483646;

}  // namespace rx_detail
