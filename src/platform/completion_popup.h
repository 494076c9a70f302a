#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "platform/editor_control.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;

namespace platform {

// One run of an entry drawn with formatting: text in one colour and style,
// or a step to the next column, or blank space.
struct FormattedRun {
    QString text;
    QColor colour;  // invalid: the list's own text colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool nextColumn = false;  // \column{}
    int space = 0;            // \hspace{n}: pixels of blank space
};

// Splits a list line into runs by its formatting commands: \color{clNavy},
// \color{$BBGGRR}, \style{+B-I~U}, \column{}, \hspace{n} and \image{n}
// (there are no images: drawn as nothing). A backslash that starts no such
// command is text.
std::vector<FormattedRun> ParseFormattedEntry(const QString& line);

// A completion popup for an editor pane: after a trigger character and a
// delay, or at once on Ctrl+Space, it lists the entries that begin with the
// word before the caret (case-sensitive, only matching entries) and inserts
// the chosen entry's text from the separate insert list in place of that word.
class CompletionPopup : public QObject {
    Q_OBJECT

  public:
    explicit CompletionPopup(QObject* parent = nullptr);
    ~CompletionPopup() override;

    // The pane it works on; null: none (the popup closes).
    void Attach(EditorControl* editor);
    EditorControl* editor() const { return editor_; }

    void SetTriggerChars(const QString& chars) { triggerChars_ = chars; }
    QString triggerChars() const { return triggerChars_; }
    // The delay after a trigger character, in milliseconds.
    void SetTimerInterval(int ms) { timer_.setInterval(ms); }
    int timerInterval() const { return timer_.interval(); }
    void SetTitle(const QString& title);
    QString title() const { return title_; }
    // Characters that end the word being completed.
    void SetEndOfTokenChars(const QString& chars) { endOfTokenChars_ = chars; }
    QString endOfTokenChars() const { return endOfTokenChars_; }
    void SetWidth(int pixels);
    void SetFont(const QFont& font);

    // What is shown, and what is inserted for the entry of the same index.
    void SetItemList(const QStringList& items) { items_ = items; }
    void SetInsertList(const QStringList& inserts) { inserts_ = inserts; }
    const QStringList& itemList() const { return items_; }
    const QStringList& insertList() const { return inserts_; }

    // One entry per line of a file in code page 1252 (line breaks CR LF, LF or
    // CR). Throws FileError naming the file; the lists stay as they were then.
    static QStringList ReadListFile(const QString& path);

    // Opens the popup for the word before the caret (Ctrl+Space does this).
    // Nothing happens without a pane or when no entry matches.
    void Execute();
    void Close();
    bool isOpen() const;
    // The word before the caret that the entries are matched against.
    QString CurrentInput() const;
    // Indexes (into the lists) of the entries shown, in order.
    const QList<int>& shownEntries() const { return shown_; }
    int selectedRow() const;
    void SelectRow(int row);
    // Replaces the word the popup was opened for with the insert text of the
    // selected entry. Inserts nothing when the caret has left that word.
    void InsertSelected();

    // The pending delay after a trigger character.
    bool timerActive() const { return timer_.isActive(); }
    // The popup window (for tests and looks).
    QFrame* popupWindow() const { return frame_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QListWidget* listWidget() const { return list_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // Where the word before the caret starts (a byte position).
    long WordStart() const;
    // Closes the popup when the caret is no longer on the word it was opened for.
    void CloseIfCaretLeftWord();
    void Refilter();
    void PlacePopup();
    bool HandlePopupKey(QKeyEvent* e);

    QPointer<EditorControl> editor_;
    QString triggerChars_;
    QString endOfTokenChars_;
    QString title_;
    QStringList items_;
    QStringList inserts_;
    QList<int> shown_;
    // The start of the word being completed while the popup is open, else -1.
    long wordStart_ = -1;
    QMetaObject::Connection caretWatch_;
    QTimer timer_;
    QFrame* frame_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace platform
