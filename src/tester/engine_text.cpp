/*
 * Converts the raw text of an edit box to the engine's bytes and translates positions in both
 * directions. FromRaw fills the bytes and, in step with them, a table with one box position per
 * byte plus one for the end. The lookups only read that table: ToBox indexes it, FromBox searches
 * it, and BoxRange and Text build on it for 1-based engine ranges.
 */
#include "tester/engine_text.h"

#include <algorithm>

#include "platform/codepage.h"

namespace tester {

namespace {

bool IsBreak(char16_t c) {
    return c == 0x2029 || c == 0x2028;
}

}  // namespace

// The table must never decrease, because FromBox searches it by bisection.
TEngineText TEngineText::FromRaw(const QString& raw, bool trailingBreak) {
    TEngineText t;
    t.raw_ = raw;
    const qsizetype n = raw.size();
    t.bytes_.reserve(static_cast<size_t>(n) + 64);
    t.toBox_.reserve(static_cast<size_t>(n) + 64);
    const char16_t* s = reinterpret_cast<const char16_t*>(raw.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const int pos = static_cast<int>(i);
        if (c < 0x80) {
            t.bytes_.push_back(static_cast<char>(c));
            t.toBox_.push_back(pos);
        } else if (IsBreak(c)) {
            t.bytes_.append("\r\n");
            t.toBox_.push_back(pos);
            // Both bytes share one position: "a", a break and "b" give four bytes and the table 0
            // 1 1 2 3.
            t.toBox_.push_back(pos);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            // Nothing beyond the BMP exists in 1252: one substitute for the pair.
            t.bytes_.push_back(Substitute);
            t.toBox_.push_back(pos);
            // Skips the low half, so the next byte's position is two higher.
            ++i;
        } else {
            unsigned char b = 0;
            t.bytes_.push_back(platform::UnicodeToCp1252(c, b) ? static_cast<char>(b) : Substitute);
            t.toBox_.push_back(pos);
        }
    }
    if (trailingBreak && n > 0) {
        t.bytes_.append("\r\n");
        t.toBox_.push_back(static_cast<int>(n));
        t.toBox_.push_back(static_cast<int>(n));
    }
    t.toBox_.push_back(static_cast<int>(n));
    return t;
}

int TEngineText::ToBox(int offset) const {
    // A default-constructed text has no table, while FromRaw leaves at least the end entry.
    if (toBox_.empty()) return 0;
    offset = std::clamp(offset, 0, static_cast<int>(toBox_.size()) - 1);
    return toBox_[static_cast<size_t>(offset)];
}

int TEngineText::FromBox(int pos) const {
    auto it = std::lower_bound(toBox_.begin(), toBox_.end(), pos);
    if (it == toBox_.end()) return static_cast<int>(bytes_.size());
    return static_cast<int>(it - toBox_.begin());
}

int TEngineText::BoxEnd(int offset) const {
    // After the CR of a pair the range still has to cover the whole line break.
    const int last = static_cast<int>(toBox_.size()) - 1;
    offset = std::clamp(offset, 0, last);
    int box = toBox_[static_cast<size_t>(offset)];
    // In the table 0 1 1 2 3, offset 2 repeats the entry before it, so the end moves from 1 to 2,
    // past the break.
    if (offset > 0 && offset < last && box == toBox_[static_cast<size_t>(offset) - 1]) ++box;
    return std::min(box, static_cast<int>(raw_.size()));
}

std::pair<int, int> TEngineText::BoxRange(int start1, int length) const {
    const int start = ToBox(start1 - 1);
    if (length <= 0) return {std::min(start, static_cast<int>(raw_.size())), 0};
    // Widened so that a large start plus length cannot overflow.
    const long long endOffset = static_cast<long long>(start1) - 1 + length;
    const int end = BoxEnd(
        static_cast<int>(std::min<long long>(endOffset, static_cast<long long>(bytes_.size()))));
    const int boxStart = std::min(start, static_cast<int>(raw_.size()));
    return {boxStart, std::max(0, end - boxStart)};
}

QString TEngineText::Text(int start1, int length) const {
    const auto [start, len] = BoxRange(start1, length);
    QString s = raw_.mid(start, len);
    s.replace(QChar(0x2029), QLatin1Char('\n'));
    s.replace(QChar(0x2028), QLatin1Char('\n'));
    return s;
}

}  // namespace tester
