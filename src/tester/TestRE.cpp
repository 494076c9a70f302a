/*
 * Runs the main window of a regular expression tester: the user edits an expression and an input
 * text, and the window lists groups, selects matches or marks them all. A search is packed into a
 * job with copies of what it needs and runs on a worker thread; the window waits briefly, then
 * either shows the result or leaves it to the thread's finished signal. job_ names the one job
 * whose result still counts, and the engine belongs to that job while it runs. Cancelling drops
 * both and continues with a new engine. Positions found by the engine are 1-based and are mapped
 * back to box positions before anything is selected.
 */
#include "tester/TestRE.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <algorithm>
#include <utility>

#include "platform/codepage.h"
#include "regex/subexpressions.h"
#include "tester/info.h"
#include "tester/referenz.h"

namespace tester {

// Static, so it is shared by every window of this class. It lets edInputStringChange return at
// once when there is nothing to remove.
bool TfmTestRE::MarksShown = false;

namespace {

// How long a click waits for its search before it leaves it to the worker and reports it as
// running; below this a search looks instant.
constexpr int kSyncWaitMs = 150;

// Client area as designed (the window's outer 386 x 551 less its frame) and the smallest one.
constexpr QSize kClientDesign(378, 500);
// Same width as the design, so the window can grow sideways but not shrink below it; the height
// may fall by 181 pixels, which the input box gives up.
constexpr QSize kClientMinimum(378, 319);

// Raised by the window's thread and lowered by the workers, hence atomic. Abandoned searches stay
// in the count until their thread has really left Run.
std::atomic<int> g_runningSearches{0};
// Holds the replacement for the message box. A static inside the function is built on first use,
// so it does not depend on the order in which globals are set up.
TfmTestRE::ErrorBoxFunction& ErrorBox() {
    static TfmTestRE::ErrorBoxFunction box;
    return box;
}

// The size is in pixels, not points, because the controls are placed in pixel rectangles and the
// text has to fit them at any font resolution.
QFont UiFont(int pixels, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A drop-down item shows at most this much of a text; laying out megabytes in a list item
// would stall the window. The selection still covers the whole text.
constexpr int kMaxItemText = 1000;

// Takes the text by value because it cuts it in place. A text of exactly 1000 characters stays as
// it is; with 1001 the last one gives way to the ellipsis.
QString ItemText(QString text) {
    if (text.size() > kMaxItemText) {
        text.truncate(kMaxItemText);
        text += QStringLiteral(" …");
    }
    return text;
}

// For start 3 and length 4 the result is 3 + 4 * 65536 = 262147.
uint32_t PackDatum(int start, int length) {
    // Wraps as the 32-bit datum does; the full values travel in their own roles.
    return static_cast<uint32_t>(start) + static_cast<uint32_t>(length) * 65536u;
}

// Full start and length of a lister item. The packed datum keeps the start modulo 65536 and
// the length (plus the start's carry) in the high half; the item's text gives the length
// exactly, which recovers the start at any size.
std::pair<int, int> FullSpan(const TSubExpressionItem& item, int textLength, bool first) {
    // A closed group has a start of at least 1 and a length of at least 2, so a datum of 0 can
    // only be the untouched placeholder. The empty span {0, 0} matches no caret position later on.
    if (item.Data == 0) return {0, 0};  // a group that never closed
    const int textSize = static_cast<int>(item.Text.size());
    // The whole expression has no parentheses to add, so its text length is already its span. A
    // group's text is two shorter than its span and cannot be mistaken for it.
    if (first && textSize == textLength) return {1, textLength};
    // The two parentheses belong to the span but not to the text. Example: a group at 70000 with
    // three characters inside has length 5, and its datum holds 4464 in the low half and 6 in the
    // high half. The carry is 6 - 5 = 1, and 4464 + 65536 gives 70000 back.
    const uint32_t length = static_cast<uint32_t>(textSize) + 2;
    const uint32_t low = item.Data & 0xFFFFu;
    const uint32_t high = item.Data >> 16;
    const uint32_t carry = (high - length) & 0xFFFFu;
    return {static_cast<int>(low + carry * 65536u), static_cast<int>(length)};
}

}  // namespace

// --- construction ---------------------------------------------------------------------------

TfmTestRE::TfmTestRE(QWidget* parent) : QMainWindow(parent) {
    // FormCreate
    engine_ = std::make_shared<TRegexEngine>();
    // The engine's defaults become the window's own copy. From here on modifiers_ is the reference
    // from which later searches and replacement engines are set.
    modifiers_ = engine_->Modifiers();
    // Has to come before the next three steps: the highlighter needs the input document, and the
    // modifiers and the bracket check write into controls made here.
    BuildControls();
    marks_ = new TMarkHighlighter(edInputString->document());
    ShowModifiers();
    // Run once by hand, since no text change has happened yet; it fills the group list with $0
    // even for an empty expression.
    CheckBrackets(false);
    ReferenceOpen = false;
    setAcceptDrops(true);
}

TfmTestRE::~TfmTestRE() {
    // FormDestroy: a search still running keeps its own engine alive until it ends.
    if (job_) job_->abandoned = true;
    // Deleted here, while this object's members still exist, and not later by the base class along
    // with the remaining child widgets.
    if (reference_) delete reference_.data();
}

// Creates the controls with their designed rectangles, sizes the window and connects the signals
// last, so that setting up texts and focus runs no handler. The check boxes are the exception:
// makeCheck connects them at once. Their handlers only write back what ShowModifiers has just
// read, so that first display changes nothing.
void TfmTestRE::BuildControls() {
    setWindowTitle(QStringLiteral("Dunmere Quorrel 0.1"));
    setWindowIconText(QCoreApplication::applicationName());
    setFont(UiFont(11));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* form = new TAnchorLayout(client, kClientDesign);

    // Group boxes with the caption set into the frame line, as the layout expects.
    QStyle* frameStyle = QStyleFactory::create(QStringLiteral("Windows"));
    // setStyle does not take ownership of a style, so the window becomes its parent and frees it.
    // create returns null when the style is not available, and the boxes then keep the
    // application's style.
    if (frameStyle) frameStyle->setParent(this);
    gbModifiers = new QGroupBox(QStringLiteral(" Regulärer Ausdruck "), client);
    if (frameStyle) gbModifiers->setStyle(frameStyle);
    form->Place(gbModifiers, {2, 4, 374, 162}, akLeft | akTop | akRight);
    auto* mods = new TAnchorLayout(gbModifiers, {374, 162});

    lblRegExprUnbalancedBrackets = new QLabel(gbModifiers);
    lblRegExprUnbalancedBrackets->setFont(UiFont(11));
    {
        QPalette pal = lblRegExprUnbalancedBrackets->palette();
        pal.setColor(QPalette::WindowText, QColor(128, 0, 128));
        lblRegExprUnbalancedBrackets->setPalette(pal);
    }
    // The label sizes itself to its text; its width stops short of the check boxes.
    mods->Place(lblRegExprUnbalancedBrackets, {11, 19, 180, 14}, akLeft | akTop);
    // QLabel has no signal for a double click; eventFilter picks the event up. The member is set
    // by now, which the comparison there relies on.
    lblRegExprUnbalancedBrackets->installEventFilter(this);

    // A modifier's check box; ticking or unticking it runs `toggled`.
    using Handler = void (TfmTestRE::*)();
    auto makeCheck = [&](const QString& caption, const QString& hint, QRect r, Handler toggled) {
        auto* c = new QCheckBox(caption, gbModifiers);
        c->setToolTip(hint);
        // Focus by mouse only: the Tab key passes over the modifiers and goes from the text boxes
        // to the buttons.
        c->setFocusPolicy(Qt::ClickFocus);
        mods->Place(c, r, akTop | akRight);
        connect(c, &QCheckBox::toggled, this, toggled);
        return c;
    };
    chkModifierI =
        makeCheck(QStringLiteral("/i"), QStringLiteral("Groß- / Kleinschreibung ignorieren"),
                  {193, 17, 29, 17}, &TfmTestRE::chkModifierIClick);
    chkModifierM = makeCheck(QStringLiteral("/m"), QStringLiteral("Mehrzeilenmodus"),
                             {225, 17, 34, 17}, &TfmTestRE::chkModifierMClick);
    chkModifierS = makeCheck(QStringLiteral("/s"),
                             QStringLiteral("Der . steht für jedes belibige Zeichen, auch \\n"),
                             {261, 17, 31, 17}, &TfmTestRE::chkModifierSClick);
    chkModifierX =
        makeCheck(QStringLiteral("/x"),
                  QStringLiteral("\"Whitespaces\" (\" \", \"\\n\", ect.) werden ignoriert"),
                  {295, 17, 31, 17}, &TfmTestRE::chkModifierXClick);
    chkModifierG = makeCheck(
        QStringLiteral("/U"),
        QStringLiteral("Findet kürzmögliche Strings (sonst sucht sucht er so viel wie möglich)"),
        {330, 17, 32, 17}, &TfmTestRE::chkModifierGClick);

    edRegExpr = new TMemo(gbModifiers);
    {
        QFont f;
        f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
        f.setPixelSize(12);
        f.setBold(true);
        edRegExpr->setFont(f);
        QPalette pal = edRegExpr->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        edRegExpr->setPalette(pal);
    }
    edRegExpr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edRegExpr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edRegExpr->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, so a tab character cannot be typed into the expression
    // with that key.
    edRegExpr->setTabChangesFocus(true);
    mods->Place(edRegExpr, {6, 36, 360, 63}, akLeft | akTop | akRight);

    auto buttonFace = [](QWidget* w) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        w->setPalette(pal);
    };
    // The lists of subexpressions and of their matches: painted like buttons.
    auto makeSubList = [&](QGroupBox* box, TAnchorLayout* layout, QRect r, int anchors) {
        auto* c = new QComboBox(box);
        // Keeps the size hint independent of the items; otherwise a long group text would ask for
        // a wider box.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        buttonFace(c);
        layout->Place(c, r, anchors);
        return c;
    };
    auto makeButton = [](const QString& caption, QWidget* parent, TAnchorLayout* layout, QRect r,
                         int anchors) {
        auto* b = new QPushButton(caption, parent);
        layout->Place(b, r, anchors);
        return b;
    };
    cbSubExprs = makeSubList(gbModifiers, mods, {6, 104, 360, 21}, akLeft | akTop | akRight);
    cbSubExprs->setToolTip(QStringLiteral("Subexpressions"));
    cbSubExprs->setFocusPolicy(Qt::ClickFocus);

    Button2 =
        makeButton(QStringLiteral("&Suchen"), gbModifiers, mods, {6, 130, 67, 23}, akLeft | akTop);
    Button3 = makeButton(QStringLiteral("&Weitersuchen"), gbModifiers, mods, {78, 130, 83, 23},
                         akLeft | akTop);
    // There is nothing to continue until a first search has been started. Button2Click enables it;
    // a failed, fruitless or cancelled search and a run that marks all matches disable it again.
    Button3->setEnabled(false);
    Button4 = makeButton(QStringLiteral("&Alle Suchen"), gbModifiers, mods, {166, 130, 75, 23},
                         akLeft | akTop);
    steuerzeichenChar = new QLineEdit(QStringLiteral("="), gbModifiers);
    // The delimiter is a single character, but the field can still be left empty; CopyDelimited
    // handles that case.
    steuerzeichenChar->setMaxLength(1);
    steuerzeichenChar->setAlignment(Qt::AlignCenter);
    steuerzeichenChar->setTextMargins(0, 0, 0, 0);
    mods->Place(steuerzeichenChar, {244, 132, 17, 21}, akTop | akRight);
    Button5 = makeButton(QStringLiteral("In Zwis&chenablage"), gbModifiers, mods,
                         {264, 130, 102, 23}, akTop | akRight);

    // Never shown. CopyDelimited puts its result here to use the box's own copy function.
    copyMemo = new QPlainTextEdit(client);
    copyMemo->setGeometry(232, 48, 185, 89);
    copyMemo->setVisible(false);

    GroupBox1 = new QGroupBox(QStringLiteral(" Input "), client);
    if (frameStyle) GroupBox1->setStyle(frameStyle);
    form->Place(GroupBox1, {2, 168, 374, 298}, akAll);
    auto* input = new TAnchorLayout(GroupBox1, {374, 298});

    edInputString = new TMemo(GroupBox1);
    edInputString->setLineWrapMode(QPlainTextEdit::NoWrap);
    edInputString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edInputString->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        // The selection stays visible while another control has the focus.
        QPalette pal = edInputString->palette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
        pal.setColor(QPalette::Text, Qt::black);
        edInputString->setPalette(pal);
    }
    // Replaces the box's built-in menu: a right click only emits customContextMenuRequested, which
    // opens PopupMenu1.
    edInputString->setContextMenuPolicy(Qt::CustomContextMenu);
    input->Place(edInputString, {6, 16, 361, 249}, akAll);

    cbSubStrs = makeSubList(GroupBox1, input, {6, 269, 361, 21}, akLeft | akRight | akBottom);
    cbSubStrs->setEnabled(false);

    Button6 = makeButton(QStringLiteral("Kurze &Referenz"), client, form, {3, 470, 99, 25},
                         akLeft | akBottom);
    Button7 =
        makeButton(QStringLiteral("Info"), client, form, {208, 470, 79, 25}, akRight | akBottom);
    Button1 =
        makeButton(QStringLiteral("Ende"), client, form, {292, 470, 83, 25}, akRight | akBottom);

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setFixedWidth(50);
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setMinimumWidth(50);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1, 1);

    PopupMenu1 = new QMenu(this);
    ausschneiden = PopupMenu1->addAction(QStringLiteral("&Ausschneiden"));
    kopieren = PopupMenu1->addAction(QStringLiteral("&Kopieren"));
    einfuegen = PopupMenu1->addAction(QStringLiteral("&Einfügen"));
    loeschen = PopupMenu1->addAction(QStringLiteral("&Löschen"));
    PopupMenu1->addSeparator();
    Allesmarkieren1 = PopupMenu1->addAction(QStringLiteral("Alles &markieren"));

    // Size: the designed client area above the status bar; centred on the screen.
    const int statusHeight = statusBar()->sizeHint().height();
    // The status bar lies outside the designed client area, so its height is added; without it the
    // bottom row of buttons would be squeezed.
    resize(kClientDesign.width(), kClientDesign.height() + statusHeight);
    setMinimumSize(kClientMinimum.width(), kClientMinimum.height());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
    // Places the controls for the size just set, before the window is shown for the first time.
    form->Apply();
    edRegExpr->setFocus();

    // Events.
    connect(edRegExpr, &QPlainTextEdit::textChanged, this, [this] { edRegExprChange(); });
    connect(edRegExpr, &TMemo::clicked, this, [this] { edRegExprClick(); });
    connect(edRegExpr, &TMemo::keyPressed, this, [this] { edRegExprKeyDown(); });
    // Releases use the same handler as presses, so the group list also follows the caret once a
    // key has done its work.
    connect(edRegExpr, &TMemo::keyReleased, this, [this] { edRegExprKeyDown(); });
    connect(edRegExpr, &TMemo::filesDropped, this,
            [this](const QStringList& f) { WMDropFiles(f); });
    // activated fires only when the user picks an item, also when it is the current one. Filling
    // the list or setting its index from code therefore does not move the selection in the text.
    connect(cbSubExprs, &QComboBox::activated, this, [this](int i) { cbSubExprsClick(i); });
    connect(cbSubStrs, &QComboBox::activated, this, [this](int i) { cbSubStrsClick(i); });
    const std::pair<QPushButton*, Handler> buttons[] = {
        {Button1, &TfmTestRE::Button1Click}, {Button2, &TfmTestRE::Button2Click},
        {Button3, &TfmTestRE::Button3Click}, {Button4, &TfmTestRE::Button4Click},
        {Button5, &TfmTestRE::Button5Click}, {Button6, &TfmTestRE::Button6Click},
        {Button7, &TfmTestRE::Button7Click},
    };
    // The members take no arguments, so Qt drops the checked flag that clicked carries.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
    // Repainting the marks counts as a change for textChanged; contentsChange reports only
    // real edits.
    connect(edInputString->document(), &QTextDocument::contentsChange, this,
            [this](int, int, int) { edInputStringChange(); });
    connect(edInputString, &TMemo::filesDropped, this,
            [this](const QStringList& f) { WMDropFiles(f); });
    // For a scroll area the signal reports the point in viewport coordinates, so it is mapped from
    // the viewport and not from the box, whose frame would shift the menu.
    connect(edInputString, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenu1->popup(edInputString->viewport()->mapToGlobal(p));
    });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    const std::pair<QAction*, Handler> actions[] = {
        {ausschneiden, &TfmTestRE::ausschneidenClick},
        {kopieren, &TfmTestRE::kopierenClick},
        {einfuegen, &TfmTestRE::einfuegenClick},
        {loeschen, &TfmTestRE::loeschenClick},
        {Allesmarkieren1, &TfmTestRE::Allesmarkieren1Click},
    };
    for (const auto& [action, handler] : actions)
        connect(action, &QAction::triggered, this, handler);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Works whichever control of this window has the focus, so a long search can be cancelled from
    // either text box.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { CancelSearch(); });
}

// --- error box --------------------------------------------------------------------------------

void TfmTestRE::SetErrorBox(ErrorBoxFunction box) {
    // Applies to all windows of the process. An empty function brings the message box back.
    ErrorBox() = std::move(box);
}

// Without a replacement this opens a modal box and returns only after the user has closed it.
void TfmTestRE::ShowError(QWidget* parent, const QString& text) {
    if (ErrorBox()) {
        ErrorBox()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

// Can be above zero while no window has a current job, because abandoned workers need a moment to
// stop.
int TfmTestRE::RunningSearches() {
    return g_runningSearches.load();
}

// --- modifiers --------------------------------------------------------------------------------

void TfmTestRE::ShowModifiers() {
    // Modifiers are numbered from 1, so number n is bit n - 1: read(6) shifts by 5 and tests the
    // value 32. Number 4 stands for greedy matching and is shown inverted, as a ticked "/U".
    const auto read = [this](int n) { return (modifiers_ >> (n - 1)) & 1u; };
    chkModifierI->setChecked(read(1));
    chkModifierS->setChecked(read(3));
    chkModifierM->setChecked(read(5));
    chkModifierX->setChecked(read(6));
    chkModifierG->setChecked(!read(4));
}

// Updates modifiers_ first, whether or not a search is running, because StartJob hands that value
// to the next job. With number 5 and on true, bit 16 is set; with on false only that bit is
// cleared.
void TfmTestRE::ApplyModifier(int number, bool on) {
    const uint32_t bit = 1u << (number - 1);
    modifiers_ = on ? (modifiers_ | bit) : (modifiers_ & ~bit);
    // A running search owns the engine; the next search applies the modifiers anyway.
    if (!job_) engine_->WriteModifier(number, on);
}

void TfmTestRE::chkModifierIClick() {
    ApplyModifier(1, chkModifierI->isChecked());
}
void TfmTestRE::chkModifierSClick() {
    ApplyModifier(3, chkModifierS->isChecked());
}
void TfmTestRE::chkModifierMClick() {
    ApplyModifier(5, chkModifierM->isChecked());
}
void TfmTestRE::chkModifierXClick() {
    ApplyModifier(6, chkModifierX->isChecked());
}
// A ticked "/U" means non-greedy.
void TfmTestRE::chkModifierGClick() {
    ApplyModifier(4, !chkModifierG->isChecked());
}

// --- expression box -------------------------------------------------------------------------

void TfmTestRE::edRegExprChange() {
    CheckBrackets(false);
}
void TfmTestRE::lblRegExprUnbalancedBracketsDblClick() {
    CheckBrackets(true);
}
void TfmTestRE::edRegExprClick() {
    SelectGroupAtCaret();
}
void TfmTestRE::edRegExprKeyDown() {
    SelectGroupAtCaret();
}

// Returning true ends the handling of the double click; everything else goes to the base class,
// which must still see its own events.
bool TfmTestRE::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblRegExprUnbalancedBrackets && event->type() == QEvent::MouseButtonDblClick) {
        lblRegExprUnbalancedBracketsDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Rebuilds expression_ and the group list from the box and reports a bracket problem in the label.
// Runs on every edit without a position, and with one after a double click on the label.
// expression_ contains the appended space, and the other methods that map positions of the
// expression box rely on it being current.
void TfmTestRE::CheckBrackets(bool withPosition) {
    // The space makes item 0 the whole expression even when one group spans all of it.
    expression_ = TEngineText::FromRaw(edRegExpr->document()->toRawText() + QLatin1Char(' '));
    std::vector<TSubExpressionItem> items;
    const int r = CollectSubExpressions(expression_.Bytes(), items, false);

    QString message;
    int p = 0;
    if (r == SubExprUnclosedGroup) {
        lblRegExprUnbalancedBrackets->setText(QStringLiteral("Not enough \")\""));
    } else if (r == SubExprOk) {
        lblRegExprUnbalancedBrackets->clear();
    } else {
        // For "a[b" the '[' is at position 2 and the result is -3, which gives back p = 2. The
        // smallest position is 1, so an unclosed class starts at -2 and cannot collide with the -1
        // of an open group.
        if (SubExprIsUnclosedClass(r)) {
            message = QStringLiteral("No \"]\" found for \"[\"");
            p = SubExprUnclosedClassPos(r);
        } else {
            message = QStringLiteral("Unexpected \")\"");
            p = r;
        }
        // Selecting takes the focus and moves the caret, which would disturb someone who is
        // typing. That is why it happens only on request.
        if (withPosition) {
            lblRegExprUnbalancedBrackets->setText(message + QStringLiteral(" at pos ") +
                                                  QString::number(p));
            SelectInExpression(p, 1);
        } else {
            lblRegExprUnbalancedBrackets->setText(message + QStringLiteral(". Doubleclick here!"));
        }
    }
    lblRegExprUnbalancedBrackets->adjustSize();

    const int n = static_cast<int>(expression_.Bytes().size());
    cbSubExprs->clear();
    for (size_t k = 0; k < items.size(); ++k) {
        const auto [start, length] = FullSpan(items[k], n, k == 0);
        QString text;
        // A group that never closed has length 0 and keeps an empty text, but it still gets its
        // item so that the numbering of later groups stays right.
        if (length > 0) {
            // A group is shown without its parentheses: "(ab)" has start 1 and length 4, so the
            // text is taken from 2 with length 2.
            const bool whole = k == 0 && start == 1 && length == n;
            text = whole ? expression_.Text(1, n) : expression_.Text(start + 1, length - 2);
        }
        cbSubExprs->addItem(
            QStringLiteral("$") + QString::number(k) + QStringLiteral(": ") + ItemText(text),
            QVariant::fromValue<quint32>(items[k].Data));
        const int index = cbSubExprs->count() - 1;
        // The packed datum wraps for long texts. Code that selects or compares spans reads these
        // two roles instead.
        cbSubExprs->setItemData(index, start, StartRole);
        cbSubExprs->setItemData(index, length, LengthRole);
    }
    SelectGroupAtCaret();
}

// Makes the innermost group around the caret current in the list. Box positions count from 0 and
// spans from 1, hence the + 1. In "a(b(c))" with the caret before c, p is 5; $1 covers 2 to 7 and
// $2 covers 4 to 6, so the shorter $2 wins. At the end of the expression the appended space still
// lies inside $0.
void TfmTestRE::SelectGroupAtCaret() {
    const int p = expression_.FromBox(edRegExpr->textCursor().selectionStart()) + 1;
    int best = -1;
    int bestLength = 0;
    for (int i = 0; i < cbSubExprs->count(); ++i) {
        const int start = cbSubExprs->itemData(i, StartRole).toInt();
        const int length = cbSubExprs->itemData(i, LengthRole).toInt();
        if (start <= p && p < start + length && (best < 0 || length < bestLength)) {
            best = i;
            bestLength = length;
        }
    }
    if (best >= 0) cbSubExprs->setCurrentIndex(best);
}

void TfmTestRE::cbSubExprsClick(int index) {
    // An empty list has no valid index, and the item data below must exist before it is turned
    // into a selection.
    if (index < 0 || index >= cbSubExprs->count()) return;
    SelectInExpression(cbSubExprs->itemData(index, StartRole).toInt(),
                       cbSubExprs->itemData(index, LengthRole).toInt());
}

// Takes a 1-based span of expression_; the mapping to box positions is left to that text object,
// since engine and box may count characters differently.
void TfmTestRE::SelectInExpression(int start1, int length) {
    SelectBoxRange(expression_.BoxRange(start1, length));
}

void TfmTestRE::SelectBoxRange(std::pair<int, int> range) {
    const auto [start, len] = range;
    // characterCount includes the closing paragraph mark, so the last valid caret position is one
    // less: 3 for "abc" and 0 for an empty box. The limits below keep a span that reaches the
    // appended space inside the box.
    const int end = edRegExpr->document()->characterCount() - 1;
    QTextCursor c = edRegExpr->textCursor();
    c.setPosition(std::min(start, end));
    c.setPosition(std::min(start + len, end), QTextCursor::KeepAnchor);
    edRegExpr->setFocus();
    edRegExpr->setTextCursor(c);
}

// --- searching --------------------------------------------------------------------------------

void TfmTestRE::SetStatus(const QString& state, const QString& message) {
    StatusPanel0->setText(state);
    StatusPanel1->setText(message);
}

void TfmTestRE::Button2Click() {
    // Enabled before the search starts, because a quick search finishes inside RunSearch and may
    // disable the button again.
    Button3->setEnabled(true);
    RunSearch(false);
}

void TfmTestRE::Button3Click() {
    RunSearch(true);
}

void TfmTestRE::Button4Click() {
    MarkAll();
}

// Builds a job for one match. A first search takes a fresh copy of the input box, while a
// continued one reuses the subject of the last search, so edits made in between are not seen until
// the user starts over. The expression is read from the box in both cases, without the space that
// CheckBrackets adds.
void TfmTestRE::RunSearch(bool continuing) {
    auto job = std::make_shared<TSearchJob>();
    job->kind = continuing ? TSearchJob::Kind::Next : TSearchJob::Kind::First;
    job->expression =
        std::make_shared<TEngineText>(TEngineText::FromRaw(edRegExpr->document()->toRawText()));
    if (continuing) {
        job->subject = lastSubject_;
    } else {
        job->subjectRaw = edInputString->document()->toRawText();
    }
    StartJob(std::move(job));
}

void TfmTestRE::MarkAll() {
    // A run over all matches leaves no single match to continue from.
    Button3->setEnabled(false);
    // The old marks go before the search starts, so they are not taken for its result while a long
    // one is still running.
    marks_->ClearMarks();
    auto job = std::make_shared<TSearchJob>();
    job->kind = TSearchJob::Kind::All;
    job->expression =
        std::make_shared<TEngineText>(TEngineText::FromRaw(edRegExpr->document()->toRawText()));
    job->subjectRaw = edInputString->document()->toRawText();
    StartJob(std::move(job));
}

// Makes the given job the current one and runs it on a new thread. At most one job is current; a
// running one is abandoned first, which also replaces engine_, so the two workers never share an
// engine. The modifiers are copied, and a box ticked during the search affects only the next one.
void TfmTestRE::StartJob(std::shared_ptr<TSearchJob> job) {
    if (job_) AbandonJob();
    job->engine = engine_;
    job->modifiers = modifiers_;
    // Set before the thread starts, because the finished handler compares against it.
    job_ = job;

    // Counted before the start, so RunningSearches cannot miss a search whose thread has not got
    // going yet.
    ++g_runningSearches;
    QThread* thread = QThread::create([job] {
        job->Run();
        --g_runningSearches;
    });
    jobThread_ = thread;
    // The thread object frees itself, even when the window has gone. The second connection has the
    // window as its context and ends with it. It holds the job by shared pointer, so a late signal
    // of an abandoned search is recognised as not current and ignored.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, job] {
        if (job == job_) FinishJob();
    });
    thread->start();
    // The window's events stand still during this wait. After a quick search the result is shown
    // directly; the finished signal arrives later through the event loop, finds job_ cleared or
    // replaced and does nothing.
    if (thread->wait(QDeadlineTimer(kSyncWaitMs))) {
        FinishJob();
        return;
    }
    SetStatus(QStringLiteral("…"), QStringLiteral("Suche läuft … (Esc bricht ab)"));
}

// Needs a current job; both callers check for one first.
void TfmTestRE::AbandonJob() {
    // The worker's engine sees the flag and stops within moments; it keeps that engine, and
    // the window goes on with a fresh one at once.
    job_->abandoned = true;
    // Clearing job_ is what makes the finished handler ignore this search. The thread pointer is
    // only forgotten, not deleted, because the thread deletes itself.
    job_.reset();
    jobThread_ = nullptr;
    engine_ = std::make_shared<TRegexEngine>();
    // A fresh engine starts with its defaults, so the state of the check boxes has to be carried
    // over.
    engine_->SetModifiers(modifiers_);
    // The new engine has run no search, so the old subject no longer belongs to it.
    lastSubject_.reset();
}

// Reached by Escape and on closing; without a running search it leaves the status line and the
// buttons alone.
void TfmTestRE::CancelSearch() {
    if (!job_) return;
    AbandonJob();
    Button3->setEnabled(false);
    SetStatus(QString(), QStringLiteral("Suche abgebrochen."));
}

// Ends the current job and shows its result. job_ is emptied before anything is shown, so code
// reached from there sees the engine as free again. Only the window's thread gets here, after the
// worker has finished, so the job can be read without a lock.
void TfmTestRE::FinishJob() {
    std::shared_ptr<TSearchJob> job = std::move(job_);
    job_.reset();
    jobThread_ = nullptr;
    if (!job) return;
    // Taken over whether or not the search found something. A job that stored no subject leaves
    // the previous one in place.
    if (job->subjectStored) lastSubject_ = job->subject;
    if (job->kind == TSearchJob::Kind::All) {
        ShowMarkResult(*job);
    } else {
        ShowSearchResult(*job);
    }
}

// Shows an error, a miss or the groups of a match. The first two disable the list and the button
// for continuing, but do not clear the list of the previous match.
void TfmTestRE::ShowSearchResult(TSearchJob& job) {
    if (job.failed) {
        if (job.compileErrorPos > 0) {
            // The error position of the expression that was searched for.
            SelectBoxRange(job.expression->BoxRange(job.compileErrorPos, 1));
        }
        cbSubStrs->setEnabled(false);
        SetStatus(QStringLiteral("Fehler"), job.message);
        Button3->setEnabled(false);
        return;
    }
    if (!job.found || !job.subject) {
        cbSubStrs->setEnabled(false);
        SetStatus(QString(), QStringLiteral("Nichts gefunden."));
        Button3->setEnabled(false);
        return;
    }
    SetStatus(QStringLiteral("OK"), QString());
    // The spans in the list refer to the text that was searched. Keeping that text lets
    // ShowSubMatch map them later, even after another search has replaced lastSubject_.
    subMatchText_ = job.subject;
    cbSubStrs->clear();
    for (size_t k = 0; k < job.groups.size(); ++k) {
        const auto [start, length] = job.groups[k];
        QString text = QStringLiteral("$") + QString::number(k);
        if (start <= 0) {
            text += QStringLiteral(" not found!");
        } else {
            // The end is inclusive: start 3 and length 4 show as [3 - 6], an empty match at 3 as
            // [3 - 2]. The sum is done in long long so it cannot overflow. Only a limited piece of
            // the group is converted, since a match can be as long as the whole input.
            text += QStringLiteral(" [") + QString::number(start) + QStringLiteral(" - ") +
                    QString::number(static_cast<long long>(start) + length - 1) +
                    QStringLiteral("]: ") +
                    ItemText(job.subject->Text(start, std::min(length, kMaxItemText + 1)));
        }
        cbSubStrs->addItem(text, QVariant::fromValue<quint32>(PackDatum(start, length)));
        const int index = cbSubStrs->count() - 1;
        cbSubStrs->setItemData(index, start, StartRole);
        cbSubStrs->setItemData(index, length, LengthRole);
    }
    cbSubStrs->setEnabled(true);
    // Setting the index from code does not emit activated, so the whole match has to be selected
    // by the call that follows.
    cbSubStrs->setCurrentIndex(0);
    ShowSubMatch();
}

void TfmTestRE::ShowMarkResult(TSearchJob& job) {
    const int count = static_cast<int>(job.marks.size());
    // Read before the marks are moved into the highlighter, which leaves the job's list unusable.
    // The caret goes to the start of the last mark, or to the beginning if there is none.
    const int caret = count > 0 ? job.marks.back().first : 0;
    marks_->SetMarks(std::move(job.marks));
    if (job.failed) {
        // The marks made before the error stay; the next change of the text removes them
        // like any others.
        if (count > 0) MarksShown = true;
        cbSubStrs->setEnabled(false);
        SetStatus(QStringLiteral("Fehler"), job.message);
        return;
    }
    SelectInput(caret, 0);
    // From now on the next edit of the input clears the marks.
    MarksShown = true;
    SetStatus(QStringLiteral("OK"), QString::number(count) + QStringLiteral(" mal gefunden."));
}

void TfmTestRE::cbSubStrsClick(int) {
    ShowSubMatch();
}

// Selects the group that is current in the list. Serves both a user's choice and the display of a
// new match, and does nothing while the list is empty.
void TfmTestRE::ShowSubMatch() {
    const int index = cbSubStrs->currentIndex();
    if (index < 0) return;
    const int start = cbSubStrs->itemData(index, StartRole).toInt();
    const int length = cbSubStrs->itemData(index, LengthRole).toInt();
    if (start <= 0 || !subMatchText_) {
        // A group that took no part in the match: the caret goes to the end of the text.
        SelectInput(edInputString->document()->characterCount() - 1, 0);
        return;
    }
    const auto [boxStart, boxLength] = subMatchText_->BoxRange(start, length);
    SelectInput(boxStart, boxLength);
}

// Positions may come from a text that has been edited since, so both ends are clamped to the
// present document: with "abc" in the box, start 2 and length 5 select only the last character.
// The anchor stays at the start and the caret ends up behind the selection.
void TfmTestRE::SelectInput(int boxStart, int boxLength) {
    const int end = edInputString->document()->characterCount() - 1;
    QTextCursor c = edInputString->textCursor();
    c.setPosition(std::clamp(boxStart, 0, end));
    c.setPosition(std::clamp(boxStart + boxLength, 0, end), QTextCursor::KeepAnchor);
    edInputString->setFocus();
    edInputString->setTextCursor(c);
}

void TfmTestRE::edInputStringChange() {
    // Marks sit at fixed positions, so any change of the text removes them all.
    if (!MarksShown) return;
    // Lowered first, so a change reported while the marks are being cleared returns at the test
    // above.
    MarksShown = false;
    const int caret = edInputString->textCursor().position();
    marks_->ClearMarks();
    QTextCursor c = edInputString->textCursor();
    c.setPosition(caret);
    edInputString->setTextCursor(c);
}

// --- clipboard ------------------------------------------------------------------------------

void TfmTestRE::Button5Click() {
    CopyDelimited();
}

// Puts the expression on the clipboard between delimiters, followed by the letters of the ticked
// modifiers. With "=" as delimiter, a=b and a ticked "/i" become =a\=b=i, the inner delimiter
// escaped so that it does not end the expression.
void TfmTestRE::CopyDelimited() {
    QString d = steuerzeichenChar->text();
    // An empty delimiter would match between all characters in the replacement below, so the
    // default is put back, visibly in the field as well.
    if (d.isEmpty()) {
        steuerzeichenChar->setText(QStringLiteral("="));
        d = QStringLiteral("=");
    }
    QString text = edRegExpr->toPlainText();
    text.replace(d, QLatin1Char('\\') + d, Qt::CaseSensitive);
    QString result = d + text + d;
    if (chkModifierI->isChecked()) result += QLatin1Char('i');
    if (chkModifierM->isChecked()) result += QLatin1Char('m');
    if (chkModifierS->isChecked()) result += QLatin1Char('s');
    if (chkModifierX->isChecked()) result += QLatin1Char('x');
    if (chkModifierG->isChecked()) result += QLatin1Char('U');
    copyMemo->setPlainText(result);
    // copy takes only what is selected.
    copyMemo->selectAll();
    copyMemo->copy();
}

// Runs just before the menu opens, so the entries reflect the clipboard and the selection of that
// moment. The clipboard can return null instead of data, which counts as nothing to paste.
void TfmTestRE::PopupMenu1Popup() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    einfuegen->setEnabled(data && data->hasText());
    const bool selection = edInputString->textCursor().hasSelection();
    ausschneiden->setEnabled(selection);
    kopieren->setEnabled(selection);
    loeschen->setEnabled(selection);
    Allesmarkieren1->setEnabled(true);
}

void TfmTestRE::ausschneidenClick() {
    edInputString->cut();
}
void TfmTestRE::kopierenClick() {
    edInputString->copy();
}
void TfmTestRE::einfuegenClick() {
    edInputString->paste();
}
void TfmTestRE::loeschenClick() {
    // textCursor returns a copy, but the copy edits the same document. The removal can be undone
    // like typed changes.
    edInputString->textCursor().removeSelectedText();
}
void TfmTestRE::Allesmarkieren1Click() {
    edInputString->selectAll();
}

// --- dropped files ----------------------------------------------------------------------------

void TfmTestRE::dragEnterEvent(QDragEnterEvent* e) {
    // Leaving the event unaccepted refuses the drag, so the pointer already shows that something
    // without files cannot be dropped here.
    if (!DroppedFiles(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TfmTestRE::dropEvent(QDropEvent* e) {
    const QStringList files = DroppedFiles(e->mimeData());
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    WMDropFiles(files);
}

// Drops on the window and on both text boxes end here, so a file dropped on the expression is
// loaded into the input as well. Of several files only the first is used.
void TfmTestRE::WMDropFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    LoadInputFile(files.first());
}

// Replaces the input with the contents of a file. A non-empty reason means failure; it is
// reported, and the input keeps its old text. The text is set only once the file has been read
// completely.
void TfmTestRE::LoadInputFile(const QString& fileName) {
    const QString shown = QDir::toNativeSeparators(fileName);
    const QFileInfo info(fileName);
    QString reason;
    QByteArray bytes;
    if (!info.exists()) {
        reason = QStringLiteral("Die Datei existiert nicht.");
    } else if (info.isDir()) {
        reason = QStringLiteral("Das ist ein Ordner, keine Datei.");
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = info.isReadable() ? file.errorString()
                                       : QStringLiteral("Keine Berechtigung zum Lesen.");
        } else {
            bytes = file.readAll();
            // readAll returns what it got even after an error, so the state of the file has to be
            // asked separately or a partly read file would pass as whole.
            if (file.error() != QFileDevice::NoError) reason = file.errorString();
        }
    }
    if (!reason.isEmpty()) {
        ShowError(
            this,
            QStringLiteral("Die Datei \"%1\" kann nicht geladen werden.\n%2").arg(shown, reason));
        return;
    }
    QString text;
    // The order matters: a byte order mark settles UTF-8 and is cut off, then valid UTF-8 beyond
    // ASCII is accepted, and the rest is read as code page 1252. The bytes C3 A4 become "ä" as
    // UTF-8; a lone E4 is not valid UTF-8 and becomes "ä" through the code page. Plain ASCII reads
    // the same either way.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    } else if (!platform::IsAscii(bytes) && platform::IsValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        text = platform::DecodeCp1252(bytes);
    }
    // Counts as an edit, so marks on the old text disappear. It also clears the undo history of
    // the box.
    edInputString->setPlainText(text);
}

// --- windows ----------------------------------------------------------------------------------

void TfmTestRE::Button6Click() {
    // The button toggles the reference window. The flag is changed before close is called, so it
    // is already right for code that runs during the closing.
    if (ReferenceOpen) {
        ReferenceOpen = false;
        if (reference_) reference_->close();
        return;
    }
    ReferenceOpen = true;
    reference_ = new TfmReferenz(this);
    // Placed before it is shown, so it does not appear somewhere else first and then jump.
    PlaceReference();
    reference_->show();
    // The main window stays in front.
    raise();
    activateWindow();
}

// Puts the reference window to the right of this one, or to the left when the right side has no
// room. A minimized, maximized or full-screen window gives no useful edge, so the position is then
// left to the system.
void TfmTestRE::PlaceReference() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QRect main = frameGeometry();
    // The new window has no frame yet; it gets the same decoration as this one.
    const int refWidth = reference_->width() + main.width() - width();
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = scr ? scr->geometry().width() : 0;
    // Example: a reference 300 wide and a frame adding 8 make 308. With this window at 100 and 386
    // wide on a 1920 screen, 794 fits and left is 486. At 1400 the sum is 2094, so it goes left to
    // 1092.
    const int left = refWidth + main.left() + main.width() < screenWidth
                         ? main.left() + main.width()
                         : main.left() - refWidth;
    reference_->move(left, main.top());
}

// Keeps the flag in step when the window is closed by other means than the button; otherwise the
// next click would try to close a window that is gone.
void TfmTestRE::ReferenceClosed() {
    ReferenceOpen = false;
    reference_ = nullptr;
}

void TfmTestRE::Button7Click() {
    auto* info = new TForm1(nullptr);
    // The dialog deletes itself on closing, so info must not be used after exec returns.
    info->setAttribute(Qt::WA_DeleteOnClose);
    info->exec();
}

void TfmTestRE::Button1Click() {
    close();
}

void TfmTestRE::closeEvent(QCloseEvent* e) {
    // Stops a running search first, so its result is not shown in a window that is closing, and
    // its worker is told to end.
    CancelSearch();
    if (reference_) reference_->close();
    QMainWindow::closeEvent(e);
}

}  // namespace tester
