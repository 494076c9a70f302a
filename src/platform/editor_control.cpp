#include "platform/editor_control.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "highlighters/highlighter.h"
#include "platform/highlighter_bridge.h"
#include "platform/scintilla_view.h"

namespace platform {
namespace {

using S = QsciScintillaBase;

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
    : QWidget(parent),
      sci_(new ScintillaView(this)),
      pane_(pane),
      contentVersion_(NextContentVersion()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sci_);
    // One tab stop: focus given to the control goes to its Scintilla widget.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(sci_);
    sci_->setUtf8(true);
    ApplyPaneSettings();
    connect(sci_, &QsciScintillaBase::SCN_MODIFIED, this, &EditorControl::OnModified);
}

EditorControl::~EditorControl() = default;

void EditorControl::ApplyPaneSettings() {
    // "Courier New" at 11 pixels; fontconfig maps the name to a metric twin.
    const double dpi = sci_->logicalDpiY() > 0 ? sci_->logicalDpiY() : 96.0;
    SetEditorFont(QStringLiteral("Courier New"), 11.0 * 72.0 / dpi);
    SetBackground(Qt::white);

    ApplyPaneColours();

    // Gutter: line numbers only, widening with the line count.
    sci_->setMarginType(0, QsciScintilla::NumberMargin);
    sci_->setMarginLineNumbers(0, true);
    for (int m = 1; m < 5; ++m) sci_->setMarginWidth(m, 0);
    UpdateGutterWidth();

    // Editing options.
    sci_->setAutoIndent(true);
    ApplyDocumentSettings();
    sci_->SendScintilla(S::SCI_SETVIRTUALSPACEOPTIONS,
                        S::SCVS_RECTANGULARSELECTION | S::SCVS_USERACCESSIBLE);
    sci_->SendScintilla(S::SCI_SETRECTANGULARSELECTIONMODIFIER, S::SCMOD_ALT);
    sci_->SendScintilla(S::SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1);
    sci_->SendScintilla(S::SCI_SETEOLMODE, ScintillaEol(lineBreak_));
    sci_->setEolVisibility(false);
    sci_->setWrapMode(QsciScintilla::WrapNone);
    // Long lines must not make every line measure the widest one.
    sci_->SendScintilla(S::SCI_SETSCROLLWIDTHTRACKING, 1);
    sci_->SendScintilla(S::SCI_SETSCROLLWIDTH, 1);
    // Measured widths of short runs (tokens) are reused: a very long line
    // repeats the same tokens many times, and measuring it dominates opening.
    sci_->SendScintilla(S::SCI_SETPOSITIONCACHE, kPositionCacheEntries);
}

// Settings Scintilla keeps with the document rather than the view: they
// are set again when the pane takes another document.
void EditorControl::ApplyDocumentSettings() {
    sci_->setUtf8(true);
    sci_->setBackspaceUnindents(true);
    sci_->setIndentationsUseTabs(false);
    sci_->setTabIndents(false);
    sci_->setTabWidth(kTabWidth);
    sci_->SendScintilla(S::SCI_SETEOLMODE, ScintillaEol(lineBreak_));
    if (sci_->lexer()) sci_->SendScintilla(S::SCI_SETWORDCHARS, sci_->lexer()->wordCharacters());
}

void EditorControl::ApplyPaneColours() {
    if (pane_ == Pane::Lower) {
        sci_->setCaretLineVisible(true);
        sci_->setCaretLineBackgroundColor(kLowerCaretLine);
        // Shown also while another control has the focus.
        sci_->SendScintilla(S::SCI_SETCARETLINEVISIBLEALWAYS, 1);
        sci_->setMarginsBackgroundColor(kTeal);
        sci_->setMarginsForegroundColor(Qt::white);
        sci_->setEdgeMode(QsciScintilla::EdgeNone);
    } else {
        sci_->setCaretLineVisible(false);
        sci_->setMarginsBackgroundColor(kRed);
        sci_->setMarginsForegroundColor(kYellow);
        // The control's default edge column, drawn in the background colour.
        sci_->setEdgeMode(QsciScintilla::EdgeLine);
        sci_->setEdgeColumn(kUpperEdgeColumn);
    }
}

void EditorControl::RestorePaneLook() {
    SetEditorFont(fontFamily_, fontSize_);
    ApplyPaneColours();
    if (pane_ == Pane::Upper) sci_->setEdgeColor(background_);
}

void EditorControl::SetEditorFont(const QString& family, double pointSize) {
    fontFamily_ = family;
    fontSize_ = pointSize;
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pointSize > 0.5 ? pointSize : 0.5);
    sci_->setFont(font);
    sci_->setMarginsFont(GutterFont(sci_->logicalDpiY()));
    // setFont resets the default style; keep our colours.
    if (background_.isValid()) SetBackground(background_);
    gutterDigits_ = 0;
    UpdateGutterWidth();
    // With a highlighter attached the styles carry the font.
    if (auto* bridge = BridgeOf(*this)) bridge->ApplyStyles();
}

void EditorControl::SetBackground(const QColor& colour) {
    background_ = colour;
    sci_->setPaper(colour);
    sci_->SendScintilla(S::SCI_STYLESETBACK, S::STYLE_DEFAULT, colour);
    if (pane_ == Pane::Upper) sci_->setEdgeColor(colour);
}

void EditorControl::SetGutterVisible(bool visible) {
    gutterVisible_ = visible;
    gutterDigits_ = 0;
    UpdateGutterWidth();
}

void EditorControl::UpdateGutterWidth() {
    if (!gutterVisible_) {
        sci_->setMarginWidth(0, 0);
        return;
    }
    int digits = 2;
    for (long n = sci_->SendScintilla(S::SCI_GETLINECOUNT); n >= 100; n /= 10) ++digits;
    if (digits == gutterDigits_) return;
    gutterDigits_ = digits;
    const QByteArray nines(digits, '9');
    const long textWidth =
        sci_->SendScintilla(S::SCI_TEXTWIDTH, S::STYLE_LINENUMBER, nines.constData());
    sci_->setMarginWidth(0, int(textWidth) + kGutterLeftOffset + kGutterRightOffset);
}

// ---- Document ------------------------------------------------------------

void EditorControl::ReplaceAllSilently(const char* data, qsizetype size) {
    // Whatever a deferred refresh would have put here is replaced anyway.
    deferredRefresh_ = nullptr;
    const bool wasReadOnly = sci_->isReadOnly();
    silent_ = true;
    if (wasReadOnly) sci_->setReadOnly(false);
    sci_->SendScintilla(S::SCI_SETUNDOCOLLECTION, 0);
    // No modification notices for a wholesale replacement: they would copy
    // the whole text once more (QScintilla converts inserted text for them).
    const long eventMask = sci_->SendScintilla(S::SCI_GETMODEVENTMASK);
    sci_->SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    sci_->SendScintilla(S::SCI_CLEARALL);
    if (size > 0) sci_->SendScintilla(S::SCI_APPENDTEXT, static_cast<unsigned long>(size), data);
    sci_->SendScintilla(S::SCI_SETMODEVENTMASK, eventMask);
    contentVersion_ = NextContentVersion();
    ResetViewToStart();
    if (wasReadOnly) sci_->setReadOnly(true);
    silent_ = false;
    UpdateGutterWidth();
}

// A fresh history and the caret at the start, after the whole text changed.
void EditorControl::ResetViewToStart() {
    sci_->SendScintilla(S::SCI_SETUNDOCOLLECTION, 1);
    sci_->SendScintilla(S::SCI_EMPTYUNDOBUFFER);
    sci_->SendScintilla(S::SCI_SETSAVEPOINT);
    // Caret and view to the start without scrolling the caret into view:
    // that lays out the first line, and a very long first line would be
    // measured once unstyled and again when it is painted.
    sci_->SendScintilla(S::SCI_SETEMPTYSELECTION, 0UL);
    sci_->SendScintilla(S::SCI_SETFIRSTVISIBLELINE, 0UL);
    sci_->SendScintilla(S::SCI_SETXOFFSET, 0UL);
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
    holder.SendScintilla(S::SCI_SETUNDOCOLLECTION, 0);
    holder.SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    TextSink sink;
    sink.begin = [&holder](qsizetype expected) {
        holder.SendScintilla(S::SCI_CLEARALL);
        // One allocation of the final size instead of growing piece by piece;
        // two bytes more, as the character pointer (read below) wants one
        // spare byte of room behind the text and would otherwise copy it all.
        holder.SendScintilla(S::SCI_ALLOCATE, static_cast<unsigned long>(expected + 2));
    };
    sink.append = [&holder](const char* utf8, qsizetype size) {
        if (size > 0)
            holder.SendScintilla(S::SCI_APPENDTEXT, static_cast<unsigned long>(size), utf8);
    };
    const TextFile file = ReadTextFileInPieces(path, sink);
    loaded.encoding_ = file.encoding;
    loaded.byteOrderMark_ = file.byteOrderMark;
    loaded.stamp_ = file.stamp;
    const long length = holder.SendScintilla(S::SCI_GETLENGTH);
    if (length > 0) {
        const auto* text =
            static_cast<const char*>(holder.SendScintillaPtrResult(S::SCI_GETCHARACTERPOINTER));
        loaded.lineBreak_ = DominantLineBreak(QByteArrayView(text, length));
    }
    return loaded;
}

void EditorControl::TakeDocument(LoadedDocument&& document) {
    if (!document.holder_) return;
    deferredRefresh_ = nullptr;
    const bool wasReadOnly = sci_->isReadOnly();
    silent_ = true;
    // The document moves over; the pane's old one is released.
    sci_->setDocument(document.holder_->document());
    document.holder_.reset();
    encoding_ = document.encoding_;
    byteOrderMark_ = document.byteOrderMark_;
    lineBreak_ = document.lineBreak_;
    ApplyDocumentSettings();
    contentVersion_ = NextContentVersion();
    ResetViewToStart();
    sci_->setReadOnly(wasReadOnly);
    silent_ = false;
    gutterDigits_ = 0;
    UpdateGutterWidth();
}

void EditorControl::LoadText(const TextFile& file) {
    ReplaceAllSilently(file.utf8.constData(), file.utf8.size());
    encoding_ = file.encoding;
    byteOrderMark_ = file.byteOrderMark;
    lineBreak_ = file.lineBreak;
    sci_->SendScintilla(S::SCI_SETEOLMODE, ScintillaEol(lineBreak_));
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
    return HeldTextBytes();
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
    const long length = other.sci_->SendScintilla(S::SCI_GETLENGTH);
    const char* text = length > 0 ? static_cast<const char*>(other.sci_->SendScintillaPtrResult(
                                        S::SCI_GETCHARACTERPOINTER))
                                  : nullptr;
    ReplaceAllSilently(text, length);
    encoding_ = other.encoding_;
    byteOrderMark_ = other.byteOrderMark_;
    lineBreak_ = other.lineBreak_;
    sci_->SendScintilla(S::SCI_SETEOLMODE, ScintillaEol(lineBreak_));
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
    sci_->SendScintilla(S::SCI_SETEOLMODE, ScintillaEol(lineBreak_));
}

void EditorControl::setText(const QString& text) {
    SetTextBytes(text.toUtf8());
}

QString EditorControl::text() const {
    RunDeferredRefreshForReading();
    return sci_->text();
}

QString EditorControl::text(int line) const {
    return sci_->text(line);
}

QByteArray EditorControl::HeldTextBytes() const {
    const long length = sci_->SendScintilla(S::SCI_GETLENGTH);
    if (length <= 0) return QByteArray();
    // The character pointer closes the gap once and gives the whole text in one piece.
    return QByteArray(
        static_cast<const char*>(sci_->SendScintillaPtrResult(S::SCI_GETCHARACTERPOINTER)), length);
}

void EditorControl::clear() {
    ReplaceAllSilently(nullptr, 0);
}

// ---- Caret, lines and selection ---------------------------------------------

int EditorControl::lineCount() const {
    return static_cast<int>(sci_->SendScintilla(S::SCI_GETLINECOUNT));
}

long EditorControl::textLength() const {
    RunDeferredRefreshForReading();
    return sci_->SendScintilla(S::SCI_GETLENGTH);
}

long EditorControl::caretPosition() const {
    return sci_->SendScintilla(S::SCI_GETCURRENTPOS);
}

void EditorControl::GotoPosition(long position) {
    sci_->SendScintilla(S::SCI_GOTOPOS, position);
}

void EditorControl::GotoLine(int line) {
    sci_->SendScintilla(S::SCI_GOTOLINE, std::clamp(line, 0, lineCount() - 1));
}

void EditorControl::GotoLineKeepingColumn(int line) {
    const long target = std::clamp(line, 0, lineCount() - 1);
    const long column = sci_->SendScintilla(S::SCI_GETCOLUMN, caretPosition());
    GotoPosition(
        sci_->SendScintilla(S::SCI_FINDCOLUMN, static_cast<unsigned long>(target), column));
}

void EditorControl::getCursorPosition(int* line, int* index) const {
    sci_->getCursorPosition(line, index);
}

void EditorControl::setCursorPosition(int line, int index) {
    sci_->setCursorPosition(line, index);
}

QWidget* EditorControl::viewport() const {
    return sci_->viewport();
}

QRect EditorControl::CharacterRect(long position) const {
    const auto at = static_cast<unsigned long>(position);
    const int x = static_cast<int>(sci_->SendScintilla(S::SCI_POINTXFROMPOSITION, 0UL, at));
    const int y = static_cast<int>(sci_->SendScintilla(S::SCI_POINTYFROMPOSITION, 0UL, at));
    const int next = static_cast<int>(sci_->SendScintilla(
        S::SCI_POINTXFROMPOSITION, 0UL, sci_->SendScintilla(S::SCI_POSITIONAFTER, at)));
    const int height = static_cast<int>(sci_->SendScintilla(S::SCI_TEXTHEIGHT, 0UL, 0L));
    return QRect(x, y, std::max(1, next - x), height);
}

long EditorControl::selectionStart() const {
    return sci_->SendScintilla(S::SCI_GETSELECTIONSTART);
}

long EditorControl::selectionEnd() const {
    return sci_->SendScintilla(S::SCI_GETSELECTIONEND);
}

void EditorControl::SelectRange(long anchor, long caret) {
    sci_->SendScintilla(S::SCI_SETSEL, anchor, caret);
}

void EditorControl::SelectCharacters(int start, int end) {
    const long from = sci_->SendScintilla(S::SCI_POSITIONRELATIVE, 0L, long(start));
    const long to = sci_->SendScintilla(S::SCI_POSITIONRELATIVE, 0L, long(end));
    const long length = sci_->SendScintilla(S::SCI_GETLENGTH);
    SelectRange(start <= 0 ? 0 : (from == 0 ? length : from),
                end <= 0 ? 0 : (to == 0 ? length : to));
}

void EditorControl::selectAll() {
    sci_->selectAll();
}

void EditorControl::getSelection(int* lineFrom, int* indexFrom, int* lineTo, int* indexTo) const {
    sci_->getSelection(lineFrom, indexFrom, lineTo, indexTo);
}

bool EditorControl::hasSelectedText() const {
    return sci_->hasSelectedText();
}

QString EditorControl::selectedText() const {
    return sci_->selectedText();
}

void EditorControl::replaceSelectedText(const QString& text) {
    sci_->replaceSelectedText(text);
}

void EditorControl::insertAt(const QString& text, int line, int index) {
    sci_->insertAt(text, line, index);
}

long EditorControl::CharacterCountWithCrLf() const {
    const long lines = sci_->SendScintilla(S::SCI_GETLINECOUNT);
    long characters = 0;
    for (long line = 0; line < lines; ++line) {
        const long start = sci_->SendScintilla(S::SCI_POSITIONFROMLINE, line);
        const long end = sci_->SendScintilla(S::SCI_GETLINEENDPOSITION, line);
        characters += sci_->SendScintilla(S::SCI_COUNTCHARACTERS, start, end);
    }
    return characters + 2 * (lines - 1);
}

// ---- Editing commands ----------------------------------------------------------

void EditorControl::cut() {
    sci_->cut();
}
void EditorControl::copy() {
    sci_->copy();
}
void EditorControl::paste() {
    sci_->paste();
}
void EditorControl::undo() {
    sci_->undo();
}
void EditorControl::redo() {
    sci_->redo();
}
bool EditorControl::isUndoAvailable() const {
    return sci_->isUndoAvailable();
}
bool EditorControl::isRedoAvailable() const {
    return sci_->isRedoAvailable();
}
void EditorControl::beginUndoAction() {
    sci_->beginUndoAction();
}
void EditorControl::endUndoAction() {
    sci_->endUndoAction();
}
void EditorControl::setReadOnly(bool readOnly) {
    sci_->setReadOnly(readOnly);
}
bool EditorControl::isReadOnly() const {
    return sci_->isReadOnly();
}

// ---- Settings and highlighting --------------------------------------------------

int EditorControl::gutterWidth() const {
    return sci_->marginWidth(0);
}

QString EditorControl::gutterFontFamily() const {
    char name[128] = {};
    sci_->SendScintilla(S::SCI_STYLEGETFONT, S::STYLE_LINENUMBER, name);
    return QString::fromUtf8(name);
}

double EditorControl::gutterFontSize() const {
    return sci_->SendScintilla(S::SCI_STYLEGETSIZEFRACTIONAL, S::STYLE_LINENUMBER) /
           double(S::SC_FONT_SIZE_MULTIPLIER);
}

void EditorControl::SetWordWrap(bool on) {
    sci_->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
}

bool EditorControl::wordWrap() const {
    return sci_->wrapMode() != QsciScintilla::WrapNone;
}

void EditorControl::SetHighlighter(hl::TCustomHighlighter* highlighter) {
    platform::SetHighlighter(*this, highlighter);
}

hl::TCustomHighlighter* EditorControl::highlighter() const {
    return HighlighterOf(*this);
}

namespace {

// Brackets inside strings and comments do not count.
bool InStringOrComment(HighlighterLexer* bridge, hl::TCustomHighlighter* highlighter,
                       long position) {
    if (!bridge || !highlighter) return false;
    int kind = 0;
    hl::THighlighterAttributes* attribute = nullptr;
    if (!bridge->TokenAt(static_cast<int>(position), &kind, &attribute) || !attribute) return false;
    return attribute == highlighter->RoleAttribute(hl::roleComment) ||
           attribute == highlighter->RoleAttribute(hl::roleString);
}

}  // namespace

long EditorControl::MatchingBracket() const {
    static constexpr char kPairs[] = "()[]{}<>";
    const long caret = caretPosition();
    const long length = sci_->SendScintilla(S::SCI_GETLENGTH);
    if (caret >= length) return -1;
    const char c = static_cast<char>(sci_->SendScintilla(S::SCI_GETCHARAT, caret));
    const char* at = std::strchr(kPairs, c);
    if (!at || c == '\0') return -1;
    const long index = at - kPairs;
    const bool opening = index % 2 == 0;
    const char partner = kPairs[opening ? index + 1 : index - 1];

    HighlighterLexer* bridge = BridgeOf(*this);
    hl::TCustomHighlighter* attached = highlighter();
    const bool startQuoted = InStringOrComment(bridge, attached, caret);

    // The document bytes once; brackets are ASCII, so bytes are safe to scan.
    const QByteArray text = TextBytes();
    const char* data = text.constData();
    int depth = 0;
    const long step = opening ? 1 : -1;
    for (long pos = caret; pos >= 0 && pos < text.size(); pos += step) {
        const char ch = data[pos];
        if (ch != c && ch != partner) continue;
        if (pos != caret && InStringOrComment(bridge, attached, pos) != startQuoted) continue;
        if (ch == c)
            ++depth;
        else if (--depth == 0)
            return pos;
    }
    return -1;
}

bool EditorControl::GotoMatchingBracket() {
    const long partner = MatchingBracket();
    if (partner < 0) return false;
    GotoPosition(partner);
    return true;
}

void EditorControl::OnModified(int, int modificationType, const char*, int, int linesAdded, int,
                               int, int, int, int) {
    if (silent_) return;
    if (linesAdded != 0) UpdateGutterWidth();
    if (!(modificationType & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT))) return;
    contentVersion_ = NextContentVersion();
    // Only edits the history records count as changes of the document.
    if (!sci_->SendScintilla(S::SCI_GETUNDOCOLLECTION)) return;
    emit Changed();
}

// ---- Keys ------------------------------------------------------------------

bool ScintillaView::WindowShortcutOwns(const QKeySequence& keys) const {
    const QWidget* top = window();
    if (!top || top == this || top == owner_) return false;
    const QList<QAction*> actions = top->findChildren<QAction*>();
    for (const QAction* action : actions) {
        if (!action->isEnabled()) continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.matches(keys) == QKeySequence::ExactMatch) return true;
        }
    }
    return false;
}

ScintillaView::ScintillaView(EditorControl* owner) : QsciScintilla(owner), owner_(owner) {
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &ScintillaView::ShowScrollHint);
}

bool EditorControl::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            // Keys sent to the control (rather than typed into its focused
            // Scintilla widget) get the same treatment.
            return sci_->HandleForwardedEvent(e);
        case QEvent::FocusIn:
            // The focus goes on to the Scintilla widget; the text it shows
            // is needed now.
            RunDeferredRefresh();
            return QWidget::event(e);
        default:
            return QWidget::event(e);
    }
}

bool ScintillaView::event(QEvent* e) {
    // Keys go to the text the pane is meant to hold.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::KeyPress ||
        e->type() == QEvent::InputMethod)
        owner_->RunDeferredRefresh();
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

bool ScintillaView::viewportEvent(QEvent* e) {
    // Painted means seen; a pane squeezed to no height is never painted.
    switch (e->type()) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::DragEnter:
        case QEvent::Drop:
            owner_->RunDeferredRefresh();
            break;
        default:
            break;
    }
    return QsciScintilla::viewportEvent(e);
}

void ScintillaView::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_F1 && mods == Qt::ControlModifier) {
        emit owner_->ContextHelpRequested();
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
bool ScintillaView::InsertSmartTab() {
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

void ScintillaView::TrimTrailingBlanksOfCaretLine() {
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

void ScintillaView::ShowScrollHint(int value) {
    QScrollBar* bar = verticalScrollBar();
    const QPoint at = bar->mapToGlobal(QPoint(-80, bar->height() / 2));
    QToolTip::showText(at, QStringLiteral("Zeile: %1").arg(value + 1), this);
}

}  // namespace platform
