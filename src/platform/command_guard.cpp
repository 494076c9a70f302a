/*
 * Turns a stored error into a message box by rethrowing it, so that the catch clauses can sort it
 * by type.
 */
#include "platform/command_guard.h"

#include <QString>

#include "platform/dialogs.h"

namespace platform {

void ShowCommandError(QWidget* window, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowError(window, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(window, QStringLiteral("Unbekannter Fehler."));
    }
}

}  // namespace platform
