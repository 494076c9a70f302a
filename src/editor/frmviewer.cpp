/*
 * Builds the editor's main window and routes menu, tab, resize, key and close events to the parts
 * that do the work. The constructor creates pages and panes first, then the menu, then the parts
 * that take both, and runs FormCreate last, which applies the start argument and scans for
 * plug-ins. A document kind found from the file name decides which page, highlighter and menu tick
 * apply. A change in either pane marks its window as modified, and the process-wide flag is
 * recomputed from the list of living windows. Closing a window goes through the same questions as
 * ending the program.
 */
#include "editor/frmviewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>

#include "editor/app_state.h"
#include "editor/completion_part.h"
#include "editor/pane_commands.h"
#include "editor/picture_page.h"
#include "editor/preview_page.h"
#include "editor/print_part.h"
#include "editor/search_panel.h"
#include "highlighters/highlighter.h"
#include "platform/command_guard.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/plugin_host.h"
#include "platform/text_file.h"

namespace {

// Caption of a window that holds no file. mnuFensterNewClick recognises such a window by the
// leading word "Corvane", so a new caption must keep that word or be changed there too.
const QString kCaption = QStringLiteral("Corvane 0.1");
const QColor kPaneGrey(238, 238, 238);

using platform::RunCommand;

// The page is created without a parent; addTab hands it to the tab widget, which then owns it. The
// order of the calls is the order of the tabs.
QWidget* NewPage(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

// The list is built on first use, so it exists before the first window enters itself. It holds
// plain pointers without owning them: the constructor adds a window and the destructor takes it
// out.
QList<TfrmViewer*>& AllWindows() {
    static QList<TfrmViewer*> windows;
    return windows;
}

QVBoxLayout* StackLayout(QWidget* w) {
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The highlighting menu in its order (Ctrl+F1 onwards) and the document kind
// whose item is ticked.
struct HighlightingRow {
    // A pointer to a member, not to an action: one static table serves every window, and each
    // window reaches its own action with this->*h.item.
    QAction* TfrmViewer::*item;
    const char* name;
    const char* caption;
    void (TfrmViewer::*handler)();
    DocumentKind kind;
};
// One row per highlighting item. A picture has no row, so HighlightingItem finds nothing for it.
// Moving a row also moves the shortcuts of the rows between its old and new place.
const HighlightingRow kHighlightingMenu[] = {
    {&TfrmViewer::mnuPHP, "mnuPHP", "PHP", &TfrmViewer::mnuPHPClick, DocumentKind::PHP},
    {&TfrmViewer::mnuHTML, "mnuHTML", "HTML", &TfrmViewer::mnuHTMLClick, DocumentKind::HTML},
    {&TfrmViewer::mnuSQL, "mnuSQL", "SQL", &TfrmViewer::mnuSQLClick, DocumentKind::SQL},
    {&TfrmViewer::mnuJavaScript, "mnuJavaScript", "JavaScript", &TfrmViewer::mnuJavaScriptClick,
     DocumentKind::JavaScript},
    {&TfrmViewer::mnuPerl, "mnuPerl", "Perl", &TfrmViewer::mnuPerlClick, DocumentKind::Perl},
    {&TfrmViewer::mnuCSS, "mnuCSS", "CSS", &TfrmViewer::mnuCSSClick, DocumentKind::CSS},
    {&TfrmViewer::mnuCPP, "mnuCPP", "C++", &TfrmViewer::mnuCPPClick, DocumentKind::Cpp},
    {&TfrmViewer::mnuPascal, "mnuPascal", "Pascal", &TfrmViewer::mnuPascalClick,
     DocumentKind::Pascal},
    {&TfrmViewer::mnuBasic, "mnuBasic", "Basic", &TfrmViewer::mnuBasicClick,
     DocumentKind::VisualBasic},
    {&TfrmViewer::mnuJava, "mnuJava", "Java", &TfrmViewer::mnuJavaClick, DocumentKind::Java},
    {&TfrmViewer::mnuText, "mnuText", "kein", &TfrmViewer::mnuTextClick, DocumentKind::PlainText},
};

}  // namespace

// ---- Construction -----------------------------------------------------------

TfrmViewer::TfrmViewer(QWidget* parent) : QMainWindow(parent) {
    // The plug-in host describes the DLLs while the window is being built.
    platform::PrefetchDllPluginDescriptions();
    // A closed window deletes itself, so windows are made with new and nobody else deletes them. A
    // pointer kept across a dialog or an event loop can therefore go stale.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmViewer"));
    // Entered before the set-up, because SetDocumentModified works out the process-wide flag from
    // this list.
    AllWindows().append(this);
    setWindowTitle(kCaption);
    setWindowIconText(platform::ApplicationTitle());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);

    // These two calls come first because the parts created below take references to the panes and
    // pointers to the menu items, which must exist by then.
    CreateComponents();
    CreateMenu();
    paneCommands_ = std::make_unique<TPaneCommands>(
        *synDoc, *synMirror,
        TPaneCommands::MenuItems{mnuWordwrap, mnuZeilennummern, mnuFontCourier, mnuFontLucida});
    CreateHighlighters();
    // The search panel, docked to the bottom of the window.
    search_ = std::make_unique<TSearchPanel>(this, centralWidget(), *synDoc,
                                             [this] { btnSearchCloseClick(); });
    // Added after the tab widget, so it sits below it. The tab widget has stretch 1 and this panel
    // none, so spare height goes to the pages.
    centralWidget()->layout()->addWidget(search_->widgets().pageUnten);
    // Copies the panel's widget pointers into the base part of this window, so that pageUnten,
    // pageSearch and Einfach can be used here directly. FormCreate reads them, so this must come
    // before it.
    static_cast<TSearchPanelWidgets&>(*this) = search_->widgets();
    completion_ = std::make_unique<TCompletionPart>(
        this, *synDoc,
        TCompletionPart::MenuItems{mnuCompleterKeine, mnuCompleterPHP, mnuCompleterHTML});
    synCompleter = completion_->popup();
    print_ = std::make_unique<TPrintPart>(this, *synDoc);
    plugins_ = std::make_unique<TPluginMenu>(this, mnuPlugins, *synDoc);
    // An error in the set-up shows the standard error box; the remaining
    // steps are skipped and the window is still shown.
    RunCommand(this, [this] { FormCreate(); });
}

// The window leaves the list before the flag is worked out again, so the result depends on the
// remaining windows alone: if this was the one modified window, DocumentModified becomes false.
// The highlighters are detached while the panes still exist, since child widgets are destroyed
// later, by the base class.
TfrmViewer::~TfrmViewer() {
    DetachHighlighters();
    if (frmViewer == this) frmViewer = nullptr;
    AllWindows().removeOne(this);
    SetDocumentModified(false);
}

void TfrmViewer::CreateComponents() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    auto* clientLayout = StackLayout(client);
    setCentralWidget(client);

    pageEditor = new QTabWidget(client);
    pageEditor->setObjectName(QStringLiteral("pageEditor"));
    pageEditor->setDocumentMode(false);
    clientLayout->addWidget(pageEditor, 1);
    tabCode = NewPage(pageEditor, "tabCode", QStringLiteral("Code"));
    tabVorschau = NewPage(pageEditor, "tabVorschau", QStringLiteral("Vorschau"));
    tabBildviewer = NewPage(pageEditor, "tabBildviewer", QStringLiteral("Bildviewer"));
    // Presses on the tab bar go to eventFilter first, which hands the current text to the preview.
    pageEditor->tabBar()->installEventFilter(this);

    // Code page: the two panes and the splitter.
    code_ = std::make_unique<TCodePage>(this, tabCode);
    synDoc = code_->synDoc();
    synMirror = code_->synMirror();
    VSplitter = code_->VSplitter();
    // Both panes report to the same slot, so a change in the upper pane marks the window as
    // modified just as one in the lower pane does.
    connect(synDoc, &platform::EditorControl::Changed, this, &TfrmViewer::synDocChange);
    connect(synMirror, &platform::EditorControl::Changed, this, &TfrmViewer::synDocChange);
    // Each repaint of the splitter asks for a refresh of the upper pane. The signal comes from
    // inside a paint event, so the work is wrapped in RunCommand like the other handlers.
    connect(VSplitter, &TSplitterBar::Painted, this,
            [this] { RunCommand(this, [this] { VSplitterPaint(); }); });

    // Vorschau page: the address panel on top, the browser below. The web
    // engine starts only when the preview is first needed.
    preview_ = std::make_unique<TPreviewPage>(this, tabVorschau,
                                              [this](QWidget* browser) { WebBrowser = browser; });
    pnlBrowser = preview_->pnlBrowser();
    cboURL = preview_->cboURL();
    btnURL = preview_->btnURL();
    // Holds what the part has at this moment; the callback passed to it above stores a browser
    // created later in the same member.
    WebBrowser = preview_->WebBrowser();

    // Bildviewer page: the picture unscaled and centred.
    picture_ = std::make_unique<TPicturePage>(tabBildviewer);
    imgView = picture_->imgView();
}

// Three small helpers create menus, ordinary items and separators under their object names, and a
// fourth handles the save items. The resulting actions are kept in members, because handlers and
// parts set their check marks later.
void TfrmViewer::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    auto menu = [this](QMenu* parentMenu, const char* name, const QString& caption) {
        QMenu* m = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    // Check marks are set by the handlers alone, never toggled by a click.
    auto item = [this](QMenu* m, const char* name, const QString& caption, const QKeySequence& keys,
                       void (TfrmViewer::*handler)(), bool checkable = false,
                       bool checked = false) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setCheckable(checkable);
        action->setChecked(checked);
        m->addAction(action);
        connect(action, &QAction::triggered, this, [this, action, handler] {
            if (action->isCheckable()) {
                // Qt flips a checkable action before it emits triggered. Flipping it back gives
                // the handler the state from before the click: a ticked item arrives ticked, and
                // the handler decides whether to untick it. The blocker keeps this step from
                // sending signals of its own.
                const QSignalBlocker block(action);
                action->setChecked(!action->isChecked());
            }
            RunCommand(this, [this, handler] { (this->*handler)(); });
        });
        return action;
    };
    auto separator = [this](QMenu* m, const char* name) {
        QAction* action = m->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // The save handlers return whether the text was saved, so they do not fit the void handler
    // type of item. A menu click drops that result; mnuEndeClick is the caller that depends on it.
    auto saveItem = [&](QMenu* m, const char* name, const QString& caption,
                        const QKeySequence& keys, bool (TfrmViewer::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        m->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] {
            RunCommand(this, [this, handler] { (void)(this->*handler)(); });
        });
        return action;
    };
    const auto none = QKeySequence();

    Datei1 = menu(nullptr, "Datei1", QStringLiteral("&Datei"));
    mnuNew = item(Datei1, "mnuNew", QStringLiteral("&Neu"), QKeySequence(Qt::CTRL | Qt::Key_D),
                  &TfrmViewer::mnuNewClick);
    mnuOpen = item(Datei1, "mnuOpen", QStringLiteral("&Öffnen ..."),
                   QKeySequence(Qt::CTRL | Qt::Key_O), &TfrmViewer::mnuOpenClick);
    mnuSaveAs = saveItem(Datei1, "mnuSaveAs", QStringLiteral("Speichern &als ..."), none,
                         &TfrmViewer::mnuSaveAsClick);
    mnuSave = saveItem(Datei1, "mnuSave", QStringLiteral("&Speichern"),
                       QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmViewer::mnuSaveClick);
    mnuPrint = item(Datei1, "mnuPrint", QStringLiteral("&Drucken ..."),
                    QKeySequence(Qt::CTRL | Qt::Key_P), &TfrmViewer::mnuPrintClick);
    s1 = separator(Datei1, "s1");
    mnuEnde = item(Datei1, "mnuEnde", QStringLiteral("&Ende"), QKeySequence(Qt::Key_F4),
                   &TfrmViewer::mnuEndeClick);

    mnuBearbeiten = menu(nullptr, "mnuBearbeiten", QStringLiteral("&Bearbeiten"));
    mnuUndo = item(mnuBearbeiten, "mnuUndo", QStringLiteral("&Rückgängig"),
                   QKeySequence(Qt::CTRL | Qt::Key_U), &TfrmViewer::mnuUndoClick);
    mnuRedo = item(mnuBearbeiten, "mnuRedo", QStringLiteral("&Wiederherstellen"),
                   QKeySequence(Qt::CTRL | Qt::Key_R), &TfrmViewer::mnuRedoClick);
    N1 = separator(mnuBearbeiten, "N1");
    mnuCut = item(mnuBearbeiten, "mnuCut", QStringLiteral("&Auschneiden"),
                  QKeySequence(Qt::CTRL | Qt::Key_X), &TfrmViewer::mnuCutClick);
    mnuCopy = item(mnuBearbeiten, "mnuCopy", QStringLiteral("&Kopieren"),
                   QKeySequence(Qt::CTRL | Qt::Key_B), &TfrmViewer::mnuCopyClick);
    mnuPaste = item(mnuBearbeiten, "mnuPaste", QStringLiteral("&Einfügen"),
                    QKeySequence(Qt::CTRL | Qt::Key_V), &TfrmViewer::mnuPasteClick);
    s3 = separator(mnuBearbeiten, "s3");
    mnuAllesMarkieren =
        item(mnuBearbeiten, "mnuAllesMarkieren", QStringLiteral("Alles &markieren"),
             QKeySequence(Qt::CTRL | Qt::Key_Q), &TfrmViewer::mnuAllesMarkierenClick);

    mnuFunktionen = menu(nullptr, "mnuFunktionen", QStringLiteral("F&unktionen"));
    mnuSuchen = item(mnuFunktionen, "mnuSuchen", QStringLiteral("&Suchen ..."),
                     QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmViewer::mnuSuchenClick);
    mnuBracket =
        item(mnuFunktionen, "mnuBracket", QStringLiteral("&Zusammenhängende Klammern suchen"),
             QKeySequence(Qt::Key_F5), &TfrmViewer::mnuBracketClick);
    mnuIE = item(mnuFunktionen, "mnuIE",
                 QStringLiteral("&Als Quelltexteditor für Internet Explorer setzen"),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2), &TfrmViewer::mnuIEClick);
    mnuWordwrap = item(mnuFunktionen, "mnuWordwrap", QStringLiteral("Zeilenumbruch"), none,
                       &TfrmViewer::mnuWordwrapClick, true, false);
    mnuPfadName = item(mnuFunktionen, "mnuPfadName",
                       QStringLiteral("Kompletten Pfad und Name in &Taskleiste"), none,
                       &TfrmViewer::mnuPfadNameClick, true, false);

    Syntaxhighlighting1 =
        menu(mnuFunktionen, "Syntaxhighlighting1", QStringLiteral("&Syntaxhighlighting"));
    // Counts the rows to derive the shortcuts: PHP has fkey 0 and gets Ctrl+F1, HTML gets Ctrl+F2,
    // and "kein", the eleventh row with fkey 10, gets Ctrl+F11. This works because Qt numbers the
    // function keys consecutively.
    int fkey = 0;
    for (const HighlightingRow& h : kHighlightingMenu) {
        this->*h.item =
            item(Syntaxhighlighting1, h.name, QString::fromUtf8(h.caption),
                 QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_F1 + fkey++)), h.handler, true, false);
    }

    mnuComplete = menu(mnuFunktionen, "mnuComplete", QStringLiteral("&Code-Vervollständigung"));
    mnuCompleterKeine = item(mnuComplete, "mnuCompleterKeine", QStringLiteral("keine"), none,
                             &TfrmViewer::mnuCompleterKeineClick, true, true);
    mnuCompleterPHP = item(mnuComplete, "mnuCompleterPHP", QStringLiteral("PHP"), none,
                           &TfrmViewer::mnuCompleterPHPClick, true, false);
    mnuCompleterHTML = item(mnuComplete, "mnuCompleterHTML", QStringLiteral("HTML"), none,
                            &TfrmViewer::mnuCompleterHTMLClick, true, false);

    mnuSchriftart = menu(mnuFunktionen, "mnuSchriftart", QStringLiteral("Schrift&art"));
    mnuFontCourier = item(mnuSchriftart, "mnuFontCourier", QStringLiteral("Courier New"), none,
                          &TfrmViewer::mnuFontCourierClick, true, true);
    mnuFontLucida = item(mnuSchriftart, "mnuFontLucida", QStringLiteral("Lucida Console"), none,
                         &TfrmViewer::mnuFontLucidaClick, true, false);

    mnuFontsize = menu(mnuFunktionen, "mnuFontsize", QStringLiteral("S&chriftgröße"));
    mnuFontPlus = item(mnuFontsize, "mnuFontPlus", QStringLiteral("Größer"),
                       QKeySequence(Qt::SHIFT | Qt::Key_F1), &TfrmViewer::mnuFontPlusClick);
    mnuFontMinus = item(mnuFontsize, "mnuFontMinus", QStringLiteral("Kleiner"),
                        QKeySequence(Qt::SHIFT | Qt::Key_F2), &TfrmViewer::mnuFontMinusClick);

    // Filled at run time by ScanPlugins.
    mnuPlugins = menu(nullptr, "mnuPlugins", QStringLiteral("&Plugins"));

    mnuFenster = menu(nullptr, "mnuFenster", QStringLiteral("&Fenster"));
    mnuFensterSplit = item(mnuFenster, "mnuFensterSplit", QStringLiteral("Fenster &teilen"),
                           QKeySequence(Qt::CTRL | Qt::Key_W), &TfrmViewer::mnuFensterSplitClick);
    mnuAktualisieren =
        item(mnuFenster, "mnuAktualisieren", QStringLiteral("&Oberes Fenster aktualisieren"),
             QKeySequence(Qt::CTRL | Qt::Key_A), &TfrmViewer::mnuAktualisierenClick);
    mnuFensterNew = item(mnuFenster, "mnuFensterNew", QStringLiteral("&Neues Fenster"),
                         QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmViewer::mnuFensterNewClick);
    s5 = separator(mnuFenster, "s5");
    mnuZeilennummern = item(mnuFenster, "mnuZeilennummern", QStringLiteral("Zeilennummern aus/ein"),
                            none, &TfrmViewer::mnuZeilennummernClick, true, true);

    mnuInfo = menu(nullptr, "mnuInfo", QStringLiteral("&Hilfe"));
    mnuHilfe = item(mnuInfo, "mnuHilfe", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1),
                    &TfrmViewer::mnuHilfeClick);
    s4 = separator(mnuInfo, "s4");
    mnuTavrel =
        item(mnuInfo, "mnuTavrel", QStringLiteral("Info ..."), none, &TfrmViewer::mnuTavrelClick);
}

// ---- Set-up and layout -----------------------------------------------------

void TfrmViewer::FormCreate() {
    // 1. Panes, splitter and pages.
    synMirror->SetBackground(kPaneGrey);
    SetMirrorHeight(0);
    // Splitter, panes and picture start hidden; ApplyDocumentKind shows what the document needs in
    // the start-up type step below.
    VSplitter->hide();
    synDoc->SetBackground(kPaneGrey);
    synDoc->hide();
    imgView->hide();
    synMirror->hide();
    // 2.
    SetDocumentModified(false);
    // 3.
    move(0, 0);
    resize(800, 600);
    // 4. The search panel and the address panel are docked by their layouts.
    // 5.
    WebBrowserNavigate(QStringLiteral("http://"));
    // 6.
    pageEditor->setCurrentWidget(tabCode);
    // Selects the simple search page at the start, provided the panel supplied both widgets.
    if (pageSearch && Einfach) pageSearch->setCurrentWidget(Einfach);
    // 7.
    const QString argument = app::StartArgument;
    // Puts the bare file name into the program title, without its folder. Without an argument the
    // title stays as it is.
    if (!argument.isEmpty()) SetTaskbarTitle(argument, false);
    // 8.
    ApplyStartupType(argument);
    // 9.
    SetDocumentModified(false);
    // 10.
    synDoc->update();
    update();
    pageUnten->update();
    // 11.
    ScanPlugins(QStringLiteral("*.dll"), PluginKind::Dll);
    ScanPlugins(QStringLiteral("*.exe"), PluginKind::Exe);
}

// An empty name matches no row and counts as plain text, so a window started without a file shows
// the Code page with "kein" ticked.
void TfrmViewer::ApplyStartupType(const QString& name) {
    ApplyDocumentKind(StartupTypeOf(name), true, name);
}

QAction* TfrmViewer::HighlightingItem(DocumentKind kind) const {
    for (const HighlightingRow& h : kHighlightingMenu)
        if (h.kind == kind) return this->*h.item;
    return nullptr;  // a picture ticks no item
}

// Leaves at most one item ticked; null clears them all. setChecked does not emit triggered, so no
// highlighting handler runs from here.
void TfrmViewer::CheckHighlightingItem(QAction* checked) {
    for (QAction* a : Syntaxhighlighting1->actions()) a->setChecked(a == checked);
}

// Used in two ways. With startupTable set, the page that fits the kind is brought to the front.
// Otherwise the current page stays, and choosing plain text also clears the window's modified
// flag.
void TfrmViewer::ApplyDocumentKind(DocumentKind kind, bool startupTable,
                                   const QString& pictureName) {
    // A picture leaves the pane and its highlighter untouched. If LoadPicture throws, the ticks
    // and the current page stay as they were, because both are changed after it.
    if (kind == DocumentKind::Picture) {
        imgView->show();
        LoadPicture(pictureName);
        CheckHighlightingItem(nullptr);
        if (startupTable) pageEditor->setCurrentWidget(tabBildviewer);
        return;
    }
    AttachHighlighter(kind);
    synDoc->show();
    // CSS leaves the splitter as it was.
    if (kind != DocumentKind::CSS) VSplitter->show();
    CheckHighlightingItem(HighlightingItem(kind));
    if (startupTable)
        pageEditor->setCurrentWidget(tabCode);
    else if (kind == DocumentKind::PlainText)
        SetDocumentModified(false);
}

void TfrmViewer::SetMirrorHeight(int height) {
    code_->SetMirrorHeight(height);
}

int TfrmViewer::mirrorHeight() const {
    return code_->mirrorHeight();
}

// Runs on more than a resize: activating the window and opening or closing the search panel end
// here too, so these also close the split view. search_ is tested because it is created later than
// the panes.
void TfrmViewer::FormResize() {
    // 1. The lower pane fills the rest of the Code page through its layout.
    // 2. Every resize closes the split view.
    SetMirrorHeight(1);
    SetMirrorHeight(0);
    // 3.
    synDoc->update();
    // 4.
    if (search_) search_->LayoutSearchPanel();
    // 5.
    update();
    RefreshPanels();
}

void TfrmViewer::RefreshPanels() {
    synDoc->update();
    pageUnten->update();
    pageEditor->update();
    update();
}

void TfrmViewer::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    RunCommand(this, [this] { FormResize(); });
}

void TfrmViewer::FormActivate() {
    FormResize();
}

// Qt sends ActivationChange both when a window gains and when it loses activation; the
// isActiveWindow test lets the gain through.
void TfrmViewer::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        RunCommand(this, [this] { FormActivate(); });
}

// A filter sees the press before the tab bar does, so the preview receives the text before the
// page changes. Passing on the base class's result leaves the click to the tab bar, which still
// switches pages.
bool TfrmViewer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pageEditor->tabBar() && e->type() == QEvent::MouseButtonPress)
        RunCommand(this, [this] { pageEditorMouseDown(); });
    return QMainWindow::eventFilter(watched, e);
}

// ---- Views ------------------------------------------------------------------------

QWidget* TfrmViewer::EnsureWebBrowser() {
    return preview_->EnsureWebBrowser();
}

bool TfrmViewer::webBrowserCreated() const {
    return preview_->webBrowserCreated();
}

void TfrmViewer::WebBrowserNavigate(const QString& address) {
    preview_->WebBrowserNavigate(address);
}

void TfrmViewer::pageEditorMouseDown() {
    preview_->ShowDocument(*synDoc);
}

void TfrmViewer::btnURLClick() {
    preview_->btnURLClick();
}

// Brings the upper pane up to date on request. With the split view closed, the copy waits until
// the upper pane is painted, focused or read.
void TfrmViewer::mnuAktualisierenClick() {
    code_->RefreshMirror();
}

void TfrmViewer::mnuFensterSplitClick() {
    code_->Split();
}

void TfrmViewer::VSplitterPaint() {
    code_->SplitterPainted();
}

// Opens a second window on the file of this one. The caption doubles as the file path, and the two
// prefixes mark windows without a file. The text is read from disk, not from this pane, so unsaved
// edits here do not appear in the new window.
void TfrmViewer::mnuFensterNewClick() {
    const QString caption = windowTitle();
    // Created without a parent, so it is an independent top-level window that deletes itself when
    // closed.
    auto* window = new TfrmViewer;
    if (caption.startsWith(QLatin1String("Corvane")) ||
        caption.startsWith(QLatin1String("unbenannt"))) {
        window->show();
        return;
    }
    try {
        // LoadFile is evaluated first, as an argument of the call. If it throws, no file stamp is
        // remembered and the caption stays unset.
        window->RememberFileOnDisk(caption, window->synDoc->LoadFile(caption));
        // The same file again: the upper pane copies the lower one once it is needed.
        window->synMirror->CopyDocumentLater(*window->synDoc);
        window->setWindowTitle(caption);
        window->SelectFileType(caption);
    } catch (...) {
        // The window is not shown; it goes away with the error.
        window->deleteLater();
        // Passed on to the RunCommand around the menu handler. This window and its text are not
        // affected.
        throw;
    }
    window->show();
}

// This handler and those down to mnuAllesMarkierenClick just forward. TPaneCommands was given both
// panes and the word wrap, line number and font items in the constructor.
void TfrmViewer::mnuBracketClick() {
    paneCommands_->JumpToMatchingBracket();
}
void TfrmViewer::mnuWordwrapClick() {
    paneCommands_->ToggleWordwrap();
}
void TfrmViewer::mnuZeilennummernClick() {
    paneCommands_->ToggleLineNumbers();
}
void TfrmViewer::mnuFontCourierClick() {
    paneCommands_->SetFontCourier();
}
void TfrmViewer::mnuFontLucidaClick() {
    paneCommands_->SetFontLucida();
}
void TfrmViewer::mnuFontPlusClick() {
    paneCommands_->FontPlus();
}
void TfrmViewer::mnuFontMinusClick() {
    paneCommands_->FontMinus();
}
void TfrmViewer::mnuAllesMarkierenClick() {
    paneCommands_->SelectAll();
}

// ---- Edit menu ----------------------------------------------------------------------

void TfrmViewer::mnuUndoClick() {
    // The edit menu acts on the lower pane even while the focus is in the upper one.
    synDoc->undo();
}
void TfrmViewer::mnuRedoClick() {
    synDoc->redo();
}
void TfrmViewer::mnuCutClick() {
    synDoc->cut();
}
void TfrmViewer::mnuCopyClick() {
    synDoc->copy();
}
void TfrmViewer::mnuPasteClick() {
    synDoc->paste();
}

// ---- Document state ------------------------------------------------------------

void TfrmViewer::synDocChange() {
    SetDocumentModified(true);
}

// Sets this window's flag first, then recomputes the shared one over all listed windows. With two
// modified windows, saving one leaves DocumentModified true because of the other; saving the
// second makes it false.
void TfrmViewer::SetDocumentModified(bool modified) {
    documentModified_ = modified;
    DocumentModified = std::any_of(AllWindows().begin(), AllWindows().end(),
                                   [](const TfrmViewer* w) { return w->documentModified_; });
}

// Refers to the live list, which changes whenever a window is built or destroyed. A caller that
// may open or close windows while looping needs its own copy.
const QList<TfrmViewer*>& TfrmViewer::Windows() {
    return AllWindows();
}

void TfrmViewer::SetTaskbarTitle(const QString& text, bool fullPath) {
    if (fullPath) {
        platform::SetApplicationTitle(text);
        return;
    }
    // Paths here use "/"; a backslash still separates as on Windows.
    const qsizetype cut =
        std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
    // For C:\web\a.php the last separator is at 6, so mid(7) gives "a.php". Without a separator
    // both searches return -1 and mid(0) keeps the whole text.
    platform::SetApplicationTitle(text.mid(cut + 1));
}

// The check mark read here is the one from before the click, since the menu code has undone Qt's
// flip. Ticked means the full path is showing, so the click shortens the title and unticks the
// item.
void TfrmViewer::mnuPfadNameClick() {
    if (mnuPfadName->isChecked()) {
        SetTaskbarTitle(windowTitle(), false);
        mnuPfadName->setChecked(false);
    } else {
        SetTaskbarTitle(windowTitle(), true);
        mnuPfadName->setChecked(true);
    }
}

// Loads the start file into a window that is already set up. Caption and file stamp are set after
// a successful load, so a file that cannot be read leaves the old caption in place and brings up
// the message.
void TfrmViewer::OpenStartFile(const QString& argument) {
    try {
        const platform::FileStamp stamp = synDoc->LoadFile(argument);
        // The upper pane takes the same text once it is on screen or read.
        synMirror->CopyDocumentLater(*synDoc);
        setWindowTitle(argument);
        RememberFileOnDisk(argument, stamp);
        // No key in the type table ends in "]", so a name such as "index[1]" was set up as plain
        // text; this switches it to HTML.
        if (argument.endsWith(QLatin1Char(']'))) mnuHTMLClick();
    } catch (const std::exception&) {
        platform::ShowMessage(this, argument + QStringLiteral(" kann nicht geöffnet werden!"));
    }
}

// ---- Ending ----------------------------------------------------------------------

void TfrmViewer::BringToFront() {
    // Restores a minimised window first, since raising and activating alone do not do that.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// Ends the program unless a wanted save fails. Answering no drops that window's edits and goes on
// to the next. With A and B modified, a saved A followed by a cancelled save of B leaves the
// program running, with A already saved.
void TfrmViewer::mnuEndeClick() {
    // One question for every window with unsaved edits, this one first. Each
    // comes to the front first, so that the user sees which text is meant,
    // and saves its own text.
    QList<QPointer<TfrmViewer>> modified;
    if (documentModified_) modified << this;
    for (TfrmViewer* w : AllWindows())
        if (w != this && w->documentModified_) modified << w;
    for (const QPointer<TfrmViewer>& w : modified) {
        // The question box runs an event loop, so a window further down the list may be gone or
        // already saved when its turn comes. QPointer turns null for a destroyed window, and the
        // flag is read again.
        if (!w || !w->documentModified_) continue;
        w->BringToFront();
        if (!platform::AskYesNo(w, QStringLiteral("HINWEIS"),
                                QStringLiteral("Datei geändert - speichern ?")))
            continue;
        // A save that did not happen (dialog cancelled, write failed) keeps
        // the program open: the text would be lost otherwise.
        if (!w->mnuSaveClick()) return;
    }
    // Must be set before the windows are closed: closeEvent accepts at once when it sees the flag,
    // and would otherwise start these questions again.
    app::Ending = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

// Closing any window means ending the whole program, not just that window. While the program is
// ending the event is accepted without a question.
void TfrmViewer::closeEvent(QCloseEvent* e) {
    if (app::Ending) {
        e->accept();
        return;
    }
    // Refused at first, so that the window stays open when a save is cancelled or RunCommand
    // catches an error. It is accepted below once mnuEndeClick has set Ending.
    e->ignore();
    RunCommand(this, [this] { mnuEndeClick(); });
    if (app::Ending) e->accept();
}

void TfrmViewer::keyPressEvent(QKeyEvent* e) {
    // Only an Escape the window receives itself, not one typed into a
    // pane, list or box.
    const QWidget* focus = QApplication::focusWidget();
    // Qt passes a key that the focused widget ignores up to its parents, so an Escape from a text
    // field could arrive here as well. The focus test keeps such a key from ending the program; no
    // focus, the window itself or a tab bar count as its own.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier &&
        (!focus || focus == this || qobject_cast<const QTabBar*>(focus))) {
        e->accept();
        RunCommand(this, [this] { mnuEndeClick(); });
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// ---- Search panel ------------------------------------------------------------------

void TfrmViewer::mnuSuchenClick() {
    // One handler both opens and closes the panel, depending on whether it is shown. The search
    // text gets the focus on opening, and FormResize comes last to lay the panel out again.
    const bool show = !search_->isShown();
    search_->SetShown(show);
    synDoc->update();
    update();
    RefreshPanels();
    if (show) search_->FocusSearchText();
    FormResize();
}

// Reached through the callback given to the search panel. It relies on the toggle above, so it
// hides the panel because the panel is showing when its button is pressed.
void TfrmViewer::btnSearchCloseClick() {
    mnuSuchenClick();
    RefreshPanels();
}

void TfrmViewer::btnSearchClick() {
    search_->btnSearchClick();
}
void TfrmViewer::btnScrollbarOKClick() {
    search_->btnScrollbarOKClick();
}
void TfrmViewer::btnEscapeClick() {
    search_->btnEscapeClick();
}
void TfrmViewer::lstFundstellenClick() {
    search_->lstFundstellenClick();
}
void TfrmViewer::lstBegriffeClick() {
    search_->lstBegriffeClick();
}
void TfrmViewer::EinfachShow() {
    search_->EinfachShow();
}
void TfrmViewer::ErweitertShow() {
    search_->ErweitertShow();
}

// ---- Printing --------------------------------------------------------------------

void TfrmViewer::mnuPrintClick() {
    print_->Print();
}

// ---- Plug-ins ----------------------------------------------------------------------

void TfrmViewer::ScanPlugins(const QString& mask, PluginKind kind) {
    // FormCreate calls this twice, for "*.dll" and then for "*.exe", so plugins_ has to exist
    // before FormCreate runs.
    plugins_->ScanPlugins(mask, kind);
}

void TfrmViewer::PluginMenuClick(QAction* item) {
    plugins_->PluginMenuClick(item);
}

// ---- Completion ------------------------------------------------------------------

void TfrmViewer::SelectCompletion(const QString& mode) {
    // Throws when the word list cannot be read; for the menu items RunCommand around the handler
    // receives that error.
    completion_->Select(mode);
}
void TfrmViewer::mnuCompleterKeineClick() {
    // A null string matches neither list name, so the popup is detached and "keine" is ticked.
    SelectCompletion(QString());
}
void TfrmViewer::mnuCompleterPHPClick() {
    SelectCompletion(QStringLiteral("php"));
}
void TfrmViewer::mnuCompleterHTMLClick() {
    SelectCompletion(QStringLiteral("html"));
}

// ---- Program start ----------------------------------------------------------------

TfrmViewer* StartQuillpad(const QString& argument) {
    // Stored before the window is built, because FormCreate reads it to choose the title and the
    // document kind.
    app::StartArgument = argument;
    // Also set before the window is built: the constructor copies the program title into the icon
    // text, and FormCreate then replaces the title with the file's name.
    if (!argument.isEmpty()) platform::SetApplicationTitle(QStringLiteral("Corvane"));
    auto* window = new TfrmViewer;
    // Assigned after the constructor has returned, so code that runs during the set-up still finds
    // frmViewer null.
    frmViewer = window;
    window->show();
    // Loaded after show, so that the message about an unreadable file has a visible window as its
    // parent. The kind was already chosen from the name during construction; this brings in the
    // text.
    if (!argument.isEmpty()) window->OpenStartFile(argument);
    // The caller does not own the window: it deletes itself when closed, and its destructor sets
    // frmViewer back to null.
    return window;
}
