// The expression engine: a compiler from expression text to a compact byte program and a
// backtracking matcher over it. Plain C++, no Qt. Texts are 8-bit (code page 1252); a NUL byte
// ends an expression or a subject. Positions handed to callers are 1-based.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "regex/program.h"

// Raised for every compile and search error. `ErrorId` is the numeric code, `ErrorPos` the
// 0-based offset in the expression where compilation stood (0 for search errors).
class ERegexEngine : public std::runtime_error {
  public:
    ERegexEngine(int errorId, int errorPos, const std::string& message)
        : std::runtime_error(message), ErrorId(errorId), ErrorPos(errorPos) {}

    int ErrorId;
    int ErrorPos;
};

class TRegexEngine {
  public:
    // Modifier bits; numbers 1..6 of ReadModifier/WriteModifier address them in this order.
    static constexpr uint32_t ModifierI = 1;   // case-insensitive
    static constexpr uint32_t ModifierR = 2;   // Cyrillic (1251) ranges in classes
    static constexpr uint32_t ModifierS = 4;   // '.' crosses line separators
    static constexpr uint32_t ModifierG = 8;   // greedy repeats
    static constexpr uint32_t ModifierM = 16;  // '^' and '$' at line breaks
    static constexpr uint32_t ModifierX = 32;  // extended syntax
    static constexpr uint32_t DefaultModifiers = ModifierR | ModifierS | ModifierG;

    static constexpr int MaxGroups = 15;  // register pairs 0..14 (0 = whole match)
    static constexpr int MaxLoopDepth = 10;

    // Opcodes of the program format (regex/program.h); byte 0 of a program is ProgramMagic.
    static constexpr uint8_t ProgramMagic = rx::kProgramMagic;
    using Opcode = rx::Opcode;
    using enum rx::Opcode;

    // Error codes (messages: ErrorText).
    enum ErrorCode : int {
        ErrNone = 0,
        ErrNullArgument = 100,
        ErrTooBig = 101,
        ErrTooManyGroups = 102,
        ErrUnmatchedParen = 103,
        ErrUnexpectedCloseParen = 104,
        ErrJunkOnEnd = 105,
        ErrOperandCouldBeEmpty = 106,
        ErrNestedRepeat = 107,
        ErrBadHexDigit = 108,
        ErrInvalidRange = 109,
        ErrClassTrailingBackslash = 110,
        ErrNoHexCode = 111,
        ErrHexCodeTooBig = 112,
        ErrUnmatchedBracket = 113,
        ErrInternalUrp = 114,
        ErrRepeatFollowsNothing = 115,
        ErrTrailingBackslash = 116,
        ErrInternalDisaster = 119,
        ErrBracesTooBig = 122,
        ErrBracesMinAboveMax = 124,
        ErrUnclosedComment = 125,
        ErrComplexBraces = 126,
        ErrUnknownModifier = 127,
        ErrBadPairedSeparator = 128,
        ErrRegRepeat = 1000,
        ErrMemoryCorruption = 1001,
        ErrCorruptedPointers = 1002,
        ErrNoExpression = 1003,
        ErrCorruptedProgram = 1004,
        ErrNoInputString = 1005,
        ErrOffsetBelowOne = 1006,
        ErrExecNextWithoutExec = 1007,
        ErrGetInputString = 1008,
        ErrDumpCorruptedOpcode = 1011,
        ErrModifierNumber = 1013,
        ErrLoopStackExceeded = 1014,
        ErrLoopWithoutEntry = 1015,
        // Limits of this implementation, raised instead of crashing.
        ErrOutOfMemory = 1020,
        ErrBacktrackLimit = 1021,
        ErrStepLimit = 1022,
        ErrAborted = 1023,
    };

    using FlipCaseFunction = std::function<unsigned char(unsigned char)>;

    TRegexEngine();
    virtual ~TRegexEngine();
    TRegexEngine(const TRegexEngine&) = delete;
    TRegexEngine& operator=(const TRegexEngine&) = delete;

    // --- expression -------------------------------------------------------------------------
    // The stored expression; empty when unset. Assigning a different text (or any text while
    // not compiled) discards the program; the text is cut at its first NUL.
    const std::string& Expression() const;
    void SetExpression(std::string_view text);
    bool Compiled() const;
    // Compiles now (otherwise the next search does). Raises 1003 without an expression.
    void CompileExpression();

    // --- modifiers ----------------------------------------------------------------------------
    uint32_t Modifiers() const;
    void SetModifiers(uint32_t bits);
    // number 1..6 = i, r, s, g, m, x; another number raises error 1013.
    bool ReadModifier(int number) const;
    void WriteModifier(int number, bool on);
    // Letter form of Modifiers: the set letters in the order "irsgmx", then '-' and the
    // cleared ones, e.g. "rsg-imx" for the defaults (or "irsgmx" when all are set).
    std::string ModifierStr() const;
    // Applies letters (as ParseModifierLetters) to Modifiers; on a bad letter nothing changes
    // and the result is false.
    bool SetModifierStr(std::string_view letters);
    // Reads i, r, s, g, m, x (either case) left to right, '-' switches to clearing. Any other
    // character stops with false (bits changed before it stay changed). Empty gives true.
    static bool ParseModifierLetters(std::string_view letters, uint32_t& bits);

    // --- character settings ---------------------------------------------------------------------
    const std::string& SpaceCharList() const;
    void SetSpaceCharList(std::string_view chars);
    const std::string& WordCharList() const;
    void SetWordCharList(std::string_view chars);
    const std::string& LineBreakChars() const;
    void SetLineBreakChars(std::string_view chars);
    // "" or the two characters of the paired line separator (default CR LF). Two different
    // characters or nothing; anything else raises error 128.
    std::string LinePairedSeparator() const;
    void SetLinePairedSeparator(std::string_view pair);
    // Case inversion used by i; default DefaultFlipCase (code page 1252).
    void SetFlipCase(FlipCaseFunction flip);
    unsigned char FlipCase(unsigned char c) const;
    static unsigned char DefaultFlipCase(unsigned char c);

    // --- searching ------------------------------------------------------------------------------
    // Stores subject (cut at its first NUL), clears the registers and searches from position 1.
    bool Exec(std::string_view subject);
    // Searches the stored subject from the 1-based offset.
    bool ExecPos(int offset = 1);
    // Continues after the last match (one further after an empty match).
    bool ExecNext();

    // Registers of the last match: group 0 is the whole match, 1..14 the groups. Start is
    // 1-based; -1 (or "") when n is out of range, no subject is stored, or the group is unset.
    int MatchStart(int n) const;
    int MatchLength(int n) const;
    std::string MatchText(int n) const;
    // -1 without a subject; else the highest set group 1..14, or 0.
    int LastGroupIndex() const;
    bool HasInputString() const;
    std::string_view InputString() const;

    // Limits for untrusted expressions: at most `steps` backtracking steps per search (0 = no
    // limit, the default; error 1022 beyond it), and at most `bytes` of backtracking memory
    // (default 1 GiB; error 1021 beyond it).
    void SetStepLimit(uint64_t steps);
    void SetBacktrackMemoryLimit(size_t bytes);
    // A search running on another thread stops with error 1023 soon after `flag` becomes
    // true (null: never). The flag must outlive the searches it guards.
    void SetAbortFlag(const std::atomic<bool>* flag);

    // --- errors ---------------------------------------------------------------------------------
    virtual std::string ErrorText(int code) const;
    // Records code and raises ERegexEngine (message with " (pos N)" for codes below 1000).
    [[noreturn]] virtual void RaiseError(int code);
    // Offset into the expression while a compilation runs, 0 otherwise.
    int ErrorOffset() const;
    // Code of the last raised error, 0 when none.
    int LastError() const;
    // The fixed message of a code ("Unknown error" for codes without one).
    static std::string StandardErrorText(int code);

    // --- compiled program (inspection) ----------------------------------------------------------
    // The program bytes; empty when there is no program.
    const std::vector<uint8_t>& Program() const;
    unsigned char StartLiteralChar() const;
    bool AnchoredAtStart() const;
    // The required literal's text ("" when none).
    std::string RequiredLiteral() const;
    // 32-byte bitmap: character c is bit (c mod 8) of byte (c div 8).
    const std::array<uint8_t, 32>& StartCharSet() const;

    // Settings, compiled program and search state (engine_impl.h).
    struct Impl;

  private:
    std::unique_ptr<Impl> d;
};
