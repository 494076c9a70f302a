#include "platform/application.h"

#include <unistd.h>

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/command_guard.h"

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The windows are laid out for the narrow Windows dialog fonts; without these the
    // fallback is a much wider sans serif and captions run into their neighbours.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_de", "qtwebengine_de"}) {
        auto* translator = new QTranslator(this);
        if (translator->load(QLatin1String(name), folder))
            installTranslator(translator);
        else
            delete translator;
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunCommand(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void PrepareApplicationStart() {
    // The web engine's renderer refuses to start as root inside its sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt::AA_ShareOpenGLContexts is left off on purpose: it would make every
    // start create an OpenGL context (over half a second and 60 MB under X).
    // The web view's module creates the shared context on first use.
}

}  // namespace platform
