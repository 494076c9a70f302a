#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/scoped_hooks.h"

class QWidget;

// Message boxes, questions and file dialogs of both programs, in one place so
// that tests can answer them without a window ever blocking.
namespace platform {

// The program's taskbar title: one value per process, shown as the icon text of
// every window and as the caption of message boxes. Until it is set it is the
// program file's name without extension, every letter after the first in lower
// case. A null string puts that default back.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A question with the buttons "Ja" and "Nein"; true on "Ja". `yesIsDefault`
// false makes "Nein" the button that Enter presses.
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text,
              bool yesIsDefault = true);
// A plain message with an OK button, captioned with the application title.
void ShowMessage(QWidget* parent, const QString& text);
// The standard error box: the error's text, captioned with the application title.
void ShowError(QWidget* parent, const QString& text);

// File dialogs. `filters` are entries like "PHP-Dateien (*.php *.inc)"; the
// first one is selected. Both return an empty string when cancelled. The save
// dialog asks before overwriting and adds no extension.
QString GetOpenFileName(QWidget* parent, const QString& folder, const QStringList& filters);
QString GetSaveFileName(QWidget* parent, const QString& folder, const QStringList& filters);

// Replacements for tests. An empty function keeps the real dialog.
struct DialogHooks {
    std::function<bool(const QString& caption, const QString& text)> askYesNo;
    std::function<void(const QString& caption, const QString& text)> message;  // ShowMessage
    std::function<void(const QString& caption, const QString& text)> error;    // ShowError
    std::function<QString(const QString& folder, const QStringList& filters)> openFileName;
    std::function<QString(const QString& folder, const QStringList& filters)> saveFileName;
};
// Sets the hooks and returns the previous ones.
DialogHooks SetDialogHooks(DialogHooks hooks);

using ScopedDialogHooks = ScopedHooks<DialogHooks, SetDialogHooks>;

}  // namespace platform
