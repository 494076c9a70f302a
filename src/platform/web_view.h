#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// The web browser control. It lives in the module qp_webview.so in the
// program folder, loaded on the first call, so that start-up maps none of
// the web engine's libraries. Navigate it through its "url" property.
// Throws std::runtime_error with a German message when the module cannot be
// loaded.
QWidget* CreateWebView(QWidget* parent);

}  // namespace platform
