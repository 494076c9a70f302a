/*
 * Creates the browser widget through a function pointer that is looked up in a shared library once
 * and kept in a static variable for later calls.
 */
#include "platform/web_view.h"

#include <dlfcn.h>

#include <QFile>
#include <stdexcept>

#include "platform/program_dir.h"

namespace platform {

QWidget* CreateWebView(QWidget* parent) {
    using Create = QWidget* (*)(QWidget*);
    // Loaded once for the process and never unloaded: its views may live on.
    static Create create = nullptr;
    if (!create) {
        const QByteArray module = QFile::encodeName(ProgramFile(QStringLiteral("qp_webview.so")));
        void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle) create = reinterpret_cast<Create>(::dlsym(handle, "qp_create_web_view"));
        // A failed dlopen() and a failed dlsym() both end here with `create` still null, so the
        // next call tries again.
        if (!create) {
            const char* reason = ::dlerror();
            throw std::runtime_error(
                QStringLiteral("Die Vorschau kann nicht gestartet werden: %1")
                    .arg(QString::fromLocal8Bit(reason ? reason : "unbekannter Fehler"))
                    .toStdString());
        }
    }
    return create(parent);
}

}  // namespace platform
