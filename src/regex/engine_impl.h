// State shared by the engine object, the compiler and the matcher. Not part of the public API.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "regex/regex_engine.h"

struct TRegexEngine::Impl {
    explicit Impl(TRegexEngine* owner);

    TRegexEngine* owner;

    // --- matcher state, one array so that backtracking can undo any entry by index ---
    // [0..14] group starts, [15..29] group ends (offsets into input, -1 = unset),
    // [30..40] loop counters (1..10 used), [41] loop depth, [42..52] start of the current
    // iteration of the loop at each depth, [53..] the same for each loop built from branches.
    static constexpr int kSlotStart = 0;
    static constexpr int kSlotEnd = 15;
    static constexpr int kSlotCounter = 30;
    static constexpr int kSlotDepth = 41;
    static constexpr int kSlotIterStart = 42;
    static constexpr int kSlotBranchLoop = 53;
    std::vector<int32_t> slots;
    bool registersDirty = true;  // some register may be set
    bool loopStateDirty = false;  // loop slots may hold values of an earlier search
    int32_t& GroupStart(int n) { return slots[size_t(kSlotStart + n)]; }
    int32_t& GroupEnd(int n) { return slots[size_t(kSlotEnd + n)]; }
    int32_t GroupStart(int n) const { return slots[size_t(kSlotStart + n)]; }
    int32_t GroupEnd(int n) const { return slots[size_t(kSlotEnd + n)]; }
    uint64_t stepLimit = 0;  // 0 = none
    const std::atomic<bool>* abortFlag = nullptr;
    uint64_t steps = 0;      // backtracking steps of the current search
    size_t stackLimit = size_t(1) << 28;  // backtracking stack entries (32-bit each)
    // Backtracking stack in its own mapping: it grows by remapping (no copy) and asks for huge
    // pages, since deep matches touch hundreds of megabytes.
    struct Stack {
        int32_t* data = nullptr;
        size_t size = 0;  // in entries
        Stack() = default;
        Stack(const Stack&) = delete;
        Stack& operator=(const Stack&) = delete;
        ~Stack();
        bool Resize(size_t entries);
    } stack;

    // --- start optimisations ---
    uint8_t startLiteralChar = 0;
    bool anchoredAtStart = false;
    int32_t requiredLiteralOffset = -1;  // offset of the literal text in program
    uint32_t requiredLiteralLength = 0;
    // Where the last search for the required literal started and what it found: a later search
    // starting in between needs no new scan. Reset with the subject and the program.
    int32_t requiredFrom = -1;
    int32_t requiredAt = -1;
    std::array<uint8_t, 32> startCharSet{};
    // Beyond the described prefilters: the leading literal string (searched as a whole), and a
    // leading unbounded repeat of one character class whose failed attempt rules out the rest
    // of the run it covered.
    int32_t leadingLiteralOffset = -1;
    uint32_t leadingLiteralLength = 0;
    int32_t leadingRunNode = -1;  // node of the leading repeat, -1 = none
    // When the leading repeat is followed by a literal, a match needs that literal right after
    // a run of the repeated class: the search jumps from literal to literal.
    int32_t runLiteralOffset = -1;  // the literal's text in program
    uint32_t runLiteralLength = 0;
    int32_t runMinimum = 0;
    uint8_t runTable[256];         // characters the leading repeat consumes (not for ".")
    bool runIsAnyButSeparator = false;
    // When every match must begin with one of a few literals (the alternatives of the top
    // level or of a leading group), candidates are checked against them before a full attempt.
    struct PrefixLiteral {
        int32_t offset;  // text in program
        bool caseInsensitive;
    };
    std::vector<PrefixLiteral> prefixLiterals;
    uint8_t startTable[256];      // byte form of startCharSet
    int startSetCount = 0;        // members of startCharSet other than NUL
    uint8_t startMembers[2] = {0, 0};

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
    bool lineBreakSetStale = true;
    int lastError = 0;

    // Side table over the program, filled after compilation: for each OpBack node the index + 1
    // of its loop (empty-iteration guard); for a branch-built repeat of a single
    // OpAnyButSeparator (".*" / ".+" without s) the marker kFastRepeat on its head node.
    std::vector<uint32_t> annot;
    std::vector<int32_t> branchLoopExit;  // per loop: node that follows the whole repeat
    static constexpr uint32_t kFastRepeat = 0x80000000u;

    void RebuildFlipTable();
    void RebuildWordTable();
    void RebuildLineBreakSet();
    void DiscardProgram();
    void ClearRegisters();

    // compiler (compiler.cpp)
    void BuildProgram(const char* text);
    void ComputeStartOptimisations(bool leadingRepeat);
    void AnalyseLoops();

    // matcher (matcher.cpp)
    bool ExecPrim(int32_t offset);
    bool MatchAt(int32_t pos);
    bool Run(int32_t node, int32_t pos);
    int32_t RegRepeat(int32_t operand, int32_t max, int32_t pos, int32_t minimum);
    int32_t LeadingRunEnd(int32_t pos) const;
    bool IsSeparatorAt(const uint8_t* s, int32_t q) const;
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
