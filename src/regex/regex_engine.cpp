// The engine object: settings, modifiers, errors and the public entry points.
#include "regex/regex_engine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "regex/engine_impl.h"
#include "text/cp1252.h"

using namespace rx;

namespace {

// Runs a regular expression engine from the caller's side: it keeps the expression and settings,
// has them compiled into a byte program, and reads match results out of registers. Setters for
// characters built into the program discard it when the value really changes, so the expression
// has to be compiled again. Exec stores a subject, clears the registers and searches; ExecNext and
// the Match methods then work from those registers and that stored copy. Errors go through
// RaiseError, which records the code before it throws. Internally positions are 0-based with an
// exclusive end, and 1 is added on the way out.
const char kDefaultSpaceChars[] = {' ', '\t', '\n', '\r', '\f'};
const char kDefaultWordChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
const char kDefaultLineBreaks[] = {'\r', '\n'};

std::string_view CutAtNul(std::string_view s) {
    // The result is a view into the caller's bytes, so it lives no longer than they do. "ab\0cd"
    // gives "ab", and a text that begins with NUL gives an empty view.
    const size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// Stores a character list, cut at its first NUL; false when that is the list it already was.
bool ReplaceCharList(std::string& list, std::string_view chars) {
    chars = CutAtNul(chars);
    // The comparison runs after the cut, so a list that differs only behind a NUL counts as
    // unchanged. The setters then return early and keep the compiled program.
    if (chars == list) return false;
    list.assign(chars);
    return true;
}

}  // namespace

namespace rx {

// The two char arrays have no terminating NUL, so their sizes are passed explicitly, while the
// word list is a string literal. The three tables are derived from these lists and must be built
// after them.
Settings::Settings()
    : spaceChars(kDefaultSpaceChars, sizeof kDefaultSpaceChars),
      wordChars(kDefaultWordChars),
      lineBreakChars(kDefaultLineBreaks, sizeof kDefaultLineBreaks) {
    RebuildFlipTable();
    RebuildWordTable();
    RebuildLineBreakSet();
}

void Settings::RebuildFlipTable() {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. An empty flipFn selects the code page 1252 default for the whole table.
    for (int c = 0; c < 256; ++c)
        flipTable[c] = flipFn ? flipFn(uint8_t(c)) : TRegexEngine::DefaultFlipCase(uint8_t(c));
}

void Settings::RebuildWordTable() {
    std::memset(wordTable, 0, sizeof wordTable);
    // The loop variable is unsigned because a signed char from 0x80 up would give a negative
    // index.
    for (unsigned char c : wordChars) wordTable[c] = true;
}

void Settings::RebuildLineBreakSet() {
    // The flag is cleared here and set by SetLineBreakChars, which changes the list without
    // rebuilding the set. The bitmap matches lineBreakChars only while the flag is false.
    lineBreakSetStale = false;
    lineBreakSet.fill(0);
    for (unsigned char c : lineBreakChars) BitSet(lineBreakSet.data(), c);
}

void MatchState::ClearRegisters() {
    // The flag saves the fill when the registers are already clear. Code that writes a register
    // has to set it, or old positions would survive the next clear.
    if (!registersDirty) return;
    // Two slots for each of the 15 groups make 30 entries, all set to -1 for "unset".
    std::fill(slots.begin(), slots.begin() + 2 * TRegexEngine::MaxGroups, -1);
    registersDirty = false;
}

void MatchState::FitProgram(const CompiledProgram& program) {
    // The fixed slots come first, followed by one slot for each loop that AnalyseLoops recorded. A
    // program with 2 such loops gets kSlotBranchLoop + 2 slots.
    slots.resize(size_t(kSlotBranchLoop) + program.branchLoopExit.size(), -1);
    // Resizing gives -1 only to newly added slots, so counters left by an earlier program are
    // overwritten here. The depth is then put back to 0, since it is a count and not a position.
    std::fill(slots.begin() + kSlotCounter, slots.end(), -1);
    slots[kSlotDepth] = 0;
}

}  // namespace rx

void TRegexEngine::Impl::DiscardProgram() {
    // The start optimisations stay as they were; they are read only with a program.
    program.bytes.clear();
    // clear() alone keeps the capacity; this asks the library to give the memory back.
    program.bytes.shrink_to_fit();
    program.annot.clear();
    program.branchLoopExit.clear();
    compiled = false;
    // These values hold for one program and one subject, so Exec resets them as well.
    state.requiredFrom = state.requiredAt = -1;
}

// Compiles into a local object and moves it into place only after success, so a failed compile
// leaves no program rather than half of one. Compile receives errorOffset by reference, which lets
// RaiseError report how far it got. The offset goes back to 0 on each way out.
void TRegexEngine::Impl::BuildProgram(const char* text) {
    errorOffset = 0;
    DiscardProgram();
    try {
        // Raising inside the try sends this error through the catch-all handler below, which
        // cleans up as for a compile error.
        if (!text) owner->RaiseError(ErrNullArgument);
        rx::CompiledProgram built;
        rx::Compile(text, modifiers, settings, *owner, errorOffset, built);
        program = std::move(built);
        state.FitProgram(program);
        errorOffset = 0;
        compiled = true;
    } catch (const std::bad_alloc&) {
        // Memory can also run out in FitProgram, after the new program has been moved in, so it
        // has to be dropped here too.
        DiscardProgram();
        errorOffset = 0;
        // An exception thrown from a handler is not caught by the other handlers of the same try,
        // so this goes straight to the caller as ErrOutOfMemory.
        owner->RaiseError(ErrOutOfMemory);
    } catch (...) {
        // The exception already carries its own copy of the position, so resetting the offset
        // before rethrowing loses nothing.
        DiscardProgram();
        errorOffset = 0;
        throw;
    }
}

// ------------------------------------------------------------------------------------------

TRegexEngine::TRegexEngine() : d(std::make_unique<Impl>(this)) {}
// Defaulted here and not in the header because unique_ptr needs the complete Impl type to delete
// it.
TRegexEngine::~TRegexEngine() = default;

const std::string& TRegexEngine::Expression() const {
    return d->expression;
}

void TRegexEngine::SetExpression(std::string_view text) {
    text = CutAtNul(text);
    // Setting the same text again keeps a finished program, which saves a compile for callers that
    // assign before each search.
    if (d->compiled && text == d->expression) return;
    d->DiscardProgram();
    d->expression.assign(text);
}

bool TRegexEngine::Compiled() const {
    return d->compiled;
}

void TRegexEngine::CompileExpression() {
    if (d->expression.empty()) RaiseError(ErrNoExpression);
    // SetExpression has cut the text at its first NUL, so the C string holds the whole expression.
    d->BuildProgram(d->expression.c_str());
}

uint32_t TRegexEngine::Modifiers() const {
    return d->modifiers;
}
void TRegexEngine::SetModifiers(uint32_t bits) {
    // Stores the bits and, unlike the character settings, does not discard the program.
    d->modifiers = bits;
}

bool TRegexEngine::ReadModifier(int number) const {
    // The engine records the error like any other; d is not const in a const method.
    if (number < 1 || number > 6) d->owner->RaiseError(ErrModifierNumber);
    // Number 3 shifts by 2 and so reads bit value 4, ModifierS. The range check above also keeps
    // the shift count valid.
    return (d->modifiers >> (number - 1)) & 1u;
}

void TRegexEngine::WriteModifier(int number, bool on) {
    if (number < 1 || number > 6) RaiseError(ErrModifierNumber);
    const uint32_t bit = 1u << (number - 1);
    // Switching number 4 off in the default 14 (2 + 4 + 8) clears bit value 8 and leaves 6.
    d->modifiers = on ? (d->modifiers | bit) : (d->modifiers & ~bit);
}

std::string TRegexEngine::ModifierStr() const {
    static const char kLetters[] = "irsgmx";
    std::string on, off;
    // The letters stand in bit order, so index i is also the shift. With all six bits clear the
    // result is "-irsgmx", and SetModifierStr reads either form back to the same six bits.
    for (int i = 0; i < 6; ++i) ((d->modifiers >> i) & 1u ? on : off) += kLetters[i];
    return off.empty() ? on : on + "-" + off;
}

bool TRegexEngine::SetModifierStr(std::string_view letters) {
    // Parsing works on a copy because ParseModifierLetters may change bits before it meets a bad
    // letter.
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
                // Clearing stays on to the end of the text, and a second '-' changes nothing.
                // "i-sg" applied to 14 gives 15 after i, 11 after s and 3 after g.
                clear = true;
                continue;
            case 'i':
            case 'I':
                bit = ModifierI;
                break;
            case 'r':
            case 'R':
                bit = ModifierR;
                break;
            case 's':
            case 'S':
                bit = ModifierS;
                break;
            case 'g':
            case 'G':
                bit = ModifierG;
                break;
            case 'm':
            case 'M':
                bit = ModifierM;
                break;
            case 'x':
            case 'X':
                bit = ModifierX;
                break;
            default:
                return false;
        }
        bits = clear ? (bits & ~bit) : (bits | bit);
    }
    return true;
}

const std::string& TRegexEngine::SpaceCharList() const {
    return d->settings.spaceChars;
}
void TRegexEngine::SetSpaceCharList(std::string_view chars) {
    if (!ReplaceCharList(d->settings.spaceChars, chars)) return;
    d->DiscardProgram();  // \s is built into the program
}

const std::string& TRegexEngine::WordCharList() const {
    return d->settings.wordChars;
}
void TRegexEngine::SetWordCharList(std::string_view chars) {
    if (!ReplaceCharList(d->settings.wordChars, chars)) return;
    // The table does not follow the list by itself and has to be rebuilt after each change.
    d->settings.RebuildWordTable();
    d->DiscardProgram();  // \w is built into the program
}

const std::string& TRegexEngine::LineBreakChars() const {
    return d->settings.lineBreakChars;
}
void TRegexEngine::SetLineBreakChars(std::string_view chars) {
    if (!ReplaceCharList(d->settings.lineBreakChars, chars)) return;
    // Marks the bitmap as out of date instead of rebuilding it here; RebuildLineBreakSet clears
    // the mark.
    d->settings.lineBreakSetStale = true;
    d->DiscardProgram();  // decides between line and input anchors when compiling
}

std::string TRegexEngine::LinePairedSeparator() const {
    // The flag decides, because removing the pair leaves the old two characters in their fields.
    if (!d->settings.pairedSet) return {};
    return std::string{char(d->settings.pairedHead), char(d->settings.pairedTail)};
}

// Accepts two different characters or an empty text. A single "\n" or a doubled "\r\r" raises
// ErrBadPairedSeparator and leaves the setting and the program as they were.
void TRegexEngine::SetLinePairedSeparator(std::string_view pair) {
    if (pair.size() == 2 && pair[0] != pair[1]) {
        // Setting the pair already in force returns before the program is discarded.
        if (d->settings.pairedSet && d->settings.pairedHead == uint8_t(pair[0]) &&
            d->settings.pairedTail == uint8_t(pair[1]))
            return;
        d->settings.pairedSet = true;
        d->settings.pairedHead = uint8_t(pair[0]);
        d->settings.pairedTail = uint8_t(pair[1]);
        d->DiscardProgram();
    } else if (pair.empty()) {
        if (!d->settings.pairedSet) return;
        d->settings.pairedSet = false;
        d->DiscardProgram();
    } else {
        RaiseError(ErrBadPairedSeparator);
    }
}

void TRegexEngine::SetFlipCase(FlipCaseFunction flip) {
    d->settings.flipFn = std::move(flip);
    // The function is called here once for each of the 256 characters, and FlipCase then reads the
    // table. A function whose answers change later has no effect until it is set again. An empty
    // function brings back the default.
    d->settings.RebuildFlipTable();
    d->DiscardProgram();  // case-insensitive classes are built into the program
}

unsigned char TRegexEngine::FlipCase(unsigned char c) const {
    return d->settings.flipTable[c];
}

unsigned char TRegexEngine::DefaultFlipCase(unsigned char c) {
    return text::Cp1252FlipCase(c);
}

// ------------------------------------------------------------------------------------------

bool TRegexEngine::Exec(std::string_view subject) {
    subject = CutAtNul(subject);
    // The limit keeps later offsets within a 32-bit int. An empty match at the end of the longest
    // subject makes ExecNext compute INT32_MAX - 2 + 2, which still fits. A longer text is refused
    // before the stored subject is touched.
    if (subject.size() > size_t(INT32_MAX - 2)) RaiseError(ErrOutOfMemory);
    try {
        // assign() reuses the buffer when it is large enough
        d->input.assign(subject);
    } catch (const std::bad_alloc&) {
        // Without a subject the Match methods return -1 or an empty text instead of using old
        // registers with it.
        d->hasInput = false;
        RaiseError(ErrOutOfMemory);
    }
    d->hasInput = true;
    d->state.requiredFrom = d->state.requiredAt = -1;
    // Setting the flag first forces the fill, whatever state the last search left behind.
    d->state.registersDirty = true;
    d->state.ClearRegisters();
    return ExecPos(1);
}

bool TRegexEngine::ExecPos(int offset) {
    return d->ExecPrim(offset);
}

// Turns the 0-based exclusive end of the last match into the next 1-based offset. In "abc", a
// match of "b" has start 1 and end 2, so the search goes on at offset 3, the "c".
bool TRegexEngine::ExecNext() {
    if (d->state.GroupStart(0) < 0 || d->state.GroupEnd(0) < 0) RaiseError(ErrExecNextWithoutExec);
    int offset = d->state.GroupEnd(0) + 1;
    // An empty match would be found again at the same place, so the search moves one character
    // further.
    if (d->state.GroupEnd(0) == d->state.GroupStart(0)) ++offset;
    return ExecPos(offset);
}

int TRegexEngine::MatchStart(int n) const {
    // Both ends must be set, so a group that was entered but not completed counts as unset.
    if (n < 0 || n >= MaxGroups || !d->hasInput || d->state.GroupStart(n) < 0 ||
        d->state.GroupEnd(n) < 0)
        return -1;
    return d->state.GroupStart(n) + 1;
}

int TRegexEngine::MatchLength(int n) const {
    if (n < 0 || n >= MaxGroups || !d->hasInput || d->state.GroupStart(n) < 0 ||
        d->state.GroupEnd(n) < 0)
        return -1;
    return d->state.GroupEnd(n) - d->state.GroupStart(n);
}

std::string TRegexEngine::MatchText(int n) const {
    if (n < 0 || n >= MaxGroups || !d->hasInput || d->state.GroupStart(n) < 0 ||
        d->state.GroupEnd(n) < 0)
        return {};
    // A group end before its start can only come from a later iteration resetting the start;
    // report it as empty rather than reading outside the subject.
    if (d->state.GroupEnd(n) < d->state.GroupStart(n)) return {};
    // With start 1 and end 3, the subject "abc" yields two characters, "bc".
    return d->input.substr(size_t(d->state.GroupStart(n)),
                           size_t(d->state.GroupEnd(n) - d->state.GroupStart(n)));
}

int TRegexEngine::LastGroupIndex() const {
    if (!d->hasInput) return -1;
    // Searches downwards, so the first hit is the highest group set. Group 0 is not tested, and
    // the result 0 therefore does not prove that there was a match.
    for (int n = MaxGroups - 1; n >= 1; --n)
        if (d->state.GroupStart(n) >= 0 && d->state.GroupEnd(n) >= 0) return n;
    return 0;
}

bool TRegexEngine::HasInputString() const {
    return d->hasInput;
}
std::string_view TRegexEngine::InputString() const {
    // The view points into the stored subject, and the next Exec may overwrite or move those
    // bytes.
    return d->hasInput ? std::string_view(d->input) : std::string_view();
}

// ------------------------------------------------------------------------------------------

std::string TRegexEngine::StandardErrorText(int code) {
    switch (code) {
        case ErrNone:
            return "No errors";
        case ErrNullArgument:
            return "TRegexEngine(comp): Null Argument";
        case ErrTooBig:
            return "TRegexEngine(comp): Regexp Too Big";
        case ErrTooManyGroups:
            return "TRegexEngine(comp): ParseReg Too Many ()";
        case ErrUnmatchedParen:
            return "TRegexEngine(comp): ParseReg Unmatched ()";
        case ErrUnexpectedCloseParen:
            // Both parenthesis errors share one text, so only the code tells them apart.
            return "TRegexEngine(comp): ParseReg Unmatched ()";
        case ErrJunkOnEnd:
            return "TRegexEngine(comp): ParseReg Junk On End";
        case ErrOperandCouldBeEmpty:
            return "TRegexEngine(comp): *+ Operand Could Be Empty";
        case ErrNestedRepeat:
            return "TRegexEngine(comp): Nested *?+";
        case ErrBadHexDigit:
            return "TRegexEngine(comp): Bad Hex Digit";
        case ErrInvalidRange:
            return "TRegexEngine(comp): Invalid [] Range";
        case ErrClassTrailingBackslash:
            return "TRegexEngine(comp): Parse Atom Trailing \\";
        case ErrNoHexCode:
            return "TRegexEngine(comp): No Hex Code After \\x";
        case ErrHexCodeTooBig:
            return "TRegexEngine(comp): Hex Code After \\x Is Too Big";
        case ErrUnmatchedBracket:
            return "TRegexEngine(comp): Unmatched []";
        case ErrInternalUrp:
            return "TRegexEngine(comp): Internal Urp";
        case ErrRepeatFollowsNothing:
            return "TRegexEngine(comp): ?+*{ Follows Nothing";
        case ErrTrailingBackslash:
            return "TRegexEngine(comp): Trailing \\";
        case ErrInternalDisaster:
            return "TRegexEngine(comp): RarseAtom Internal Disaster";
        case ErrBracesTooBig:
            return "TRegexEngine(comp): BRACES Argument Too Big";
        case ErrBracesMinAboveMax:
            return "TRegexEngine(comp): BRACE Min Param Greater then Max";
        case ErrUnclosedComment:
            return "TRegexEngine(comp): Unclosed (?#Comment)";
        case ErrComplexBraces:
            return "TRegexEngine(comp): Complex braces and non-greedy operators are not enabled";
        case ErrUnknownModifier:
            return "TRegexEngine(comp): Urecognized Modifier";
        case ErrBadPairedSeparator:
            return "TRegexEngine(comp): LinePairedSeparator must countain two different chars or "
                   "no chars at all";
        case ErrRegRepeat:
            return "TRegexEngine(exec): RegRepeat Called Inappropriately";
        case ErrMemoryCorruption:
            return "TRegexEngine(exec): MatchPrim Memory Corruption";
        case ErrCorruptedPointers:
            return "TRegexEngine(exec): MatchPrim Corrupted Pointers";
        case ErrNoExpression:
            return "TRegexEngine(exec): Not Assigned Expression Property";
        case ErrCorruptedProgram:
            return "TRegexEngine(exec): Corrupted Program";
        case ErrNoInputString:
            return "TRegexEngine(exec): No Inpit String Specified";
        case ErrOffsetBelowOne:
            return "TRegexEngine(exec): Offset Must Be Greater Then 0";
        case ErrExecNextWithoutExec:
            return "TRegexEngine(exec): ExecNext Without Exec[Pos]";
        case ErrGetInputString:
            return "TRegexEngine(exec): GetInputString Without InputString";
        case ErrDumpCorruptedOpcode:
            return "TRegexEngine(dump): Corrupted Opcode";
        case ErrLoopStackExceeded:
            return "TRegexEngine(exec): Loop Stack Exceeded";
        case ErrLoopWithoutEntry:
            return "TRegexEngine(exec): Loop Without LoopEntry !";
        case ErrOutOfMemory:
            return "TRegexEngine: Out Of Memory";
        case ErrBacktrackLimit:
            return "TRegexEngine(exec): Backtracking Stack Exceeded";
        case ErrStepLimit:
            return "TRegexEngine(exec): Step Limit Exceeded";
        case ErrAborted:
            return "TRegexEngine(exec): Search Aborted";
        default:
            return "Unknown error";
    }
}

std::string TRegexEngine::ErrorText(int code) const {
    return StandardErrorText(code);
}

// Records the code and throws with the text from the virtual ErrorText, so a derived class can
// supply its own messages. An override of this method must not return either, because callers go
// on as if the bad case were gone.
void TRegexEngine::RaiseError(int code) {
    d->lastError = code;
    // Read before the throw, because BuildProgram resets the offset while the exception passes
    // through it.
    const int pos = ErrorOffset();
    std::string message = ErrorText(code);
    // Codes below 1000 get the position: ErrBadHexDigit at offset 5 ends in "Bad Hex Digit (pos
    // 5)". A bad paired separator also falls in this range and shows the offset 0 when nothing is
    // being compiled.
    if (code < 1000) message += " (pos " + std::to_string(pos) + ")";
    throw ERegexEngine(code, pos, message);
}

int TRegexEngine::ErrorOffset() const {
    return d->errorOffset;
}

void TRegexEngine::SetStepLimit(uint64_t steps) {
    d->state.stepLimit = steps;
}
void TRegexEngine::SetAbortFlag(const std::atomic<bool>* flag) {
    d->state.abortFlag = flag;
}
void TRegexEngine::SetBacktrackMemoryLimit(size_t bytes) {
    // The limit is kept in 4-byte entries with a floor of 64. 1000 bytes give 250 entries, while
    // 100 bytes would give 25 and are raised to 64.
    d->state.stackLimit = std::max<size_t>(bytes / sizeof(int32_t), 64);
}

int TRegexEngine::LastError() const {
    return d->lastError;
}

const std::vector<uint8_t>& TRegexEngine::Program() const {
    return d->program.bytes;
}
unsigned char TRegexEngine::StartLiteralChar() const {
    return d->program.startLiteralChar;
}
bool TRegexEngine::AnchoredAtStart() const {
    return d->program.anchoredAtStart;
}
std::string TRegexEngine::RequiredLiteral() const {
    // DiscardProgram leaves the old offset in place, so an empty program must be ruled out before
    // the offset is used. The result is a copy and outlives the program.
    if (d->program.requiredLiteralOffset < 0 || d->program.Empty()) return {};
    return std::string(
        reinterpret_cast<const char*>(d->program.Data()) + d->program.requiredLiteralOffset,
        d->program.requiredLiteralLength);
}
const std::array<uint8_t, 32>& TRegexEngine::StartCharSet() const {
    return d->program.startCharSet;
}
