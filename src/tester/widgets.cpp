#include "tester/widgets.h"

#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace tester {

TAnchorLayout::TAnchorLayout(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), design_(designSize) {
    parent->installEventFilter(this);
}

void TAnchorLayout::Place(QWidget* w, QRect designRect, int anchors) {
    items_.push_back({w, designRect, anchors});
    w->setGeometry(designRect);
}

void TAnchorLayout::Apply() {
    const int dx = parent_->width() - design_.width();
    const int dy = parent_->height() - design_.height();
    for (const Item& it : items_) {
        if (!it.widget) continue;
        QRect r = it.rect;
        const bool l = it.anchors & akLeft, rt = it.anchors & akRight;
        const bool t = it.anchors & akTop, b = it.anchors & akBottom;
        if (l && rt) {
            r.setWidth(std::max(0, r.width() + dx));
        } else if (rt) {
            r.moveLeft(r.left() + dx);
        } else if (!l) {
            r.moveLeft(r.left() + dx / 2);
        }
        if (t && b) {
            r.setHeight(std::max(0, r.height() + dy));
        } else if (b) {
            r.moveTop(r.top() + dy);
        } else if (!t) {
            r.moveTop(r.top() + dy / 2);
        }
        it.widget->setGeometry(r);
    }
}

bool TAnchorLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize) Apply();
    return QObject::eventFilter(watched, event);
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TMemo::keyPressEvent(QKeyEvent* e) {
    QPlainTextEdit::keyPressEvent(e);
    emit keyPressed();
}

void TMemo::keyReleaseEvent(QKeyEvent* e) {
    QPlainTextEdit::keyReleaseEvent(e);
    emit keyReleased();
}

void TMemo::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    emit clicked();
}

QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    if (!DroppedFiles(source).isEmpty()) return true;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::dropEvent(QDropEvent* e) {
    dropping_ = true;
    QPlainTextEdit::dropEvent(e);
    dropping_ = false;
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    const QStringList files = dropping_ ? DroppedFiles(source) : QStringList();
    if (!files.isEmpty()) {
        emit filesDropped(files);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

TMarkHighlighter::TMarkHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
    red_.setForeground(QColor(255, 0, 0));
}

void TMarkHighlighter::SetMarks(std::vector<std::pair<int, int>> marks) {
    marks_ = std::move(marks);
    if (marks_.empty() && !painted_) return;
    painted_ = !marks_.empty();
    rehighlight();
}

void TMarkHighlighter::ClearMarks() {
    SetMarks({});
}

void TMarkHighlighter::highlightBlock(const QString& text) {
    if (marks_.empty()) return;
    const int from = currentBlock().position();
    const int to = from + static_cast<int>(text.size());
    // First mark that ends after the block's start.
    auto it = std::upper_bound(
        marks_.begin(), marks_.end(), from,
        [](int pos, const std::pair<int, int>& m) { return pos < m.first + m.second; });
    for (; it != marks_.end() && it->first < to; ++it) {
        const int s = std::max(it->first, from);
        const int e = std::min(it->first + it->second, to);
        if (e > s) setFormat(s - from, e - s, red_);
    }
}

}  // namespace tester
