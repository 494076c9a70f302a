// The web browser control, built as a module of its own: Quillpad loads it on
// the first preview, so that start-up maps none of the web engine's libraries
// and creates no OpenGL context.
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QWebEngineView>

// Exported by Qt GUI; QGuiApplication calls it at start when
// Qt::AA_ShareOpenGLContexts is set. Done here instead, on first use.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

extern "C" __attribute__((visibility("default"))) QWidget* qp_create_web_view(QWidget* parent) {
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        if (context->create())
            qt_gl_set_global_share_context(context);
        else
            delete context;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return new QWebEngineView(parent);
}
