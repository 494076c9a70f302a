/*
 * Sends each desktop request to its replacement in one shared set of hooks, or to Qt when that
 * hook is empty.
 */
#include "platform/shell_open.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPrintDialog>
#include <QPrinter>
#include <utility>

namespace platform {

namespace {
// The set is built at the first call, so it exists even when hooks are set during static
// initialisation.
ShellHooks& Hooks() {
    static ShellHooks hooks;
    return hooks;
}
}  // namespace

ShellHooks SetShellHooks(ShellHooks hooks) {
    return std::exchange(Hooks(), std::move(hooks));
}

bool OpenWithDesktop(const QUrl& url) {
    if (Hooks().open) return Hooks().open(url);
    return QDesktopServices::openUrl(url);
}

void Beep() {
    if (Hooks().beep) {
        Hooks().beep();
        return;
    }
    QApplication::beep();
}

bool ExecPrintDialog(QWidget* parent, QPrinter& printer) {
    if (Hooks().printDialog) return Hooks().printDialog(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace platform
