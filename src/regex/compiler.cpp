// Two-pass compiler from expression text to the byte program. The first pass only counts
// bytes, so the program is allocated once at its exact size; the second pass writes and links.
#include <algorithm>
#include <cstring>
#include <new>

#include "regex/engine_impl.h"

namespace rx {
namespace {

// Flags that the parse methods hand upward. Without this one the piece may match nothing, and
// ParseQuantified() refuses to repeat it with anything but '?'.
constexpr int kNonEmpty = 1;
// The operand fits the compact repeat nodes, which sit directly before it and need no links back.
constexpr int kOneChar = 2;
// The expression can begin with a repeat; Compile() passes this on to ComputeStartOptimisations().
constexpr int kLeadingRepeat = 4;

constexpr int32_t kSizingMarker = -1;  // node "address" returned while counting

// A literal run ends at the first of these. ']' and '}' are missing on purpose of the grammar:
// outside a class or braces they are ordinary characters.
const char kMeta[] = "^$.[()|?+*\\{";

// strchr() also finds the terminating NUL, so the end of the text has to be ruled out first.
bool IsMeta(char c) {
    return c != '\0' && std::strchr(kMeta, c) != nullptr;
}
bool IsRepeatOp(char c) {
    return c == '*' || c == '+' || c == '?' || c == '{';
}
bool IsXSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The escapes that compile to a node of their own: the assertions, which match no character,
// and the digit classes.
struct NodeEscape {
    char letter;
    Opcode op;
    // Assertions consume nothing, so ParseAtom() clears their flags and "\b*" is refused as a
    // repeat of something empty.
    bool assertion;
};
constexpr NodeEscape kNodeEscapes[] = {
    {'A', OpInputStart, true},      {'Z', OpInputEnd, true}, {'b', OpWordBoundary, true},
    {'B', OpNotWordBoundary, true}, {'d', OpDigit, false},   {'D', OpNotDigit, false},
};

const NodeEscape* FindNodeEscape(char letter) {
    for (const NodeEscape& e : kNodeEscapes)
        if (e.letter == letter) return &e;
    return nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parser proper: one pass over the expression, counting bytes (sizing) or writing them.
class Compiler {
  public:
    // The sizing pass gets an empty program and must not touch it; what it counts is read through
    // Size().
    Compiler(const char* text, uint32_t modifiers, const Settings& settings, TRegexEngine& owner,
             int& errorOffset, std::vector<uint8_t>& program, bool sizing)
        : start_(text),
          pos_(text),
          parseModifiers_(modifiers),
          settings_(settings),
          owner_(owner),
          errorOffset_(errorOffset),
          program_(program),
          sizing_(sizing) {}

    // Parses the whole expression behind the magic byte; returns the top level's flags.
    int ParseProgram() {
        // The magic byte takes index 0, so the first node of the program stands at index 1.
        AppendByte(kProgramMagic);
        int32_t node;
        return ParseReg(false, node);
    }
    // Bytes counted by a sizing pass.
    int64_t Size() const { return programSize_; }

  private:
    const char* const start_;
    const char* pos_;  // the parse position
    int groupCounter_ = 1;
    uint32_t parseModifiers_;
    const Settings& settings_;
    TRegexEngine& owner_;
    int& errorOffset_;
    std::vector<uint8_t>& program_;
    // Both passes run the same parse code and have to take the same branches; only the low-level
    // append, insert and link steps look at this.
    const bool sizing_;
    size_t emitPos_ = 0;
    int64_t programSize_ = 0;

    // Stores the offset before raising, since RaiseError() must not return: coming back from it
    // would run into __builtin_unreachable(), which is undefined behaviour. Callers move pos_
    // first when the error belongs elsewhere.
    [[noreturn]] void Fail(int code) {
        errorOffset_ = int(pos_ - start_);
        owner_.RaiseError(code);
        __builtin_unreachable();
    }
    char Cur() const { return *pos_; }
    bool Sizing() const { return sizing_; }
    uint8_t* P() { return program_.data(); }

    // Writes an opcode with a next offset of 0, which stands for "no next node" until LinkTail()
    // fills it in. The returned index is usable only in the writing pass.
    int32_t AppendNode(uint8_t op) {
        if (Sizing()) {
            programSize_ += kHeader;
            return kSizingMarker;
        }
        const int32_t at = int32_t(emitPos_);
        P()[at] = op;
        SetNextOffset(P(), at, 0);
        emitPos_ += kHeader;
        return at;
    }
    void AppendByte(uint8_t b) {
        if (Sizing()) {
            programSize_ += 1;
            return;
        }
        P()[emitPos_++] = b;
    }
    void AppendI32(int32_t v) {
        if (Sizing()) {
            programSize_ += 4;
            return;
        }
        WriteI32(P() + emitPos_, v);
        emitPos_ += 4;
    }
    // Opens a gap of `size` bytes in front of an operand that reaches to the end of what is
    // written so far. Next offsets are relative, so links inside the moved bytes stay right, while
    // the index `operand` now names the new node.
    void InsertNodeBefore(uint8_t op, int32_t operand, int size) {
        if (Sizing()) {
            programSize_ += size;
            return;
        }
        std::memmove(P() + operand + size, P() + operand, emitPos_ - size_t(operand));
        P()[operand] = op;
        std::memset(P() + operand + 1, 0, size_t(size - 1));  // no next node, no operands
        emitPos_ += size_t(size);
    }
    int32_t NextNode(int32_t node) const { return rx::NextNode(program_.data(), node); }
    // Follows the chain from `node` to its last node and links that one to `target`. The offset is
    // relative to the last node and negative for a jump back.
    void LinkTail(int32_t node, int32_t target) {
        if (Sizing()) return;
        int32_t scan = node;
        for (int32_t next = NextNode(scan); next >= 0; next = NextNode(scan)) scan = next;
        SetNextOffset(P(), scan, target - scan);
    }
    // A branch's operand starts right behind its header and has a chain of its own, apart from the
    // chain of alternatives. Nodes of other kinds are left alone, so callers may pass a whole
    // chain through here.
    void LinkOperandTail(int32_t node, int32_t target) {
        if (Sizing() || P()[node] != OpBranch) return;
        LinkTail(node + kHeader, target);
    }

    int ParseReg(bool inGroup, int32_t& node);
    int ParseAlternative(int32_t& node);
    int ParseQuantified(int32_t& node);
    int ParseAtom(int32_t& node);
    uint8_t DecodeEscape();
    int32_t ParseClass();
    int32_t EmitCharList(const std::string& chars, bool negated);
    void AddLoopNodes(int32_t atom, int32_t min, int32_t max, bool nonGreedy);
    bool ParseBraces(int32_t& min, int32_t& max);

    // Member set of the class being built.
    struct ClassBuilder {
        uint8_t set[32];
        int count = 0;
        bool caseInsensitive = false;
    };
    void AddMember(ClassBuilder& cb, uint8_t c) const;
    void AddMemberCased(ClassBuilder& cb, uint8_t c) const {
        AddMember(cb, c);
        if (cb.caseInsensitive) AddMember(cb, settings_.flipTable[c]);
    }
    int32_t EmitClass(ClassBuilder& cb, bool negated);
};

// Parses alternatives separated by '|', either the whole expression or the inside of a group
// behind its '('. The branches are chained by their next links, and every branch's operand is led
// to the common closing node, so that matching goes on at one place whichever alternative fits.
int Compiler::ParseReg(bool inGroup, int32_t& node) {
    int flags = kNonEmpty;
    // Inline modifiers such as "(?i)" hold only to the end of the group they stand in; the saved
    // value is put back at the end.
    const uint32_t savedModifiers = parseModifiers_;
    int32_t ret = -1;
    int group = 0;
    if (inGroup) {
        // Groups are numbered from 1 in the order of their '('. Numbers 1 to 14 are accepted and
        // the fifteenth '(' fails, in the sizing pass already.
        if (groupCounter_ > 14) Fail(TRegexEngine::ErrTooManyGroups);
        group = groupCounter_++;
        ret = AppendNode(uint8_t(OpOpenBase + group));
    }
    int32_t br;
    int brFlags = ParseAlternative(br);
    if (inGroup)
        LinkTail(ret, br);
    else
        ret = br;
    // One alternative that may be empty makes the whole expression possibly empty, whereas a
    // single one with a leading repeat is enough to set that flag.
    if (!(brFlags & kNonEmpty)) flags &= ~kNonEmpty;
    flags |= brFlags & kLeadingRepeat;
    int32_t lastBr = br;  // the chain from ret ends here; linking to it directly saves a walk
    while (Cur() == '|') {
        ++pos_;
        brFlags = ParseAlternative(br);
        LinkTail(lastBr, br);
        lastBr = br;
        if (!(brFlags & kNonEmpty)) flags &= ~kNonEmpty;
        flags |= brFlags & kLeadingRepeat;
    }
    const int32_t ender = AppendNode(inGroup ? uint8_t(OpCloseBase + group) : uint8_t(OpEnd));
    LinkTail(ret, ender);
    // The chain also holds the group's opening node and the closing node itself; LinkOperandTail()
    // passes over both, as they are no branches.
    if (!Sizing())
        for (int32_t scan = ret; scan >= 0; scan = NextNode(scan)) LinkOperandTail(scan, ender);
    if (inGroup) {
        if (Cur() != ')') Fail(TRegexEngine::ErrUnmatchedParen);
        ++pos_;
    } else if (Cur() != '\0') {
        Fail(Cur() == ')' ? TRegexEngine::ErrUnexpectedCloseParen : TRegexEngine::ErrJunkOnEnd);
    }
    parseModifiers_ = savedModifiers;
    node = ret;
    return flags;
}

// Parses pieces up to '|', ')' or the end and chains them behind one OpBranch. It is non-empty as
// soon as one piece is.
int Compiler::ParseAlternative(int32_t& node) {
    int flags = 0;
    const int32_t ret = AppendNode(OpBranch);
    // Must differ from kSizingMarker (-1), which the pieces return while counting; otherwise the
    // sizing pass would take every piece for the first and add an OpEmpty that the writing pass
    // does not.
    int32_t chain = -2;  // -2: no piece yet
    while (Cur() != '\0' && Cur() != '|' && Cur() != ')') {
        int32_t latest;
        const int pieceFlags = ParseQuantified(latest);
        flags |= pieceFlags & kNonEmpty;
        // Only the first piece decides about a leading repeat; it needs no link, since it follows
        // the branch header directly as its operand.
        if (chain == -2)
            flags |= pieceFlags & kLeadingRepeat;
        else
            LinkTail(chain, latest);
        chain = latest;
    }
    // Gives an empty alternative, as in "a|", an operand that ParseReg() can link onwards.
    if (chain == -2) AppendNode(OpEmpty);
    node = ret;
    return flags;
}

// "{3}" gives 3 and 3, "{2,5}" gives 2 and 5, "{2,}" gives 2 and kLoopInfinite. "{,5}" and "{x"
// are no braces, so the '{' is read as text.
bool Compiler::ParseBraces(int32_t& min, int32_t& max) {
    // parsePos is at '{'. Returns false (parsePos unchanged) when it does not start braces.
    const char* p = pos_ + 1;
    const char* minStart = p;
    while (*p >= '0' && *p <= '9') ++p;
    const char* minEnd = p;
    if (minEnd == minStart || (*p != '}' && *p != ',')) return false;
    const char* maxStart = nullptr;
    const char* maxEnd = nullptr;
    if (*p == ',') {
        ++p;
        maxStart = p;
        while (*p >= '0' && *p <= '9') ++p;
        maxEnd = p;
        if (*p != '}') return false;
    }
    auto number = [&](const char* a, const char* b) -> int32_t {
        // Eight digits make at most 99999999, which fits an int32_t, so the sum below cannot
        // overflow.
        if (b - a > 8) {
            pos_ = b;
            Fail(TRegexEngine::ErrBracesTooBig);
        }
        int32_t v = 0;
        for (; a < b; ++a) v = v * 10 + (*a - '0');
        return v;
    };
    min = number(minStart, minEnd);
    if (!maxStart)
        max = min;
    else if (maxEnd == maxStart)
        max = kLoopInfinite;
    else
        max = number(maxStart, maxEnd);
    // Stays on the '}' so that the caller can step over it just as over a one-character operator.
    pos_ = p;  // at '}'
    if (max < min) {
        ++pos_;
        Fail(TRegexEngine::ErrBracesMinAboveMax);
    }
    return true;
}

// Builds a counted loop around operands the compact nodes cannot take: OpLoopEntry, the body, then
// the loop node with min, max and the way back to the body. The entry has to go in first, because
// it moves the body and so fixes where the loop node lands.
void Compiler::AddLoopNodes(int32_t atom, int32_t min, int32_t max, bool nonGreedy) {
    InsertNodeBefore(OpLoopEntry, atom, kHeader);
    const int32_t loop = AppendNode(nonGreedy ? OpLoopNonGreedy : OpLoop);
    AppendI32(min);
    AppendI32(max);
    // Distance from the loop node back to the body, which now starts one header behind `atom`. It
    // is negative, and relative like the next links, so a later insertion in front of the whole
    // loop does not spoil it.
    AppendI32(Sizing() ? 0 : (atom + kHeader) - loop);
    LinkTail(atom, loop);            // OpLoopEntry -> loop node
    LinkTail(atom + kHeader, loop);  // body's last node -> loop node
}

// Parses one atom and the repeat operator behind it, if there is one. The operator is read after
// its operand has been written, so nodes are inserted in front of the atom; `node` stays the same
// index and then names the outermost node.
int Compiler::ParseQuantified(int32_t& node) {
    int32_t ret;
    int flags = ParseAtom(ret);
    node = ret;
    const char op = Cur();
    if (!IsRepeatOp(op)) return flags;
    // An unbounded repeat of something that matches nothing would never advance. '?' tries its
    // operand at most once and is exempt.
    if (op != '?' && !(flags & kNonEmpty)) Fail(TRegexEngine::ErrOperandCouldBeEmpty);

    const bool oneChar = (flags & kOneChar) != 0;
    // Without ModifierG all repeats are non-greedy, and a '?' behind the operator does not turn
    // that round.
    const bool gOff = !(parseModifiers_ & TRegexEngine::ModifierG);
    int pieceFlags = 0;
    int32_t min = 0, max = 0;
    if (op == '{') {
        const char* bracePos = pos_;
        if (!ParseBraces(min, max)) {
            pos_ = bracePos;
            return flags;  // the '{' starts a literal run in the next piece
        }
        // parsePos at '}'
    }
    // Looks past the operator or the '}'. At the end of the text this reads the terminating NUL at
    // worst.
    const bool nonGreedy = pos_[1] == '?' || gOff;
    switch (op) {
        case '*':
            pieceFlags = kLeadingRepeat;
            if (oneChar) {
                InsertNodeBefore(nonGreedy ? OpStarNonGreedy : OpStar, ret, kHeader);
            } else if (nonGreedy) {
                AddLoopNodes(ret, 0, kLoopInfinite, true);
            } else {  // x* as (x back | empty)
                // Gives OpBranch, x, OpBack, OpBranch, OpEmpty. The first LinkOperandTail() leads
                // x to OpBack, which makes OpBack the tail; the second therefore links OpBack to
                // the first branch. Swapping them would send x straight back. The last two links
                // join the second branch to the first and add the common exit.
                InsertNodeBefore(OpBranch, ret, kHeader);
                const int32_t back = AppendNode(OpBack);
                LinkOperandTail(ret, back);
                LinkOperandTail(ret, ret);
                LinkTail(ret, AppendNode(OpBranch));
                LinkTail(ret, AppendNode(OpEmpty));
            }
            break;
        case '+':
            pieceFlags = kNonEmpty | kLeadingRepeat;
            if (oneChar) {
                InsertNodeBefore(nonGreedy ? OpPlusNonGreedy : OpPlus, ret, kHeader);
            } else if (nonGreedy) {
                AddLoopNodes(ret, 1, kLoopInfinite, true);
            } else {  // x+ as x (back | empty)
                // Here x stands first, so it must match once before the choice. OpBack lies
                // directly behind the branch `next` and is its operand: it returns to x, while the
                // second branch leaves through OpEmpty. Both ways out end in the chain that starts
                // at `ret`.
                const int32_t next = AppendNode(OpBranch);
                LinkTail(ret, next);
                LinkTail(AppendNode(OpBack), ret);
                LinkTail(next, AppendNode(OpBranch));
                LinkTail(ret, AppendNode(OpEmpty));
            }
            break;
        case '?':
            pieceFlags = 0;
            // x and the empty alternative both end at the same OpEmpty, from where the next piece
            // is linked. Its place is kept in `empty` because two chains have to reach it.
            if (!nonGreedy) {  // x? as (x | empty)
                InsertNodeBefore(OpBranch, ret, kHeader);
                LinkTail(ret, AppendNode(OpBranch));
                const int32_t empty = AppendNode(OpEmpty);
                LinkTail(ret, empty);
                LinkOperandTail(ret, empty);
            } else if (oneChar) {
                // A non-greedy "x?" on one character is written as the braces {0,1}. The insertion
                // clears the bounds, so they are set afterwards, and only when there is a program
                // to write to.
                InsertNodeBefore(OpBracesNonGreedy, ret, kBracesHeader);
                if (!Sizing()) SetRepeatBounds(P(), ret, 0, 1);
            } else {
                AddLoopNodes(ret, 0, 1, true);
            }
            break;
        default:  // braces
            pieceFlags = max > 0 ? (kNonEmpty | kLeadingRepeat) : 0;
            if (oneChar) {
                InsertNodeBefore(nonGreedy ? OpBracesNonGreedy : OpBraces, ret, kBracesHeader);
                if (!Sizing()) SetRepeatBounds(P(), ret, min, max);
            } else {
                // The bounds sit in the loop node at the end of the body, not in a header in front
                // as for a single character.
                AddLoopNodes(ret, min, max, nonGreedy);
            }
            break;
    }
    // First the operator, then its non-greedy mark; another operator behind these, as in "a**" or
    // "a+?*", is refused.
    ++pos_;  // the operator, or the '}'
    if (Cur() == '?') ++pos_;
    if (IsRepeatOp(Cur())) Fail(TRegexEngine::ErrNestedRepeat);
    return pieceFlags;
}

// Turns an escape into one byte. A letter without a meaning here stands for itself, so "\." gives
// a plain '.'. Shared by literals, class members and range ends.
uint8_t Compiler::DecodeEscape() {
    // parsePos is at the character after '\'; leaves it on the escape's last character.
    const char c = Cur();
    switch (c) {
        case 'a':
            return 7;
        case 'e':
            return 27;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'x':
            break;
        default:
            return uint8_t(c);
    }
    const char* p = pos_ + 1;
    // Moves the parse position first, so that the reported offset lies just behind the offending
    // digit, or at the end of the text if that came too early.
    auto failAt = [&](const char* at, int code) {
        pos_ = at;
        Fail(code);
    };
    if (*p == '\0') failAt(p, TRegexEngine::ErrNoHexCode);
    if (*p == '{') {
        int value = 0;
        ++p;
        for (;; ++p) {
            if (*p == '\0') failAt(p, TRegexEngine::ErrNoHexCode);
            if (*p == '}') break;
            const int h = HexValue(*p);
            if (h < 0) failAt(p + 1, TRegexEngine::ErrBadHexDigit);
            // Checked before the next digit is added: "\x{FF}" goes 0, 15, 255 and passes, a third
            // significant digit meets 255 and fails. Leading zeros do no harm.
            if (value >= 16) failAt(p + 1, TRegexEngine::ErrHexCodeTooBig);
            value = value * 16 + h;
        }
        pos_ = p;
        return uint8_t(value);
    }
    // Exactly two digits are taken: "\x41" gives 4 * 16 + 1 = 65, and further digits are text. The
    // position is left on the second one.
    const int h1 = HexValue(p[0]);
    if (h1 < 0) failAt(p + 1, TRegexEngine::ErrBadHexDigit);
    if (p[1] == '\0') failAt(p + 1, TRegexEngine::ErrNoHexCode);
    const int h2 = HexValue(p[1]);
    if (h2 < 0) failAt(p + 2, TRegexEngine::ErrBadHexDigit);
    pos_ = p + 1;
    return uint8_t(h1 * 16 + h2);
}

// Counts distinct bytes only, since EmitClass() chooses the node by `count`; a repeated member
// must not push a small class over the limit.
void Compiler::AddMember(ClassBuilder& cb, uint8_t c) const {
    if (c == 0) return;  // NUL never matches
    if (BitTest(cb.set, c)) return;
    BitSet(cb.set, c);
    ++cb.count;
}

// Four or more members become a 32-byte bitmap with one bit for each byte value, and negation is
// worked into the bits. Up to three are stored as plain bytes, with negation in the opcode.
int32_t Compiler::EmitClass(ClassBuilder& cb, bool negated) {
    if (cb.count > 3) {
        const int32_t node = AppendNode(OpFullSet);
        for (int i = 0; i < 32; ++i) AppendByte(negated ? uint8_t(~cb.set[i]) : cb.set[i]);
        return node;
    }
    const int32_t node = AppendNode(negated ? OpTinySetNot : OpTinySet);
    uint8_t members[3] = {0, 0, 0};
    int k = 0;
    for (int c = 1; c < 256 && k < 3; ++c)
        if (BitTest(cb.set, uint8_t(c))) members[k++] = uint8_t(c);
    // The node has room for three bytes, so the last member is repeated: a class of 'a' and 'b' is
    // stored as a, b, b. With no members there is nothing to repeat, and index k - 1 would be out
    // of range.
    for (int i = k; i < 3 && k > 0; ++i) members[i] = members[k - 1];
    for (uint8_t m : members) AppendByte(m);
    return node;
}

// Used for "\s" and "\w" outside a class. The list is taken as configured: ModifierI adds no
// other-case letters here, unlike in ParseClass().
int32_t Compiler::EmitCharList(const std::string& chars, bool negated) {
    ClassBuilder cb{};
    std::memset(cb.set, 0, sizeof cb.set);
    for (unsigned char c : chars) AddMember(cb, c);
    return EmitClass(cb, negated);
}

// Collects the members into a bit set, then lets EmitClass() pick the node. `last` and
// `rangeAllowed` remember whether the item before a '-' can start a range.
int32_t Compiler::ParseClass() {
    // parsePos is after '['.
    bool negated = false;
    if (Cur() == '^') {
        negated = true;
        ++pos_;
    }
    ClassBuilder cb{};
    std::memset(cb.set, 0, sizeof cb.set);
    cb.caseInsensitive = (parseModifiers_ & TRegexEngine::ModifierI) != 0;
    bool rangeAllowed = false;
    uint8_t last = 0;
    auto single = [&](uint8_t c) {
        AddMemberCased(cb, c);
        rangeAllowed = true;
        last = c;
    };
    // A list has no single last member, so a '-' after "\w" is an ordinary character.
    auto addList = [&](const std::string& chars) {
        for (unsigned char c : chars) AddMemberCased(cb, c);
        rangeAllowed = false;
    };
    // A ']' in first place, also behind '^', is a member: "[]a]" holds ']' and 'a'.
    if (Cur() == ']') {
        single(']');
        ++pos_;
    }
    while (Cur() != '\0' && Cur() != ']') {
        const char c = Cur();
        // '-' makes a range only between two items. At the start, before the closing ']', or right
        // after a range or a list it falls through and becomes a member.
        if (c == '-' && rangeAllowed && pos_[1] != '\0' && pos_[1] != ']') {
            ++pos_;  // the '-'
            if (Cur() == '\\' && pos_[1] != '\0' && std::strchr("dDsSwW", pos_[1]) != nullptr) {
                single('-');  // the escape is read as the next item
                continue;
            }
            uint8_t end;
            if (Cur() == '\\') {
                ++pos_;
                if (Cur() == '\0') Fail(TRegexEngine::ErrClassTrailingBackslash);
                end = DecodeEscape();
            } else {
                end = uint8_t(Cur());
            }
            ++pos_;
            const uint8_t b = last;
            const bool r = (parseModifiers_ & TRegexEngine::ModifierR) != 0;
            // The counter is an int: a uint8_t would wrap from 255 to 0 and never pass an upper
            // end of 255.
            auto addRange = [&](int from, int to) {
                for (int x = from; x <= to; ++x) AddMemberCased(cb, uint8_t(x));
            };
            // ModifierR widens three exact ranges by bytes that lie outside them. The third runs
            // from 0xE0 to 0xDF, which is backwards, so it has to be caught before the order check
            // below.
            if (r && b == 0xE0 && end == 0xFF) {
                addRange(0xE0, 0xFF);
                AddMemberCased(cb, 0xB8);
            } else if (r && b == 0xC0 && end == 0xDF) {
                addRange(0xC0, 0xDF);
                AddMemberCased(cb, 0xA8);
            } else if (r && b == 0xE0 && end == 0xDF) {
                addRange(0xE0, 0xFF);
                AddMemberCased(cb, 0xB8);
                addRange(0xC0, 0xDF);
                AddMemberCased(cb, 0xA8);
            } else {
                if (end < b) Fail(TRegexEngine::ErrInvalidRange);
                addRange(b, end);
            }
            // In "[a-f-k]" the second '-' is thus a member and not the start of a range from 'f'.
            rangeAllowed = false;
            continue;
        }
        if (c == '\\') {
            ++pos_;
            const char esc = Cur();
            if (esc == '\0') Fail(TRegexEngine::ErrClassTrailingBackslash);
            if (esc == 'd') {
                addList("0123456789");
            } else if (esc == 's') {
                addList(settings_.spaceChars);
            } else if (esc == 'w') {
                addList(settings_.wordChars);
            } else {
                single(DecodeEscape());
            }
            ++pos_;
            continue;
        }
        single(uint8_t(c));
        ++pos_;
    }
    // The loop ends at ']' or at the end of the text; only the first closes the class.
    if (Cur() == '\0') Fail(TRegexEngine::ErrUnmatchedBracket);
    ++pos_;  // ']'
    return EmitClass(cb, negated);
}

// Parses the smallest unit a repeat can apply to, writes its node and reports with flags what
// ParseQuantified() may do with it. The first character is consumed at once, so the cases below
// look at what follows it.
int Compiler::ParseAtom(int32_t& node) {
    const char first = Cur();
    ++pos_;
    const uint32_t mods = parseModifiers_;
    // ModifierM has an effect only when some line break is configured; otherwise '^' and '$' mean
    // the ends of the input.
    const bool lineMode = (mods & TRegexEngine::ModifierM) &&
                          (!settings_.lineBreakChars.empty() || settings_.pairedSet);
    switch (first) {
        case '\0':
        case '|':
        case ')':
            // ParseAlternative() stops at these three before it asks for a piece, so arriving here
            // means the parser itself is at fault.
            Fail(TRegexEngine::ErrInternalUrp);
        case '^':
            node = AppendNode(lineMode ? OpLineStart : OpInputStart);
            return 0;
        case '$':
            node = AppendNode(lineMode ? OpLineEnd : OpInputEnd);
            return 0;
        case '.':
            if (mods & TRegexEngine::ModifierS) {
                node = AppendNode(OpAnyChar);
                return kNonEmpty | kOneChar;
            }
            // Not marked kOneChar, so a repeat of this node is built from branches or loop nodes
            // instead of the compact form.
            node = AppendNode(OpAnyButSeparator);
            return kNonEmpty;
        case '[':
            node = ParseClass();
            return kNonEmpty | kOneChar;
        case '(':
            if (Cur() == '?') {
                // The comment ends at the first ')', whatever stands before it. It still gets a
                // node, because the caller links every piece into its chain.
                if (pos_[1] == '#') {
                    const char* close = std::strchr(pos_, ')');
                    if (!close) {
                        pos_ += std::strlen(pos_);
                        Fail(TRegexEngine::ErrUnclosedComment);
                    }
                    pos_ = close + 1;
                    node = AppendNode(OpComment);
                    return 0;
                }
                const char* letters = pos_ + 1;
                const char* close = std::strchr(letters, ')');
                uint32_t bits = parseModifiers_;
                if (!close) {
                    pos_ = letters + std::strlen(letters);
                    Fail(TRegexEngine::ErrUnknownModifier);
                }
                if (!TRegexEngine::ParseModifierLetters(
                        std::string_view(letters, size_t(close - letters)), bits)) {
                    // Finds the first letter that is no modifier. The search stops at the closing
                    // ')' at the latest, since that is not in the list either.
                    const char* bad = letters;
                    while (std::strchr("irsgmxIRSGMX-", *bad)) ++bad;
                    pos_ = bad + 1;
                    Fail(TRegexEngine::ErrUnknownModifier);
                }
                // Holds for what follows in the same group; ParseReg() restores the former value
                // when that ends.
                parseModifiers_ = bits;
                pos_ = close + 1;
                node = AppendNode(OpComment);
                return 0;
            } else {
                int32_t n;
                const int flags = ParseReg(true, n);
                node = n;
                // A group is not a one-character operand even if it holds just one, as its opening
                // and closing nodes have to run in every round.
                return flags & (kNonEmpty | kLeadingRepeat);
            }
        case '*':
        case '+':
        case '?':
            Fail(TRegexEngine::ErrRepeatFollowsNothing);
        case '\\': {
            const char esc = Cur();
            if (esc == '\0') Fail(TRegexEngine::ErrTrailingBackslash);
            const bool ci = (mods & TRegexEngine::ModifierI) != 0;
            int flags = kNonEmpty | kOneChar;
            // A reference has one digit: "\12" is group 1 followed by the text "2".
            if (esc >= '1' && esc <= '9') {
                node = AppendNode(ci ? OpBackRefCI : OpBackRef);
                AppendByte(uint8_t(esc - '0'));
            } else if (const NodeEscape* e = FindNodeEscape(esc)) {
                node = AppendNode(e->op);
                if (e->assertion) flags = 0;
            } else if (esc == 's' || esc == 'S') {
                node = EmitCharList(settings_.spaceChars, esc == 'S');
            } else if (esc == 'w' || esc == 'W') {
                node = EmitCharList(settings_.wordChars, esc == 'W');
            } else {
                // A single character is stored like a literal run, with a closing NUL.
                const uint8_t c = DecodeEscape();
                node = AppendNode(ci ? OpLiteralCI : OpLiteral);
                AppendByte(c);
                AppendByte(0);
            }
            ++pos_;
            return flags;
        }
        default:
            break;
    }
    // x-mode whitespace and comments, or a literal run.
    const char* start = pos_ - 1;
    const bool xMode = (mods & TRegexEngine::ModifierX) != 0;
    // Blanks and '#' comments of ModifierX are skipped as a piece of their own. OpComment matches
    // nothing, hence no flags.
    if (xMode && (IsXSpace(first) || first == '#')) {
        const char* p = start;
        if (first == '#') {
            while (*p && *p != '\r' && *p != '\n') ++p;
            while (*p == '\r' || *p == '\n') ++p;
        } else {
            while (IsXSpace(*p)) ++p;
        }
        pos_ = p;
        node = AppendNode(OpComment);
        return 0;
    }
    size_t len = 0;
    while (start[len] != '\0' && !IsMeta(start[len])) ++len;
    // Only a '{' that did not start valid braces gets here. It is taken as text, and the run goes
    // on to the next special character.
    if (len == 0) {
        if (*start != '{') Fail(TRegexEngine::ErrInternalDisaster);
        len = 1;
        while (start[len] != '\0' && !IsMeta(start[len])) ++len;
    }
    // A repeat applies to the last character only: for "abc*" the run has length 3 and is cut to
    // "ab", and the next piece is "c" with its '*'.
    if (len > 1 && IsRepeatOp(start[len])) --len;
    const int flags = kNonEmpty | (len == 1 ? kOneChar : 0);
    node = AppendNode((mods & TRegexEngine::ModifierI) ? OpLiteralCI : OpLiteral);
    size_t i = 0;
    for (; i < len; ++i) {
        const char c = start[i];
        if (xMode && IsXSpace(c)) continue;
        // Stops before the '#', so that the next piece reads the comment from its start.
        if (xMode && c == '#') break;
        AppendByte(uint8_t(c));
    }
    // The literal carries no length; this NUL marks its end.
    AppendByte(0);
    pos_ = start + i;
    return flags;
}

}  // namespace

// Runs the parser twice over the same text with the same settings. Syntax errors come up in the
// sizing pass, before anything is allocated, and `out` is changed only after both passes have gone
// through.
void Compile(const char* text, uint32_t modifiers, const Settings& settings, TRegexEngine& owner,
             int& errorOffset, CompiledProgram& out) {
    // The first pass only counts, so that the program is allocated once at its exact size.
    std::vector<uint8_t> bytes;
    Compiler sizing(text, modifiers, settings, owner, errorOffset, bytes, true);
    sizing.ParseProgram();
    // The writing pass stores by index without checking the size, so both passes have to agree to
    // the byte.
    bytes.assign(size_t(sizing.Size()), 0);
    Compiler writing(text, modifiers, settings, owner, errorOffset, bytes, false);
    const int flags = writing.ParseProgram();
    out.bytes = std::move(bytes);
    out.modifiers = modifiers;
    // After success the offset is the length of the text, in place of an error position.
    errorOffset = int(std::strlen(text));
    ComputeStartOptimisations(out, settings, flags & kLeadingRepeat, owner);
}

}  // namespace rx
