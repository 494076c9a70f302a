// Backtracking matcher over the byte program. Choices and undo records live on an explicit
// stack on the heap, so the depth of a match never touches the machine stack.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "regex/engine_impl.h"

namespace rx {
namespace {

// Frame tags; a frame is its fields followed by the tag. An undo record is the old value
// followed by -(slot + 1), so it needs no tag of its own.
enum : int32_t {
    kBranch = 1,   // next branch node, position
    kRepeatDown,   // repeat frame, trying fewer characters (greedy)
    kRepeatUp,     // repeat frame, trying more characters (lazy)
    kLoopLeave,    // loop node, position: leave the loop after the body failed
    kLoopIterate,  // loop node, position: run the body after the continuation failed
};

// The fields of a counted repeat's frame; the candidate counts left lie between count and
// bound.
enum RepeatField {
    kNext,       // the continuation
    kStart,      // subject position before the repeat
    kCount,      // the count being tried
    kBound,      // the last count to try: the minimum (greedy) or the maximum (lazy)
    kStep,       // characters per count (a back reference's length, else 1)
    kLookAhead,  // the continuation's first character, or -1
    kRepeatFrameSize
};

using S = MatchState;
using E = TRegexEngine;

#define RX_INLINE inline __attribute__((always_inline))

class Matcher {
  public:
    Matcher(const CompiledProgram& program, const Settings& settings, MatchState& state,
            const std::string& input, TRegexEngine& owner)
        : prog_(program),
          set_(settings),
          st_(state),
          owner_(owner),
          p_(program.Data()),
          s_(reinterpret_cast<const uint8_t*>(input.c_str())),
          len_(int32_t(input.size())),
          slots_(state.slots.data()),
          annot_(program.annot.data()),
          stepLimit_(state.stepLimit),
          abortFlag_(state.abortFlag) {}

    // One attempt of the whole program at pos; on success the registers hold the match.
    bool MatchAt(int32_t pos);
    // Next start worth trying after a failed attempt at pos behind the leading repeat.
    int32_t LeadingRunEnd(int32_t pos) const;

    // Runs the program from node at pos; on success endPos is the end of the match.
    bool Run(int32_t node, int32_t pos, int32_t& endPos);

    // How many times the one-character (or back reference) node at operand matches from pos,
    // at most max; step is the characters per match.
    int32_t Count(int32_t operand, int32_t max, int32_t pos, int32_t minimum, int32_t& step) const;
    int32_t CountAnyButSeparator(int32_t pos) const {
        int32_t q = pos;
        while (q < len_ && !set_.IsSeparatorAt(s_, q)) ++q;
        return q - pos;
    }

  private:
    const CompiledProgram& prog_;
    const Settings& set_;
    MatchState& st_;
    TRegexEngine& owner_;
    const uint8_t* p_;
    const uint8_t* s_;
    int32_t len_;
    int32_t* slots_;
    const uint32_t* annot_;
    int32_t* sp_ = nullptr;
    int32_t* stackEnd_ = nullptr;
    const uint64_t stepLimit_;
    const std::atomic<bool>* const abortFlag_;
    uint32_t abortTick_ = 0;

    [[noreturn]] void Fail(int code) const {
        owner_.RaiseError(code);
        __builtin_unreachable();
    }

    int32_t Next(int32_t node) const {
        const int32_t off = NextOffset(p_, node);
        if (off == 0) Fail(E::ErrCorruptedPointers);
        return node + off;
    }
    // First character the continuation at node must see, or -1.
    int LookAhead(int32_t node) const;

    // --- the stack ---
    int32_t* Base() const { return st_.stack.data; }
    void Grow(size_t need);
    void Reserve(size_t n) {
        if (size_t(stackEnd_ - sp_) < n) Grow(n);
    }
    // Sets a slot, keeping its old value for backtracking.
    void Set(int32_t slot, int32_t value) {
        Reserve(2);
        sp_[0] = slots_[slot];
        sp_[1] = -(slot + 1);
        sp_ += 2;
        slots_[slot] = value;
    }
    void Push2(int32_t a, int32_t b, int32_t tag) {
        Reserve(3);
        sp_[0] = a;
        sp_[1] = b;
        sp_[2] = tag;
        sp_ += 3;
    }
    void PushRepeat(int32_t next, int32_t start, int32_t count, int32_t bound, int32_t step,
                    int32_t lookAhead, int32_t tag) {
        Reserve(kRepeatFrameSize + 1);
        sp_[kNext] = next;
        sp_[kStart] = start;
        sp_[kCount] = count;
        sp_[kBound] = bound;
        sp_[kStep] = step;
        sp_[kLookAhead] = lookAhead;
        sp_[kRepeatFrameSize] = tag;
        sp_ += kRepeatFrameSize + 1;
    }

    // --- single nodes: true when the node matches at pos (pos moves past what it consumed) ---
    RX_INLINE bool Literal(const uint8_t* lit, int32_t& pos) const;
    RX_INLINE bool LiteralCI(const uint8_t* lit, int32_t& pos) const;
    RX_INLINE bool BackRef(uint8_t op, int group, int32_t& pos) const;
    RX_INLINE bool AtLineStart(int32_t pos) const;
    RX_INLINE bool AtLineEnd(int32_t pos) const;
    RX_INLINE bool SameText(int32_t at, int32_t from, int32_t length, bool caseInsensitive) const;

    // --- repeats and loops: false when the attempt fails here ---
    // Starts a repeat with candidate counts minimum..n from start; greedy tries n first.
    RX_INLINE bool StartRepeat(int32_t next, int32_t start, int32_t n, int32_t minimum,
                               int32_t step, bool greedy, int32_t& node, int32_t& pos);
    // The count nearest to from, moving down or up to bound (inclusive), after which the
    // look-ahead character follows; -1 when there is none.
    RX_INLINE int32_t Seek(int32_t start, int32_t from, int32_t bound, int32_t step, int lookAhead,
                           bool down) const;
    RX_INLINE void EnterLoop();
    // Returns true with node set to the body when another iteration runs now.
    RX_INLINE bool LoopStep(int32_t& node, int32_t pos);
    // Pops frames until one offers another way; false when none is left.
    RX_INLINE bool Backtrack(int32_t& node, int32_t& pos);
};

#undef RX_INLINE

void Matcher::Grow(size_t need) {
    const size_t used = size_t(sp_ - Base());
    size_t cap = std::max<size_t>(st_.stack.size * 2, 1024);
    while (cap - used < need) cap *= 2;
    if (cap > st_.stackLimit) {
        cap = st_.stackLimit;
        if (cap - used < need) Fail(E::ErrBacktrackLimit);
    }
    if (!st_.stack.Resize(cap)) Fail(E::ErrOutOfMemory);
    sp_ = Base() + used;
    stackEnd_ = Base() + cap;
}

int Matcher::LookAhead(int32_t node) const {
    for (int guard = 0; guard < 16; ++guard) {
        const uint8_t op = p_[node];
        if (op == OpLiteral) {
            const uint8_t c = Operands(p_, node)[0];
            return c ? c : -1;
        }
        if (op != OpEmpty && op != OpComment) return -1;
        const int32_t off = NextOffset(p_, node);
        if (off == 0) return -1;
        node += off;
    }
    return -1;
}

bool Matcher::SameText(int32_t at, int32_t from, int32_t length, bool caseInsensitive) const {
    if (!caseInsensitive) return std::memcmp(s_ + at, s_ + from, size_t(length)) == 0;
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t c = s_[from + k], d = s_[at + k];
        if (d != c && d != set_.flipTable[c]) return false;
    }
    return true;
}

int32_t Matcher::Count(int32_t operand, int32_t max, int32_t pos, int32_t minimum,
                       int32_t& step) const {
    step = 1;
    const uint8_t op = p_[operand];
    const uint8_t* arg = Operands(p_, operand);
    if (op == OpBackRef || op == OpBackRefCI) {
        const int g = arg[0];
        const int32_t gs = g < E::MaxGroups ? slots_[S::kSlotStart + g] : -1;
        const int32_t ge = g < E::MaxGroups ? slots_[S::kSlotEnd + g] : -1;
        if (gs < 0 || ge < 0) return 0;
        const int32_t glen = ge > gs ? ge - gs : 0;
        step = glen;
        // Copies of an empty text are all empty: stop at once.
        if (glen == 0) return std::min(max, minimum);
        int32_t n = 0;
        int32_t q = pos;
        while (n < max && len_ - q >= glen && SameText(q, gs, glen, op == OpBackRefCI)) {
            q += glen;
            ++n;
        }
        return n;
    }
    const int32_t limit =
        std::min<int64_t>(max, len_ - pos) > 0 ? int32_t(std::min<int64_t>(max, len_ - pos)) : 0;
    const uint8_t* q = s_ + pos;
    const uint8_t* end = q + limit;
    const uint8_t* start = q;
    switch (op) {
        case OpAnyChar:
            return limit;
        case OpLiteral: {
            const uint8_t c = arg[0];
            while (q < end && *q == c) ++q;
            break;
        }
        case OpLiteralCI: {
            const uint8_t c = arg[0], f = set_.flipTable[c];
            while (q < end && (*q == c || *q == f)) ++q;
            break;
        }
        case OpDigit:
            while (q < end && *q >= '0' && *q <= '9') ++q;
            break;
        case OpNotDigit:
            while (q < end && !(*q >= '0' && *q <= '9')) ++q;
            break;
        case OpTinySet: {
            const uint8_t a = arg[0], b = arg[1], c = arg[2];
            while (q < end && (*q == a || *q == b || *q == c)) ++q;
            break;
        }
        case OpTinySetNot: {
            const uint8_t a = arg[0], b = arg[1], c = arg[2];
            while (q < end && *q != a && *q != b && *q != c) ++q;
            break;
        }
        case OpFullSet:
            while (q < end && BitTest(arg, *q)) ++q;
            break;
        default:
            Fail(E::ErrRegRepeat);
    }
    return int32_t(q - start);
}

bool Matcher::Literal(const uint8_t* lit, int32_t& pos) const {
    const uint8_t* q = s_ + pos;
    for (; *lit; ++q, ++lit)
        if (*q != *lit) return false;  // the subject's NUL mismatches too
    pos = int32_t(q - s_);
    return true;
}

bool Matcher::LiteralCI(const uint8_t* lit, int32_t& pos) const {
    const uint8_t* q = s_ + pos;
    for (; *lit; ++q, ++lit) {
        const uint8_t d = *q;
        if (d == 0 || (d != *lit && d != set_.flipTable[*lit])) return false;
    }
    pos = int32_t(q - s_);
    return true;
}

bool Matcher::BackRef(uint8_t op, int g, int32_t& pos) const {
    if (g >= E::MaxGroups) return false;
    const int32_t gs = slots_[S::kSlotStart + g];
    const int32_t ge = slots_[S::kSlotEnd + g];
    if (gs < 0 || ge < 0) return false;
    const int32_t glen = ge > gs ? ge - gs : 0;
    if (len_ - pos < glen || !SameText(pos, gs, glen, op == OpBackRefCI)) return false;
    pos += glen;
    return true;
}

bool Matcher::AtLineStart(int32_t pos) const {
    if (pos == 0) return true;
    const uint8_t pc = s_[pos - 1];
    if (set_.pairedSet && pc == set_.pairedTail && pos >= 2 && s_[pos - 2] == set_.pairedHead)
        return true;
    if (set_.pairedSet && pc == set_.pairedHead && s_[pos] == set_.pairedTail) return false;
    return BitTest(set_.lineBreakSet.data(), pc);
}

bool Matcher::AtLineEnd(int32_t pos) const {
    if (pos == len_) return true;
    const uint8_t c = s_[pos];
    if (set_.pairedSet && c == set_.pairedHead && s_[pos + 1] == set_.pairedTail) return true;
    if (set_.pairedSet && c == set_.pairedTail && pos >= 1 && s_[pos - 1] == set_.pairedHead)
        return false;
    return BitTest(set_.lineBreakSet.data(), c);
}

int32_t Matcher::Seek(int32_t start, int32_t from, int32_t bound, int32_t step, int lookAhead,
                      bool down) const {
    if (down ? from < bound : from > bound) return -1;
    if (lookAhead < 0) return from;
    if (step == 1) {
        const uint8_t* base = s_ + start;
        const uint8_t* lo = base + (down ? bound : from);
        const size_t n = size_t((down ? from - bound : bound - from) + 1);
        const void* hit = down ? memrchr(lo, lookAhead, n) : std::memchr(lo, lookAhead, n);
        return hit ? int32_t(static_cast<const uint8_t*>(hit) - base) : -1;
    }
    const int32_t dir = down ? -1 : 1;
    for (int32_t i = from; down ? i >= bound : i <= bound; i += dir)
        if (s_[start + int64_t(i) * step] == lookAhead) return i;
    return -1;
}

bool Matcher::StartRepeat(int32_t next, int32_t start, int32_t n, int32_t minimum, int32_t step,
                          bool greedy, int32_t& node, int32_t& pos) {
    // Candidate counts n..minimum (greedy) or minimum..n (lazy); counts whose next character
    // differs from the continuation's first literal character are skipped.
    if (n < minimum) return false;
    const int lookAhead = LookAhead(next);
    const int32_t from = greedy ? n : minimum, bound = greedy ? minimum : n;
    const int32_t i = Seek(start, from, bound, step, lookAhead, greedy);
    if (i < 0) return false;
    if (i != bound)
        PushRepeat(next, start, i, bound, step, lookAhead, greedy ? kRepeatDown : kRepeatUp);
    pos = start + i * step;
    node = next;
    return true;
}

void Matcher::EnterLoop() {
    const int32_t depth = slots_[S::kSlotDepth] + 1;
    if (depth > E::MaxLoopDepth) Fail(E::ErrLoopStackExceeded);
    Set(S::kSlotDepth, depth);
    Set(S::kSlotCounter + depth, 0);
}

bool Matcher::LoopStep(int32_t& node, int32_t pos) {
    const int32_t d = slots_[S::kSlotDepth];
    if (d <= 0) Fail(E::ErrLoopWithoutEntry);
    const int32_t c = slots_[S::kSlotCounter + d];
    // An iteration that consumed nothing is not repeated: repeating it cannot help.
    const bool stuck = c > 0 && slots_[S::kSlotIterStart + d] == pos;
    if (!stuck) {
        const int32_t max = RepeatMax(p_, node);
        bool iterate = c < RepeatMin(p_, node);
        if (!iterate && c < max) {
            if (p_[node] == OpLoop) {
                Push2(node, pos, kLoopLeave);
                iterate = true;
            } else {
                Push2(node, pos, kLoopIterate);
            }
        }
        if (iterate) {
            Set(S::kSlotCounter + d, c + 1);
            Set(S::kSlotIterStart + d, pos);
            node = LoopBody(p_, node);
            return true;
        }
    }
    Set(S::kSlotDepth, d - 1);
    return false;
}

bool Matcher::Backtrack(int32_t& node, int32_t& pos) {
    for (;;) {
        if (sp_ == Base()) return false;
        const int32_t tag = sp_[-1];
        if (tag < 0) {  // undo record
            sp_ -= 2;
            slots_[-sp_[1] - 1] = sp_[0];
            continue;
        }
        if (stepLimit_ && ++st_.steps > stepLimit_) Fail(E::ErrStepLimit);
        // Checked every 1024 backtracking steps: cheap, yet a stop request is seen within
        // microseconds.
        if (abortFlag_ && (++abortTick_ & 1023) == 0 && abortFlag_->load(std::memory_order_relaxed))
            Fail(E::ErrAborted);
        switch (tag) {
            case kBranch: {
                sp_ -= 3;
                const int32_t b = sp_[0];
                pos = sp_[1];
                const int32_t off = NextOffset(p_, b);
                if (off != 0 && p_[b + off] == OpBranch) Push2(b + off, pos, kBranch);
                node = b + kHeader;
                return true;
            }
            case kRepeatDown:
            case kRepeatUp: {
                int32_t* f = sp_ - 1 - kRepeatFrameSize;
                const bool down = tag == kRepeatDown;
                const int32_t i = Seek(f[kStart], down ? f[kCount] - 1 : f[kCount] + 1, f[kBound],
                                       f[kStep], f[kLookAhead], down);
                if (i < 0) {
                    sp_ = f;
                    continue;
                }
                if (i == f[kBound])
                    sp_ = f;
                else
                    f[kCount] = i;
                pos = f[kStart] + i * f[kStep];
                node = f[kNext];
                return true;
            }
            case kLoopLeave: {
                sp_ -= 3;
                const int32_t loop = sp_[0];
                pos = sp_[1];
                Set(S::kSlotDepth, slots_[S::kSlotDepth] - 1);
                node = Next(loop);
                return true;
            }
            default: {  // kLoopIterate
                sp_ -= 3;
                const int32_t loop = sp_[0];
                pos = sp_[1];
                const int32_t d = slots_[S::kSlotDepth];
                Set(S::kSlotCounter + d, slots_[S::kSlotCounter + d] + 1);
                Set(S::kSlotIterStart + d, pos);
                node = LoopBody(p_, loop);
                return true;
            }
        }
    }
}

bool Matcher::Run(int32_t node, int32_t pos, int32_t& endPos) {
    if (!Base()) Grow(1024);
    sp_ = Base();
    stackEnd_ = Base() + st_.stack.size;
    // Checked once per attempt, and in Backtrack every 1024 steps.
    if (abortFlag_ && abortFlag_->load(std::memory_order_relaxed)) Fail(E::ErrAborted);
    abortTick_ = 0;

    for (;;) {
        const uint8_t* nd = p_ + node;
        const uint8_t op = nd[0];
        bool ok = true;  // false: this path fails
        switch (op) {
            case OpEnd:
                endPos = pos;
                return true;
            case OpInputStart:
                ok = pos == 0;
                break;
            case OpInputEnd:
                ok = pos == len_;
                break;
            case OpAnyChar:
                ok = pos < len_;
                pos += ok;
                break;
            case OpAnyButSeparator:
                if (annot_[node] & CompiledProgram::kFastRepeat) {  // x+ over this node
                    ok = StartRepeat(Next(Next(node)) + kHeader, pos, CountAnyButSeparator(pos), 1,
                                     1, true, node, pos);
                    if (ok) continue;
                    break;
                }
                ok = pos < len_ && !set_.IsSeparatorAt(s_, pos);
                pos += ok;
                break;
            case OpLiteral:
                ok = Literal(nd + kHeader, pos);
                break;
            case OpLiteralCI:
                ok = LiteralCI(nd + kHeader, pos);
                break;
            case OpDigit:
                ok = pos < len_ && s_[pos] >= '0' && s_[pos] <= '9';
                pos += ok;
                break;
            case OpNotDigit:
                ok = pos < len_ && !(s_[pos] >= '0' && s_[pos] <= '9');
                pos += ok;
                break;
            case OpTinySet: {
                const uint8_t* m = nd + kHeader;
                ok = pos < len_ && (s_[pos] == m[0] || s_[pos] == m[1] || s_[pos] == m[2]);
                pos += ok;
                break;
            }
            case OpTinySetNot: {
                const uint8_t* m = nd + kHeader;
                ok = pos < len_ && s_[pos] != m[0] && s_[pos] != m[1] && s_[pos] != m[2];
                pos += ok;
                break;
            }
            case OpFullSet:
                ok = pos < len_ && BitTest(nd + kHeader, s_[pos]);
                pos += ok;
                break;
            case OpBack:
                if (const uint32_t loop = annot_[node]) {
                    // An iteration that consumed nothing is not repeated: leave the repeat.
                    const int32_t slot = S::kSlotBranchLoop + int32_t(loop) - 1;
                    if (slots_[slot] == pos) {
                        node = prog_.branchLoopExit[loop - 1];
                        continue;
                    }
                    Set(slot, pos);
                }
                break;
            case OpEmpty:
            case OpComment:
                break;
            case OpBranch: {
                const int32_t off = NextOffset(p_, node);
                if (off == 0 || p_[node + off] != OpBranch) {  // a single alternative
                    node += kHeader;
                    continue;
                }
                if (annot_[node] & CompiledProgram::kFastRepeat) {  // x* over AnyButSeparator
                    ok = StartRepeat(node + off + kHeader, pos, CountAnyButSeparator(pos), 0, 1,
                                     true, node, pos);
                    if (ok) continue;
                    break;
                }
                Push2(node + off, pos, kBranch);
                node += kHeader;
                continue;
            }
            case OpBackRef:
            case OpBackRefCI:
                ok = BackRef(op, nd[kHeader], pos);
                break;
            case OpLineStart:
                ok = AtLineStart(pos);
                break;
            case OpLineEnd:
                ok = AtLineEnd(pos);
                break;
            case OpWordBoundary:
            case OpNotWordBoundary: {
                const bool before = pos > 0 && set_.wordTable[s_[pos - 1]];
                const bool at = pos < len_ && set_.wordTable[s_[pos]];
                ok = (before != at) == (op == OpWordBoundary);
                break;
            }
            case OpOpenBase + 1 ... OpOpenBase + kMaxGroupNumber:
                Set(S::kSlotStart + (op - OpOpenBase), pos);
                break;
            case OpCloseBase + 1 ... OpCloseBase + kMaxGroupNumber:
                Set(S::kSlotEnd + (op - OpCloseBase), pos);
                break;
            case OpStar:
            case OpPlus:
            case OpStarNonGreedy:
            case OpPlusNonGreedy: {
                const int32_t minimum = op == OpPlus || op == OpPlusNonGreedy;
                int32_t step;
                const int32_t n = Count(node + kHeader, kInfinite, pos, minimum, step);
                ok = StartRepeat(Next(node), pos, n, minimum, step, op == OpStar || op == OpPlus,
                                 node, pos);
                if (ok) continue;
                break;
            }
            case OpBraces:
            case OpBracesNonGreedy: {
                const int32_t minimum = RepeatMin(p_, node);
                int32_t step;
                const int32_t n =
                    Count(node + kBracesHeader, RepeatMax(p_, node), pos, minimum, step);
                ok = StartRepeat(Next(node), pos, n, minimum, step, op == OpBraces, node, pos);
                if (ok) continue;
                break;
            }
            case OpLoopEntry:
                EnterLoop();
                break;
            case OpLoop:
            case OpLoopNonGreedy:
                if (LoopStep(node, pos)) continue;
                break;
            default:
                Fail(E::ErrMemoryCorruption);
        }
        if (ok)
            node = Next(node);
        else if (!Backtrack(node, pos))
            return false;
    }
}

bool Matcher::MatchAt(int32_t pos) {
    st_.ClearRegisters();
    int32_t end;
    if (!Run(1, pos, end)) return false;
    slots_[S::kSlotStart] = pos;
    slots_[S::kSlotEnd] = end;
    st_.registersDirty = true;
    st_.loopStateDirty = true;
    return true;
}

int32_t Matcher::LeadingRunEnd(int32_t pos) const {
    const int32_t node = prog_.leadingRunNode;
    const uint8_t op = p_[node];
    int32_t run, minimum;
    if (op == OpBranch || op == OpAnyButSeparator) {
        run = CountAnyButSeparator(pos);
        minimum = op == OpBranch ? 0 : 1;
    } else {
        int32_t step;
        run = Count(RepeatOperand(p_, node), kInfinite, pos, 0, step);
        minimum = (op == OpPlus || op == OpPlusNonGreedy) ? 1 : 0;
    }
    // A star at the run's end only retries what the attempt at pos already tried.
    const int32_t e = pos + run;
    return std::max(pos + 1, minimum == 0 ? e + 1 : e);
}

// First occurrence of lit at or after from, or -1.
int32_t FindLiteral(const uint8_t* s, int32_t from, int32_t len, const uint8_t* lit,
                    size_t litLen) {
    while (from < len) {
        const void* c = std::memchr(s + from, lit[0], size_t(len - from));
        if (!c) return -1;
        const uint8_t* at = static_cast<const uint8_t*>(c);
        if (size_t(s + len - at) >= litLen && std::memcmp(at, lit, litLen) == 0)
            return int32_t(at - s);
        from = int32_t(at - s) + 1;
    }
    return -1;
}

}  // namespace

MatchState::Stack::~Stack() {
    if (data) munmap(data, size * sizeof(int32_t));
}

bool MatchState::Stack::Resize(size_t entries) {
    const size_t bytes = entries * sizeof(int32_t);
    void* p;
    if (!data)
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    else
        p = mremap(data, size * sizeof(int32_t), bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    if (bytes >= (size_t(4) << 20)) madvise(p, bytes, MADV_HUGEPAGE);
    data = static_cast<int32_t*>(p);
    size = entries;
    return true;
}

}  // namespace rx

using namespace rx;

bool TRegexEngine::Impl::ExecPrim(int32_t offset) {
    // Prepare.
    if (modifiers != program.modifiers) DiscardProgram();
    if (settings.lineBreakSetStale) settings.RebuildLineBreakSet();
    if (program.Empty()) owner->CompileExpression();
    if (program.Empty() || program.bytes[0] != kProgramMagic)
        owner->RaiseError(ErrCorruptedProgram);
    if (!hasInput) owner->RaiseError(ErrNoInputString);

    const int32_t len = int32_t(input.size());
    if (offset < 1) owner->RaiseError(ErrOffsetBelowOne);
    if (int64_t(offset) > int64_t(len) + 1) return false;
    const int32_t start = offset - 1;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(input.c_str());
    const CompiledProgram& pr = program;

    if (pr.requiredLiteralOffset >= 0) {
        if (!(state.requiredFrom >= 0 && start >= state.requiredFrom &&
              start <= state.requiredAt)) {
            const uint8_t* lit = pr.Data() + pr.requiredLiteralOffset;
            const int32_t at = FindLiteral(s, start, len, lit, pr.requiredLiteralLength);
            if (at < 0) return false;
            state.requiredFrom = start;
            state.requiredAt = at;
        }
    }
    state.steps = 0;
    if (state.loopStateDirty) {
        std::fill(state.slots.begin() + S::kSlotCounter, state.slots.end(), -1);
        state.loopStateDirty = false;
    }
    state.slots[S::kSlotDepth] = 0;

    Matcher m(program, settings, state, input, *owner);
    try {
        if (pr.anchoredAtStart) return m.MatchAt(start);

        if (pr.startLiteralChar != 0) {
            // The whole leading literal must be there; positions where only its first
            // character occurs would fail anyway.
            const uint8_t* lit = pr.Data() + pr.leadingLiteralOffset;
            int32_t p = start;
            for (;;) {
                const int32_t at = FindLiteral(s, p, len, lit, pr.leadingLiteralLength);
                if (at < 0) {
                    // Those positions count as tried: they clear the registers.
                    if (p < len && std::memchr(s + p, pr.startLiteralChar, size_t(len - p)))
                        state.ClearRegisters();
                    return false;
                }
                p = at;
                if (m.MatchAt(p)) return true;
                ++p;
            }
        }

        int32_t p = start;
        const int members = pr.startSetCount;
        // Cached next occurrences for sets of one or two characters.
        int32_t nextA = -1, nextB = -1;
        auto find = [&](int32_t from) -> int32_t {
            if (members == 0 || from >= len) return len;
            if (members == 1) {
                const void* hit = std::memchr(s + from, pr.startMembers[0], size_t(len - from));
                return hit ? int32_t(static_cast<const uint8_t*>(hit) - s) : len;
            }
            if (members == 2) {
                if (nextA < from) {
                    const void* hit = std::memchr(s + from, pr.startMembers[0], size_t(len - from));
                    nextA = hit ? int32_t(static_cast<const uint8_t*>(hit) - s) : len;
                }
                if (nextB < from) {
                    const void* hit = std::memchr(s + from, pr.startMembers[1], size_t(len - from));
                    nextB = hit ? int32_t(static_cast<const uint8_t*>(hit) - s) : len;
                }
                return std::min(nextA, nextB);
            }
            // Eight table lookups per test while nothing is found.
            const uint8_t* t = pr.startTable;
            while (from + 8 <= len &&
                   !(t[s[from]] | t[s[from + 1]] | t[s[from + 2]] | t[s[from + 3]] |
                     t[s[from + 4]] | t[s[from + 5]] | t[s[from + 6]] | t[s[from + 7]]))
                from += 8;
            while (from < len && !t[s[from]]) ++from;
            return from;
        };
        if (pr.runLiteralOffset >= 0) {
            // Jump from one occurrence of the literal after the leading repeat to the next; a
            // match can only start where the run that ends there begins.
            const uint8_t* lit = pr.Data() + pr.runLiteralOffset;
            int32_t from = p;
            for (;;) {
                from = std::max(from, p + pr.runMinimum);
                const int32_t q = FindLiteral(s, from, len, lit, pr.runLiteralLength);
                if (q < 0) {
                    // Positions a plain scan would have tried clear the registers.
                    if (find(p) < len) state.ClearRegisters();
                    return false;
                }
                int32_t b = q;
                if (pr.runIsAnyButSeparator) {
                    while (b > p && !settings.IsSeparatorAt(s, b - 1)) --b;
                } else {
                    while (b > p && pr.runTable[s[b - 1]]) --b;
                }
                if (q - b < pr.runMinimum) {
                    from = q + 1;
                    continue;
                }
                if (m.MatchAt(b)) return true;
                p = m.LeadingRunEnd(b);
                from = p;  // the run reached q, so later starts need a later literal
            }
        }
        const uint8_t* prog = pr.Data();
        const bool checkPrefix = !pr.prefixLiterals.empty();
        auto prefixMatches = [&](int32_t at) {
            for (const CompiledProgram::PrefixLiteral& pl : pr.prefixLiterals) {
                const uint8_t* lit = prog + pl.offset;
                const uint8_t* q = s + at;
                if (pl.caseInsensitive)
                    while (*lit && *q && (*q == *lit || *q == settings.flipTable[*lit])) ++q, ++lit;
                else
                    while (*lit && *q == *lit) ++q, ++lit;
                if (!*lit) return true;
            }
            return false;
        };
        for (;;) {
            p = find(p);
            if (p >= len) return false;
            if (checkPrefix && !prefixMatches(p)) {
                // Such an attempt would fail at once; it would only clear the registers.
                state.ClearRegisters();
                ++p;
                continue;
            }
            if (m.MatchAt(p)) return true;
            p = pr.leadingRunNode >= 0 ? m.LeadingRunEnd(p) : p + 1;
        }
    } catch (...) {
        state.registersDirty = true;
        state.loopStateDirty = true;
        throw;
    }
}
