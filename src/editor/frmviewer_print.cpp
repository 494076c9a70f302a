// Printing, registration as the browser's source viewer, help and info.
#include <QCoreApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QUrl>

#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/print_text.h"
#include "platform/program_dir.h"
#include "platform/registry_store.h"
#include "platform/shell_open.h"

namespace {

const QString kExplorerKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer");
const QString kEditorNameKey =
    QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name");

}  // namespace

void TfrmViewer::mnuPrintClick() {
    if (synDoc->TextBytes().isEmpty()) {
        platform::ShowMessage(this, QStringLiteral("Kein Text zum Drucken vorhanden !"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!platform::ExecPrintDialog(this, printer)) return;
    // The lines as the lower pane shows them; colours and wrapping are not printed.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    platform::PrintText(synDoc->text().split(lineBreak), printer);
}

// A switch: registers the program as the browser's source viewer, removes its
// own registration, or replaces another program's.
void TfrmViewer::mnuIEClick() {
    platform::RegistryStore hklm(QStringLiteral("HKEY_LOCAL_MACHINE"));
    // A root that cannot be read or written is a key that cannot be opened:
    // nothing happens. Only a failed write is reported.
    if (!hklm.Load()) return;
    if (!hklm.KeyExists(kExplorerKey)) {
        platform::ShowMessage(
            this, QStringLiteral("Key HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer "
                                 "nicht gefunden. Aktion abgebrochen."));
        return;
    }
    if (!hklm.CanWrite()) return;
    const QString program = QCoreApplication::applicationFilePath();
    if (hklm.KeyExists(kEditorNameKey) && hklm.ReadValue(kEditorNameKey) == program) {
        hklm.DeleteKey(kEditorNameKey);
    } else {
        hklm.WriteValue(kEditorNameKey, program);
    }
    QString error;
    if (!hklm.Save(&error)) {
        platform::ShowMessage(
            this, QStringLiteral("Kann nicht auf die Registry zugreifen. Fehler: ") + error);
    }
}

void TfrmViewer::mnuHilfeClick() {
    // Beside the program, whatever the current folder; a missing file is not reported.
    (void)platform::OpenWithDesktop(
        QUrl::fromLocalFile(platform::ProgramFile(QStringLiteral("Quillpad.chm"))));
}

void TfrmViewer::mnuTavrelClick() {
    platform::Beep();
    platform::ShowMessage(
        this, QStringLiteral("Corvane 0.1\n\nDieses Programm eignet sich hervorragend als "
                             "Textbetrachter und Editor, zum Beispiel innerhalb eines "
                             "Dateimanagers."));
}
