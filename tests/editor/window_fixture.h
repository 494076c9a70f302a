// What the window tests share: dialogs that answer without showing themselves, a folder for
// test files, and the windows a test starts, closed without questions after it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "../support/files.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"

namespace windowtest {

// Answers every dialog without showing it and records what was asked.
struct Dialogs {
    QStringList questions, messages, errors;
    bool answerYes = false;
    // Answers a question by its text when set; else answerYes.
    std::function<bool(const QString& text)> answer;
    QString openName, saveName;  // what the dialogs "return"; empty = cancelled
    int openDialogs = 0, saveDialogs = 0;
    QString openFolder;
    QStringList openFilters, saveFilters;
    // When set, each question first lets pending events run and notes the active window.
    bool noteActiveWindow = false;
    QList<QWidget*> activeAtQuestion;

    platform::DialogHooks Hooks() {
        platform::DialogHooks h;
        h.askYesNo = [this](const QString& caption, const QString& text) {
            questions << caption + QLatin1Char('|') + text;
            if (noteActiveWindow) {
                QCoreApplication::processEvents();
                activeAtQuestion << QApplication::activeWindow();
            }
            return answer ? answer(text) : answerYes;
        };
        h.message = [this](const QString&, const QString& text) { messages << text; };
        h.error = [this](const QString&, const QString& text) { errors << text; };
        h.openFileName = [this](const QString& folder, const QStringList& filters) {
            ++openDialogs;
            openFolder = folder;
            openFilters = filters;
            return openName;
        };
        h.saveFileName = [this](const QString&, const QStringList& filters) {
            ++saveDialogs;
            saveFilters = filters;
            return saveName;
        };
        return h;
    }
};

// The object names of the checked items of the highlighting menu.
inline QString CheckedHighlighting(TfrmViewer* w) {
    QString checked;
    for (QAction* a : w->Syntaxhighlighting1->actions())
        if (a->isChecked()) checked += a->objectName();
    return checked;
}

// The base of a window test class; its init and cleanup slots call StartCase and EndCase.
class WindowTest : public QObject {
  protected:
    QTemporaryDir dir;
    Dialogs dialogs;
    std::unique_ptr<platform::ScopedDialogHooks> hooks;
    QList<QPointer<TfrmViewer>> windows;

    // Writes a file into the test folder and gives its path.
    QString Put(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (!testsupport::WriteAll(path, bytes)) qFatal("cannot write test file");
        return path;
    }
    // Starts the program with `argument`; the window closes after the test.
    TfrmViewer* Start(const QString& argument = QString()) {
        TfrmViewer* w = StartQuillpad(argument);
        windows << w;
        return w;
    }
    // Fresh dialogs and program state for the next case.
    void StartCase(bool noteActiveWindow = false) {
        dialogs = Dialogs();
        dialogs.noteActiveWindow = noteActiveWindow;
        hooks = std::make_unique<platform::ScopedDialogHooks>(dialogs.Hooks());
        app::Ending = false;
        DocumentModified = false;
        platform::SetApplicationTitle(QString());
    }
    void EndCase() {
        app::Ending = true;  // close without questions
        for (const QPointer<TfrmViewer>& w : windows)
            if (w) delete w.data();
        windows.clear();
        hooks.reset();
    }
};

}  // namespace windowtest
