// The engine's parts behind the public object: its character settings, the compiled program
// and the state of the searches in one subject. Not part of the public API.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "regex/program.h"
#include "regex/regex_engine.h"

namespace rx {

// Character settings: the compiler builds some of them into the program, the matcher reads
// the rest while it runs.
struct Settings {
    std::string spaceChars;
    std::string wordChars;
    std::string lineBreakChars;
    TRegexEngine::FlipCaseFunction flipFn;  // empty = DefaultFlipCase
    uint8_t flipTable[256];
    bool wordTable[256];
    bool pairedSet = true;
    uint8_t pairedHead = 13, pairedTail = 10;
    std::array<uint8_t, 32> lineBreakSet{};
    bool lineBreakSetStale = true;

    Settings();
    void RebuildFlipTable();
    void RebuildWordTable();
    void RebuildLineBreakSet();
    // True when a line separator (a line break character or the paired one) starts at s[q].
    bool IsSeparatorAt(const uint8_t* s, int32_t q) const {
        const uint8_t c = s[q];
        if (pairedSet && c == pairedHead && s[q + 1] == pairedTail) return true;
        return BitTest(lineBreakSet.data(), c);
    }
};

// What one compilation produces: the program bytes, the start optimisations and the side
// tables over the program. Nothing changes it until the next compilation.
struct CompiledProgram {
    std::vector<uint8_t> bytes;
    uint32_t modifiers = TRegexEngine::DefaultModifiers;  // the modifiers it was built with

    // --- start optimisations ---
    uint8_t startLiteralChar = 0;
    bool anchoredAtStart = false;
    int32_t requiredLiteralOffset = -1;  // offset of the literal text in bytes
    uint32_t requiredLiteralLength = 0;
    std::array<uint8_t, 32> startCharSet{};
    // Beyond the described prefilters: the leading literal string (searched as a whole), and a
    // leading unbounded repeat of one character class whose failed attempt rules out the rest
    // of the run it covered.
    int32_t leadingLiteralOffset = -1;
    uint32_t leadingLiteralLength = 0;
    int32_t leadingRunNode = -1;  // node of the leading repeat, -1 = none
    // When the leading repeat is followed by a literal, a match needs that literal right after
    // a run of the repeated class: the search jumps from literal to literal.
    int32_t runLiteralOffset = -1;  // the literal's text in bytes
    uint32_t runLiteralLength = 0;
    int32_t runMinimum = 0;
    uint8_t runTable[256];  // characters the leading repeat consumes (not for ".")
    bool runIsAnyButSeparator = false;
    // When every match must begin with one of a few literals (the alternatives of the top
    // level or of a leading group), candidates are checked against them before a full attempt.
    struct PrefixLiteral {
        int32_t offset;  // text in bytes
        bool caseInsensitive;
    };
    std::vector<PrefixLiteral> prefixLiterals;
    uint8_t startTable[256];  // byte form of startCharSet
    int startSetCount = 0;    // members of startCharSet other than NUL
    uint8_t startMembers[2] = {0, 0};

    // --- annotations ---
    // For each OpBack node the index + 1 of its loop (empty-iteration guard); for a
    // branch-built repeat of a single OpAnyButSeparator (".*" / ".+" without s) the marker
    // kFastRepeat on its head node.
    std::vector<uint32_t> annot;
    std::vector<int32_t> branchLoopExit;  // per loop: node that follows the whole repeat
    static constexpr uint32_t kFastRepeat = 0x80000000u;

    bool Empty() const { return bytes.empty(); }
    const uint8_t* Data() const { return bytes.data(); }
};

// Registers, loop bookkeeping and the backtracking stack of the searches in one subject.
struct MatchState {
    // One array, so that backtracking can undo any entry by index: [0..14] group starts,
    // [15..29] group ends (offsets into the subject, -1 = unset), [30..40] loop counters
    // (1..10 used), [41] loop depth, [42..52] start of the current iteration of the loop at
    // each depth, [53..] the same for each loop built from branches.
    static constexpr int kSlotStart = 0;
    static constexpr int kSlotEnd = 15;
    static constexpr int kSlotCounter = 30;
    static constexpr int kSlotDepth = 41;
    static constexpr int kSlotIterStart = 42;
    static constexpr int kSlotBranchLoop = 53;
    std::vector<int32_t> slots = std::vector<int32_t>(kSlotBranchLoop, -1);
    bool registersDirty = false;  // some register may be set
    bool loopStateDirty = false;  // loop slots may hold values of an earlier search
    int32_t GroupStart(int n) const { return slots[size_t(kSlotStart + n)]; }
    int32_t GroupEnd(int n) const { return slots[size_t(kSlotEnd + n)]; }

    // Where the last search for the required literal started and what it found: a later
    // search starting in between needs no new scan. Reset with the subject and the program.
    int32_t requiredFrom = -1;
    int32_t requiredAt = -1;

    uint64_t steps = 0;  // backtracking steps of the current search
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

    // Limits, set by the engine's owner.
    uint64_t stepLimit = 0;  // 0 = none
    const std::atomic<bool>* abortFlag = nullptr;
    size_t stackLimit = size_t(1) << 28;  // backtracking stack entries (32-bit each)

    void ClearRegisters();
    // Gives each loop of a new program its slot and resets the loop bookkeeping.
    void FitProgram(const CompiledProgram& program);
};

// Builds the program for text (compiler.cpp). Errors go through owner.RaiseError with
// errorOffset set to where compilation stood.
void Compile(const char* text, uint32_t modifiers, const Settings& settings, TRegexEngine& owner,
             int& errorOffset, CompiledProgram& out);

// Fills the start optimisations and annotations of a freshly built program
// (start_optimisations.cpp).
void ComputeStartOptimisations(CompiledProgram& program, const Settings& settings,
                               bool leadingRepeat, TRegexEngine& owner);

}  // namespace rx

struct TRegexEngine::Impl {
    explicit Impl(TRegexEngine* owner) : owner(owner) {}

    TRegexEngine* owner;
    rx::Settings settings;
    rx::CompiledProgram program;
    rx::MatchState state;

    std::string expression;
    bool compiled = false;
    uint32_t modifiers = DefaultModifiers;
    std::string input;
    bool hasInput = false;
    int lastError = 0;
    int errorOffset = 0;  // into the expression while a compilation runs, 0 otherwise

    void DiscardProgram();
    void BuildProgram(const char* text);

    // Searches the subject from the 1-based offset (matcher.cpp).
    bool ExecPrim(int32_t offset);
};
