// The web browser control, built as a module of its own: Quillpad loads it on
// the first preview, so that start-up maps none of the web engine's libraries.
#include <QWebEngineView>

extern "C" __attribute__((visibility("default"))) QWidget* qp_create_web_view(QWidget* parent) {
    return new QWebEngineView(parent);
}
