// The Code page: the document pane, its mirror for the split view and the
// splitter between them.
#include "editor/code_page.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/editor_control.h"

namespace {

constexpr int kSplitterHeight = 4;

bool IsPictureCaption(const QString& caption) {
    const QString end = caption.right(3).toLower();
    return end == QLatin1String("bmp") || end == QLatin1String("ico") ||
           end == QLatin1String("emf") || end == QLatin1String("jpg") ||
           end == QLatin1String("wmf");
}

}  // namespace

TCodePage::TCodePage(QWidget* window, QWidget* page) : window_(window), page_(page) {
    // The upper pane docked to the top, the splitter below it, the lower
    // pane filling the rest.
    auto* codeLayout = new QVBoxLayout(page);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(0);
    synMirror_ = new platform::EditorControl(platform::EditorControl::Pane::Upper, page);
    synMirror_->setObjectName(QStringLiteral("synMirror"));
    VSplitter_ = new TSplitterBar(page);
    VSplitter_->setObjectName(QStringLiteral("VSplitter"));
    synDoc_ = new platform::EditorControl(platform::EditorControl::Pane::Lower, page);
    synDoc_->setObjectName(QStringLiteral("synDoc"));
    codeLayout->addWidget(synMirror_);
    codeLayout->addWidget(VSplitter_);
    codeLayout->addWidget(synDoc_, 1);
    connect(VSplitter_, &TSplitterBar::Dragged, this,
            [this](int dy) { SetMirrorHeight(mirrorHeight() + dy); });
}

void TCodePage::SetMirrorHeight(int height) {
    const int room = page_->height() - kSplitterHeight;
    if (height > room && room > 0) height = room;
    if (height < 0) height = 0;
    synMirror_->setFixedHeight(height);
}

int TCodePage::mirrorHeight() const {
    return synMirror_->maximumHeight();
}

// The upper pane gets the lower pane's text (unless it still holds exactly
// that text) and caret line.
static void RefreshUpperPane(platform::EditorControl* synMirror,
                             const platform::EditorControl* synDoc) {
    synMirror->CopyDocumentFrom(*synDoc);
    int line = 0, index = 0;
    synDoc->getCursorPosition(&line, &index);
    synMirror->GotoLine(line);
}

void TCodePage::RefreshMirror() {
    // Runs at once when the upper pane is on screen; otherwise when it is
    // next painted, focused or read. Copying a large file takes seconds, and
    // the splitter asks for this on every repaint while the pane is closed.
    const QPointer<TCodePage> self(this);
    synMirror_->DeferRefresh([self] {
        if (self) RefreshUpperPane(self->synMirror_, self->synDoc_);
    });
    if (synMirror_->isVisible() && synMirror_->height() > 0) synMirror_->RunDeferredRefresh();
}

void TCodePage::Split() {
    // The lower pane fills the rest of the page through its layout.
    SetMirrorHeight(10);
    RefreshMirror();
    synMirror_->show();
    synMirror_->RunDeferredRefresh();
}

void TCodePage::SplitterPainted() {
    if (IsPictureCaption(window_->windowTitle())) return;
    RefreshMirror();
    synMirror_->show();
}

// ---- Splitter bar --------------------------------------------------------------------

TSplitterBar::TSplitterBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kSplitterHeight);
    setCursor(Qt::SplitVCursor);
}

void TSplitterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    emit Painted();
}

void TSplitterBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressY_ = int(e->globalPosition().y());
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* e) {
    if (pressY_ < 0) return;
    const int y = int(e->globalPosition().y());
    if (y != pressY_) {
        emit Dragged(y - pressY_);
        pressY_ = y;
    }
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent*) {
    pressY_ = -1;
}
