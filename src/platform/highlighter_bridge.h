#pragma once

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "highlighters/highlighter.h"

// Drives an hl::TCustomHighlighter from a QScintilla pane.
//
// Every line is scanned with the range value stored for the line above it;
// the value after the line is kept in Scintilla's per-line state, so any
// line can be scanned without scanning the lines above it again. Scintilla
// styles lazily: after an edit it asks again from the changed line up to what
// it has to show, and we keep going past that while the stored range of a
// line disagrees with the new one, so a comment opened above a visible stretch
// recolours everything it reaches.
//
// Each attribute of the highlighter becomes one Scintilla style. A highlighter
// notification from an attribute only restyles the look (repaint); one from
// the highlighter itself rescans the document. One highlighter object may
// drive several panes at once: each pane has its own lexer.
namespace platform {

class EditorControl;
class ScintillaView;

// The screen colour of a highlighter colour (0x00BBGGRR, a system colour, or
// clNone, which yields an invalid QColor: "use the editor's colour").
QColor ScreenColor(hl::TColor colour);

class HighlighterLexer : public QsciLexerCustom {
    Q_OBJECT

  public:
    HighlighterLexer(EditorControl* editor, hl::TCustomHighlighter* highlighter);
    ~HighlighterLexer() override;

    hl::TCustomHighlighter* highlighter() const { return highlighter_; }

    const char* language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;
    const char* wordCharacters() const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    bool defaultEolFill(int style) const override;

    // Pushes every attribute's colours and style into the pane's styles.
    void ApplyStyles();
    // Forgets all stored ranges and styles: the whole document is scanned
    // again as it is shown.
    void InvalidateAll();

    // The token covering a byte position of the document: its kind and
    // attribute (null when it has none). False past the end of the line's
    // tokens (line break, text behind a NUL byte).
    bool TokenAt(int position, int* kind, hl::THighlighterAttributes** attribute);

    // The Scintilla style of an attribute; 0 for none.
    int StyleOf(const hl::THighlighterAttributes* attribute) const;

  private:
    static void OnHighlighterChange(void* receiver, hl::TPersistent* sender);
    void Detach();
    // Scans one line from the range in effect; fills styles_ for its bytes and
    // returns the range value after it.
    // With `stylesEnd` before the line end, styles only the line's bytes up
    // to it (the range returned is then meaningless). With `scanFrom`, the
    // scan starts at that resume point of the line (its range in effect) and
    // styles_ gets the bytes from there.
    std::uintptr_t ScanLine(int line, int lineStart, int lineEnd, bool wantStyles,
                            int stylesEnd = INT_MAX, int scanFrom = 0);
    // A very long line is scanned again after an edit from the last point
    // before it where a scan of the line's rest is known to give what the
    // scan from the line start gave: a token boundary, its range, and a
    // check that starting there reproduces the next stretch exactly.
    struct ResumePoint {
        int offset = 0;  // bytes from the line start
        std::uintptr_t range = 0;
        int probe = -1;  // a later token boundary that a scan from here must meet
        std::uintptr_t probeRange = 0;
    };
    // The last resume point of `line` before the first byte whose style is
    // unknown, or null (the scan then starts at the line start).
    const ResumePoint* ResumePointBefore(int line, int lineStart);
    // Keeps those of `found` (from a scan of `line` up to `scanEnd` whose
    // styles start at styles_[stylesBase] for byte `stylesFrom`) that a scan
    // started at them reproduces.
    void KeepResumePoints(int line, int lineStart, int scanEnd,
                          const std::vector<ResumePoint>& found, std::size_t stylesBase,
                          int stylesFrom);
    // Makes the kept points those of `line` (forgetting another line's).
    void ResumePointsOf(int line, int lineStart);
    // Styles on towards `end` in a later turn of the event loop (a very long
    // line is styled a piece at a time).
    void ContinueStylingLater(int end);
    // Where styling of a line may stop: its end, or for a very long line the
    // end of what the view may show of it.
    int ShownEnd(int lineStart, int lineEnd) const;
    void PrepareLine(const char* bytes, int length);
    void RestoreRangeBefore(int line);
    int CachedStyle(int kind, const hl::THighlighterAttributes* attribute);

    ScintillaView* editor_;  // the Scintilla widget of the pane
    hl::TCustomHighlighter* highlighter_;
    std::vector<const hl::THighlighterAttributes*> attributes_;  // index + style offset = style
    // Grows without clearing (every element is written before it is read),
    // so that a line of many megabytes is not zero-filled on every scan.
    template <class T>
    class Scratch {
      public:
        T* Reserve(std::size_t count) {
            if (count > capacity_) {
                data_.reset(new T[count]);
                capacity_ = count;
            }
            return data_.get();
        }
        T* data() const { return data_.get(); }

      private:
        std::unique_ptr<T[]> data_;
        std::size_t capacity_ = 0;
    };
    // The current token's bytes, from the start of the prepared text.
    void TokenBytes(int* from, int* to);
    // The byte offset of a 1252 column of the prepared text.
    int ByteOf(int column);

    Scratch<char> line_;  // the current line in code page 1252, NUL-terminated
    int lineColumns_ = 0;
    // Where the prepared text's columns and bytes part: the column after each
    // character of more than one byte, and its byte offset. A column's byte is
    // that of the last anchor at or before it plus the columns between.
    struct Anchor {
        int column;
        int byte;
    };
    std::vector<Anchor> anchors_;
    std::size_t anchorAt_ = 0;  // tokens come in order: the search goes on from here
    Scratch<int> pieceOffsets_;
    bool lineIsAscii_ = true;   // every column one byte
    std::vector<char> styles_;  // styles of the stretch being styled
    std::string wordChars_;
    struct KindStyle {
        const hl::THighlighterAttributes* attribute = nullptr;
        int style = -1;
    };
    std::array<KindStyle, 256> kindStyles_{};
    int continueTo_ = 0;            // where the pieces still to come are to end
    bool continuePending_ = false;  // the next piece waits for the event loop
    bool styleNow_ = false;         // a caller needs the styles now: a piece per request
    // Resume points of one very long line, in order.
    int resumeLine_ = -1;
    int resumeLineStart_ = -1;
    long resumeDocument_ = 0;
    std::vector<ResumePoint> resumePoints_;
};

// Attaches a highlighter to a pane (null detaches). The pane keeps its text;
// everything is scanned again as it is shown.
void SetHighlighter(EditorControl& editor, hl::TCustomHighlighter* highlighter);
// The highlighter attached to a pane, or null.
hl::TCustomHighlighter* HighlighterOf(const EditorControl& editor);
// The bridge of a pane, or null when it has no highlighter.
HighlighterLexer* BridgeOf(const EditorControl& editor);

}  // namespace platform
