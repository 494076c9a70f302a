// Documents and file types: new, open, save, save as, SelectFileType, the
// highlighting menu, pictures.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>

#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "editor/picture_page.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/picture_loader.h"
#include "platform/program_dir.h"
#include "platform/text_file.h"

namespace {

const QString kUntitled = QStringLiteral("unbenannt");
const QString kProduct = QStringLiteral("Corvane");

// Both dialogs list the source files first, then their own `rest`. "*.*" of the
// Windows dialogs means every file; here that is "*", which also lists files
// without an extension.
QStringList SourceFiltersAnd(const QStringList& rest) {
    QStringList filters = {
        QStringLiteral("PHP-Dateien (*.php *.inc)"),
        QStringLiteral("HTML-Dateien (*.htm *.html *.shtml)"),
        QStringLiteral("CSS-Dateien (*.css)"),
        QStringLiteral("JavaScript-Dateien (*.js)"),
        QStringLiteral("SQL-Dateien (*.sql)"),
        QStringLiteral("Java-Dateien (*.java)"),
        QStringLiteral("CPP-Dateien (*.cpp)"),
        QStringLiteral("Pascal-/Delphi-Dateien (*.pas)"),
        QStringLiteral("Perl-Dateien (*.pl)"),
        QStringLiteral("Basic-/VB-Dateien (*.bas)"),
    };
    return filters + rest;
}

const QStringList& OpenFilters() {
    static const QStringList filters = SourceFiltersAnd({
        QStringLiteral("TEXT-Dateien (*.txt)"),
        QStringLiteral("BMP-Dateien (*.bmp)"),
        QStringLiteral("ICO-Dateien (*.ico)"),
        QStringLiteral("WMF-/EMF-Dateien (*.wmf *.emf)"),
        QStringLiteral("JPG-Dateien (*.jpg)"),
        QStringLiteral("Alle Dateien (*)"),
    });
    return filters;
}

const QStringList& SaveFilters() {
    static const QStringList filters = SourceFiltersAnd({
        QStringLiteral("Text-Dateien (*.txt)"),
        QStringLiteral("Alle (*)"),
    });
    return filters;
}

bool IsPictureName(const QString& name) {
    return platform::PictureKindOf(name) != platform::PictureKind::None;
}

// The line (from 1) that holds the byte at `offset`; CR LF, LF and CR end lines.
qsizetype LineOf(const QByteArray& text, qsizetype offset) {
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Text that code page 1252 cannot hold is never written as substitutes: the
// user may have the file saved as UTF-8 instead. False: nothing is written.
bool Utf8WhereNeeded(QWidget* window, const QString& path, platform::TextFile& file) {
    if (file.encoding != platform::TextEncoding::Cp1252) return true;
    const qsizetype at = platform::FirstCharacterNotInCp1252(file.utf8);
    if (at < 0) return true;
    // The character that starts there (UTF-8 takes at most four bytes).
    QString character = QString::fromUtf8(file.utf8.mid(at, 4));
    character.truncate(character.at(0).isHighSurrogate() ? 2 : 1);
    const QString question =
        QStringLiteral(
            "Die Datei \u201E%1\u201C ist in Windows-1252 kodiert. Das Zeichen "
            "\u201E%2\u201C (U+%3) in Zeile %4 kann darin nicht gespeichert werden.\n\n"
            "Soll die Datei als UTF-8 gespeichert werden? Bei \u201ENein\u201C wird "
            "nichts gespeichert.")
            .arg(path, character)
            .arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0'))
            .arg(LineOf(file.utf8, at));
    if (!platform::AskYesNo(window, QStringLiteral("HINWEIS"), question)) return false;
    file.encoding = platform::TextEncoding::Utf8;
    file.byteOrderMark = false;
    return true;
}

}  // namespace

void TfrmViewer::SelectFileType(const QString& name) {
    ApplyDocumentKind(SelectFileTypeKindOf(name), false, name);
}

void TfrmViewer::SelectFileTypes(std::initializer_list<QStringView> names) {
    for (QStringView name : names) SelectFileType(name.toString());
}

void TfrmViewer::LoadPicture(const QString& fileName) {
    picture_->LoadPicture(fileName);
}

void TfrmViewer::RememberFileOnDisk(const QString& path, const platform::FileStamp& stamp) {
    diskPath_ = path;
    diskStamp_ = stamp;
}

bool TfrmViewer::ConfirmOverwriteIfChanged(const QString& path) {
    // Only a file this window read or wrote: of another one it knows nothing.
    if (path != diskPath_ || !diskStamp_.exists) return true;
    const platform::FileStamp now = platform::FileStampOf(path);
    if (!now.exists || now == diskStamp_) return true;
    return platform::AskYesNo(
        this, QStringLiteral("HINWEIS"),
        QStringLiteral("Die Datei \u201E%1\u201C wurde seit dem Öffnen oder letzten Speichern in "
                       "diesem Fenster von einem anderen Programm geändert.\n\nSoll sie trotzdem "
                       "überschrieben werden? Bei \u201ENein\u201C wird nichts gespeichert.")
            .arg(path),
        false);
}

bool TfrmViewer::WriteDocument(const QString& path, bool askIfChangedOnDisk) {
    platform::TextFile file = synDoc->CurrentTextFile();
    if (!Utf8WhereNeeded(this, path, file)) return false;
    if (askIfChangedOnDisk && !ConfirmOverwriteIfChanged(path)) return false;
    try {
        RememberFileOnDisk(path, platform::WriteTextFile(path, file));
    } catch (const platform::FileError& e) {
        platform::ShowError(this, e.message());
        return false;
    }
    // Saved as UTF-8 after the question: later saves keep it.
    if (file.encoding != synDoc->encoding()) synDoc->SetEncoding(file.encoding, file.byteOrderMark);
    return true;
}

// Asks whether to save a modified document before it is replaced. False
// when the user wanted it saved and that did not happen: the command must
// then leave the document alone, or the text would be lost.
static bool SaveBeforeReplacing(TfrmViewer* window) {
    if (!window->documentModified()) return true;
    if (!platform::AskYesNo(window, QStringLiteral("HINWEIS"),
                            QStringLiteral("Datei geändert - speichern ?")))
        return true;
    return window->mnuSaveClick();
}

void TfrmViewer::mnuNewClick() {
    if (!SaveBeforeReplacing(this)) return;
    synDoc->ClearDocument();
    synMirror->ClearDocument();
    SetDocumentModified(false);
    RememberFileOnDisk(QString(), platform::FileStamp());
    setWindowTitle(kUntitled);
    SetTaskbarTitle(kProduct, false);
}

void TfrmViewer::mnuOpenClick() {
    const QString folder = platform::ProgramDir();
    if (!SaveBeforeReplacing(this)) return;
    const QString path = platform::GetOpenFileName(this, folder, OpenFilters());
    if (path.isEmpty()) return;

    if (IsPictureName(path)) {
        LoadPicture(path);  // throws before anything else changes
        synDoc->ClearDocument();
        synMirror->ClearDocument();
        imgView->show();
        CheckHighlightingItem(nullptr);
        pageEditor->setCurrentWidget(tabBildviewer);
        RememberFileOnDisk(QString(), platform::FileStamp());
        setWindowTitle(path);
        SetTaskbarTitle(windowTitle(), false);
        return;
    }

    // Read and decoded first: a file that cannot be read changes nothing.
    platform::LoadedDocument file = platform::EditorControl::ReadDocument(path);
    const platform::FileStamp stamp = file.stamp();
    // The highlighter is attached while the panes are empty: attaching
    // colours the whole text a pane holds, and for a large file only the
    // lines on screen need it.
    synDoc->ClearDocument();
    synMirror->ClearDocument();
    SelectFileType(path);
    synDoc->TakeDocument(std::move(file));
    synDoc->show();
    // The upper pane takes the lower pane's text once it is on screen or read.
    synMirror->CopyDocumentLater(*synDoc);
    SetDocumentModified(false);
    RememberFileOnDisk(path, stamp);
    pageEditor->setCurrentWidget(tabCode);
    setWindowTitle(path);
    SetTaskbarTitle(windowTitle(), false);
}

bool TfrmViewer::mnuSaveClick() {
    const QString caption = windowTitle();
    if (caption == kUntitled || caption.startsWith(kProduct)) return mnuSaveAsClick();
    if (IsPictureName(caption)) {
        // The panes hold no picture; writing them would destroy the file.
        platform::ShowMessage(
            this, QStringLiteral("Bilder werden nicht gespeichert. Die Datei \u201E%1\u201C bleibt "
                                 "unverändert.")
                      .arg(caption));
        return false;
    }
    if (!WriteDocument(caption, true)) return false;
    SetDocumentModified(false);
    mnuAktualisierenClick();
    return true;
}

bool TfrmViewer::mnuSaveAsClick() {
    const QString caption = windowTitle();
    QString folder;
    if (caption != kUntitled && !caption.startsWith(kProduct)) {
        const QFileInfo info(caption);
        if (info.absoluteDir().exists()) folder = info.absolutePath();
    }
    const QString path = platform::GetSaveFileName(this, folder, SaveFilters());
    if (path.isEmpty()) return false;
    // The dialog has asked before overwriting an existing file.
    if (!WriteDocument(path, false)) return false;
    synMirror->CopyDocumentLater(*synDoc);
    setWindowTitle(path);
    SetTaskbarTitle(windowTitle(), false);
    SetDocumentModified(false);
    return true;
}
