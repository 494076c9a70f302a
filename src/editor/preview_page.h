#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QPushButton;
class QWidget;

namespace platform {
class EditorControl;
}

// The page "Vorschau": the address panel `pnlBrowser` with the address box
// `cboURL` and the button `btnURL` "Go", and below it the web browser.
// The web engine starts only when the preview is first needed: until then
// `WebBrowser` is a blank placeholder.
class TPreviewPage : public QObject {
  public:
    // Builds the page's widgets on `page`; errors of "Go" are shown over
    // `window`. `browserCreated` runs with the web browser control once it
    // has taken the placeholder's place.
    TPreviewPage(QWidget* window, QWidget* page, std::function<void(QWidget*)> browserCreated);

    QWidget* pnlBrowser() const { return pnlBrowser_; }
    QComboBox* cboURL() const { return cboURL_; }
    QPushButton* btnURL() const { return btnURL_; }
    QWidget* WebBrowser() const { return WebBrowser_; }

    // The web browser control (a QWebEngineView), created on first use from
    // the module qp_webview.so in the program folder. Throws with a German
    // message when the module cannot be loaded.
    QWidget* EnsureWebBrowser();
    bool webBrowserCreated() const { return webView_ != nullptr; }
    // Navigates the web browser (a pending address when it does not exist yet).
    void WebBrowserNavigate(const QString& address);
    // Writes the document to the preview file "temp.html" and shows it.
    void ShowDocument(const platform::EditorControl& document);
    // Navigates to the address in cboURL.
    void btnURLClick();

  private:
    QWidget* window_;
    QWidget* page_;
    std::function<void(QWidget*)> browserCreated_;
    QWidget* pnlBrowser_;
    QComboBox* cboURL_;
    QPushButton* btnURL_;
    QWidget* WebBrowser_;
    QWidget* webView_ = nullptr;
    QString pendingAddress_;
};
