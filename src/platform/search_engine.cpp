#include "platform/search_engine.h"

#include <QChar>
#include <algorithm>
#include <cstring>

#include "platform/editor_control.h"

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
        c = (c << 6) | (b & 0x3F);
    }
    *out = c;
    return need + 1;
}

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
    EditorControl& ed = *editor_;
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
            to += replaced - (static_cast<long>(foundEnd) - at);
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
    if (backwards)
        ed.SendScintilla(S::SCI_SETSEL, foundEnd, at);
    else
        ed.SendScintilla(S::SCI_SETSEL, at, foundEnd);
    ed.SendScintilla(S::SCI_SCROLLCARET);
    return 1;
}

// ---- Every occurrence, line by line ----------------------------------------------

OccurrenceScanner::OccurrenceScanner(QByteArrayView text)
    : data_(text.data()),
      size_(text.size()),
      hasCr_(text.size() > 0 &&
             std::memchr(text.data(), '\r', static_cast<std::size_t>(text.size())) != nullptr) {}

qsizetype OccurrenceScanner::FindBreak(qsizetype from, qsizetype to) const {
    if (from >= to) return to;
    const auto len = static_cast<std::size_t>(to - from);
    const void* lf = std::memchr(data_ + from, '\n', len);
    qsizetype end = lf ? static_cast<const char*>(lf) - data_ : to;
    if (hasCr_) {
        const void* cr = std::memchr(data_ + from, '\r', static_cast<std::size_t>(end - from));
        if (cr) end = static_cast<const char*>(cr) - data_;
    }
    return end;
}

void OccurrenceScanner::AdvanceLinesTo(qsizetype to) {
    for (;;) {
        if (lineEnd_ < 0) lineEnd_ = FindBreak(lineStart_, size_);
        if (to <= lineEnd_) return;
        qsizetype next = lineEnd_ + 1;
        if (data_[lineEnd_] == '\r' && next < size_ && data_[next] == '\n') ++next;
        lineStart_ = next;
        lineEnd_ = -1;
        ++line_;
    }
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
        pos_ = limit;
        return !atEnd();
    }
    // Positions pos_ .. limit-1 are compared; a match may reach past limit.
    const qsizetype windowEnd = std::min(size_, limit + n - 1);
    while (pos_ < limit) {
        if (windowEnd - pos_ < n) {
            pos_ = limit;
            break;
        }
        const void* found = memmem(data_ + pos_, static_cast<std::size_t>(windowEnd - pos_),
                                   needle.data(), static_cast<std::size_t>(n));
        if (!found) {
            pos_ = limit;
            break;
        }
        const qsizetype at = static_cast<const char*>(found) - data_;
        AdvanceLinesTo(at);
        out.push_back(Hit{lineStart_, lineEnd_, line_});
        pos_ = at + 1;
        if (out.size() >= maxHits) break;
    }
    return !atEnd();
}

}  // namespace platform
