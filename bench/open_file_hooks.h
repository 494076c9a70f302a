#pragma once

#include <cstdio>
#include <string>

#include "platform/dialogs.h"

// Dialog answers for a benchmark that opens `file` through the window's own
// "&Öffnen ..." command: the file dialog picks `file`, questions are answered
// "Nein", and an error box prints its text instead of waiting for a click.
inline platform::DialogHooks OpenFileHooks(const std::string& file) {
    platform::DialogHooks hooks;
    hooks.openFileName = [file](const QString&, const QStringList&) {
        return QString::fromStdString(file);
    };
    hooks.askYesNo = [](const QString&, const QString&) { return false; };
    hooks.error = [](const QString&, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    };
    return hooks;
}
