// Views and editing commands: split view, new window, preview, bracket jump,
// word wrap, line numbers, fonts, the edit menu.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/program_dir.h"
#include "platform/text_file.h"

namespace {

// Where the preview file goes: the program folder when it can be written,
// otherwise the user's runtime folder.
QString PreviewFilePath() {
    const QString programDir = platform::ProgramDir();
    const QFileInfo dir(programDir);
    if (dir.isDir() && dir.isWritable())
        return QDir(programDir).filePath(QStringLiteral("temp.html"));
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("temp.html"));
}

bool IsPictureCaption(const QString& caption) {
    const QString end = caption.right(3).toLower();
    return end == QLatin1String("bmp") || end == QLatin1String("ico") ||
           end == QLatin1String("emf") || end == QLatin1String("jpg") ||
           end == QLatin1String("wmf");
}

}  // namespace

// The upper pane gets the lower pane's text (unless it still holds exactly
// that text) and caret line.
static void RefreshUpperPane(TfrmViewer& w) {
    w.synMirror->CopyDocumentFrom(*w.synDoc);
    int line = 0, index = 0;
    w.synDoc->getCursorPosition(&line, &index);
    w.synMirror->GotoLine(line);
}

void TfrmViewer::mnuAktualisierenClick() {
    // Runs at once when the upper pane is on screen; otherwise when it is
    // next painted, focused or read. Copying a large file takes seconds, and
    // the splitter asks for this on every repaint while the pane is closed.
    const QPointer<TfrmViewer> self(this);
    synMirror->DeferRefresh([self] {
        if (self) RefreshUpperPane(*self);
    });
    if (synMirror->isVisible() && synMirror->height() > 0) synMirror->RunDeferredRefresh();
}

void TfrmViewer::mnuFensterSplitClick() {
    // The lower pane fills the rest of the page through its layout.
    SetMirrorHeight(10);
    mnuAktualisierenClick();
    synMirror->show();
    synMirror->RunDeferredRefresh();
}

void TfrmViewer::VSplitterPaint() {
    if (IsPictureCaption(windowTitle())) return;
    mnuAktualisierenClick();
    synMirror->show();
}

void TfrmViewer::mnuFensterNewClick() {
    const QString caption = windowTitle();
    auto* window = new TfrmViewer;
    if (caption.startsWith(QLatin1String("Corvane")) ||
        caption.startsWith(QLatin1String("unbenannt"))) {
        window->show();
        return;
    }
    try {
        window->RememberFileOnDisk(caption, window->synDoc->LoadFile(caption));
        // The same file again: the upper pane copies the lower one once it is needed.
        window->synMirror->CopyDocumentLater(*window->synDoc);
        window->setWindowTitle(caption);
        window->SelectFileType(caption);
    } catch (...) {
        // The window is not shown; it goes away with the error.
        window->deleteLater();
        throw;
    }
    window->show();
}

void TfrmViewer::pageEditorMouseDown() {
    const QString path = PreviewFilePath();
    try {
        platform::WriteTextFile(path, synDoc->CurrentTextFile());
    } catch (const platform::FileError& e) {
        platform::ShowError(
            this, QStringLiteral("temp.html kann nicht geschrieben werden: ") + e.message());
        return;
    }
    EnsureWebBrowser();
    WebBrowserNavigate(QUrl::fromLocalFile(path).toString());
}

void TfrmViewer::btnURLClick() {
    EnsureWebBrowser();
    WebBrowserNavigate(cboURL->currentText());
}

void TfrmViewer::mnuBracketClick() {
    synDoc->GotoMatchingBracket();
    synDoc->setFocus();
    synDoc->update();
}

void TfrmViewer::mnuWordwrapClick() {
    const bool on = !synDoc->wordWrap();
    synDoc->SetWordWrap(on);
    mnuWordwrap->setChecked(on);
}

void TfrmViewer::mnuZeilennummernClick() {
    const bool visible = !synDoc->gutterVisible();
    synDoc->SetGutterVisible(visible);
    synMirror->SetGutterVisible(visible);
    mnuZeilennummern->setChecked(visible);
}

void TfrmViewer::mnuFontCourierClick() {
    synDoc->SetEditorFont(QStringLiteral("Courier New"), synDoc->editorFontSize());
    mnuFontCourier->setChecked(true);
    mnuFontLucida->setChecked(false);
}

void TfrmViewer::mnuFontLucidaClick() {
    synDoc->SetEditorFont(QStringLiteral("Lucida Console"), synDoc->editorFontSize());
    mnuFontLucida->setChecked(true);
    mnuFontCourier->setChecked(false);
}

// The size in whole points, as a font reports it: the first font of 11
// pixels (8.25 points at 96 dpi) counts as 8.
static double WholePoints(const platform::EditorControl& pane) {
    return std::round(pane.editorFontSize());
}

void TfrmViewer::mnuFontPlusClick() {
    synDoc->SetEditorFont(synDoc->editorFontFamily(), WholePoints(*synDoc) + 1);
}

void TfrmViewer::mnuFontMinusClick() {
    synDoc->SetEditorFont(synDoc->editorFontFamily(), WholePoints(*synDoc) - 1);
}

void TfrmViewer::mnuUndoClick() {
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

void TfrmViewer::mnuAllesMarkierenClick() {
    // The length of the text with its lines joined by CR LF.
    const long characters = synDoc->CharacterCountWithCrLf();
    synDoc->SelectCharacters(0, static_cast<int>(characters));
    synDoc->setFocus();
}
