/*
 * Moves and stretches controls with their parent, turns an edit box's input events into signals,
 * and paints ranges of a document red. The layout works from stored design rectangles whenever the
 * parent is resized. The edit box lets its base class act first and then emits; a flag set during
 * a drop tells dropped files from pasted ones. The highlighter keeps its ranges, and Qt asks it
 * for one text block at a time.
 */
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

namespace {

// One axis of a control whose parent grew by `delta`: anchored at both edges it stretches,
// at the far edge only it moves along, anchored at neither it keeps centred.
void FollowParent(int& pos, int& length, int delta, bool nearEdge, bool farEdge) {
    if (nearEdge && farEdge) {
        length = std::max(0, length + delta);
    } else if (farEdge) {
        pos += delta;
    } else if (!nearEdge) {
        // Half of an odd growth is cut towards zero: 5 more pixels move a centred control by 2.
        pos += delta / 2;
    }
}

}  // namespace

TAnchorLayout::TAnchorLayout(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), design_(designSize) {
    parent->installEventFilter(this);
}

void TAnchorLayout::Place(QWidget* w, QRect designRect, int anchors) {
    items_.push_back({w, designRect, anchors});
    w->setGeometry(designRect);
}

void TAnchorLayout::Apply() {
    // Measured against the design size, not the previous size, so the rounding of centred controls
    // does not add up over many resizes.
    const int dx = parent_->width() - design_.width();
    const int dy = parent_->height() - design_.height();
    for (const Item& it : items_) {
        // The QPointer is null once the widget has been deleted elsewhere.
        if (!it.widget) continue;
        int x = it.rect.x(), width = it.rect.width();
        int y = it.rect.y(), height = it.rect.height();
        FollowParent(x, width, dx, it.anchors & akLeft, it.anchors & akRight);
        FollowParent(y, height, dy, it.anchors & akTop, it.anchors & akBottom);
        it.widget->setGeometry(x, y, width, height);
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
    // The base class calls insertFromMimeData while it handles the drop, so the flag must be set
    // around exactly this call.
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
    // Clearing when the last call left no marks would only repeat a pass over the whole document.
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
    // Marks are clipped to the block, so one that spans lines is painted piecewise. With a block
    // at 10 of length 5, the mark (8, 4) gives s = 10 and e = 12, hence setFormat(0, 2).
    for (; it != marks_.end() && it->first < to; ++it) {
        const int s = std::max(it->first, from);
        const int e = std::min(it->first + it->second, to);
        if (e > s) setFormat(s - from, e - s, red_);
    }
}

}  // namespace tester
