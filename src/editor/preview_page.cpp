// The Vorschau page: the HTML preview in the web browser control.
#include "editor/preview_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/command_guard.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/program_dir.h"
#include "platform/text_file.h"
#include "platform/web_view.h"

namespace {

// Where the preview file goes: the program folder when it can be written,
// otherwise the user's runtime folder.
QString PreviewFilePath() {
    const QString programDir = platform::ProgramDir();
    const QFileInfo dir(programDir);
    if (dir.isDir() && dir.isWritable())
        return QDir(programDir).filePath(QStringLiteral("temp.html"));
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("temp.html"));
}

}  // namespace

TPreviewPage::TPreviewPage(QWidget* window, QWidget* page,
                           std::function<void(QWidget*)> browserCreated)
    : window_(window), page_(page), browserCreated_(std::move(browserCreated)) {
    // The address panel on top, the browser below.
    auto* previewLayout = new QVBoxLayout(page);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    pnlBrowser_ = new QWidget(page);
    pnlBrowser_->setObjectName(QStringLiteral("pnlBrowser"));
    auto* addressLayout = new QHBoxLayout(pnlBrowser_);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(0);
    cboURL_ = new QComboBox(pnlBrowser_);
    cboURL_->setObjectName(QStringLiteral("cboURL"));
    cboURL_->setEditable(true);
    cboURL_->setInsertPolicy(QComboBox::NoInsert);  // the address bar keeps no history
    btnURL_ = new QPushButton(QStringLiteral("Go"), pnlBrowser_);
    btnURL_->setObjectName(QStringLiteral("btnURL"));
    addressLayout->addWidget(cboURL_, 1);
    addressLayout->addWidget(btnURL_);
    WebBrowser_ = new QWidget(page);
    WebBrowser_->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser_->setAutoFillBackground(true);
    WebBrowser_->setPalette(QPalette(Qt::white));
    previewLayout->addWidget(pnlBrowser_);
    previewLayout->addWidget(WebBrowser_, 1);
    connect(btnURL_, &QPushButton::clicked, this,
            [this] { platform::RunCommand(window_, [this] { btnURLClick(); }); });
}

QWidget* TPreviewPage::EnsureWebBrowser() {
    if (webView_) return webView_;
    webView_ = platform::CreateWebView(page_);
    webView_->setObjectName(QStringLiteral("WebBrowser"));
    auto* layout = static_cast<QVBoxLayout*>(page_->layout());
    layout->replaceWidget(WebBrowser_, webView_);
    delete WebBrowser_;
    WebBrowser_ = webView_;
    const QUrl url = QUrl::fromUserInput(pendingAddress_);
    if (url.isValid() && !url.host().isEmpty()) webView_->setProperty("url", url);
    browserCreated_(webView_);
    return webView_;
}

void TPreviewPage::WebBrowserNavigate(const QString& address) {
    pendingAddress_ = address;
    if (!webView_) return;
    // The text goes as typed; only the form the web engine needs is added, as a
    // browser's own address bar would: "xyz.test" becomes http://xyz.test, a
    // file path a file address.
    const QUrl url = QUrl::fromUserInput(address);
    if (url.isValid()) webView_->setProperty("url", url);
}

void TPreviewPage::ShowDocument(const platform::EditorControl& document) {
    const QString path = PreviewFilePath();
    try {
        platform::WriteTextFile(path, document.CurrentTextFile());
    } catch (const platform::FileError& e) {
        platform::ShowError(
            window_, QStringLiteral("temp.html kann nicht geschrieben werden: ") + e.message());
        return;
    }
    EnsureWebBrowser();
    WebBrowserNavigate(QUrl::fromLocalFile(path).toString());
}

void TPreviewPage::btnURLClick() {
    EnsureWebBrowser();
    WebBrowserNavigate(cboURL_->currentText());
}
