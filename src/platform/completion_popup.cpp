#include "platform/completion_popup.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/editor_control.h"
#include "platform/text_file.h"

namespace platform {

namespace {
constexpr int kVisibleRows = 10;
}

CompletionPopup::CompletionPopup(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CompletionPopup::Execute);

    // A tool window: it never takes the focus from the pane being typed in.
    frame_ = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    frame_->setObjectName(QStringLiteral("synCompleterPopup"));
    frame_->setAttribute(Qt::WA_ShowWithoutActivating);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    titleLabel_ = new QLabel(frame_);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAutoFillBackground(true);
    list_ = new QListWidget(frame_);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    layout->addWidget(titleLabel_);
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
    frame_->installEventFilter(this);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    SetFont(font);
    SetWidth(400);
    SetEndOfTokenChars(QStringLiteral("()[]. "));
}

CompletionPopup::~CompletionPopup() {
    Attach(nullptr);
    delete frame_;
}

void CompletionPopup::Attach(EditorControl* editor) {
    if (editor_ == editor) return;
    Close();
    timer_.stop();
    if (editor_) editor_->removeEventFilter(this);
    editor_ = editor;
    if (editor_) editor_->installEventFilter(this);
}

void CompletionPopup::SetTitle(const QString& title) {
    title_ = title;
    titleLabel_->setText(title);
    titleLabel_->setVisible(!title.isEmpty());
}

void CompletionPopup::SetWidth(int pixels) {
    frame_->setFixedWidth(pixels);
}

void CompletionPopup::SetFont(const QFont& font) {
    frame_->setFont(font);
    list_->setFont(font);
    QFont titleFont = font;
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    QPalette p = titleLabel_->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    titleLabel_->setPalette(p);
}

QStringList CompletionPopup::ReadListFile(const QString& path) {
    const TextFile file = ReadTextFile(path);
    const QString text = QString::fromUtf8(file.utf8);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // A line break at the very end gives no further empty entry.
    if (start < n) lines << text.mid(start);
    return lines;
}

QString CompletionPopup::CurrentInput() const {
    if (!editor_) return QString();
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    const QString lineText = editor_->text(line);
    // QScintilla's index counts bytes of the UTF-8 line.
    const QByteArray bytes = lineText.toUtf8().left(index);
    const QString before = QString::fromUtf8(bytes);
    qsizetype i = before.size();
    while (i > 0) {
        const QChar c = before.at(i - 1);
        if (c.unicode() <= 32 || endOfTokenChars_.contains(c)) break;
        --i;
    }
    return before.mid(i);
}

bool CompletionPopup::isOpen() const {
    return frame_->isVisible();
}

int CompletionPopup::selectedRow() const {
    return list_->currentRow();
}

void CompletionPopup::SelectRow(int row) {
    if (list_->count() == 0) return;
    list_->setCurrentRow(std::clamp(row, 0, list_->count() - 1));
}

void CompletionPopup::Refilter() {
    const QString input = CurrentInput();
    const QStringList& keys = inserts_.size() == items_.size() ? inserts_ : items_;
    shown_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        if (keys.at(i).startsWith(input, Qt::CaseSensitive)) shown_ << i;
    }
    list_->setUpdatesEnabled(false);
    list_->clear();
    QStringList texts;
    texts.reserve(shown_.size());
    for (int i : shown_) texts << items_.at(i);
    list_->addItems(texts);
    if (!texts.isEmpty()) list_->setCurrentRow(0);
    list_->setUpdatesEnabled(true);
}

void CompletionPopup::PlacePopup() {
    if (!editor_) return;
    using S = QsciScintillaBase;
    const long pos = editor_->SendScintilla(S::SCI_GETCURRENTPOS);
    const int x = static_cast<int>(editor_->SendScintilla(S::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(editor_->SendScintilla(S::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int lineHeight = static_cast<int>(editor_->SendScintilla(S::SCI_TEXTHEIGHT, 0UL, 0L));
    const int rowHeight = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : lineHeight;
    const int rows = std::min<int>(kVisibleRows, std::max<int>(1, static_cast<int>(shown_.size())));
    const int height =
        (titleLabel_->isVisible() ? titleLabel_->sizeHint().height() : 0) + rows * rowHeight + 8;
    frame_->setFixedHeight(height);
    QPoint at = editor_->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    if (const QScreen* screen = editor_->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + height > area.bottom()) at.setY(at.y() - lineHeight - height);
        if (at.x() + frame_->width() > area.right())
            at.setX(std::max(area.left(), area.right() - frame_->width()));
    }
    frame_->move(at);
}

void CompletionPopup::Execute() {
    timer_.stop();
    if (!editor_) return;
    Refilter();
    if (shown_.isEmpty()) {
        Close();
        return;
    }
    PlacePopup();
    frame_->show();
    frame_->raise();
}

void CompletionPopup::Close() {
    frame_->hide();
}

void CompletionPopup::InsertSelected() {
    if (!editor_ || !isOpen()) return;
    const int row = list_->currentRow();
    if (row < 0 || row >= shown_.size()) {
        Close();
        return;
    }
    const int index = shown_.at(row);
    const QString insert = index < inserts_.size() ? inserts_.at(index) : items_.at(index);
    const QByteArray word = CurrentInput().toUtf8();
    using S = QsciScintillaBase;
    const long caret = editor_->SendScintilla(S::SCI_GETCURRENTPOS);
    Close();
    editor_->SendScintilla(S::SCI_SETSEL, caret - word.size(), caret);
    const QByteArray bytes = insert.toUtf8();
    editor_->SendScintilla(S::SCI_REPLACESEL, 0UL, bytes.constData());
}

bool CompletionPopup::HandlePopupKey(QKeyEvent* e) {
    const int rows = list_->count();
    switch (e->key()) {
        case Qt::Key_Up:
            SelectRow(list_->currentRow() - 1);
            return true;
        case Qt::Key_Down:
            SelectRow(list_->currentRow() + 1);
            return true;
        case Qt::Key_PageUp:
            SelectRow(list_->currentRow() - kVisibleRows);
            return true;
        case Qt::Key_PageDown:
            SelectRow(list_->currentRow() + kVisibleRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (rows > 0) InsertSelected();
            return true;
        case Qt::Key_Escape:
            Close();
            return true;
        default:
            return false;
    }
}

bool CompletionPopup::eventFilter(QObject* watched, QEvent* e) {
    if (watched == frame_) return false;
    if (watched != editor_) return false;
    switch (e->type()) {
        case QEvent::ShortcutOverride: {
            // Keys the open popup owns must not reach window shortcuts.
            auto* ke = static_cast<QKeyEvent*>(e);
            const bool space =
                ke->key() == Qt::Key_Space && (ke->modifiers() & Qt::ControlModifier);
            if (space || (isOpen() && (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Return ||
                                       ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Tab))) {
                e->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->key() == Qt::Key_Space && (ke->modifiers() & Qt::ControlModifier)) {
                Execute();
                return true;
            }
            if (isOpen() && HandlePopupKey(ke)) return true;
            const QString text = ke->text();
            const bool printable = !text.isEmpty() && text.at(0).unicode() >= 32 &&
                                   !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (printable && !triggerChars_.isEmpty() && triggerChars_.contains(text.at(0)))
                timer_.start();
            else if (printable || ke->key() != Qt::Key_Shift)
                timer_.stop();
            if (isOpen()) {
                const bool ends = printable && endOfTokenChars_.contains(text.at(0));
                // After the pane has taken the key: follow the word or close.
                QMetaObject::invokeMethod(
                    this,
                    [this, ends] {
                        if (!isOpen()) return;
                        if (ends) {
                            Close();
                            return;
                        }
                        Refilter();
                        if (shown_.isEmpty())
                            Close();
                        else
                            PlacePopup();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            timer_.stop();
            Close();
            return false;
        case QEvent::MouseButtonPress:
            Close();
            return false;
        default:
            return false;
    }
}

}  // namespace platform
