// The engine object: settings, modifiers, errors and the public entry points.
#include "regex/regex_engine.h"

#include <algorithm>
#include <new>

#include "regex/engine_impl.h"

using namespace rx_detail;

namespace {

const char kDefaultSpaceChars[] = {' ', '\t', '\n', '\r', '\f'};
const char kDefaultWordChars[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
const char kDefaultLineBreaks[] = {'\r', '\n'};

std::string_view CutAtNul(std::string_view s) {
    const size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// Code page 1252: upper-case form of each byte (identity where no other case exists).
struct CaseTables {
    uint8_t upper[256];
    uint8_t lower[256];
    CaseTables() {
        for (int c = 0; c < 256; ++c) upper[c] = lower[c] = uint8_t(c);
        auto pair = [&](int lo, int up) {
            upper[lo] = uint8_t(up);
            lower[up] = uint8_t(lo);
        };
        for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) pair(c, c - 32);
        pair(0x9A, 0x8A);  // s caron
        pair(0x9C, 0x8C);  // oe
        pair(0x9E, 0x8E);  // z caron
        pair(0xFF, 0x9F);  // y diaeresis
    }
};
const CaseTables kCase;

}  // namespace

TRegexEngine::Impl::Impl(TRegexEngine* o)
    : owner(o),
      spaceChars(kDefaultSpaceChars, sizeof kDefaultSpaceChars),
      wordChars(kDefaultWordChars),
      lineBreakChars(kDefaultLineBreaks, sizeof kDefaultLineBreaks) {
    slots.assign(kSlotBranchLoop, -1);
    registersDirty = false;
    RebuildFlipTable();
    RebuildWordTable();
    RebuildLineBreakSet();
}

void TRegexEngine::Impl::RebuildFlipTable() {
    for (int c = 0; c < 256; ++c)
        flipTable[c] = flipFn ? flipFn(uint8_t(c)) : DefaultFlipCase(uint8_t(c));
}

void TRegexEngine::Impl::RebuildWordTable() {
    std::memset(wordTable, 0, sizeof wordTable);
    for (unsigned char c : wordChars) wordTable[c] = true;
}

void TRegexEngine::Impl::RebuildLineBreakSet() {
    lineBreakSetStale = false;
    lineBreakSet.fill(0);
    for (unsigned char c : lineBreakChars) BitSet(lineBreakSet.data(), c);
}

void TRegexEngine::Impl::DiscardProgram() {
    program.clear();
    program.shrink_to_fit();
    compiled = false;
    requiredFrom = requiredAt = -1;
    annot.clear();
    branchLoopExit.clear();
}

void TRegexEngine::Impl::ClearRegisters() {
    if (!registersDirty) return;
    std::fill(slots.begin(), slots.begin() + 2 * MaxGroups, -1);
    registersDirty = false;
}

// ------------------------------------------------------------------------------------------

TRegexEngine::TRegexEngine() : d(std::make_unique<Impl>(this)) {}
TRegexEngine::~TRegexEngine() = default;

const std::string& TRegexEngine::Expression() const { return d->expression; }

void TRegexEngine::SetExpression(std::string_view text) {
    text = CutAtNul(text);
    if (d->compiled && text == d->expression) return;
    d->DiscardProgram();
    d->expression.assign(text);
}

bool TRegexEngine::Compiled() const { return d->compiled; }

void TRegexEngine::CompileExpression() {
    if (d->expression.empty()) RaiseError(ErrNoExpression);
    d->BuildProgram(d->expression.c_str());
}

uint32_t TRegexEngine::Modifiers() const { return d->modifiers; }
void TRegexEngine::SetModifiers(uint32_t bits) { d->modifiers = bits; }

bool TRegexEngine::ReadModifier(int number) const {
    if (number < 1 || number > 6) const_cast<TRegexEngine*>(this)->RaiseError(ErrModifierNumber);
    return (d->modifiers >> (number - 1)) & 1u;
}

void TRegexEngine::WriteModifier(int number, bool on) {
    if (number < 1 || number > 6) RaiseError(ErrModifierNumber);
    const uint32_t bit = 1u << (number - 1);
    d->modifiers = on ? (d->modifiers | bit) : (d->modifiers & ~bit);
}

std::string TRegexEngine::ModifierStr() const {
    static const char kLetters[] = "irsgmx";
    std::string on, off;
    for (int i = 0; i < 6; ++i) ((d->modifiers >> i) & 1u ? on : off) += kLetters[i];
    return off.empty() ? on : on + "-" + off;
}

bool TRegexEngine::SetModifierStr(std::string_view letters) {
    uint32_t bits = d->modifiers;
    if (!ParseModifierLetters(letters, bits)) return false;
    d->modifiers = bits;
    return true;
}

bool TRegexEngine::ParseModifierLetters(std::string_view letters, uint32_t& bits) {
    bool clear = false;
    for (char ch : letters) {
        uint32_t bit;
        switch (ch) {
            case '-':
                clear = true;
                continue;
            case 'i': case 'I': bit = ModifierI; break;
            case 'r': case 'R': bit = ModifierR; break;
            case 's': case 'S': bit = ModifierS; break;
            case 'g': case 'G': bit = ModifierG; break;
            case 'm': case 'M': bit = ModifierM; break;
            case 'x': case 'X': bit = ModifierX; break;
            default:
                return false;
        }
        bits = clear ? (bits & ~bit) : (bits | bit);
    }
    return true;
}

const std::string& TRegexEngine::SpaceCharList() const { return d->spaceChars; }
void TRegexEngine::SetSpaceCharList(std::string_view chars) {
    chars = CutAtNul(chars);
    if (chars == d->spaceChars) return;
    d->spaceChars.assign(chars);
    d->DiscardProgram();  // \s is built into the program
}

const std::string& TRegexEngine::WordCharList() const { return d->wordChars; }
void TRegexEngine::SetWordCharList(std::string_view chars) {
    chars = CutAtNul(chars);
    if (chars == d->wordChars) return;
    d->wordChars.assign(chars);
    d->RebuildWordTable();
    d->DiscardProgram();  // \w is built into the program
}

const std::string& TRegexEngine::LineBreakChars() const { return d->lineBreakChars; }
void TRegexEngine::SetLineBreakChars(std::string_view chars) {
    chars = CutAtNul(chars);
    if (chars == d->lineBreakChars) return;
    d->lineBreakChars.assign(chars);
    d->lineBreakSetStale = true;
    d->DiscardProgram();  // decides between line and input anchors when compiling
}

std::string TRegexEngine::LinePairedSeparator() const {
    if (!d->pairedSet) return {};
    return std::string{char(d->pairedHead), char(d->pairedTail)};
}

void TRegexEngine::SetLinePairedSeparator(std::string_view pair) {
    if (pair.size() == 2 && pair[0] != pair[1]) {
        if (d->pairedSet && d->pairedHead == uint8_t(pair[0]) && d->pairedTail == uint8_t(pair[1]))
            return;
        d->pairedSet = true;
        d->pairedHead = uint8_t(pair[0]);
        d->pairedTail = uint8_t(pair[1]);
        d->DiscardProgram();
    } else if (pair.empty()) {
        if (!d->pairedSet) return;
        d->pairedSet = false;
        d->DiscardProgram();
    } else {
        RaiseError(ErrBadPairedSeparator);
    }
}

void TRegexEngine::SetFlipCase(FlipCaseFunction flip) {
    d->flipFn = std::move(flip);
    d->RebuildFlipTable();
    d->DiscardProgram();  // case-insensitive classes are built into the program
}

unsigned char TRegexEngine::FlipCase(unsigned char c) const { return d->flipTable[c]; }

unsigned char TRegexEngine::DefaultFlipCase(unsigned char c) {
    const uint8_t u = kCase.upper[c];
    return u == c ? kCase.lower[c] : u;
}

// ------------------------------------------------------------------------------------------

bool TRegexEngine::Exec(std::string_view subject) {
    subject = CutAtNul(subject);
    if (subject.size() > size_t(INT32_MAX - 2)) RaiseError(ErrOutOfMemory);
    try {
        // assign() reuses the buffer when it is large enough
        d->input.assign(subject);
    } catch (const std::bad_alloc&) {
        d->hasInput = false;
        RaiseError(ErrOutOfMemory);
    }
    d->hasInput = true;
    d->requiredFrom = d->requiredAt = -1;
    d->registersDirty = true;
    d->ClearRegisters();
    return ExecPos(1);
}

bool TRegexEngine::ExecPos(int offset) { return d->ExecPrim(offset); }

bool TRegexEngine::ExecNext() {
    if (d->GroupStart(0) < 0 || d->GroupEnd(0) < 0) RaiseError(ErrExecNextWithoutExec);
    int offset = d->GroupEnd(0) + 1;
    if (d->GroupEnd(0) == d->GroupStart(0)) ++offset;
    return ExecPos(offset);
}

int TRegexEngine::MatchStart(int n) const {
    if (n < 0 || n >= MaxGroups || !d->hasInput || d->GroupStart(n) < 0 || d->GroupEnd(n) < 0)
        return -1;
    return d->GroupStart(n) + 1;
}

int TRegexEngine::MatchLength(int n) const {
    if (n < 0 || n >= MaxGroups || !d->hasInput || d->GroupStart(n) < 0 || d->GroupEnd(n) < 0)
        return -1;
    return d->GroupEnd(n) - d->GroupStart(n);
}

std::string TRegexEngine::MatchText(int n) const {
    if (n < 0 || n >= MaxGroups || !d->hasInput || d->GroupStart(n) < 0 || d->GroupEnd(n) < 0)
        return {};
    // A group end before its start can only come from a later iteration resetting the start;
    // report it as empty rather than reading outside the subject.
    if (d->GroupEnd(n) < d->GroupStart(n)) return {};
    return d->input.substr(size_t(d->GroupStart(n)), size_t(d->GroupEnd(n) - d->GroupStart(n)));
}

int TRegexEngine::LastGroupIndex() const {
    if (!d->hasInput) return -1;
    for (int n = MaxGroups - 1; n >= 1; --n)
        if (d->GroupStart(n) >= 0 && d->GroupEnd(n) >= 0) return n;
    return 0;
}

bool TRegexEngine::HasInputString() const { return d->hasInput; }
std::string_view TRegexEngine::InputString() const {
    return d->hasInput ? std::string_view(d->input) : std::string_view();
}

// ------------------------------------------------------------------------------------------

std::string TRegexEngine::StandardErrorText(int code) {
    switch (code) {
        case ErrNone: return "No errors";
        case ErrNullArgument: return "TRegexEngine(comp): Null Argument";
        case ErrTooBig: return "TRegexEngine(comp): Regexp Too Big";
        case ErrTooManyGroups: return "TRegexEngine(comp): ParseReg Too Many ()";
        case ErrUnmatchedParen: return "TRegexEngine(comp): ParseReg Unmatched ()";
        case ErrUnexpectedCloseParen: return "TRegexEngine(comp): ParseReg Unmatched ()";
        case ErrJunkOnEnd: return "TRegexEngine(comp): ParseReg Junk On End";
        case ErrOperandCouldBeEmpty: return "TRegexEngine(comp): *+ Operand Could Be Empty";
        case ErrNestedRepeat: return "TRegexEngine(comp): Nested *?+";
        case ErrBadHexDigit: return "TRegexEngine(comp): Bad Hex Digit";
        case ErrInvalidRange: return "TRegexEngine(comp): Invalid [] Range";
        case ErrClassTrailingBackslash: return "TRegexEngine(comp): Parse Atom Trailing \\";
        case ErrNoHexCode: return "TRegexEngine(comp): No Hex Code After \\x";
        case ErrHexCodeTooBig: return "TRegexEngine(comp): Hex Code After \\x Is Too Big";
        case ErrUnmatchedBracket: return "TRegexEngine(comp): Unmatched []";
        case ErrInternalUrp: return "TRegexEngine(comp): Internal Urp";
        case ErrRepeatFollowsNothing: return "TRegexEngine(comp): ?+*{ Follows Nothing";
        case ErrTrailingBackslash: return "TRegexEngine(comp): Trailing \\";
        case ErrInternalDisaster: return "TRegexEngine(comp): RarseAtom Internal Disaster";
        case ErrBracesTooBig: return "TRegexEngine(comp): BRACES Argument Too Big";
        case ErrBracesMinAboveMax: return "TRegexEngine(comp): BRACE Min Param Greater then Max";
        case ErrUnclosedComment: return "TRegexEngine(comp): Unclosed (?#Comment)";
        case ErrComplexBraces:
            return "TRegexEngine(comp): Complex braces and non-greedy operators are not enabled";
        case ErrUnknownModifier: return "TRegexEngine(comp): Urecognized Modifier";
        case ErrBadPairedSeparator:
            return "TRegexEngine(comp): LinePairedSeparator must countain two different chars or "
                   "no chars at all";
        case ErrRegRepeat: return "TRegexEngine(exec): RegRepeat Called Inappropriately";
        case ErrMemoryCorruption: return "TRegexEngine(exec): MatchPrim Memory Corruption";
        case ErrCorruptedPointers: return "TRegexEngine(exec): MatchPrim Corrupted Pointers";
        case ErrNoExpression: return "TRegexEngine(exec): Not Assigned Expression Property";
        case ErrCorruptedProgram: return "TRegexEngine(exec): Corrupted Program";
        case ErrNoInputString: return "TRegexEngine(exec): No Inpit String Specified";
        case ErrOffsetBelowOne: return "TRegexEngine(exec): Offset Must Be Greater Then 0";
        case ErrExecNextWithoutExec: return "TRegexEngine(exec): ExecNext Without Exec[Pos]";
        case ErrGetInputString: return "TRegexEngine(exec): GetInputString Without InputString";
        case ErrDumpCorruptedOpcode: return "TRegexEngine(dump): Corrupted Opcode";
        case ErrLoopStackExceeded: return "TRegexEngine(exec): Loop Stack Exceeded";
        case ErrLoopWithoutEntry: return "TRegexEngine(exec): Loop Without LoopEntry !";
        case ErrOutOfMemory: return "TRegexEngine: Out Of Memory";
        case ErrBacktrackLimit: return "TRegexEngine(exec): Backtracking Stack Exceeded";
        case ErrStepLimit: return "TRegexEngine(exec): Step Limit Exceeded";
        case ErrAborted: return "TRegexEngine(exec): Search Aborted";
        default: return "Unknown error";
    }
}

std::string TRegexEngine::ErrorText(int code) const { return StandardErrorText(code); }

void TRegexEngine::RaiseError(int code) {
    d->lastError = code;
    const int pos = ErrorOffset();
    std::string message = ErrorText(code);
    if (code < 1000) message += " (pos " + std::to_string(pos) + ")";
    throw ERegexEngine(code, pos, message);
}

int TRegexEngine::ErrorOffset() const {
    if (!d->exprStart || !d->parsePos) return 0;
    return static_cast<int>(d->parsePos - d->exprStart);
}

void TRegexEngine::SetStepLimit(uint64_t steps) { d->stepLimit = steps; }
void TRegexEngine::SetAbortFlag(const std::atomic<bool>* flag) { d->abortFlag = flag; }
void TRegexEngine::SetBacktrackMemoryLimit(size_t bytes) {
    d->stackLimit = std::max<size_t>(bytes / sizeof(int32_t), 64);
}

int TRegexEngine::LastError() const { return d->lastError; }

const std::vector<uint8_t>& TRegexEngine::Program() const { return d->program; }
unsigned char TRegexEngine::StartLiteralChar() const { return d->startLiteralChar; }
bool TRegexEngine::AnchoredAtStart() const { return d->anchoredAtStart; }
std::string TRegexEngine::RequiredLiteral() const {
    if (d->requiredLiteralOffset < 0 || d->program.empty()) return {};
    return std::string(reinterpret_cast<const char*>(d->program.data()) + d->requiredLiteralOffset,
                       d->requiredLiteralLength);
}
const std::array<uint8_t, 32>& TRegexEngine::StartCharSet() const { return d->startCharSet; }
