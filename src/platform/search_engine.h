#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <cstddef>
#include <vector>

namespace platform {

class EditorControl;

// Options of a search in an editor pane.
enum SearchOption : unsigned {
    ssoMatchCase = 1u << 0,
    ssoWholeWord = 1u << 1,
    ssoBackwards = 1u << 2,
    // Start at the beginning of the text (its end when backwards) instead of at the caret.
    ssoEntireScope = 1u << 3,
    // Search only inside the selection; dropped when nothing is selected.
    ssoSelectedOnly = 1u << 4,
    ssoReplace = 1u << 5,
    ssoReplaceAll = 1u << 6,
};
using SearchOptions = unsigned;

// The search engine of an editor pane (the window's `synSearch`).
class SearchEngine : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // The pane the next SearchReplace works on (null: none).
    void Attach(EditorControl* editor) { editor_ = editor; }
    EditorControl* editor() const { return editor_; }

    // Finds the next occurrence of `text` from the place the options give,
    // selects it and puts the caret behind it (before it when searching
    // backwards). With ssoReplace the occurrence is replaced by `replacement`
    // (ssoReplaceAll: every occurrence in the range). Returns the number of
    // occurrences handled, 0 when none was found, the text is empty or no
    // pane is attached.
    int SearchReplace(const QString& text, const QString& replacement, SearchOptions options);

  private:
    EditorControl* editor_ = nullptr;
};

// Every occurrence of a byte string in a text, found line by line.
//
// The text is split at CR LF, LF and CR; lines count from 1. Occurrences never
// cross a line break. The scan works on stretches of the text, so a caller can
// stop after any stretch (to let the window answer) and go on with a different
// needle from the position reached. The scanner does not own the text: when
// the same bytes move elsewhere (a buffer that may be reallocated, or a copy
// taken before the original changes), Rebind points it at the new place.
class OccurrenceScanner {
  public:
    explicit OccurrenceScanner(QByteArrayView text);

    struct Hit {
        qsizetype lineStart;  // byte offset of the line in the text
        qsizetype lineEnd;    // byte offset of its end (before the line break)
        qsizetype line;       // 1-based line number
    };

    // Compares `needle` at the positions from the current one up to `budget`
    // further bytes (fewer at the end of the text), stopping early once
    // `maxHits` hits were appended to `out`. Returns false once the whole
    // text has been examined. An empty needle, or one containing a line
    // break, never matches.
    bool Scan(QByteArrayView needle, qsizetype budget, std::vector<Hit>& out,
              std::size_t maxHits = static_cast<std::size_t>(-1));

    // The bytes of a hit's line, in the memory the scanner reads now.
    QByteArrayView LineOf(const Hit& hit) const {
        return QByteArrayView(tail_ + (hit.lineStart - base_), hit.lineEnd - hit.lineStart);
    }

    // The first byte the scanner may still read (the start of the line it is in).
    qsizetype keepFrom() const { return lineStart_; }
    // Reads the same text from other memory: `tail` holds its bytes from
    // `offset` (at most keepFrom()) to the end.
    void Rebind(const char* tail, qsizetype offset) {
        tail_ = tail;
        base_ = offset;
    }

    // Whether the text (as far as the scanner can still read it) has a byte
    // that is not a line break.
    bool HasCharacters() const;

    qsizetype position() const { return pos_; }
    qsizetype size() const { return size_; }
    bool atEnd() const { return pos_ >= size_; }

  private:
    const char* At(qsizetype offset) const { return tail_ + (offset - base_); }
    // Moves the line bookkeeping forward to the line that holds byte `to`.
    void AdvanceLinesTo(qsizetype to);
    // The first line break in [from, to), or `to`.
    qsizetype FindBreak(qsizetype from, qsizetype to) const;
    // The start of the line holding `to`, looking back no further than `from`.
    qsizetype LineStartBefore(qsizetype from, qsizetype to) const;

    const char* tail_;  // the text from base_ on
    qsizetype base_ = 0;
    qsizetype size_;
    qsizetype pos_ = 0;        // next position to compare
    qsizetype lineStart_ = 0;  // start of the line that holds pos_ (or a line before it)
    qsizetype lineEnd_ = -1;   // end of that line, -1 when not yet known
    qsizetype line_ = 1;
};

}  // namespace platform
