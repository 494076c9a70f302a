#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <memory>

#include "editor/code_page.h"
#include "editor/file_types.h"
#include "editor/plugin_menu.h"
#include "editor/search_panel.h"
#include "platform/text_file.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

namespace hl {
class TCustomHighlighter;
}
namespace platform {
class CompletionPopup;
class EditorControl;
}  // namespace platform

class TCompletionPart;
class TPaneCommands;
class TPicturePage;
class TPreviewPage;
class TPrintPart;

// Quillpad's main window: one document shown as text (two panes with a
// splitter), as an HTML preview or as a picture, with a search panel at the
// bottom and the main menu. Several windows can exist in one process.
//
// The window is composed of parts. Each part owns its widgets and state and
// gets only what it needs from the window (a pane, a menu, the window to show
// its messages over, a callback); no part touches another part's widgets.
// The window builds the parts, gives their widgets the component names
// below, and its handlers (mnu...Click, btn...Click) delegate to them. Every
// command runs inside the one error guard, platform::RunCommand.
//
//   frmviewer.cpp              construction, menu, set-up, layout, taskbar
//                              title, ending, and the handlers that delegate
//   frmviewer_documents.cpp    new/open/save, SelectFileType, highlighting menu
//   frmviewer_highlighters.cpp the ten highlighter objects, their colours, attaching them
//   frmviewer_registration.cpp browser registration, help, info
//   code_page.*                TCodePage: synDoc, synMirror, VSplitter; the split view
//   preview_page.*             TPreviewPage: the Vorschau page and the web browser
//   picture_page.*             TPicturePage: the Bildviewer page, imgView
//   pane_commands.*            TPaneCommands: bracket jump, word wrap, line numbers,
//                              fonts, select all
//   search_panel.*             TSearchPanel: pageUnten, simple and extended search
//   result_list.*              TResultList: the search panel's result list
//   plugin_menu.*              TPluginMenu: the "&Plugins" items and running them
//   completion_part.*          TCompletionPart: synCompleter and its menu's check marks
//   print_part.*               TPrintPart: printing the document
//   app_state.*                the process-wide flags shared by all windows
class TfrmViewer : public QMainWindow, public TSearchPanelWidgets {
    Q_OBJECT

  public:
    // Creates and sets up the window (hidden; the caller shows it).
    explicit TfrmViewer(QWidget* parent = nullptr);
    ~TfrmViewer() override;

    // ---- Start-up, main window and views (frmviewer.cpp) -------------------

    // The window set-up; the constructor runs it.
    void FormCreate();
    // The layout: closes the split view, lays out the search panel.
    void FormResize();
    // Sets the process-wide taskbar title: `text` itself, or with fullPath
    // false only the part behind its last backslash.
    static void SetTaskbarTitle(const QString& text, bool fullPath);
    // Refreshes and repaints the lower pane, the search panel, the tab set
    // and the window.
    void RefreshPanels();
    // Applies the start-up type table to a name (set-up step 8).
    void ApplyStartupType(const QString& name);
    // What a row of the start-up table or of SelectFileType does for `kind`;
    // `pictureName` is loaded for DocumentKind::Picture.
    void ApplyDocumentKind(DocumentKind kind, bool startupTable, const QString& pictureName);
    // Program start with a file: loads it into both panes and sets the
    // caption; on failure shows "<arg> kann nicht geöffnet werden!".
    void OpenStartFile(const QString& argument);
    // The web browser control (a QWebEngineView), created on first use from
    // the module qp_webview.so in the program folder; start-up never creates
    // it. Throws with a German message when the module cannot be loaded.
    // Navigate with WebBrowserNavigate or the view's "url" property.
    QWidget* EnsureWebBrowser();
    bool webBrowserCreated() const;
    // Navigates the web browser (a pending address when it does not exist yet).
    void WebBrowserNavigate(const QString& address);
    // The upper pane's height; 0 closes the split view.
    void SetMirrorHeight(int height);
    int mirrorHeight() const;
    // The menu item of a document kind in "&Syntaxhighlighting" (null for pictures).
    QAction* HighlightingItem(DocumentKind kind) const;
    // Puts the check mark on one highlighting item (null: on none).
    void CheckHighlightingItem(QAction* item);
    // Whether this window's document has unsaved edits.
    bool documentModified() const { return documentModified_; }
    // Sets this window's state; DocumentModified then tells whether any
    // window has unsaved edits.
    void SetDocumentModified(bool modified);
    // Every window of the process, in the order they were created.
    static const QList<TfrmViewer*>& Windows();
    // Shows the window above the others and activates it.
    void BringToFront();

    // ---- Documents (frmviewer_documents.cpp) --------------------------------

    void SelectFileType(const QString& name);
    void SelectFileTypes(std::initializer_list<QStringView> names);
    // The file the document was read from or written to, as it was on disk
    // then: a save asks before overwriting it once another program changed it.
    void RememberFileOnDisk(const QString& path, const platform::FileStamp& stamp);
    // ---- Highlighters (frmviewer_highlighters.cpp) --------------------------

    // Creates the ten highlighter objects with their colours.
    void CreateHighlighters();
    // The window's highlighter of a kind (null for plain text and pictures).
    hl::TCustomHighlighter* HighlighterOfKind(DocumentKind kind) const;
    // Attaches the highlighter of `kind` to both panes (none for plain text).
    void AttachHighlighter(DocumentKind kind);
    // Takes the highlighters off both panes (before they are destroyed).
    void DetachHighlighters();

    // ---- Documents (frmviewer_documents.cpp), continued -------------------

    // Shows a picture file in imgView; throws on failure.
    void LoadPicture(const QString& fileName);

    // ---- Plug-ins (plugin_menu) ---------------------------------------------

    using PluginKind = TPluginMenu::Kind;
    void ScanPlugins(const QString& mask, PluginKind kind);

    // ---- Completion (completion_part) ----------------------------------------

    // "html", "php" (any case) or anything else for none.
    void SelectCompletion(const QString& mode);

  public slots:
    // Datei
    void mnuNewClick();
    void mnuOpenClick();
    // Both return whether the document was written (false: cancelled or failed).
    bool mnuSaveAsClick();
    bool mnuSaveClick();
    void mnuPrintClick();
    void mnuEndeClick();
    // Bearbeiten
    void mnuUndoClick();
    void mnuRedoClick();
    void mnuCutClick();
    void mnuCopyClick();
    void mnuPasteClick();
    void mnuAllesMarkierenClick();
    // Funktionen
    void mnuSuchenClick();
    void mnuBracketClick();
    void mnuIEClick();
    void mnuWordwrapClick();
    void mnuPfadNameClick();
    // Highlighting menu: each item hands its names to SelectFileType in turn.
    void mnuPHPClick() { SelectFileTypes({u"php", u"inc"}); }
    void mnuHTMLClick() { SelectFileTypes({u"htm", u"html", u"shtml"}); }
    void mnuSQLClick() { SelectFileTypes({u"sql"}); }
    void mnuJavaScriptClick() { SelectFileTypes({u"js"}); }
    void mnuPerlClick() { SelectFileTypes({u"pl"}); }
    void mnuCSSClick() { SelectFileTypes({u"css"}); }
    void mnuCPPClick() { SelectFileTypes({u"cpp"}); }
    void mnuPascalClick() { SelectFileTypes({u"pas"}); }
    void mnuBasicClick() { SelectFileTypes({u"bas"}); }
    void mnuJavaClick() { SelectFileTypes({u"java"}); }
    void mnuTextClick() { SelectFileType(QString()); }
    void mnuCompleterKeineClick();
    void mnuCompleterPHPClick();
    void mnuCompleterHTMLClick();
    void mnuFontCourierClick();
    void mnuFontLucidaClick();
    void mnuFontPlusClick();
    void mnuFontMinusClick();
    // Plugins
    void PluginMenuClick(QAction* item);
    // Fenster
    void mnuFensterSplitClick();
    void mnuAktualisierenClick();
    void mnuFensterNewClick();
    void mnuZeilennummernClick();
    // Hilfe
    void mnuHilfeClick();
    void mnuTavrelClick();
    // Window parts
    void synDocChange();
    void VSplitterPaint();
    void pageEditorMouseDown();
    void btnURLClick();
    // Search panel
    void btnSearchClick();
    void btnSearchCloseClick();
    void btnScrollbarOKClick();
    void btnEscapeClick();
    void lstFundstellenClick();
    void lstBegriffeClick();
    void EinfachShow();
    void ErweitertShow();

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  public:
    // ---- Components (names used by every part of the window) -------------

    // Pages
    QTabWidget* pageEditor = nullptr;
    QWidget* tabCode = nullptr;
    QWidget* tabVorschau = nullptr;
    QWidget* tabBildviewer = nullptr;
    // Code page
    platform::EditorControl* synDoc = nullptr;
    platform::EditorControl* synMirror = nullptr;
    TSplitterBar* VSplitter = nullptr;
    // Vorschau page: WebBrowser is a placeholder until EnsureWebBrowser().
    QWidget* pnlBrowser = nullptr;
    QComboBox* cboURL = nullptr;
    QPushButton* btnURL = nullptr;
    QWidget* WebBrowser = nullptr;
    // Bildviewer page
    QLabel* imgView = nullptr;
    // The search panel's components (pageUnten, edtSearch, lstFundstellen,
    // synSearch ...) come from TSearchPanelWidgets.
    // The lower pane's completion popup.
    platform::CompletionPopup* synCompleter = nullptr;
    // Highlighters, one of each per window, shared by both panes.
    std::unique_ptr<hl::TCustomHighlighter> synHTML, synSQL, synPHP, synCpp, synJava, synPas, synJS,
        synPerl, synCss, synVB;

    // ---- Main menu --------------------------------------------------------

    QMenu* Datei1 = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* s1 = nullptr;
    QAction* mnuEnde = nullptr;
    QMenu* mnuBearbeiten = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* N1 = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* s3 = nullptr;
    QAction* mnuAllesMarkieren = nullptr;
    QMenu* mnuFunktionen = nullptr;
    QAction* mnuSuchen = nullptr;
    QAction* mnuBracket = nullptr;
    QAction* mnuIE = nullptr;
    QAction* mnuWordwrap = nullptr;
    QAction* mnuPfadName = nullptr;
    QMenu* Syntaxhighlighting1 = nullptr;
    QAction* mnuPHP = nullptr;
    QAction* mnuHTML = nullptr;
    QAction* mnuSQL = nullptr;
    QAction* mnuJavaScript = nullptr;
    QAction* mnuPerl = nullptr;
    QAction* mnuCSS = nullptr;
    QAction* mnuCPP = nullptr;
    QAction* mnuPascal = nullptr;
    QAction* mnuBasic = nullptr;
    QAction* mnuJava = nullptr;
    QAction* mnuText = nullptr;
    QMenu* mnuComplete = nullptr;
    QAction* mnuCompleterKeine = nullptr;
    QAction* mnuCompleterPHP = nullptr;
    QAction* mnuCompleterHTML = nullptr;
    QMenu* mnuSchriftart = nullptr;
    QAction* mnuFontCourier = nullptr;
    QAction* mnuFontLucida = nullptr;
    QMenu* mnuFontsize = nullptr;
    QAction* mnuFontPlus = nullptr;
    QAction* mnuFontMinus = nullptr;
    QMenu* mnuPlugins = nullptr;
    QMenu* mnuFenster = nullptr;
    QAction* mnuFensterSplit = nullptr;
    QAction* mnuAktualisieren = nullptr;
    QAction* mnuFensterNew = nullptr;
    QAction* s5 = nullptr;
    QAction* mnuZeilennummern = nullptr;
    QMenu* mnuInfo = nullptr;
    QAction* mnuHilfe = nullptr;
    QAction* s4 = nullptr;
    QAction* mnuTavrel = nullptr;

  private:
    void CreateComponents();
    void CreateMenu();
    void FormActivate();
    // Writes the lower pane to `path` after the questions a save may need;
    // false when nothing was written (the user said no, or the error was shown).
    bool WriteDocument(const QString& path, bool askIfChangedOnDisk);
    bool ConfirmOverwriteIfChanged(const QString& path);

    // The parts of the window, each with its own widgets and state.
    std::unique_ptr<TCompletionPart> completion_;
    std::unique_ptr<TPrintPart> print_;
    std::unique_ptr<TPluginMenu> plugins_;
    std::unique_ptr<TSearchPanel> search_;
    std::unique_ptr<TCodePage> code_;
    std::unique_ptr<TPreviewPage> preview_;
    std::unique_ptr<TPicturePage> picture_;
    std::unique_ptr<TPaneCommands> paneCommands_;

    bool documentModified_ = false;
    QString diskPath_;  // RememberFileOnDisk
    platform::FileStamp diskStamp_;
};

// Program start after the application object exists: creates the main window
// `frmViewer` for the first command-line argument ("" for none), shows it and
// loads the file into both panes.
TfrmViewer* StartQuillpad(const QString& argument);

// Creates the browser's key in the registration store when the store was never
// written, so that the registration command has its key on a fresh system.
void CreateBrowserKeyOnFirstStart();
