#include "platform/editor_control.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "platform/highlighter_bridge.h"

namespace platform {
namespace {

const QColor kLowerCaretLine(255, 251, 240);
const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
constexpr int kGutterLeftOffset = 2;
constexpr int kGutterRightOffset = 4;
constexpr int kTabWidth = 2;
constexpr int kUpperEdgeColumn = 80;
constexpr unsigned long kPositionCacheEntries = 16384;

int ScintillaEol(LineBreak lineBreak) {
    switch (lineBreak) {
        case LineBreak::Lf:
            return QsciScintillaBase::SC_EOL_LF;
        case LineBreak::Cr:
            return QsciScintillaBase::SC_EOL_CR;
        case LineBreak::CrLf:
            break;
    }
    return QsciScintillaBase::SC_EOL_CRLF;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Content versions are drawn from one counter for all panes, so that a
// version names one text of one pane.
quint64 NextContentVersion() {
    static quint64 counter = 0;
    return ++counter;
}

// The gutter's own font, whatever the text's: "Courier New" at 11 pixels.
QFont GutterFont(int dpi) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(11.0 * 72.0 / (dpi > 0 ? dpi : 96.0));
    return font;
}

}  // namespace

EditorControl::EditorControl(Pane pane, QWidget* parent)
    : QsciScintilla(parent), pane_(pane), contentVersion_(NextContentVersion()) {
    setUtf8(true);
    ApplyPaneSettings();
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &EditorControl::OnModified);
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &EditorControl::ShowScrollHint);
}

EditorControl::~EditorControl() = default;

void EditorControl::ApplyPaneSettings() {
    // "Courier New" at 11 pixels; fontconfig maps the name to a metric twin.
    const double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    SetEditorFont(QStringLiteral("Courier New"), 11.0 * 72.0 / dpi);
    SetBackground(Qt::white);

    ApplyPaneColours();

    // Gutter: line numbers only, widening with the line count.
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    for (int m = 1; m < 5; ++m) setMarginWidth(m, 0);
    UpdateGutterWidth();

    // Editing options.
    setAutoIndent(true);
    ApplyDocumentSettings();
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
    SendScintilla(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_ALT);
    SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1);
    SendScintilla(SCI_SETEOLMODE, ScintillaEol(lineBreak_));
    setEolVisibility(false);
    setWrapMode(WrapNone);
    // Long lines must not make every line measure the widest one.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    // Measured widths of short runs (tokens) are reused: a very long line
    // repeats the same tokens many times, and measuring it dominates opening.
    SendScintilla(SCI_SETPOSITIONCACHE, kPositionCacheEntries);
}

// Settings Scintilla keeps with the document rather than the view: they
// are set again when the pane takes another document.
void EditorControl::ApplyDocumentSettings() {
    setUtf8(true);
    setBackspaceUnindents(true);
    setIndentationsUseTabs(false);
    setTabIndents(false);
    setTabWidth(kTabWidth);
    SendScintilla(SCI_SETEOLMODE, ScintillaEol(lineBreak_));
    if (lexer()) SendScintilla(SCI_SETWORDCHARS, lexer()->wordCharacters());
}

void EditorControl::ApplyPaneColours() {
    if (pane_ == Pane::Lower) {
        setCaretLineVisible(true);
        setCaretLineBackgroundColor(kLowerCaretLine);
        // Shown also while another control has the focus.
        SendScintilla(SCI_SETCARETLINEVISIBLEALWAYS, 1);
        setMarginsBackgroundColor(kTeal);
        setMarginsForegroundColor(Qt::white);
        setEdgeMode(EdgeNone);
    } else {
        setCaretLineVisible(false);
        setMarginsBackgroundColor(kRed);
        setMarginsForegroundColor(kYellow);
        // The control's default edge column, drawn in the background colour.
        setEdgeMode(EdgeLine);
        setEdgeColumn(kUpperEdgeColumn);
    }
}

void EditorControl::RestorePaneLook() {
    SetEditorFont(fontFamily_, fontSize_);
    ApplyPaneColours();
    if (pane_ == Pane::Upper) setEdgeColor(background_);
}

void EditorControl::SetEditorFont(const QString& family, double pointSize) {
    fontFamily_ = family;
    fontSize_ = pointSize;
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pointSize > 0.5 ? pointSize : 0.5);
    setFont(font);
    setMarginsFont(GutterFont(logicalDpiY()));
    // setFont resets the default style; keep our colours.
    if (background_.isValid()) SetBackground(background_);
    gutterDigits_ = 0;
    UpdateGutterWidth();
    // With a highlighter attached the styles carry the font.
    if (auto* bridge = BridgeOf(*this)) bridge->ApplyStyles();
}

void EditorControl::SetBackground(const QColor& colour) {
    background_ = colour;
    setPaper(colour);
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, colour);
    if (pane_ == Pane::Upper) setEdgeColor(colour);
}

void EditorControl::SetGutterVisible(bool visible) {
    gutterVisible_ = visible;
    gutterDigits_ = 0;
    UpdateGutterWidth();
}

void EditorControl::UpdateGutterWidth() {
    if (!gutterVisible_) {
        setMarginWidth(0, 0);
        return;
    }
    int digits = 2;
    for (long n = SendScintilla(SCI_GETLINECOUNT); n >= 100; n /= 10) ++digits;
    if (digits == gutterDigits_) return;
    gutterDigits_ = digits;
    const QByteArray nines(digits, '9');
    const long textWidth = SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, nines.constData());
    setMarginWidth(0, int(textWidth) + kGutterLeftOffset + kGutterRightOffset);
}

// ---- Document ------------------------------------------------------------

void EditorControl::ReplaceAllSilently(const char* data, qsizetype size) {
    // Whatever a deferred refresh would have put here is replaced anyway.
    deferredRefresh_ = nullptr;
    const bool wasReadOnly = isReadOnly();
    silent_ = true;
    if (wasReadOnly) setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    // No modification notices for a wholesale replacement: they would copy
    // the whole text once more (QScintilla converts inserted text for them).
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0);
    SendScintilla(SCI_CLEARALL);
    if (size > 0) SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(size), data);
    SendScintilla(SCI_SETMODEVENTMASK, eventMask);
    contentVersion_ = NextContentVersion();
    ResetViewToStart();
    if (wasReadOnly) setReadOnly(true);
    silent_ = false;
    UpdateGutterWidth();
}

// A fresh history and the caret at the start, after the whole text changed.
void EditorControl::ResetViewToStart() {
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    // Caret and view to the start without scrolling the caret into view:
    // that lays out the first line, and a very long first line would be
    // measured once unstyled and again when it is painted.
    SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
    SendScintilla(SCI_SETXOFFSET, 0UL);
}

FileStamp EditorControl::LoadFile(const QString& path) {
    LoadedDocument document = ReadDocument(path);
    const FileStamp stamp = document.stamp();
    TakeDocument(std::move(document));
    return stamp;
}

LoadedDocument::LoadedDocument() = default;
LoadedDocument::LoadedDocument(LoadedDocument&&) noexcept = default;
LoadedDocument& LoadedDocument::operator=(LoadedDocument&&) noexcept = default;
LoadedDocument::~LoadedDocument() = default;

LoadedDocument EditorControl::ReadDocument(const QString& path) {
    LoadedDocument loaded;
    loaded.holder_ = std::make_unique<QsciScintilla>();
    QsciScintilla& holder = *loaded.holder_;
    holder.setUtf8(true);
    // Loading is no edit, and nobody listens to this control.
    holder.SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    holder.SendScintilla(SCI_SETMODEVENTMASK, 0);
    TextSink sink;
    sink.begin = [&holder](qsizetype expected) {
        holder.SendScintilla(SCI_CLEARALL);
        // One allocation of the final size instead of growing piece by piece;
        // two bytes more, as the character pointer (read below) wants one
        // spare byte of room behind the text and would otherwise copy it all.
        holder.SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(expected + 2));
    };
    sink.append = [&holder](const char* utf8, qsizetype size) {
        if (size > 0) holder.SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(size), utf8);
    };
    const TextFile file = ReadTextFileInPieces(path, sink);
    loaded.encoding_ = file.encoding;
    loaded.byteOrderMark_ = file.byteOrderMark;
    loaded.stamp_ = file.stamp;
    const long length = holder.SendScintilla(SCI_GETLENGTH);
    if (length > 0) {
        const auto* text =
            static_cast<const char*>(holder.SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
        loaded.lineBreak_ = DominantLineBreak(QByteArrayView(text, length));
    }
    return loaded;
}

void EditorControl::TakeDocument(LoadedDocument&& document) {
    if (!document.holder_) return;
    deferredRefresh_ = nullptr;
    const bool wasReadOnly = isReadOnly();
    silent_ = true;
    // The document moves over; the pane's old one is released.
    setDocument(document.holder_->document());
    document.holder_.reset();
    encoding_ = document.encoding_;
    byteOrderMark_ = document.byteOrderMark_;
    lineBreak_ = document.lineBreak_;
    ApplyDocumentSettings();
    contentVersion_ = NextContentVersion();
    ResetViewToStart();
    setReadOnly(wasReadOnly);
    silent_ = false;
    gutterDigits_ = 0;
    UpdateGutterWidth();
}

void EditorControl::LoadText(const TextFile& file) {
    ReplaceAllSilently(file.utf8.constData(), file.utf8.size());
    encoding_ = file.encoding;
    byteOrderMark_ = file.byteOrderMark;
    lineBreak_ = file.lineBreak;
    SendScintilla(SCI_SETEOLMODE, ScintillaEol(lineBreak_));
}

TextFile EditorControl::CurrentTextFile() const {
    RunDeferredRefreshForReading();
    TextFile file;
    file.utf8 = TextBytes();
    file.encoding = encoding_;
    file.byteOrderMark = byteOrderMark_;
    file.lineBreak = lineBreak_;
    return file;
}

void EditorControl::SaveFile(const QString& path) const {
    WriteTextFile(path, CurrentTextFile());
}

QByteArray EditorControl::TextBytes() const {
    RunDeferredRefreshForReading();
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0) return QByteArray();
    // The character pointer closes the gap once and gives the whole text in one piece.
    const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray(text, length);
}

void EditorControl::SetTextBytes(const QByteArray& utf8) {
    ReplaceAllSilently(utf8.constData(), utf8.size());
}

bool EditorControl::CopyDocumentFrom(const EditorControl& other) {
    if (&other == this) return false;
    other.RunDeferredRefreshForReading();
    if (other.contentVersion_ == copiedSourceVersion_ && contentVersion_ == copiedOwnVersion_)
        return false;
    // Straight from the other pane's buffer: no intermediate copy of the text.
    const long length = other.SendScintilla(SCI_GETLENGTH);
    const char* text =
        length > 0 ? static_cast<const char*>(other.SendScintillaPtrResult(SCI_GETCHARACTERPOINTER))
                   : nullptr;
    ReplaceAllSilently(text, length);
    encoding_ = other.encoding_;
    byteOrderMark_ = other.byteOrderMark_;
    lineBreak_ = other.lineBreak_;
    SendScintilla(SCI_SETEOLMODE, ScintillaEol(lineBreak_));
    copiedSourceVersion_ = other.contentVersion_;
    copiedOwnVersion_ = contentVersion_;
    return true;
}

void EditorControl::CopyDocumentLater(const EditorControl& other) {
    const QPointer<const EditorControl> source(&other);
    DeferRefresh([this, source] {
        if (source) CopyDocumentFrom(*source);
    });
}

void EditorControl::DeferRefresh(std::function<void()> refresh) {
    deferredRefresh_ = std::move(refresh);
}

void EditorControl::RunDeferredRefresh() {
    if (!deferredRefresh_) return;
    const std::function<void()> refresh = std::move(deferredRefresh_);
    deferredRefresh_ = nullptr;
    refresh();
}

void EditorControl::ClearDocument() {
    ReplaceAllSilently(nullptr, 0);
    encoding_ = TextEncoding::Cp1252;
    byteOrderMark_ = false;
    lineBreak_ = LineBreak::CrLf;
    SendScintilla(SCI_SETEOLMODE, ScintillaEol(lineBreak_));
}

void EditorControl::setText(const QString& text) {
    SetTextBytes(text.toUtf8());
}

QString EditorControl::text() const {
    RunDeferredRefreshForReading();
    return QsciScintilla::text();
}

void EditorControl::clear() {
    ReplaceAllSilently(nullptr, 0);
}

void EditorControl::SelectCharacters(int start, int end) {
    const long from = SendScintilla(SCI_POSITIONRELATIVE, 0L, long(start));
    const long to = SendScintilla(SCI_POSITIONRELATIVE, 0L, long(end));
    const long length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETSEL, start <= 0 ? 0 : (from == 0 ? length : from),
                  end <= 0 ? 0 : (to == 0 ? length : to));
}

void EditorControl::OnModified(int, int modificationType, const char*, int, int linesAdded, int,
                               int, int, int, int) {
    if (silent_) return;
    if (linesAdded != 0) UpdateGutterWidth();
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    contentVersion_ = NextContentVersion();
    // Only edits the history records count as changes of the document.
    if (!SendScintilla(SCI_GETUNDOCOLLECTION)) return;
    emit Changed();
}

// ---- Keys ------------------------------------------------------------------

bool EditorControl::WindowShortcutOwns(const QKeySequence& keys) const {
    const QWidget* top = window();
    if (!top || top == this) return false;
    const QList<QAction*> actions = top->findChildren<QAction*>();
    for (const QAction* action : actions) {
        if (!action->isEnabled()) continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.matches(keys) == QKeySequence::ExactMatch) return true;
        }
    }
    return false;
}

bool EditorControl::event(QEvent* e) {
    // Keys go to the text the pane is meant to hold.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::KeyPress ||
        e->type() == QEvent::InputMethod)
        RunDeferredRefresh();
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Window shortcuts win over Scintilla's own key bindings: leave the
        // override unaccepted so that the shortcut fires.
        const Qt::KeyboardModifiers mods =
            ke->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (ke->key() &&
            WindowShortcutOwns(QKeySequence(QKeyCombination(mods, Qt::Key(ke->key()))))) {
            e->ignore();
            return true;
        }
    }
    return QsciScintilla::event(e);
}

bool EditorControl::viewportEvent(QEvent* e) {
    // Painted means seen; a pane squeezed to no height is never painted.
    switch (e->type()) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::DragEnter:
        case QEvent::Drop:
            RunDeferredRefresh();
            break;
        default:
            break;
    }
    return QsciScintilla::viewportEvent(e);
}

void EditorControl::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_F1 && mods == Qt::ControlModifier) {
        emit ContextHelpRequested();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        // Context help lives on Ctrl+F1; plain F1 belongs to the window.
        e->ignore();
        return;
    }
    if (!isReadOnly() && e->key() == Qt::Key_Tab && mods == Qt::NoModifier && !hasSelectedText()) {
        if (InsertSmartTab()) {
            e->accept();
            return;
        }
    }
    if (!isReadOnly() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        SendScintilla(SCI_BEGINUNDOACTION);
        QsciScintilla::keyPressEvent(e);
        TrimTrailingBlanksOfCaretLine();
        SendScintilla(SCI_ENDUNDOACTION);
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

// Tab moves to the next word start of the nearest line above that reaches
// beyond the caret column; without one, to the next tab stop. Spaces only.
bool EditorControl::InsertSmartTab() {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0L);
    const long column = SendScintilla(SCI_GETCOLUMN, caret) + virtualSpace;

    long target = -1;
    for (long above = line - 1; above >= 0 && target < 0; --above) {
        const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, above);
        long p = SendScintilla(SCI_FINDCOLUMN, above, column);
        if (SendScintilla(SCI_GETCOLUMN, p) < column || p >= lineEnd) continue;  // too short
        while (p < lineEnd && !IsBlank(char(SendScintilla(SCI_GETCHARAT, p))))
            p = SendScintilla(SCI_POSITIONAFTER, p);
        while (p < lineEnd && IsBlank(char(SendScintilla(SCI_GETCHARAT, p)))) ++p;
        if (p < lineEnd) target = SendScintilla(SCI_GETCOLUMN, p);
        break;  // the first line long enough decides
    }
    if (target <= column) target = (column / kTabWidth + 1) * kTabWidth;

    const QByteArray spaces(int(target - column + virtualSpace), ' ');
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETEMPTYSELECTION, caret);  // drops the virtual space; the spaces fill it
    SendScintilla(SCI_REPLACESEL, 0UL, spaces.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    return true;
}

void EditorControl::TrimTrailingBlanksOfCaretLine() {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret) - 1;
    if (line < 0) return;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    long p = end;
    while (p > start && IsBlank(char(SendScintilla(SCI_GETCHARAT, p - 1)))) --p;
    if (p == end) return;
    SendScintilla(SCI_DELETERANGE, p, end - p);
}

void EditorControl::ShowScrollHint(int value) {
    QScrollBar* bar = verticalScrollBar();
    const QPoint at = bar->mapToGlobal(QPoint(-80, bar->height() / 2));
    QToolTip::showText(at, QStringLiteral("Zeile: %1").arg(value + 1), this);
}

}  // namespace platform
