#pragma once

#include <QUrl>
#include <functional>

#include "platform/scoped_hooks.h"

class QPrinter;
class QWidget;

// What the programs ask of the desktop: opening a file or an address with the
// program the desktop chooses, the system beep, and the print dialog. Tests
// replace each of them so that nothing opens, sounds or blocks.
namespace platform {

// Hands `url` to the desktop's opener; false when the desktop refused it.
bool OpenWithDesktop(const QUrl& url);
// The system's default beep.
void Beep();
// The print dialog on `printer`; false when it was cancelled.
bool ExecPrintDialog(QWidget* parent, QPrinter& printer);

// Replacements for tests. An empty function keeps the real behaviour.
struct ShellHooks {
    std::function<bool(const QUrl& url)> open;
    std::function<void()> beep;
    std::function<bool(QPrinter& printer)> printDialog;
};
// Sets the hooks and returns the previous ones.
ShellHooks SetShellHooks(ShellHooks hooks);

using ScopedShellHooks = ScopedHooks<ShellHooks, SetShellHooks>;

}  // namespace platform
