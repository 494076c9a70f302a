// Backtracking matcher over the byte program. Choices and undo records live on an explicit
// stack on the heap, so the depth of a match never touches the machine stack.
#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "regex/engine_impl.h"

using namespace rx_detail;

namespace {

// Frame tags; a frame is its fields followed by the tag. An undo record is the old value
// followed by -(slot + 1), so it needs no tag of its own.
enum : int32_t {
    kBranch = 1,         // next branch node, position
    kRepeatGreedy,   // next node, start, count, minimum, step, look-ahead
    kRepeatLazy,     // next node, start, count, maximum, step, look-ahead
    kLoopLeave,      // loop node, position: leave the loop after the body failed
    kLoopIterate,    // loop node, position: run the body after the continuation failed
};

using Impl = TRegexEngine::Impl;

class Matcher {
public:
    explicit Matcher(Impl& e)
        : e_(e),
          p_(e.program.data()),
          s_(reinterpret_cast<const uint8_t*>(e.input.c_str())),
          len_(int32_t(e.input.size())),
          slots_(e.slots.data()),
          annot_(e.annot.data()) {}

    // Runs the program from node at pos; on success endPos is the end of the match.
    bool Run(int32_t node, int32_t pos, int32_t& endPos);

    int32_t Count(int32_t operand, int32_t max, int32_t pos, int32_t minimum, int32_t& step) const;
    int32_t CountAnyButSeparator(int32_t pos) const {
        int32_t q = pos;
        while (q < len_ && !IsSeparatorAt(q)) ++q;
        return q - pos;
    }

private:
    Impl& e_;
    const uint8_t* p_;
    const uint8_t* s_;
    int32_t len_;
    int32_t* slots_;
    const uint32_t* annot_;
    int32_t* sp_ = nullptr;
    int32_t* stackEnd_ = nullptr;

    [[noreturn]] void Fail(int code) {
        e_.owner->RaiseError(code);
        __builtin_unreachable();
    }

    bool IsSeparatorAt(int32_t q) const {
        const uint8_t c = s_[q];
        if (e_.pairedSet && c == e_.pairedHead && s_[q + 1] == e_.pairedTail) return true;
        return BitTest(e_.lineBreakSet.data(), c);
    }
    int32_t Next(int32_t node) const {
        const int32_t off = ReadI32(p_ + node + 1);
        if (off == 0) const_cast<Matcher*>(this)->Fail(TRegexEngine::ErrCorruptedPointers);
        return node + off;
    }
    // First character the continuation at node must see, or -1.
    int LookAhead(int32_t node) const {
        for (int guard = 0; guard < 16; ++guard) {
            const uint8_t op = p_[node];
            if (op == TRegexEngine::OpLiteral) {
                const uint8_t c = p_[node + kHeader];
                return c ? c : -1;
            }
            if (op != TRegexEngine::OpEmpty && op != TRegexEngine::OpComment) return -1;
            const int32_t off = ReadI32(p_ + node + 1);
            if (off == 0) return -1;
            node += off;
        }
        return -1;
    }

    void Grow(size_t need);
    void Reserve(size_t n) {
        if (size_t(stackEnd_ - sp_) < n) Grow(n);
    }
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
    void Push6(int32_t a, int32_t b, int32_t c, int32_t d, int32_t f, int32_t g, int32_t tag) {
        Reserve(7);
        sp_[0] = a;
        sp_[1] = b;
        sp_[2] = c;
        sp_[3] = d;
        sp_[4] = f;
        sp_[5] = g;
        sp_[6] = tag;
        sp_ += 7;
    }
    int32_t* Base() { return e_.stack.data; }
};

void Matcher::Grow(size_t need) {
    const size_t used = size_t(sp_ - Base());
    size_t cap = std::max<size_t>(e_.stack.size * 2, 1024);
    while (cap - used < need) cap *= 2;
    if (cap > e_.stackLimit) {
        cap = e_.stackLimit;
        if (cap - used < need) Fail(TRegexEngine::ErrBacktrackLimit);
    }
    if (!e_.stack.Resize(cap)) Fail(TRegexEngine::ErrOutOfMemory);
    sp_ = Base() + used;
    stackEnd_ = Base() + cap;
}

int32_t Matcher::Count(int32_t operand, int32_t max, int32_t pos, int32_t minimum,
                       int32_t& step) const {
    step = 1;
    const uint8_t op = p_[operand];
    const uint8_t* arg = p_ + operand + kHeader;
    if (op == TRegexEngine::OpBackRef || op == TRegexEngine::OpBackRefCI) {
        const int g = arg[0];
        const int32_t gs = g < TRegexEngine::MaxGroups ? slots_[Impl::kSlotStart + g] : -1;
        const int32_t ge = g < TRegexEngine::MaxGroups ? slots_[Impl::kSlotEnd + g] : -1;
        if (gs < 0 || ge < 0) return 0;
        const int32_t glen = ge > gs ? ge - gs : 0;
        step = glen;
        // Copies of an empty text are all empty: stop at once.
        if (glen == 0) return std::min(max, minimum);
        int32_t n = 0;
        int32_t q = pos;
        while (n < max && len_ - q >= glen) {
            if (op == TRegexEngine::OpBackRef) {
                if (std::memcmp(s_ + q, s_ + gs, size_t(glen)) != 0) break;
            } else {
                bool same = true;
                for (int32_t k = 0; k < glen; ++k) {
                    const uint8_t c = s_[gs + k], d = s_[q + k];
                    if (d != c && d != e_.flipTable[c]) {
                        same = false;
                        break;
                    }
                }
                if (!same) break;
            }
            q += glen;
            ++n;
        }
        return n;
    }
    const int32_t limit = std::min<int64_t>(max, len_ - pos) > 0
                              ? int32_t(std::min<int64_t>(max, len_ - pos))
                              : 0;
    const uint8_t* q = s_ + pos;
    const uint8_t* end = q + limit;
    const uint8_t* start = q;
    switch (op) {
        case TRegexEngine::OpAnyChar:
            return limit;
        case TRegexEngine::OpLiteral: {
            const uint8_t c = arg[0];
            while (q < end && *q == c) ++q;
            break;
        }
        case TRegexEngine::OpLiteralCI: {
            const uint8_t c = arg[0], f = e_.flipTable[c];
            while (q < end && (*q == c || *q == f)) ++q;
            break;
        }
        case TRegexEngine::OpDigit:
            while (q < end && *q >= '0' && *q <= '9') ++q;
            break;
        case TRegexEngine::OpNotDigit:
            while (q < end && !(*q >= '0' && *q <= '9')) ++q;
            break;
        case TRegexEngine::OpTinySet: {
            const uint8_t a = arg[0], b = arg[1], c = arg[2];
            while (q < end && (*q == a || *q == b || *q == c)) ++q;
            break;
        }
        case TRegexEngine::OpTinySetNot: {
            const uint8_t a = arg[0], b = arg[1], c = arg[2];
            while (q < end && *q != a && *q != b && *q != c) ++q;
            break;
        }
        case TRegexEngine::OpFullSet:
            while (q < end && BitTest(arg, *q)) ++q;
            break;
        default:
            const_cast<Matcher*>(this)->Fail(TRegexEngine::ErrRegRepeat);
    }
    return int32_t(q - start);
}

bool Matcher::Run(int32_t node, int32_t pos, int32_t& endPos) {
    using E = TRegexEngine;
    if (!e_.stack.data) Grow(1024);
    sp_ = Base();
    stackEnd_ = Base() + e_.stack.size;
    const uint64_t stepLimit = e_.stepLimit;
    // Checked once per attempt and every 1024 backtracking steps: cheap, yet a stop request
    // is seen within microseconds.
    const std::atomic<bool>* const abortFlag = e_.abortFlag;
    uint32_t abortTick = 0;
    if (abortFlag && abortFlag->load(std::memory_order_relaxed)) Fail(E::ErrAborted);

    // Starts a counted repeat: n candidates from `count` of the operand at s0.
    int32_t s0, n, minimum, step, next, la;
    bool greedy;

    for (;;) {
        const uint8_t* nd = p_ + node;
        switch (nd[0]) {
            case E::OpEnd:
                endPos = pos;
                return true;
            case E::OpInputStart:
                if (pos != 0) goto fail;
                break;
            case E::OpInputEnd:
                if (pos != len_) goto fail;
                break;
            case E::OpAnyChar:
                if (pos >= len_) goto fail;
                ++pos;
                break;
            case E::OpAnyButSeparator:
                if (annot_[node] & Impl::kFastRepeat) {  // x+ over this node
                    s0 = pos;
                    n = CountAnyButSeparator(pos);
                    minimum = 1;
                    step = 1;
                    next = Next(Next(node)) + kHeader;
                    greedy = true;
                    goto repeat;
                }
                if (pos >= len_ || IsSeparatorAt(pos)) goto fail;
                ++pos;
                break;
            case E::OpLiteral: {
                const uint8_t* lit = nd + kHeader;
                const uint8_t* q = s_ + pos;
                while (*lit) {
                    if (*q != *lit) goto fail;  // the subject's NUL mismatches too
                    ++q;
                    ++lit;
                }
                pos = int32_t(q - s_);
                break;
            }
            case E::OpLiteralCI: {
                const uint8_t* lit = nd + kHeader;
                const uint8_t* q = s_ + pos;
                while (*lit) {
                    const uint8_t d = *q;
                    if (d == 0 || (d != *lit && d != e_.flipTable[*lit])) goto fail;
                    ++q;
                    ++lit;
                }
                pos = int32_t(q - s_);
                break;
            }
            case E::OpDigit:
                if (pos >= len_ || s_[pos] < '0' || s_[pos] > '9') goto fail;
                ++pos;
                break;
            case E::OpNotDigit:
                if (pos >= len_ || (s_[pos] >= '0' && s_[pos] <= '9')) goto fail;
                ++pos;
                break;
            case E::OpTinySet: {
                if (pos >= len_) goto fail;
                const uint8_t c = s_[pos];
                if (c != nd[5] && c != nd[6] && c != nd[7]) goto fail;
                ++pos;
                break;
            }
            case E::OpTinySetNot: {
                if (pos >= len_) goto fail;
                const uint8_t c = s_[pos];
                if (c == nd[5] || c == nd[6] || c == nd[7]) goto fail;
                ++pos;
                break;
            }
            case E::OpFullSet:
                if (pos >= len_ || !BitTest(nd + kHeader, s_[pos])) goto fail;
                ++pos;
                break;
            case E::OpBack: {
                const uint32_t loop = annot_[node];
                if (loop) {
                    // An iteration that consumed nothing is not repeated: leave the repeat.
                    const int32_t slot = Impl::kSlotBranchLoop + int32_t(loop) - 1;
                    if (slots_[slot] == pos) {
                        node = e_.branchLoopExit[loop - 1];
                        continue;
                    }
                    Set(slot, pos);
                }
                break;
            }
            case E::OpEmpty:
            case E::OpComment:
                break;
            case E::OpBranch: {
                const int32_t off = ReadI32(nd + 1);
                if (off == 0 || p_[node + off] != E::OpBranch) {
                    node += kHeader;
                    continue;
                }
                if (annot_[node] & Impl::kFastRepeat) {  // x* over one OpAnyButSeparator
                    s0 = pos;
                    n = CountAnyButSeparator(pos);
                    minimum = 0;
                    step = 1;
                    next = node + off + kHeader;
                    greedy = true;
                    goto repeat;
                }
                Push2(node + off, pos, kBranch);
                node += kHeader;
                continue;
            }
            case E::OpBackRef:
            case E::OpBackRefCI: {
                const int g = nd[5];
                if (g >= E::MaxGroups) goto fail;
                const int32_t gs = slots_[Impl::kSlotStart + g];
                const int32_t ge = slots_[Impl::kSlotEnd + g];
                if (gs < 0 || ge < 0) goto fail;
                const int32_t glen = ge > gs ? ge - gs : 0;
                if (len_ - pos < glen) goto fail;
                if (nd[0] == E::OpBackRef) {
                    if (std::memcmp(s_ + pos, s_ + gs, size_t(glen)) != 0) goto fail;
                } else {
                    for (int32_t k = 0; k < glen; ++k) {
                        const uint8_t c = s_[gs + k], d = s_[pos + k];
                        if (d != c && d != e_.flipTable[c]) goto fail;
                    }
                }
                pos += glen;
                break;
            }
            case E::OpLineStart:
                if (pos != 0) {
                    const uint8_t pc = s_[pos - 1];
                    bool ok;
                    if (e_.pairedSet && pc == e_.pairedTail && pos >= 2 &&
                        s_[pos - 2] == e_.pairedHead)
                        ok = true;
                    else if (e_.pairedSet && pc == e_.pairedHead && s_[pos] == e_.pairedTail)
                        ok = false;
                    else
                        ok = BitTest(e_.lineBreakSet.data(), pc);
                    if (!ok) goto fail;
                }
                break;
            case E::OpLineEnd:
                if (pos != len_) {
                    const uint8_t c = s_[pos];
                    bool ok;
                    if (e_.pairedSet && c == e_.pairedHead && s_[pos + 1] == e_.pairedTail)
                        ok = true;
                    else if (e_.pairedSet && c == e_.pairedTail && pos >= 1 &&
                             s_[pos - 1] == e_.pairedHead)
                        ok = false;
                    else
                        ok = BitTest(e_.lineBreakSet.data(), c);
                    if (!ok) goto fail;
                }
                break;
            case E::OpWordBoundary:
            case E::OpNotWordBoundary: {
                const bool before = pos > 0 && e_.wordTable[s_[pos - 1]];
                const bool at = pos < len_ && e_.wordTable[s_[pos]];
                if ((before != at) != (nd[0] == E::OpWordBoundary)) goto fail;
                break;
            }
            case E::OpOpenBase + 1 ... E::OpOpenBase + 14:
                Set(Impl::kSlotStart + (nd[0] - E::OpOpenBase), pos);
                break;
            case E::OpCloseBase + 1 ... E::OpCloseBase + 14:
                Set(Impl::kSlotEnd + (nd[0] - E::OpCloseBase), pos);
                break;
            case E::OpStar:
            case E::OpPlus:
            case E::OpStarNonGreedy:
            case E::OpPlusNonGreedy: {
                const int32_t max = kInfinite;
                minimum = (nd[0] == E::OpPlus || nd[0] == E::OpPlusNonGreedy) ? 1 : 0;
                greedy = nd[0] == E::OpStar || nd[0] == E::OpPlus;
                next = Next(node);
                s0 = pos;
                n = Count(node + kHeader, max, pos, minimum, step);
                goto repeat;
            }
            case E::OpBraces:
            case E::OpBracesNonGreedy: {
                minimum = ReadI32(nd + kHeader);
                const int32_t max = ReadI32(nd + kHeader + 4);
                greedy = nd[0] == E::OpBraces;
                next = Next(node);
                s0 = pos;
                n = Count(node + kBracesHeader, max, pos, minimum, step);
                goto repeat;
            }
            case E::OpLoopEntry: {
                const int32_t depth = slots_[Impl::kSlotDepth] + 1;
                if (depth > E::MaxLoopDepth) Fail(E::ErrLoopStackExceeded);
                Set(Impl::kSlotDepth, depth);
                Set(Impl::kSlotCounter + depth, 0);
                break;
            }
            case E::OpLoop:
            case E::OpLoopNonGreedy: {
                const int32_t d = slots_[Impl::kSlotDepth];
                if (d <= 0) Fail(E::ErrLoopWithoutEntry);
                const int32_t c = slots_[Impl::kSlotCounter + d];
                const int32_t lmin = ReadI32(nd + kHeader);
                const int32_t lmax = ReadI32(nd + kHeader + 4);
                const int32_t body = node + ReadI32(nd + kHeader + 8);
                if (c > 0 && slots_[Impl::kSlotIterStart + d] == pos) {
                    // The last iteration consumed nothing: repeating it cannot help.
                    Set(Impl::kSlotDepth, d - 1);
                    break;
                }
                if (c < lmin) {
                    Set(Impl::kSlotCounter + d, c + 1);
                    Set(Impl::kSlotIterStart + d, pos);
                    node = body;
                    continue;
                }
                if (nd[0] == E::OpLoop) {
                    if (c < lmax) {
                        Push2(node, pos, kLoopLeave);
                        Set(Impl::kSlotCounter + d, c + 1);
                        Set(Impl::kSlotIterStart + d, pos);
                        node = body;
                        continue;
                    }
                } else if (c < lmax) {
                    Push2(node, pos, kLoopIterate);
                }
                Set(Impl::kSlotDepth, d - 1);
                break;
            }
            default:
                Fail(E::ErrMemoryCorruption);
        }
        node = Next(node);
        continue;

    repeat:
        // Candidate counts n..minimum (greedy) or minimum..n (lazy); counts whose next
        // character differs from the continuation's first literal character are skipped.
        if (n < minimum) goto fail;
        la = LookAhead(next);
        if (greedy) {
            int32_t i = n;
            if (la >= 0) {
                if (step == 1) {
                    const void* hit = memrchr(s_ + s0 + minimum, la, size_t(n - minimum + 1));
                    if (!hit) goto fail;
                    i = int32_t(static_cast<const uint8_t*>(hit) - (s_ + s0));
                } else {
                    while (i >= minimum && s_[s0 + int64_t(i) * step] != la) --i;
                    if (i < minimum) goto fail;
                }
            }
            if (i > minimum) Push6(next, s0, i, minimum, step, la, kRepeatGreedy);
            pos = s0 + i * step;
        } else {
            int32_t i = minimum;
            if (la >= 0) {
                if (step == 1) {
                    const void* hit = std::memchr(s_ + s0 + minimum, la, size_t(n - minimum + 1));
                    if (!hit) goto fail;
                    i = int32_t(static_cast<const uint8_t*>(hit) - (s_ + s0));
                } else {
                    while (i <= n && s_[s0 + int64_t(i) * step] != la) ++i;
                    if (i > n) goto fail;
                }
            }
            if (i < n) Push6(next, s0, i, n, step, la, kRepeatLazy);
            pos = s0 + i * step;
        }
        node = next;
        continue;

    fail:
        for (;;) {
            if (sp_ == Base()) return false;
            const int32_t tag = sp_[-1];
            if (tag < 0) {
                sp_ -= 2;
                slots_[-sp_[1] - 1] = sp_[0];
                continue;
            }
            if (stepLimit && ++e_.steps > stepLimit) Fail(E::ErrStepLimit);
            if (abortFlag && (++abortTick & 1023) == 0 && abortFlag->load(std::memory_order_relaxed))
                Fail(E::ErrAborted);
            if (tag == kBranch) {
                sp_ -= 3;
                const int32_t b = sp_[0];
                pos = sp_[1];
                const int32_t off = ReadI32(p_ + b + 1);
                if (off != 0 && p_[b + off] == E::OpBranch) Push2(b + off, pos, kBranch);
                node = b + kHeader;
                break;
            }
            if (tag == kRepeatGreedy || tag == kRepeatLazy) {
                int32_t* f = sp_ - 7;
                const int32_t fnext = f[0], fs = f[1], fstep = f[4], fla = f[5];
                int32_t i = f[2];
                if (tag == kRepeatGreedy) {
                    const int32_t fmin = f[3];
                    --i;
                    if (fla >= 0) {
                        if (fstep == 1) {
                            const void* hit =
                                i >= fmin ? memrchr(s_ + fs + fmin, fla, size_t(i - fmin + 1))
                                          : nullptr;
                            i = hit ? int32_t(static_cast<const uint8_t*>(hit) - (s_ + fs))
                                    : fmin - 1;
                        } else {
                            while (i >= fmin && s_[fs + int64_t(i) * fstep] != fla) --i;
                        }
                    }
                    if (i < fmin) {
                        sp_ -= 7;
                        continue;
                    }
                    if (i == fmin)
                        sp_ -= 7;
                    else
                        f[2] = i;
                } else {
                    const int32_t fmax = f[3];
                    ++i;
                    if (fla >= 0) {
                        if (fstep == 1) {
                            const void* hit =
                                i <= fmax ? std::memchr(s_ + fs + i, fla, size_t(fmax - i + 1))
                                          : nullptr;
                            i = hit ? int32_t(static_cast<const uint8_t*>(hit) - (s_ + fs))
                                    : fmax + 1;
                        } else {
                            while (i <= fmax && s_[fs + int64_t(i) * fstep] != fla) ++i;
                        }
                    }
                    if (i > fmax) {
                        sp_ -= 7;
                        continue;
                    }
                    if (i == fmax)
                        sp_ -= 7;
                    else
                        f[2] = i;
                }
                pos = fs + i * fstep;
                node = fnext;
                break;
            }
            if (tag == kLoopLeave) {
                sp_ -= 3;
                const int32_t loop = sp_[0];
                pos = sp_[1];
                Set(Impl::kSlotDepth, slots_[Impl::kSlotDepth] - 1);
                node = Next(loop);
                break;
            }
            // kLoopIterate
            sp_ -= 3;
            const int32_t loop = sp_[0];
            pos = sp_[1];
            const int32_t d = slots_[Impl::kSlotDepth];
            Set(Impl::kSlotCounter + d, slots_[Impl::kSlotCounter + d] + 1);
            Set(Impl::kSlotIterStart + d, pos);
            node = loop + ReadI32(p_ + loop + kHeader + 8);
            break;
        }
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------

namespace {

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

bool TRegexEngine::Impl::IsSeparatorAt(const uint8_t* s, int32_t q) const {
    const uint8_t c = s[q];
    if (pairedSet && c == pairedHead && s[q + 1] == pairedTail) return true;
    return BitTest(lineBreakSet.data(), c);
}

TRegexEngine::Impl::Stack::~Stack() {
    if (data) munmap(data, size * sizeof(int32_t));
}

bool TRegexEngine::Impl::Stack::Resize(size_t entries) {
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

int32_t TRegexEngine::Impl::LeadingRunEnd(int32_t pos) const {
    // Next start worth trying after a failed attempt at pos behind the leading repeat.
    Matcher m(const_cast<Impl&>(*this));
    const uint8_t op = program[size_t(leadingRunNode)];
    int32_t run, minimum;
    if (op == OpBranch || op == OpAnyButSeparator) {
        run = m.CountAnyButSeparator(pos);
        minimum = op == OpBranch ? 0 : 1;
    } else {
        int32_t step;
        run = m.Count(leadingRunNode + kHeader, kInfinite, pos, 0, step);
        minimum = (op == OpPlus || op == OpPlusNonGreedy) ? 1 : 0;
    }
    // A star at the run's end only retries what the attempt at pos already tried.
    const int32_t e = pos + run;
    return std::max(pos + 1, minimum == 0 ? e + 1 : e);
}

bool TRegexEngine::Impl::MatchAt(int32_t pos) {
    ClearRegisters();
    Matcher m(*this);
    int32_t end;
    if (!m.Run(1, pos, end)) return false;
    slots[kSlotStart] = pos;
    slots[kSlotEnd] = end;
    registersDirty = true;
    loopStateDirty = true;
    return true;
}

bool TRegexEngine::Impl::ExecPrim(int32_t offset) {
    // Prepare.
    if (modifiers != programModifiers) DiscardProgram();
    if (lineBreakSetStale) RebuildLineBreakSet();
    if (program.empty()) owner->CompileExpression();
    if (program.empty() || program[0] != ProgramMagic) owner->RaiseError(ErrCorruptedProgram);
    if (!hasInput) owner->RaiseError(ErrNoInputString);

    const int32_t len = int32_t(input.size());
    if (offset < 1) owner->RaiseError(ErrOffsetBelowOne);
    if (int64_t(offset) > int64_t(len) + 1) return false;
    const int32_t start = offset - 1;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(input.c_str());

    if (requiredLiteralOffset >= 0) {
        if (!(requiredFrom >= 0 && start >= requiredFrom && start <= requiredAt)) {
            const uint8_t* lit = program.data() + requiredLiteralOffset;
            const int32_t at = FindLiteral(s, start, len, lit, requiredLiteralLength);
            if (at < 0) return false;
            requiredFrom = start;
            requiredAt = at;
        }
    }
    steps = 0;
    if (loopStateDirty) {
        std::fill(slots.begin() + kSlotCounter, slots.end(), -1);
        loopStateDirty = false;
    }
    slots[kSlotDepth] = 0;

    try {
        if (anchoredAtStart) return MatchAt(start);

        if (startLiteralChar != 0) {
            // The whole leading literal must be there; positions where only its first
            // character occurs would fail anyway.
            const uint8_t* lit = program.data() + leadingLiteralOffset;
            int32_t p = start;
            for (;;) {
                const int32_t at = FindLiteral(s, p, len, lit, leadingLiteralLength);
                if (at < 0) {
                    // Those positions count as tried: they clear the registers.
                    if (p < len && std::memchr(s + p, startLiteralChar, size_t(len - p)))
                        ClearRegisters();
                    return false;
                }
                p = at;
                if (MatchAt(p)) return true;
                ++p;
            }
        }

        int32_t p = start;
        const int members = startSetCount;
        // Cached next occurrences for sets of one or two characters.
        int32_t nextA = -1, nextB = -1;
        auto find = [&](int32_t from) -> int32_t {
            if (members == 0 || from >= len) return len;
            if (members == 1) {
                const void* hit = std::memchr(s + from, startMembers[0], size_t(len - from));
                return hit ? int32_t(static_cast<const uint8_t*>(hit) - s) : len;
            }
            if (members == 2) {
                if (nextA < from) {
                    const void* hit = std::memchr(s + from, startMembers[0], size_t(len - from));
                    nextA = hit ? int32_t(static_cast<const uint8_t*>(hit) - s) : len;
                }
                if (nextB < from) {
                    const void* hit = std::memchr(s + from, startMembers[1], size_t(len - from));
                    nextB = hit ? int32_t(static_cast<const uint8_t*>(hit) - s) : len;
                }
                return std::min(nextA, nextB);
            }
            // Eight table lookups per test while nothing is found.
            const uint8_t* t = startTable;
            while (from + 8 <= len &&
                   !(t[s[from]] | t[s[from + 1]] | t[s[from + 2]] | t[s[from + 3]] |
                     t[s[from + 4]] | t[s[from + 5]] | t[s[from + 6]] | t[s[from + 7]]))
                from += 8;
            while (from < len && !t[s[from]]) ++from;
            return from;
        };
        if (runLiteralOffset >= 0) {
            // Jump from one occurrence of the literal after the leading repeat to the next; a
            // match can only start where the run that ends there begins.
            const uint8_t* lit = program.data() + runLiteralOffset;
            int32_t from = p;
            for (;;) {
                from = std::max(from, p + runMinimum);
                const int32_t q = FindLiteral(s, from, len, lit, runLiteralLength);
                if (q < 0) {
                    // Positions a plain scan would have tried clear the registers.
                    if (find(p) < len) ClearRegisters();
                    return false;
                }
                int32_t b = q;
                if (runIsAnyButSeparator) {
                    while (b > p && !IsSeparatorAt(s, b - 1)) --b;
                } else {
                    while (b > p && runTable[s[b - 1]]) --b;
                }
                if (q - b < runMinimum) {
                    from = q + 1;
                    continue;
                }
                if (MatchAt(b)) return true;
                p = LeadingRunEnd(b);
                from = p;  // the run reached q, so later starts need a later literal
            }
        }
        const uint8_t* prog = program.data();
        const bool checkPrefix = !prefixLiterals.empty();
        auto prefixMatches = [&](int32_t at) {
            for (const PrefixLiteral& pl : prefixLiterals) {
                const uint8_t* lit = prog + pl.offset;
                const uint8_t* q = s + at;
                if (pl.caseInsensitive)
                    while (*lit && *q && (*q == *lit || *q == flipTable[*lit])) ++q, ++lit;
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
                ClearRegisters();
                ++p;
                continue;
            }
            if (MatchAt(p)) return true;
            p = leadingRunNode >= 0 ? LeadingRunEnd(p) : p + 1;
        }
    } catch (...) {
        registersDirty = true;
        loopStateDirty = true;
        throw;
    }
}
