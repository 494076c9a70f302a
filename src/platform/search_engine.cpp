/*
 * Searches UTF-8 text in two ways. SearchReplace turns the search text into code points, picks a
 * byte range from the selection, the caret or the whole text, and lets FindInText decode and
 * compare the pane's buffer character by character. OccurrenceScanner compares raw bytes: Scan
 * jumps from hit to hit with FindNeedle and moves its line start, line end and line number forward
 * when a hit is recorded. That state stays between calls, so a text can be scanned front to back
 * in stretches.
 */
#include "platform/search_engine.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace platform {

// ---- Search in a pane -----------------------------------------------------------

namespace {

// One character of UTF-8 text at `pos`; a byte that starts no valid sequence
// stands for itself. Returns the number of bytes it takes.
int DecodeAt(const char* data, qsizetype size, qsizetype pos, char32_t* out) {
    const auto b0 = static_cast<unsigned char>(data[pos]);
    if (b0 < 0x80) {
        *out = b0;
        return 1;
    }
    int need = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        need = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 3;
        c = b0 & 0x07;
    } else {
        *out = b0;
        return 1;
    }
    // The last byte needed is at pos + need. A sequence cut off by the end of the text counts as a
    // single byte, so a caller stepping by the result still moves on.
    if (pos + need >= size) {
        *out = b0;
        return 1;
    }
    for (int i = 1; i <= need; ++i) {
        const auto b = static_cast<unsigned char>(data[pos + i]);
        if ((b & 0xC0) != 0x80) {
            *out = b0;
            return 1;
        }
        // Each following byte adds six bits: C3 A4 (ä) starts with c = 3 and gives 3 * 64 + 0x24 =
        // 0xE4.
        c = (c << 6) | (b & 0x3F);
    }
    *out = c;
    return need + 1;
}

// One character folds to one character, so ß does not match ss. The byte length can change: the
// Kelvin sign takes three bytes and folds to the one-byte k.
char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toLower(c);
}

bool IsWordChar(char32_t c) {
    return c == '_' || QChar::isLetterOrNumber(c);
}

bool IsCharStart(const char* data, qsizetype pos) {
    return (static_cast<unsigned char>(data[pos]) & 0xC0) != 0x80;
}

// Finds `needle` (already folded when !matchCase) in [from, to) of the text;
// the first occurrence, or the last one when backwards. -1 when none.
qsizetype FindInText(const char* data, qsizetype size, const std::vector<char32_t>& needle,
                     qsizetype from, qsizetype to, bool matchCase, bool wholeWord, bool backwards,
                     qsizetype* matchEnd) {
    // Returns the end of a match starting at pos, or -1. The end is counted in bytes of the text,
    // since a folded needle can differ from it in length.
    auto matchAt = [&](qsizetype pos) -> qsizetype {
        qsizetype p = pos;
        for (char32_t want : needle) {
            if (p >= to) return -1;
            char32_t c = 0;
            p += DecodeAt(data, size, p, &c);
            if (!matchCase) c = Fold(c);
            if (c != want) return -1;
        }
        if (p > to) return -1;
        // The neighbours are looked up in the whole text, also outside [from, to): with just the
        // "cat" of "concat" selected, a whole-word search for it finds nothing.
        if (wholeWord) {
            if (pos > 0) {
                qsizetype q = pos - 1;
                while (q > 0 && !IsCharStart(data, q)) --q;
                char32_t before = 0;
                DecodeAt(data, size, q, &before);
                if (IsWordChar(before)) return -1;
            }
            if (p < size) {
                char32_t after = 0;
                DecodeAt(data, size, p, &after);
                if (IsWordChar(after)) return -1;
            }
        }
        return p;
    };
    if (!backwards) {
        for (qsizetype pos = from; pos < to; ++pos) {
            if (!IsCharStart(data, pos)) continue;
            const qsizetype e = matchAt(pos);
            if (e >= 0) {
                *matchEnd = e;
                return pos;
            }
        }
    } else {
        // Going down from the end meets the last occurrence first. It must still end by `to`, so a
        // backwards search from the caret finds text lying wholly before it.
        for (qsizetype pos = to - 1; pos >= from; --pos) {
            if (!IsCharStart(data, pos)) continue;
            const qsizetype e = matchAt(pos);
            if (e >= 0) {
                *matchEnd = e;
                return pos;
            }
        }
    }
    return -1;
}

}  // namespace

int SearchEngine::SearchReplace(const QString& text, const QString& replacement,
                                SearchOptions options) {
    if (!editor_ || text.isEmpty()) return 0;
    using S = QsciScintillaBase;
    QsciScintilla& ed = ScintillaOf(*editor_);
    const QByteArray with = replacement.toUtf8();
    const bool matchCase = (options & ssoMatchCase) != 0;
    const bool wholeWord = (options & ssoWholeWord) != 0;
    const bool backwards = (options & ssoBackwards) != 0;

    std::vector<char32_t> needle;
    for (char32_t c : text.toUcs4()) needle.push_back(matchCase ? c : Fold(c));

    const long selStart = ed.SendScintilla(S::SCI_GETSELECTIONSTART);
    const long selEnd = ed.SendScintilla(S::SCI_GETSELECTIONEND);
    const long length = ed.SendScintilla(S::SCI_GETLENGTH);
    // Without a selection the option has nothing to work on: it is dropped.
    const bool selectedOnly = (options & ssoSelectedOnly) && selStart != selEnd;

    long rangeStart = 0;
    long rangeEnd = length;
    // A selection outranks ssoEntireScope. With neither, the search runs from the caret to the end
    // of the text, or to its start when backwards, and does not wrap around.
    if (selectedOnly) {
        rangeStart = selStart;
        rangeEnd = selEnd;
    } else if (!(options & ssoEntireScope)) {
        const long caret = ed.SendScintilla(S::SCI_GETCURRENTPOS);
        if (backwards)
            rangeEnd = caret;
        else
            rangeStart = caret;
    }

    // Fetches pointer and size on each call, because a replacement in between can change both.
    // ssoReplaceAll searches forward even with ssoBackwards, as its loop moves `from` up past each
    // replacement.
    auto find = [&](long from, long to, qsizetype* end) -> long {
        // The text without the gap, valid until the next change.
        const auto* data =
            reinterpret_cast<const char*>(ed.SendScintilla(S::SCI_GETCHARACTERPOINTER));
        const long size = ed.SendScintilla(S::SCI_GETLENGTH);
        if (!data) return -1;
        return static_cast<long>(FindInText(data, size, needle, from, std::min(to, size), matchCase,
                                            wholeWord, backwards && !(options & ssoReplaceAll),
                                            end));
    };
    auto replaceRange = [&](long from, long to) -> long {
        ed.SendScintilla(S::SCI_SETTARGETRANGE, from, to);
        return ed.SendScintilla(S::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()),
                                with.constData());
    };

    if (options & ssoReplaceAll) {
        int count = 0;
        long from = rangeStart;
        long to = rangeEnd;
        ed.SendScintilla(S::SCI_BEGINUNDOACTION);
        for (;;) {
            qsizetype foundEnd = 0;
            const long at = find(from, to, &foundEnd);
            if (at < 0) break;
            const long replaced = replaceRange(at, static_cast<long>(foundEnd));
            // Keeps the end of the range on the same text: with `to` at 20, two bytes at 5
            // replaced by four give to = 22 and from = 9.
            to += replaced - (static_cast<long>(foundEnd) - at);
            // Going on behind the new text keeps a replacement that contains the needle, such as
            // "aa" for "a", from being found again without end.
            from = at + replaced;
            ++count;
        }
        ed.SendScintilla(S::SCI_ENDUNDOACTION);
        return count;
    }

    qsizetype end = 0;
    const long at = find(rangeStart, rangeEnd, &end);
    if (at < 0) return 0;
    long foundEnd = static_cast<long>(end);
    if (options & ssoReplace) foundEnd = at + replaceRange(at, foundEnd);
    // SCI_SETSEL takes the anchor first, then the caret. Backwards leaves the caret at the start
    // of the match, so that a repeated search goes on to the one before it.
    if (backwards)
        ed.SendScintilla(S::SCI_SETSEL, foundEnd, at);
    else
        ed.SendScintilla(S::SCI_SETSEL, at, foundEnd);
    ed.SendScintilla(S::SCI_SCROLLCARET);
    return 1;
}

// ---- Every occurrence, line by line ----------------------------------------------

namespace {

// The first occurrence of needle[0, n) in hay[0, len), or null. Candidates are
// the positions where the first and the last byte of the needle fit, sixteen
// at a time; only those are compared in full.
const char* FindNeedle(const char* hay, std::size_t len, const char* needle, std::size_t n) {
    if (n == 0 || n > len) return nullptr;
    if (n == 1) return static_cast<const char*>(std::memchr(hay, needle[0], len));
#if defined(__SSE2__)
    // Number of possible starts. Blocks of 16 starts also keep the second load, n - 1 bytes
    // further on, inside hay: with len 40 and n 5 there are 36 starts, blocks at 0 and 16, and 32
    // to 35 are tried singly.
    const std::size_t candidates = len - n + 1;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    std::size_t i = 0;
    for (; i + 16 <= candidates; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + n - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            // The lowest bit is taken first, so the leftmost match is returned. First and last
            // byte already fit and n is at least 2 here, which leaves n - 2 bytes to compare.
            if (std::memcmp(hay + at + 1, needle + 1, n - 2) == 0) return hay + at;
            mask &= mask - 1;
        }
    }
    for (; i < candidates; ++i) {
        if (hay[i] == needle[0] && hay[i + n - 1] == needle[n - 1] &&
            std::memcmp(hay + i + 1, needle + 1, n - 2) == 0)
            return hay + i;
    }
    return nullptr;
#else
    return static_cast<const char*>(memmem(hay, len, needle, n));
#endif
}

// Line breaks in [p, p + len) where p starts a line and p + len is the start of
// a later line: CR LF counts once, a lone CR or LF once each.
qsizetype CountBreaks(const char* p, qsizetype len) {
    qsizetype count = 0;
    qsizetype i = 0;
    // p[i + 1] exists: the last byte of the range is a break, followed by the next line.
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (i + 16 <= len) {
        // Per-byte tallies (each compare gives 0 or -1), summed up before they can overflow.
        __m128i tally = _mm_setzero_si128();
        // A tally byte grows by at most 1 per round and holds up to 255, hence at most 255 rounds
        // per batch. Below len - 15, a full 16 bytes remain.
        const qsizetype stop = std::min(len - 15, i + 255 * 16);
        for (; i < stop; i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            // A CR counts unless an LF follows; in CR LF the LF is counted. Reading `next` one
            // byte ahead also recognises a pair split between two blocks.
            const __m128i loneCr =
                _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
            tally = _mm_sub_epi8(tally, _mm_or_si128(_mm_cmpeq_epi8(here, lf), loneCr));
        }
        const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < len; ++i) count += (p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n'));
    return count;
}

// Looks in pieces so that a text with only one kind of break is not searched
// to its end for the other kind at every line.
constexpr qsizetype kBreakPiece = 512;

}  // namespace

OccurrenceScanner::OccurrenceScanner(QByteArrayView text)
    : tail_(text.data()), size_(text.size()) {}

qsizetype OccurrenceScanner::FindBreak(qsizetype from, qsizetype to) const {
    while (from < to) {
        const qsizetype end = std::min(to, from + kBreakPiece);
        const auto len = static_cast<std::size_t>(end - from);
        const char* p = At(from);
        const void* lf = std::memchr(p, '\n', len);
        const std::size_t upTo =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : len;
        // CR is looked for just up to the LF found, so the earlier break wins. In "ab" CR LF "cd"
        // the LF is at 3 and the CR at 2, so the line ends at 2.
        const void* cr = std::memchr(p, '\r', upTo);
        if (cr) return from + (static_cast<const char*>(cr) - p);
        if (lf) return from + static_cast<qsizetype>(upTo);
        from = end;
    }
    return to;
}

qsizetype OccurrenceScanner::LineStartBefore(qsizetype from, qsizetype to) const {
    while (to > from) {
        const qsizetype begin = std::max(from, to - kBreakPiece);
        const char* p = At(begin);
        const auto len = static_cast<std::size_t>(to - begin);
        // Takes the last LF, then a CR behind it if there is one. `to` is the offset of a hit and
        // so no break byte itself; a CR right before it is therefore a lone one.
        const void* lf = memrchr(p, '\n', len);
        const std::size_t after =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1 : 0;
        const void* cr = memrchr(p + after, '\r', len - after);
        if (cr) return begin + (static_cast<const char*>(cr) - p) + 1;
        if (lf) return begin + static_cast<qsizetype>(after);
        to = begin;
    }
    return from;
}

void OccurrenceScanner::AdvanceLinesTo(qsizetype to) {
    if (lineEnd_ < 0) lineEnd_ = FindBreak(lineStart_, size_);
    if (to <= lineEnd_) return;
    const qsizetype start = LineStartBefore(lineEnd_, to);
    line_ += CountBreaks(At(lineStart_), start - lineStart_);
    lineStart_ = start;
    lineEnd_ = FindBreak(start, size_);
}

bool OccurrenceScanner::HasCharacters() const {
    for (qsizetype i = base_; i < size_; ++i)
        if (*At(i) != '\n' && *At(i) != '\r') return true;
    return false;
}

bool OccurrenceScanner::Scan(QByteArrayView needle, qsizetype budget, std::vector<Hit>& out,
                             std::size_t maxHits) {
    if (budget < 1) budget = 1;
    const qsizetype limit = std::min(size_, pos_ + budget);
    const qsizetype n = needle.size();
    const bool usable = n > 0 &&
                        std::memchr(needle.data(), '\n', static_cast<std::size_t>(n)) == nullptr &&
                        std::memchr(needle.data(), '\r', static_cast<std::size_t>(n)) == nullptr;
    if (!usable) {
        // The stretch is passed over all the same, so a caller looping until the end still gets
        // there.
        pos_ = limit;
        return !atEnd();
    }
    // Positions pos_ .. limit-1 are compared; a match may reach past limit.
    const qsizetype windowEnd = std::min(size_, limit + n - 1);
    // The window reaches up to n - 1 bytes past limit, so that a match can start at limit - 1.
    // With pos_ 0, budget 10 and n 3 it spans 12 bytes and the last start is 9; start 10 is left
    // to the next call.
    while (pos_ < limit) {
        if (windowEnd - pos_ < n) {
            pos_ = limit;
            break;
        }
        const char* window = At(pos_);
        const char* found = FindNeedle(window, static_cast<std::size_t>(windowEnd - pos_),
                                       needle.data(), static_cast<std::size_t>(n));
        if (!found) {
            pos_ = limit;
            break;
        }
        const qsizetype at = pos_ + (found - window);
        AdvanceLinesTo(at);
        out.push_back(Hit{lineStart_, lineEnd_, line_});
        // Moves on by one byte, not n, so overlapping occurrences count: "aa" in "aaa" gives two
        // hits with the same line.
        pos_ = at + 1;
        // Hits already in `out` on entry count towards maxHits too.
        if (out.size() >= maxHits) break;
    }
    return !atEnd();
}

}  // namespace platform
