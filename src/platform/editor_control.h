#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/text_file.h"

class QsciScintilla;
namespace hl {
class TCustomHighlighter;
}

// The editor control of Quillpad: one pane of a document, on QScintilla.
// The Scintilla widget is the control's own (it fills the control and takes
// its focus); the rest of the program asks the pane what it needs through
// the operations below and never talks to Scintilla itself.
//
// The document lives in Scintilla as UTF-8 with its line breaks and NUL bytes
// exactly as read, so that opening and saving without edits keeps every byte.
// This class is the one place the editor's features reach the control:
//   - loading and saving (exact bytes, code page rules, line-break style),
//   - the change event (only for edits that enter the undo/redo history),
//   - the pane settings (lower/upper variant),
//   - key precedence (window shortcuts win over Scintilla's key bindings),
//   - highlighting, search, completion and bracket jump hook in below.
namespace platform {

// A text file read into a control's document but not yet shown in a pane:
// EditorControl::ReadDocument makes one, TakeDocument shows it. Reading it
// touches no pane, so a file that cannot be read changes nothing.
class LoadedDocument {
  public:
    LoadedDocument();
    LoadedDocument(LoadedDocument&&) noexcept;
    LoadedDocument& operator=(LoadedDocument&&) noexcept;
    ~LoadedDocument();

    TextEncoding encoding() const { return encoding_; }
    bool byteOrderMark() const { return byteOrderMark_; }
    LineBreak lineBreak() const { return lineBreak_; }
    // The state of the file when it was read.
    const FileStamp& stamp() const { return stamp_; }

  private:
    friend class EditorControl;
    // The control the text was read into; its document moves to the pane.
    std::unique_ptr<QsciScintilla> holder_;
    TextEncoding encoding_ = TextEncoding::Cp1252;
    bool byteOrderMark_ = false;
    FileStamp stamp_;
    LineBreak lineBreak_ = LineBreak::CrLf;
};

class ScintillaView;

class EditorControl : public QWidget {
    Q_OBJECT

  public:
    // The lower pane holds the document; the upper pane mirrors it.
    enum class Pane { Lower, Upper };

    explicit EditorControl(Pane pane, QWidget* parent = nullptr);
    ~EditorControl() override;

    Pane pane() const { return pane_; }

    // ---- Document ------------------------------------------------------

    // Reads a file into the pane, replacing its text. Not an edit: no change
    // event, the undo history is emptied. New lines typed afterwards use the
    // file's most frequent line break. Returns the state of the file read.
    // Throws FileError; the pane keeps its text then.
    FileStamp LoadFile(const QString& path);
    // Reads a file straight into a new document, piece by piece, so that
    // the file's text is held once (plus its styles), never beside a second
    // full-size copy. Throws FileError.
    static LoadedDocument ReadDocument(const QString& path);
    // Shows a document read by ReadDocument, replacing the pane's text, as
    // LoadFile does. The document is used up.
    void TakeDocument(LoadedDocument&& document);
    // Puts decoded file contents into the pane (what LoadFile does after reading).
    void LoadText(const TextFile& file);
    // Writes the pane's text to a file in the encoding it was read with
    // (code page 1252 for new documents). Atomic; throws FileError.
    void SaveFile(const QString& path) const;
    // The file form of the current text: encoding, byte order mark, line break.
    TextFile CurrentTextFile() const;

    // The whole text as UTF-8 bytes, NUL bytes included.
    QByteArray TextBytes() const;
    // Replaces the whole text (not an edit: no change event, history emptied).
    // Keeps the encoding and line-break style of the pane.
    void SetTextBytes(const QByteArray& utf8);
    // Replaces the whole text and takes over the encoding and line-break
    // style of another pane (the upper pane's refresh). Copies nothing when
    // neither pane's text changed since this pane last copied from that
    // pane; returns whether it copied.
    bool CopyDocumentFrom(const EditorControl& other);
    // CopyDocumentFrom(other), deferred with DeferRefresh.
    void CopyDocumentLater(const EditorControl& other);
    // Empties the pane and makes it a new document: code page 1252, CR LF.
    // Not an edit.
    void ClearDocument();

    // Whole-text replacements; not edits.
    void setText(const QString& text);
    void clear();
    // The whole text (after a deferred refresh).
    QString text() const;
    // One line with its line break.
    QString text(int line) const;
    // The text as the pane holds it now, without running a deferred refresh.
    QByteArray HeldTextBytes() const;

    // Grows with every change of the text, edits and wholesale replacements
    // alike, and is never shared by two panes: equal values mean the same
    // text of the same pane.
    quint64 contentVersion() const { return contentVersion_; }

    // ---- Deferred refresh ------------------------------------------------
    // A pane nobody can see need not hold a copy of a large text yet. The
    // refresh given here runs once, when the pane's text is needed: when the
    // pane is painted (it has room on screen), gets the focus or a key, or
    // its text is read through TextBytes(), text() or CurrentTextFile(). A
    // newer request replaces an older one; replacing the whole text in
    // another way (LoadText, SetTextBytes, ClearDocument, ...) drops it.
    void DeferRefresh(std::function<void()> refresh);
    // Runs the deferred refresh now; nothing when there is none.
    void RunDeferredRefresh();
    bool refreshDeferred() const { return bool(deferredRefresh_); }

    TextEncoding encoding() const { return encoding_; }
    bool byteOrderMark() const { return byteOrderMark_; }
    // The encoding later saves use (after the document was saved in another).
    void SetEncoding(TextEncoding encoding, bool byteOrderMark) {
        encoding_ = encoding;
        byteOrderMark_ = byteOrderMark;
    }
    LineBreak lineBreak() const { return lineBreak_; }

    // ---- Caret, lines and selection ---------------------------------------
    // Positions are byte offsets into the UTF-8 text; an index is a byte
    // offset within its line.

    int lineCount() const;
    // The length of the text in bytes (after a deferred refresh).
    long textLength() const;
    long caretPosition() const;
    // Moves the caret (dropping the selection) and scrolls it into view.
    void GotoPosition(long position);
    // The caret to the start of a line; a line beyond the text goes to the last one.
    void GotoLine(int line);
    // The caret to another line, keeping its column; a line beyond the text
    // goes to the last one.
    void GotoLineKeepingColumn(int line);
    void getCursorPosition(int* line, int* index) const;
    void setCursorPosition(int line, int index);
    // The area showing the text, the one to click into.
    QWidget* viewport() const;
    // Where the character at `position` is drawn in the viewport.
    QRect CharacterRect(long position) const;

    long selectionStart() const;
    long selectionEnd() const;
    // Selects [anchor, caret) or (caret, anchor], given as byte positions.
    void SelectRange(long anchor, long caret);
    // Selects the characters [start, end) given as character offsets.
    void SelectCharacters(int start, int end);
    void selectAll();
    // Selection as first line/index and last line/index; all -1 without one.
    void getSelection(int* lineFrom, int* indexFrom, int* lineTo, int* indexTo) const;
    bool hasSelectedText() const;
    QString selectedText() const;
    // Replaces the selection (or inserts at the caret); an edit.
    void replaceSelectedText(const QString& text);
    // Inserts text at a line and index; an edit.
    void insertAt(const QString& text, int line, int index);
    // The number of characters when the lines are joined by CR LF.
    long CharacterCountWithCrLf() const;

    // ---- Editing commands --------------------------------------------------
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    // Edits between the two calls undo as one.
    void beginUndoAction();
    void endUndoAction();
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // ---- Settings --------------------------------------------------------

    // Font of the text by name and size in points; the gutter keeps its own.
    void SetEditorFont(const QString& family, double pointSize);
    QString editorFontFamily() const { return fontFamily_; }
    double editorFontSize() const { return fontSize_; }
    // The gutter with line numbers.
    void SetGutterVisible(bool visible);
    bool gutterVisible() const { return gutterVisible_; }
    // Width of the gutter in pixels (0 when hidden) and its own font.
    int gutterWidth() const;
    QString gutterFontFamily() const;
    double gutterFontSize() const;
    void SetBackground(const QColor& colour);
    QColor background() const { return background_; }
    // Long lines wrap at word boundaries when on.
    void SetWordWrap(bool on);
    bool wordWrap() const;

    // ---- Highlighting and bracket jump --------------------------------------
    // Colours the pane with a highlighter (or none); the window owns it.
    void SetHighlighter(hl::TCustomHighlighter* highlighter);
    hl::TCustomHighlighter* highlighter() const;
    // Puts the pane's own font, background, caret-line and gutter colours
    // back (attaching or removing a lexer resets them).
    void RestorePaneLook();

    // The partner of the bracket at the caret, counting nested pairs of the
    // same kind; -1 when the caret is not on a bracket or the partner is
    // missing. Brackets in strings and comments are skipped when the start
    // is in code; a start inside a string or comment pairs only with
    // brackets there.
    long MatchingBracket() const;
    // Moves the caret to MatchingBracket(); false (caret kept) without one.
    bool GotoMatchingBracket();

  signals:
    // An edit that entered the undo or redo history: typing, deleting, cut,
    // paste, undo, redo, replacing the selection. Never for loading a file,
    // setting the whole text or clearing.
    void Changed();
    // The editor's context-help key (Ctrl+F1) when no window shortcut owns it.
    void ContextHelpRequested();

  protected:
    // Keys sent to the control itself go to its Scintilla widget.
    bool event(QEvent* e) override;

  private:
    friend class ScintillaView;
    friend ScintillaView& ScintillaOf(EditorControl& editor);
    friend const ScintillaView& ScintillaOf(const EditorControl& editor);

    void ApplyPaneSettings();
    void ApplyDocumentSettings();
    void ResetViewToStart();
    void ApplyPaneColours();
    void UpdateGutterWidth();
    void ReplaceAllSilently(const char* data, qsizetype size);
    void OnModified(int position, int modificationType, const char* text, int length,
                    int linesAdded, int line, int foldLevelNow, int foldLevelPrev, int token,
                    int annotationLinesAdded);
    // For the const readers: the text they return is the refreshed one.
    void RunDeferredRefreshForReading() const {
        const_cast<EditorControl*>(this)->RunDeferredRefresh();
    }

    ScintillaView* sci_;
    Pane pane_;
    TextEncoding encoding_ = TextEncoding::Cp1252;
    bool byteOrderMark_ = false;
    LineBreak lineBreak_ = LineBreak::CrLf;
    bool silent_ = false;  // set while the text is replaced wholesale
    quint64 contentVersion_ = 0;
    // The versions of the source and of this pane right after the last
    // CopyDocumentFrom: both unchanged means the copy is still exact.
    quint64 copiedSourceVersion_ = 0;
    quint64 copiedOwnVersion_ = 0;
    std::function<void()> deferredRefresh_;
    QString fontFamily_;
    double fontSize_ = 0;
    bool gutterVisible_ = true;
    int gutterDigits_ = 0;
    QColor background_;
};

}  // namespace platform
