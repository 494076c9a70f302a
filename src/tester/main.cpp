// Pexamo: the regular-expression tester. Started on its own or by Quillpad as an EXE plug-in,
// which passes the editor's caption; no argument is read.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "tester/TestRE.h"
#include "tester/info.h"

int main(int argc, char* argv[]) {
    // Not even Qt's own options are taken from the command line: a caption such as
    // "-reverse" must not change the window.
    int appArgc = argc > 0 ? 1 : 0;
    QApplication app(appArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrel"));

    // Standard buttons and dialogs speak German.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtGerman);
    }

    tester::TfmTestRE mainWindow;
    tester::TForm1 info;  // kept hidden; "Info" shows new ones
    mainWindow.show();
    const int rc = app.exec();

    // A search abandoned by Escape or by closing may still run on its worker; the program
    // does not wait for it.
    if (tester::TfmTestRE::RunningSearches() > 0) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
