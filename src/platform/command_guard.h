#pragma once

#include <exception>
#include <utility>

class QWidget;

namespace platform {

// Shows the standard error box for an error that no command caught: the
// error's own text, or "Unbekannter Fehler." for one that carries none.
void ShowCommandError(QWidget* window, const std::exception_ptr& error);

// The one guard around everything the user starts (menu items, buttons,
// events): an error the command does not catch shows the standard error box
// over `window` (null: over no window), and the program goes on. Returns
// whether the command ran to its end.
template <class Command>
bool RunCommand(QWidget* window, Command&& command) {
    try {
        std::forward<Command>(command)();
        return true;
    } catch (...) {
        ShowCommandError(window, std::current_exception());
        return false;
    }
}

}  // namespace platform
