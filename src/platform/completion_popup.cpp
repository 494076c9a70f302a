/*
 * Offers a filtered list of completions below the caret of an attached editor pane and replaces
 * the word being typed with the chosen entry. An event filter on the pane sees the keys first: it
 * starts the delay timer, opens the popup through Execute, steers the list and, after a typed key,
 * queues a new filtering. The start position of the word, recorded when the popup opens, ties it
 * to that word, and a different start closes it. Entries may hold formatting commands, which are
 * parsed into runs for measuring and drawing.
 */
#include "platform/completion_popup.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <optional>

#include "highlighters/highlighter.h"
#include "platform/editor_control.h"
#include "platform/highlighter_bridge.h"
#include "platform/scintilla_view.h"
#include "platform/text_file.h"

namespace platform {

namespace {

// Rows visible before the list has to scroll; PageUp and PageDown move by the same number.
constexpr int kVisibleRows = 10;
// Where \column{} continues: the list has no column widths of its own.
constexpr int kColumnWidth = 100;

// Pairs a colour name, as written in \color{}, with its value.
struct NamedColour {
    const char* name;
    hl::TColor value;
};

constexpr NamedColour kColourNames[] = {
    {"clBlack", hl::clBlack},
    {"clMaroon", hl::clMaroon},
    {"clGreen", hl::clGreen},
    {"clOlive", hl::clOlive},
    {"clNavy", hl::clNavy},
    {"clPurple", hl::clPurple},
    {"clTeal", hl::clTeal},
    {"clGray", hl::clGray},
    {"clSilver", hl::clSilver},
    {"clRed", hl::clRed},
    {"clLime", hl::clLime},
    {"clYellow", hl::clYellow},
    {"clBlue", hl::clBlue},
    {"clFuchsia", hl::clFuchsia},
    {"clAqua", hl::clAqua},
    {"clWhite", hl::clWhite},
    {"clNone", hl::clNone},
    {"clWindow", hl::clWindow},
    {"clWindowText", hl::clWindowText},
};

// A colour by name (clNavy), as $BBGGRR or 0xBBGGRR, or as a decimal number.
std::optional<QColor> ParseColour(QStringView arg) {
    // Names are tried before numbers. An argument that is neither gives no value, and the caller
    // then leaves the whole command in the text.
    arg = arg.trimmed();
    for (const NamedColour& c : kColourNames)
        if (arg.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return ScreenColor(c.value);
    bool ok = false;
    hl::TColor value = 0;
    if (arg.startsWith(QLatin1Char('$')))
        value = arg.mid(1).toUInt(&ok, 16);
    else if (arg.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = arg.mid(2).toUInt(&ok, 16);
    else
        value = arg.toUInt(&ok, 10);
    if (!ok) return std::nullopt;
    return ScreenColor(value);
}

// "+B", "-I", "~U" (toggle), "S"; several in a row, commas and blanks between
// are allowed. False when the argument holds anything else.
bool ApplyStyle(QStringView arg, FormattedRun& style) {
    // A sign holds for one letter, after which '+' applies again: "-BI" clears bold but sets
    // italic.
    QChar op = QLatin1Char('+');
    for (QChar c : arg) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('~')) {
            op = c;
            continue;
        }
        if (c == QLatin1Char(',') || c == QLatin1Char(' ')) continue;
        // The order of the flags must match the letters "BIUS" below, because the position of the
        // letter picks the flag.
        bool* const flags[] = {&style.bold, &style.italic, &style.underline, &style.strikeOut};
        const qsizetype which = QStringView(u"BIUS").indexOf(c.toUpper());
        // Letters before the bad one have already changed the style by now, so the caller has to
        // pass a copy it can drop.
        if (which < 0) return false;
        bool* flag = flags[which];
        *flag = op == QLatin1Char('~') ? !*flag : op == QLatin1Char('+');
        op = QLatin1Char('+');
    }
    return true;
}

// Sets all four attributes outright, so a run can also switch off a bold or italic that the base
// font has.
QFont RunFont(const QFont& base, const FormattedRun& run) {
    QFont f = base;
    f.setBold(run.bold);
    f.setItalic(run.italic);
    f.setUnderline(run.underline);
    f.setStrikeOut(run.strikeOut);
    return f;
}

// Draws list entries with their formatting commands applied.
class FormattedEntryDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the row without its text, then draws the runs from left to right, each
    // starting where the one before ended.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString line = opt.text;
        // With the text emptied, drawControl paints just the background, the selection and the
        // other item parts. Otherwise the raw entry, commands included, would show beneath the
        // runs.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect area = TextArea(opt);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QColor plain =
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        // Runs are placed without regard to the row's width, so the clip keeps a long entry from
        // painting outside its own row.
        painter->setClipRect(opt.rect);
        int x = area.left();
        for (const FormattedRun& run : ParseFormattedEntry(line)) {
            x = Advance(run, x, area.left());
            if (run.text.isEmpty()) continue;
            const QFont font = RunFont(opt.font, run);
            const int width = QFontMetrics(font).horizontalAdvance(run.text);
            painter->setFont(font);
            // The selection colour wins, so that every entry stays readable there.
            painter->setPen(selected || !run.colour.isValid() ? plain : run.colour);
            painter->drawText(QRect(x, area.top(), width + 1, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, run.text);
            x += width;
        }
        painter->restore();
    }

    // Keeps the height of the standard hint but works out the width from the runs, because the
    // standard one would measure the command text as well. The walk must take the same steps as
    // paint, or the list would scroll too far or cut entries off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        int x = 0;
        for (const FormattedRun& run : ParseFormattedEntry(opt.text)) {
            x = Advance(run, x, 0);
            if (!run.text.isEmpty())
                x += QFontMetrics(RunFont(opt.font, run)).horizontalAdvance(run.text);
        }
        size.setWidth(x + 2 * Margin(opt) + 1);
        return size;
    }

  private:
    // Shared by TextArea and sizeHint: the room paint leaves free on both sides is the room the
    // hint adds.
    static int Margin(const QStyleOptionViewItem& opt) {
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    }
    static QRect TextArea(const QStyleOptionViewItem& opt) {
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const int margin = Margin(opt);
        return text.adjusted(margin, 0, -margin, 0);
    }
    // Where drawing goes on after a column step or a blank space.
    static int Advance(const FormattedRun& run, int x, int left) {
        // Goes to the next multiple of the column width, counted from the left edge. With left at
        // 0, x = 130 leads to 200, and x = 200 leads to 300, so a column step moves on even when x
        // is already on a boundary.
        if (run.nextColumn) return left + ((x - left) / kColumnWidth + 1) * kColumnWidth;
        return x + run.space;
    }
};

}  // namespace

// Cuts an entry into runs of equal format. A command changes the format for all text after it, so
// "\color{clNavy}proc \style{+B}Foo" gives "proc " in navy and "Foo" in navy and bold. Column
// steps and blank spaces become runs of their own without text. Anything that is not a complete,
// understood command stays in the text as written.
std::vector<FormattedRun> ParseFormattedEntry(const QString& line) {
    std::vector<FormattedRun> runs;
    FormattedRun current;
    // Ends the run collected so far but keeps its format for the text that follows. Empty text
    // adds nothing, so commands in direct succession leave no empty runs.
    const auto flush = [&] {
        if (current.text.isEmpty()) return;
        runs.push_back(current);
        current.text.clear();
    };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (line.at(i) == QLatin1Char('\\')) {
            // A command is a backslash, letters, '{' and a later '}'. If one of these is missing,
            // close stays at -1 or below open, and the backslash is added as an ordinary
            // character.
            qsizetype open = i + 1;
            while (open < n && line.at(open).isLetter()) ++open;
            const qsizetype close = open < n && line.at(open) == QLatin1Char('{')
                                        ? line.indexOf(QLatin1Char('}'), open)
                                        : -1;
            if (close > open) {
                const QStringView name = QStringView(line).mid(i + 1, open - i - 1);
                const QStringView arg = QStringView(line).mid(open + 1, close - open - 1);
                // The command works on a copy, so a bad argument leaves the current format
                // untouched.
                FormattedRun next = current;
                next.text.clear();
                bool known = true;
                if (name == QLatin1String("color")) {
                    const std::optional<QColor> colour = ParseColour(arg);
                    known = colour.has_value();
                    if (known) next.colour = *colour;
                } else if (name == QLatin1String("style")) {
                    known = ApplyStyle(arg, next);
                } else if (name == QLatin1String("column")) {
                    // The text before the step has to go out first. This also empties current, so
                    // the step run copied from it carries no text.
                    flush();
                    FormattedRun step = current;
                    step.nextColumn = true;
                    runs.push_back(step);
                } else if (name == QLatin1String("hspace")) {
                    bool ok = false;
                    const int pixels = arg.trimmed().toInt(&ok);
                    known = ok && pixels >= 0;
                    if (known) {
                        flush();
                        FormattedRun blank = current;
                        blank.space = pixels;
                        runs.push_back(blank);
                    }
                } else if (name != QLatin1String("image")) {
                    // \image{} is accepted and dropped without drawing anything; other unknown
                    // names remain visible as text.
                    known = false;
                }
                if (known) {
                    // The old run must be stored before the format changes, or its text would take
                    // on the new one. Setting i to the closing brace lets the loop's own increment
                    // step past it.
                    flush();
                    current = next;
                    i = close;
                    continue;
                }
            }
        }
        current.text += line.at(i);
    }
    flush();
    return runs;
}

// Builds the popup hidden and without an editor; it does nothing until Attach names a pane. The
// font, width and token characters come last because their setters reach into the widgets created
// above.
CompletionPopup::CompletionPopup(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CompletionPopup::Execute);

    // A tool window: it never takes the focus from the pane being typed in.
    frame_ = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    frame_->setObjectName(QStringLiteral("synCompleterPopup"));
    frame_->setAttribute(Qt::WA_ShowWithoutActivating);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    titleLabel_ = new QLabel(frame_);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAutoFillBackground(true);
    list_ = new QListWidget(frame_);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new FormattedEntryDelegate(list_));
    layout->addWidget(titleLabel_);
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
    frame_->installEventFilter(this);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    SetFont(font);
    SetWidth(400);
    SetEndOfTokenChars(QStringLiteral("()[]. "));
}

// Detaching comes first because it closes the popup and so still needs the frame. The frame has no
// parent widget that would delete it.
CompletionPopup::~CompletionPopup() {
    Attach(nullptr);
    delete frame_;
}

// Moves the popup to another pane, or to none when given null. The open list and a running delay
// belong to the old pane, so both end before the filters and the caret connection are switched
// over.
void CompletionPopup::Attach(EditorControl* editor) {
    if (editor_ == editor) return;
    Close();
    timer_.stop();
    if (editor_) {
        editor_->removeEventFilter(this);
        ScintillaOf(*editor_).removeEventFilter(this);
    }
    disconnect(caretWatch_);
    editor_ = editor;
    if (!editor_) return;
    // Typed keys reach the pane's Scintilla widget, keys sent to the pane
    // itself reach the pane first: watch both.
    editor_->installEventFilter(this);
    ScintillaOf(*editor_).installEventFilter(this);
    caretWatch_ = connect(&ScintillaOf(*editor_), &QsciScintilla::cursorPositionChanged, this,
                          &CompletionPopup::CloseIfCaretLeftWord);
}

void CompletionPopup::SetTitle(const QString& title) {
    title_ = title;
    titleLabel_->setText(title);
    // An empty title takes its label out of the layout; PlacePopup then leaves it out of the
    // height too.
    titleLabel_->setVisible(!title.isEmpty());
}

void CompletionPopup::SetWidth(int pixels) {
    frame_->setFixedWidth(pixels);
}

void CompletionPopup::SetFont(const QFont& font) {
    frame_->setFont(font);
    list_->setFont(font);
    QFont titleFont = font;
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    QPalette p = titleLabel_->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    titleLabel_->setPalette(p);
}

// Takes CR, LF and CRLF as line breaks and keeps empty lines in between: "a\r\n\r\nb\n" gives "a",
// "" and "b".
QStringList CompletionPopup::ReadListFile(const QString& path) {
    const TextFile file = ReadTextFile(path);
    const QString text = QString::fromUtf8(file.utf8);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // A line break at the very end gives no further empty entry.
    if (start < n) lines << text.mid(start);
    return lines;
}

// Returns the part of the word left of the caret, walking back to a blank, a control character or
// an end-of-token character. With the default set, "x = Form1.Ca" gives "Ca", and a caret right
// after the dot gives an empty string.
QString CompletionPopup::CurrentInput() const {
    if (!editor_) return QString();
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    const QString lineText = editor_->text(line);
    // QScintilla's index counts bytes of the UTF-8 line.
    const QByteArray bytes = lineText.toUtf8().left(index);
    const QString before = QString::fromUtf8(bytes);
    qsizetype i = before.size();
    while (i > 0) {
        const QChar c = before.at(i - 1);
        if (c.unicode() <= 32 || endOfTokenChars_.contains(c)) break;
        --i;
    }
    return before.mid(i);
}

// The word's length is taken in UTF-8 bytes, the unit of Scintilla positions; counting characters
// would go wrong after the first umlaut. Typing on moves the caret and the length together, so the
// result stays the same for as long as the word does.
long CompletionPopup::WordStart() const {
    if (!editor_) return -1;
    const long caret = editor_->caretPosition();
    return caret - CurrentInput().toUtf8().size();
}

// Runs on each caret move, including those caused by typing. Typing within the word keeps its
// start and leaves the popup open, while a jump to another word or line closes it.
void CompletionPopup::CloseIfCaretLeftWord() {
    if (isOpen() && WordStart() != wordStart_) Close();
}

bool CompletionPopup::isOpen() const {
    return frame_->isVisible();
}

int CompletionPopup::selectedRow() const {
    return list_->currentRow();
}

// Clamps instead of wrapping round: PageUp from row 3 asks for row -7 and gets row 0.
void CompletionPopup::SelectRow(int row) {
    if (list_->count() == 0) return;
    list_->setCurrentRow(std::clamp(row, 0, list_->count() - 1));
}

// Rebuilds the list from the entries that begin with the current word. An empty word matches all
// of them.
void CompletionPopup::Refilter() {
    const QString input = CurrentInput();
    // The insert texts are compared when there is one for each entry, since the list texts may
    // begin with formatting commands. If the counts differ, the list texts serve as keys.
    const QStringList& keys = inserts_.size() == items_.size() ? inserts_ : items_;
    shown_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        // shown_ records the index in items_ for each visible row; InsertSelected needs it to get
        // from the selected row back to the entry.
        if (keys.at(i).startsWith(input, Qt::CaseSensitive)) shown_ << i;
    }
    list_->setUpdatesEnabled(false);
    list_->clear();
    QStringList texts;
    texts.reserve(shown_.size());
    for (int i : shown_) texts << items_.at(i);
    list_->addItems(texts);
    // The first match is selected again after each filtering, so a row picked earlier with the
    // arrow keys is not kept.
    if (!texts.isEmpty()) list_->setCurrentRow(0);
    list_->setUpdatesEnabled(true);
}

// Sizes the popup to its rows and puts it under the caret's line. It needs a filled list, so
// Refilter has to run first.
void CompletionPopup::PlacePopup() {
    if (!editor_) return;
    const QRect caret = editor_->CharacterRect(editor_->caretPosition());
    const int x = caret.x();
    const int y = caret.y();
    const int lineHeight = caret.height();
    // The row hint is not positive when the list has no row to measure; the editor's line height
    // stands in then.
    const int rowHeight = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : lineHeight;
    // Between one and ten rows, plus the title and 8 pixels: three rows of 16 without a title give
    // 56. The title is tested with isHidden() because isVisible() would also be false while the
    // frame itself is not shown yet.
    const int rows = std::min<int>(kVisibleRows, std::max<int>(1, static_cast<int>(shown_.size())));
    const int height =
        (titleLabel_->isHidden() ? 0 : titleLabel_->sizeHint().height()) + rows * rowHeight + 8;
    frame_->setFixedHeight(height);
    QPoint at = editor_->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    if (const QScreen* screen = editor_->screen()) {
        const QRect area = screen->availableGeometry();
        // Without room below, the popup goes above the line. For a line at y = 1000 with height 20
        // and a popup of 56, 1020 becomes 944, so the popup ends where the line begins.
        if (at.y() + height > area.bottom()) at.setY(at.y() - lineHeight - height);
        // Shifts the popup left to fit, but not past the left edge, so the start of the entries
        // stays in view on a narrow screen.
        if (at.x() + frame_->width() > area.right())
            at.setX(std::max(area.left(), area.right() - frame_->width()));
    }
    frame_->move(at);
}

// Opens the popup for the word at the caret, called by the delay timer and by Ctrl+Space. Stopping
// the timer keeps a pending delay from opening it a second time.
void CompletionPopup::Execute() {
    timer_.stop();
    if (!editor_) return;
    Refilter();
    if (shown_.isEmpty()) {
        Close();
        return;
    }
    // Recorded before the frame appears, because an open popup is closed as soon as the word's
    // start differs from this value.
    wordStart_ = WordStart();
    PlacePopup();
    frame_->show();
    frame_->raise();
    // Any press outside the popup closes it, wherever it lands.
    qApp->installEventFilter(this);
}

void CompletionPopup::Close() {
    // Late in the program's shutdown the application object may already be gone, and the
    // destructor can still get here through Attach.
    if (qApp) qApp->removeEventFilter(this);
    wordStart_ = -1;
    frame_->hide();
}

void CompletionPopup::InsertSelected() {
    if (!editor_ || !isOpen()) return;
    const int row = list_->currentRow();
    // An entry replaces only the word it was offered for.
    if (row < 0 || row >= shown_.size() || WordStart() != wordStart_) {
        Close();
        return;
    }
    // Rows count the filtered entries, so the row has to be translated before it is used on items_
    // or inserts_.
    const int index = shown_.at(row);
    // An entry without an insert text of its own is inserted by its list text.
    const QString insert = index < inserts_.size() ? inserts_.at(index) : items_.at(index);
    // Word and caret are read before the selection changes them. With the caret at 42 and "Pri"
    // typed, 39 to 42 is selected and replaced. Closing first keeps the caret moves of this edit
    // from being checked against an open popup.
    const QByteArray word = CurrentInput().toUtf8();
    const long caret = editor_->caretPosition();
    Close();
    editor_->SelectRange(caret - word.size(), caret);
    editor_->replaceSelectedText(insert);
}

// Returns true for a key the popup has used up, which the pane then never sees. False lets the key
// through as normal typing.
bool CompletionPopup::HandlePopupKey(QKeyEvent* e) {
    const int rows = list_->count();
    switch (e->key()) {
        case Qt::Key_Up:
            SelectRow(list_->currentRow() - 1);
            return true;
        case Qt::Key_Down:
            SelectRow(list_->currentRow() + 1);
            return true;
        case Qt::Key_PageUp:
            SelectRow(list_->currentRow() - kVisibleRows);
            return true;
        case Qt::Key_PageDown:
            SelectRow(list_->currentRow() + kVisibleRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            // Enter and Tab are taken even when the list has no rows, so they cannot put a line
            // break or tab into the text while the popup is open.
            if (rows > 0) InsertSelected();
            return true;
        case Qt::Key_Escape:
            Close();
            return true;
        default:
            return false;
    }
}

// Serves two purposes: mouse presses anywhere in the program while the popup is open, and the keys
// and focus changes of the attached pane. Returning true stops an event from reaching its target.
bool CompletionPopup::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::NonClientAreaMouseButtonPress) {
        // Widgets only: the press reaches the window first, then the widget under it.
        if (isOpen() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget != frame_ && !frame_->isAncestorOf(widget)) Close();
        }
        // The press is passed on, so a click that closes the popup still does its normal work.
        return false;
    }
    // While the popup is open the filter sits on the whole application, so events of unrelated
    // objects arrive here as well and are let through.
    if (!editor_ || (watched != editor_ && watched != &ScintillaOf(*editor_))) return false;
    switch (e->type()) {
        case QEvent::ShortcutOverride: {
            // Keys the open popup owns must not reach window shortcuts.
            auto* ke = static_cast<QKeyEvent*>(e);
            // Ctrl+Space is claimed even while the popup is closed, since it is the key that opens
            // it.
            const bool space =
                ke->key() == Qt::Key_Space && (ke->modifiers() & Qt::ControlModifier);
            if (space || (isOpen() && (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Return ||
                                       ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Tab))) {
                // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary
                // KeyPress, which the next case then handles.
                e->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->key() == Qt::Key_Space && (ke->modifiers() & Qt::ControlModifier)) {
                Execute();
                return true;
            }
            if (isOpen() && HandlePopupKey(ke)) return true;
            const QString text = ke->text();
            // Keys without text, control characters such as Backspace, and combinations with Ctrl
            // or Alt do not count as typing.
            const bool printable = !text.isEmpty() && text.at(0).unicode() >= 32 &&
                                   !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            // A trigger character starts the delay and further typing cancels it, so the popup
            // appears after a pause. Shift alone leaves the timer running.
            if (printable && !triggerChars_.isEmpty() && triggerChars_.contains(text.at(0)))
                timer_.start();
            else if (printable || ke->key() != Qt::Key_Shift)
                timer_.stop();
            if (isOpen()) {
                // Worked out now and captured by value, because the key event no longer exists
                // when the queued call runs.
                const bool ends = printable && endOfTokenChars_.contains(text.at(0));
                // After the pane has taken the key: follow the word or close.
                QMetaObject::invokeMethod(
                    this,
                    [this, ends] {
                        // Another event may have closed the popup between queueing and this call;
                        // filtering and placing would then be pointless.
                        if (!isOpen()) return;
                        if (ends || WordStart() != wordStart_) {
                            Close();
                            return;
                        }
                        // The word has grown or shrunk, so the matches and with them the popup's
                        // height change; it closes when nothing matches any more.
                        Refilter();
                        if (shown_.isEmpty())
                            Close();
                        else
                            PlacePopup();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        // The popup takes no focus itself, so losing it means the user has gone elsewhere. The
        // timer is stopped too, or the popup would open later over a pane that was left.
        case QEvent::FocusOut:
        case QEvent::Hide:
            timer_.stop();
            Close();
            return false;
        default:
            return false;
    }
}

}  // namespace platform
