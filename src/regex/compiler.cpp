// Two-pass compiler from expression text to the byte program. The first pass only counts
// bytes, so the program is allocated once at its exact size; the second pass writes and links.
#include <algorithm>
#include <cstring>
#include <new>

#include "regex/engine_impl.h"

using namespace rx_detail;

namespace {

constexpr int kNonEmpty = 1;
constexpr int kOneChar = 2;
constexpr int kLeadingRepeat = 4;

constexpr int32_t kSizingMarker = -1;  // node "address" returned while counting

const char kMeta[] = "^$.[()|?+*\\{";

bool IsMeta(char c) { return c != '\0' && std::strchr(kMeta, c) != nullptr; }
bool IsRepeatOp(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }
bool IsXSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The parser proper; works on the engine's compiler fields.
class Compiler {
public:
    explicit Compiler(TRegexEngine::Impl& e) : e_(e) {}

    int ParseReg(bool inGroup, int32_t& node);

private:
    TRegexEngine::Impl& e_;

    [[noreturn]] void Fail(int code) {
        e_.owner->RaiseError(code);
        __builtin_unreachable();
    }
    char Cur() const { return *e_.parsePos; }
    bool Sizing() const { return e_.sizing; }
    uint8_t* P() { return e_.program.data(); }

    int32_t AppendNode(uint8_t op) {
        if (Sizing()) {
            e_.programSize += kHeader;
            return kSizingMarker;
        }
        const int32_t at = int32_t(e_.emitPos);
        P()[at] = op;
        WriteI32(P() + at + 1, 0);
        e_.emitPos += kHeader;
        return at;
    }
    void AppendByte(uint8_t b) {
        if (Sizing()) {
            e_.programSize += 1;
            return;
        }
        P()[e_.emitPos++] = b;
    }
    void AppendI32(int32_t v) {
        if (Sizing()) {
            e_.programSize += 4;
            return;
        }
        WriteI32(P() + e_.emitPos, v);
        e_.emitPos += 4;
    }
    void InsertNodeBefore(uint8_t op, int32_t operand, int size) {
        if (Sizing()) {
            e_.programSize += size;
            return;
        }
        std::memmove(P() + operand + size, P() + operand, e_.emitPos - size_t(operand));
        P()[operand] = op;
        std::memset(P() + operand + 1, 0, size_t(size - 1));
        e_.emitPos += size_t(size);
    }
    int32_t NextNode(int32_t node) const {
        const int32_t off = ReadI32(e_.program.data() + node + 1);
        return off == 0 ? -1 : node + off;
    }
    void LinkTail(int32_t node, int32_t target) {
        if (Sizing()) return;
        int32_t scan = node;
        for (int32_t next = NextNode(scan); next >= 0; next = NextNode(scan)) scan = next;
        WriteI32(P() + scan + 1, target - scan);
    }
    void LinkOperandTail(int32_t node, int32_t target) {
        if (Sizing() || P()[node] != TRegexEngine::OpBranch) return;
        LinkTail(node + kHeader, target);
    }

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
        if (cb.caseInsensitive) AddMember(cb, e_.flipTable[c]);
    }
    int32_t EmitClass(ClassBuilder& cb, bool negated);
};

int Compiler::ParseReg(bool inGroup, int32_t& node) {
    int flags = kNonEmpty;
    const uint32_t savedModifiers = e_.parseModifiers;
    int32_t ret = -1;
    int group = 0;
    if (inGroup) {
        if (e_.groupCounter > 14) Fail(TRegexEngine::ErrTooManyGroups);
        group = e_.groupCounter++;
        ret = AppendNode(uint8_t(TRegexEngine::OpOpenBase + group));
    }
    int32_t br;
    int brFlags = ParseAlternative(br);
    if (inGroup)
        LinkTail(ret, br);
    else
        ret = br;
    if (!(brFlags & kNonEmpty)) flags &= ~kNonEmpty;
    flags |= brFlags & kLeadingRepeat;
    int32_t lastBr = br;  // the chain from ret ends here; linking to it directly saves a walk
    while (Cur() == '|') {
        ++e_.parsePos;
        brFlags = ParseAlternative(br);
        LinkTail(lastBr, br);
        lastBr = br;
        if (!(brFlags & kNonEmpty)) flags &= ~kNonEmpty;
        flags |= brFlags & kLeadingRepeat;
    }
    const int32_t ender =
        AppendNode(inGroup ? uint8_t(TRegexEngine::OpCloseBase + group) : uint8_t(TRegexEngine::OpEnd));
    LinkTail(ret, ender);
    if (!Sizing())
        for (int32_t scan = ret; scan >= 0; scan = NextNode(scan)) LinkOperandTail(scan, ender);
    if (inGroup) {
        if (Cur() != ')') Fail(TRegexEngine::ErrUnmatchedParen);
        ++e_.parsePos;
    } else if (Cur() != '\0') {
        Fail(Cur() == ')' ? TRegexEngine::ErrUnexpectedCloseParen : TRegexEngine::ErrJunkOnEnd);
    }
    e_.parseModifiers = savedModifiers;
    node = ret;
    return flags;
}

int Compiler::ParseAlternative(int32_t& node) {
    int flags = 0;
    const int32_t ret = AppendNode(TRegexEngine::OpBranch);
    int32_t chain = -2;  // -2: no piece yet
    while (Cur() != '\0' && Cur() != '|' && Cur() != ')') {
        int32_t latest;
        const int pieceFlags = ParseQuantified(latest);
        flags |= pieceFlags & kNonEmpty;
        if (chain == -2)
            flags |= pieceFlags & kLeadingRepeat;
        else
            LinkTail(chain, latest);
        chain = latest;
    }
    if (chain == -2) AppendNode(TRegexEngine::OpEmpty);
    node = ret;
    return flags;
}

bool Compiler::ParseBraces(int32_t& min, int32_t& max) {
    // parsePos is at '{'. Returns false (parsePos unchanged) when it does not start braces.
    const char* p = e_.parsePos + 1;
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
        if (b - a > 8) {
            e_.parsePos = b;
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
    e_.parsePos = p;  // at '}'
    if (max < min) {
        ++e_.parsePos;
        Fail(TRegexEngine::ErrBracesMinAboveMax);
    }
    return true;
}

void Compiler::AddLoopNodes(int32_t atom, int32_t min, int32_t max, bool nonGreedy) {
    InsertNodeBefore(TRegexEngine::OpLoopEntry, atom, kHeader);
    const int32_t loop = AppendNode(nonGreedy ? TRegexEngine::OpLoopNonGreedy : TRegexEngine::OpLoop);
    AppendI32(min);
    AppendI32(max);
    AppendI32(Sizing() ? 0 : (atom + kHeader) - loop);
    LinkTail(atom, loop);               // OpLoopEntry -> loop node
    LinkTail(atom + kHeader, loop);     // body's last node -> loop node
}

int Compiler::ParseQuantified(int32_t& node) {
    int32_t ret;
    int flags = ParseAtom(ret);
    node = ret;
    const char op = Cur();
    if (!IsRepeatOp(op)) return flags;
    if (op != '?' && !(flags & kNonEmpty)) Fail(TRegexEngine::ErrOperandCouldBeEmpty);

    const bool oneChar = (flags & kOneChar) != 0;
    const bool gOff = !(e_.parseModifiers & TRegexEngine::ModifierG);
    int pieceFlags = 0;
    int32_t min = 0, max = 0;
    if (op == '{') {
        const char* bracePos = e_.parsePos;
        if (!ParseBraces(min, max)) {
            e_.parsePos = bracePos;
            return flags;  // the '{' starts a literal run in the next piece
        }
        // parsePos at '}'
    }
    const bool nonGreedy = e_.parsePos[1] == '?' || gOff;
    switch (op) {
        case '*':
            pieceFlags = kLeadingRepeat;
            if (oneChar) {
                InsertNodeBefore(nonGreedy ? TRegexEngine::OpStarNonGreedy : TRegexEngine::OpStar,
                                 ret, kHeader);
            } else if (nonGreedy) {
                AddLoopNodes(ret, 0, kLoopInfinite, true);
            } else {  // x* as (x back | empty)
                InsertNodeBefore(TRegexEngine::OpBranch, ret, kHeader);
                const int32_t back = AppendNode(TRegexEngine::OpBack);
                LinkOperandTail(ret, back);
                LinkOperandTail(ret, ret);
                LinkTail(ret, AppendNode(TRegexEngine::OpBranch));
                LinkTail(ret, AppendNode(TRegexEngine::OpEmpty));
            }
            break;
        case '+':
            pieceFlags = kNonEmpty | kLeadingRepeat;
            if (oneChar) {
                InsertNodeBefore(nonGreedy ? TRegexEngine::OpPlusNonGreedy : TRegexEngine::OpPlus,
                                 ret, kHeader);
            } else if (nonGreedy) {
                AddLoopNodes(ret, 1, kLoopInfinite, true);
            } else {  // x+ as x (back | empty)
                const int32_t next = AppendNode(TRegexEngine::OpBranch);
                LinkTail(ret, next);
                LinkTail(AppendNode(TRegexEngine::OpBack), ret);
                LinkTail(next, AppendNode(TRegexEngine::OpBranch));
                LinkTail(ret, AppendNode(TRegexEngine::OpEmpty));
            }
            break;
        case '?':
            pieceFlags = 0;
            if (!nonGreedy) {  // x? as (x | empty)
                InsertNodeBefore(TRegexEngine::OpBranch, ret, kHeader);
                LinkTail(ret, AppendNode(TRegexEngine::OpBranch));
                const int32_t empty = AppendNode(TRegexEngine::OpEmpty);
                LinkTail(ret, empty);
                LinkOperandTail(ret, empty);
            } else if (oneChar) {
                InsertNodeBefore(TRegexEngine::OpBracesNonGreedy, ret, kBracesHeader);
                if (!Sizing()) {
                    WriteI32(P() + ret + kHeader, 0);
                    WriteI32(P() + ret + kHeader + 4, 1);
                }
            } else {
                AddLoopNodes(ret, 0, 1, true);
            }
            break;
        default:  // braces
            pieceFlags = max > 0 ? (kNonEmpty | kLeadingRepeat) : 0;
            if (oneChar) {
                InsertNodeBefore(nonGreedy ? TRegexEngine::OpBracesNonGreedy : TRegexEngine::OpBraces,
                                 ret, kBracesHeader);
                if (!Sizing()) {
                    WriteI32(P() + ret + kHeader, min);
                    WriteI32(P() + ret + kHeader + 4, max);
                }
            } else {
                AddLoopNodes(ret, min, max, nonGreedy);
            }
            break;
    }
    ++e_.parsePos;  // the operator, or the '}'
    if (Cur() == '?') ++e_.parsePos;
    if (IsRepeatOp(Cur())) Fail(TRegexEngine::ErrNestedRepeat);
    return pieceFlags;
}

uint8_t Compiler::DecodeEscape() {
    // parsePos is at the character after '\'; leaves it on the escape's last character.
    const char c = Cur();
    switch (c) {
        case 'a': return 7;
        case 'e': return 27;
        case 'f': return 12;
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        case 'x': break;
        default: return uint8_t(c);
    }
    const char* p = e_.parsePos + 1;
    auto failAt = [&](const char* at, int code) {
        e_.parsePos = at;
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
            if (value >= 16) failAt(p + 1, TRegexEngine::ErrHexCodeTooBig);
            value = value * 16 + h;
        }
        e_.parsePos = p;
        return uint8_t(value);
    }
    const int h1 = HexValue(p[0]);
    if (h1 < 0) failAt(p + 1, TRegexEngine::ErrBadHexDigit);
    if (p[1] == '\0') failAt(p + 1, TRegexEngine::ErrNoHexCode);
    const int h2 = HexValue(p[1]);
    if (h2 < 0) failAt(p + 2, TRegexEngine::ErrBadHexDigit);
    e_.parsePos = p + 1;
    return uint8_t(h1 * 16 + h2);
}

void Compiler::AddMember(ClassBuilder& cb, uint8_t c) const {
    if (c == 0) return;  // NUL never matches
    if (BitTest(cb.set, c)) return;
    BitSet(cb.set, c);
    ++cb.count;
}

int32_t Compiler::EmitClass(ClassBuilder& cb, bool negated) {
    if (cb.count > 3) {
        const int32_t node = AppendNode(TRegexEngine::OpFullSet);
        for (int i = 0; i < 32; ++i) AppendByte(negated ? uint8_t(~cb.set[i]) : cb.set[i]);
        return node;
    }
    const int32_t node = AppendNode(negated ? TRegexEngine::OpTinySetNot : TRegexEngine::OpTinySet);
    uint8_t members[3] = {0, 0, 0};
    int k = 0;
    for (int c = 1; c < 256 && k < 3; ++c)
        if (BitTest(cb.set, uint8_t(c))) members[k++] = uint8_t(c);
    for (int i = k; i < 3 && k > 0; ++i) members[i] = members[k - 1];
    for (uint8_t m : members) AppendByte(m);
    return node;
}

int32_t Compiler::EmitCharList(const std::string& chars, bool negated) {
    ClassBuilder cb{};
    std::memset(cb.set, 0, sizeof cb.set);
    for (unsigned char c : chars) AddMember(cb, c);
    return EmitClass(cb, negated);
}

int32_t Compiler::ParseClass() {
    // parsePos is after '['.
    bool negated = false;
    if (Cur() == '^') {
        negated = true;
        ++e_.parsePos;
    }
    ClassBuilder cb{};
    std::memset(cb.set, 0, sizeof cb.set);
    cb.caseInsensitive = (e_.parseModifiers & TRegexEngine::ModifierI) != 0;
    bool rangeAllowed = false;
    uint8_t last = 0;
    auto single = [&](uint8_t c) {
        AddMemberCased(cb, c);
        rangeAllowed = true;
        last = c;
    };
    auto addList = [&](const std::string& chars) {
        for (unsigned char c : chars) AddMemberCased(cb, c);
        rangeAllowed = false;
    };
    if (Cur() == ']') {
        single(']');
        ++e_.parsePos;
    }
    while (Cur() != '\0' && Cur() != ']') {
        const char c = Cur();
        if (c == '-' && rangeAllowed && e_.parsePos[1] != '\0' && e_.parsePos[1] != ']') {
            ++e_.parsePos;  // the '-'
            if (Cur() == '\\' && e_.parsePos[1] != '\0' &&
                std::strchr("dDsSwW", e_.parsePos[1]) != nullptr) {
                single('-');  // the escape is read as the next item
                continue;
            }
            uint8_t end;
            if (Cur() == '\\') {
                ++e_.parsePos;
                if (Cur() == '\0') Fail(TRegexEngine::ErrClassTrailingBackslash);
                end = DecodeEscape();
            } else {
                end = uint8_t(Cur());
            }
            ++e_.parsePos;
            const uint8_t b = last;
            const bool r = (e_.parseModifiers & TRegexEngine::ModifierR) != 0;
            auto addRange = [&](int from, int to) {
                for (int x = from; x <= to; ++x) AddMemberCased(cb, uint8_t(x));
            };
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
            rangeAllowed = false;
            continue;
        }
        if (c == '\\') {
            ++e_.parsePos;
            const char esc = Cur();
            if (esc == '\0') Fail(TRegexEngine::ErrClassTrailingBackslash);
            if (esc == 'd') {
                addList("0123456789");
            } else if (esc == 's') {
                addList(e_.spaceChars);
            } else if (esc == 'w') {
                addList(e_.wordChars);
            } else {
                single(DecodeEscape());
            }
            ++e_.parsePos;
            continue;
        }
        single(uint8_t(c));
        ++e_.parsePos;
    }
    if (Cur() == '\0') Fail(TRegexEngine::ErrUnmatchedBracket);
    ++e_.parsePos;  // ']'
    return EmitClass(cb, negated);
}

int Compiler::ParseAtom(int32_t& node) {
    const char first = Cur();
    ++e_.parsePos;
    const uint32_t mods = e_.parseModifiers;
    const bool lineMode = (mods & TRegexEngine::ModifierM) &&
                          (!e_.lineBreakChars.empty() || e_.pairedSet);
    switch (first) {
        case '\0':
        case '|':
        case ')':
            Fail(TRegexEngine::ErrInternalUrp);
        case '^':
            node = AppendNode(lineMode ? TRegexEngine::OpLineStart : TRegexEngine::OpInputStart);
            return 0;
        case '$':
            node = AppendNode(lineMode ? TRegexEngine::OpLineEnd : TRegexEngine::OpInputEnd);
            return 0;
        case '.':
            if (mods & TRegexEngine::ModifierS) {
                node = AppendNode(TRegexEngine::OpAnyChar);
                return kNonEmpty | kOneChar;
            }
            node = AppendNode(TRegexEngine::OpAnyButSeparator);
            return kNonEmpty;
        case '[':
            node = ParseClass();
            return kNonEmpty | kOneChar;
        case '(':
            if (Cur() == '?') {
                if (e_.parsePos[1] == '#') {
                    const char* close = std::strchr(e_.parsePos, ')');
                    if (!close) {
                        e_.parsePos += std::strlen(e_.parsePos);
                        Fail(TRegexEngine::ErrUnclosedComment);
                    }
                    e_.parsePos = close + 1;
                    node = AppendNode(TRegexEngine::OpComment);
                    return 0;
                }
                const char* letters = e_.parsePos + 1;
                const char* close = std::strchr(letters, ')');
                uint32_t bits = e_.parseModifiers;
                if (!close) {
                    e_.parsePos = letters + std::strlen(letters);
                    Fail(TRegexEngine::ErrUnknownModifier);
                }
                if (!TRegexEngine::ParseModifierLetters(
                        std::string_view(letters, size_t(close - letters)), bits)) {
                    const char* bad = letters;
                    while (std::strchr("irsgmxIRSGMX-", *bad)) ++bad;
                    e_.parsePos = bad + 1;
                    Fail(TRegexEngine::ErrUnknownModifier);
                }
                e_.parseModifiers = bits;
                e_.parsePos = close + 1;
                node = AppendNode(TRegexEngine::OpComment);
                return 0;
            } else {
                int32_t n;
                const int flags = ParseReg(true, n);
                node = n;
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
            if (esc >= '1' && esc <= '9') {
                node = AppendNode(ci ? TRegexEngine::OpBackRefCI : TRegexEngine::OpBackRef);
                AppendByte(uint8_t(esc - '0'));
            } else {
                switch (esc) {
                    case 'A': node = AppendNode(TRegexEngine::OpInputStart); flags = 0; break;
                    case 'Z': node = AppendNode(TRegexEngine::OpInputEnd); flags = 0; break;
                    case 'b': node = AppendNode(TRegexEngine::OpWordBoundary); flags = 0; break;
                    case 'B': node = AppendNode(TRegexEngine::OpNotWordBoundary); flags = 0; break;
                    case 'd': node = AppendNode(TRegexEngine::OpDigit); break;
                    case 'D': node = AppendNode(TRegexEngine::OpNotDigit); break;
                    case 's': node = EmitCharList(e_.spaceChars, false); break;
                    case 'S': node = EmitCharList(e_.spaceChars, true); break;
                    case 'w': node = EmitCharList(e_.wordChars, false); break;
                    case 'W': node = EmitCharList(e_.wordChars, true); break;
                    default: {
                        const uint8_t c = DecodeEscape();
                        node = AppendNode(ci ? TRegexEngine::OpLiteralCI : TRegexEngine::OpLiteral);
                        AppendByte(c);
                        AppendByte(0);
                        break;
                    }
                }
            }
            ++e_.parsePos;
            return flags;
        }
        default:
            break;
    }
    // x-mode whitespace and comments, or a literal run.
    const char* start = e_.parsePos - 1;
    const bool xMode = (mods & TRegexEngine::ModifierX) != 0;
    if (xMode && (IsXSpace(first) || first == '#')) {
        const char* p = start;
        if (first == '#') {
            while (*p && *p != '\r' && *p != '\n') ++p;
            while (*p == '\r' || *p == '\n') ++p;
        } else {
            while (IsXSpace(*p)) ++p;
        }
        e_.parsePos = p;
        node = AppendNode(TRegexEngine::OpComment);
        return 0;
    }
    size_t len = 0;
    while (start[len] != '\0' && !IsMeta(start[len])) ++len;
    if (len == 0) {
        if (*start != '{') Fail(TRegexEngine::ErrInternalDisaster);
        len = 1;
        while (start[len] != '\0' && !IsMeta(start[len])) ++len;
    }
    if (len > 1 && IsRepeatOp(start[len])) --len;
    const int flags = kNonEmpty | (len == 1 ? kOneChar : 0);
    node = AppendNode((mods & TRegexEngine::ModifierI) ? TRegexEngine::OpLiteralCI
                                                       : TRegexEngine::OpLiteral);
    size_t i = 0;
    for (; i < len; ++i) {
        const char c = start[i];
        if (xMode && IsXSpace(c)) continue;
        if (xMode && c == '#') break;
        AppendByte(uint8_t(c));
    }
    AppendByte(0);
    e_.parsePos = start + i;
    return flags;
}

// ------------------------------------------------------------------------------------------

void TRegexEngine::Impl::BuildProgram(const char* text) {
    try {
        parsePos = nullptr;
        exprStart = text;
        DiscardProgram();
        if (!text) owner->RaiseError(ErrNullArgument);
        int topFlags = 0;
        for (int pass = 0; pass < 2; ++pass) {
            parseModifiers = modifiers;
            programModifiers = modifiers;
            parsePos = text;
            groupCounter = 1;
            if (pass == 0) {
                programSize = 0;
                sizing = true;
            } else {
                program.assign(size_t(programSize), 0);
                emitPos = 0;
                sizing = false;
            }
            Compiler c(*this);
            if (sizing)
                programSize += 1;
            else
                program[emitPos++] = ProgramMagic;
            int32_t node;
            topFlags = c.ParseReg(false, node);
        }
        ComputeStartOptimisations(topFlags & kLeadingRepeat);
        exprStart = nullptr;
        parsePos = nullptr;
        compiled = true;
    } catch (const std::bad_alloc&) {
        DiscardProgram();
        exprStart = nullptr;
        parsePos = nullptr;
        owner->RaiseError(ErrOutOfMemory);
    } catch (...) {
        DiscardProgram();
        exprStart = nullptr;
        parsePos = nullptr;
        throw;
    }
}
