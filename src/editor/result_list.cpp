#include "editor/result_list.h"

#include <QApplication>
#include <QStringDecoder>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>
#include <climits>

// ---- TResultModel ---------------------------------------------------------------

void TResultModel::Clear() {
    beginResetModel();
    text_ = QByteArray();
    lines_ = {};
    entries_ = {};
    published_ = 0;
    ++generation_;
    endResetModel();
}

void TResultModel::AppendLine(QByteArrayView text, qsizetype number) {
    lines_.push_back(Line{text_.size(), text.size(), number});
    text_.append(text);
    RepeatLine();
}

void TResultModel::RepeatLine() {
    if (lines_.empty()) return;
    entries_.push_back(static_cast<quint32>(lines_.size() - 1));
}

void TResultModel::Publish() {
    // A model counts its rows in int; entries beyond that are never shown.
    const int total = static_cast<int>(std::min<std::size_t>(entries_.size(), INT_MAX));
    if (total == published_) return;
    beginInsertRows(QModelIndex(), published_, total - 1);
    published_ = total;
    endInsertRows();
}

int TResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= published_) return {};
    if (role == Qt::DisplayRole) return EntryText(index.row(), shownCharacters_);
    return {};
}

qsizetype TResultModel::LineNumber(int row) const {
    if (row < 0 || row >= published_) return 0;
    return lines_[entries_[static_cast<std::size_t>(row)]].number;
}

QString TResultModel::EntryText(int row, qsizetype characters) const {
    if (row < 0 || row >= published_) return {};
    const Line& line = lines_[entries_[static_cast<std::size_t>(row)]];
    QByteArrayView bytes(text_.constData() + line.offset, line.length);
    // A character takes at most four bytes: this many always give enough.
    const bool cut = characters >= 0 && bytes.size() > 4 * characters;
    if (cut) bytes.truncate(4 * characters);

    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, line.number).ptr;
    // Kept as it stands: a byte order mark inside the text stays a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString entry(decoder.requiredSpace(bytes.size()) + 1 + (end - digits), Qt::Uninitialized);
    QChar* out = decoder.appendToBuffer(entry.data(), bytes);
    if (characters >= 0 && out - entry.constData() > characters) {
        // Only the start of a long line can be seen; the number lies beyond it.
        entry.truncate(characters);
        return entry;
    }
    if (!cut) {
        *out++ = QLatin1Char('~');
        for (const char* d = digits; d != end; ++d) *out++ = QLatin1Char(*d);
    }
    entry.truncate(out - entry.constData());
    return entry;
}

// ---- TResultList ----------------------------------------------------------------

// Every entry is one line of text as wide as the list's scroll width: the
// list's content is that wide, and the view asks one row for the size of all.
class TResultDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int width = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem sample(option);
        initStyleOption(&sample, index);
        // The height of one line of text; its width does not count.
        sample.text = QStringLiteral("0");
        const QWidget* widget = sample.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget);
        size.setWidth(width);
        return size;
    }
};

TResultList::TResultList(QWidget* parent)
    : QListView(parent), model_(new TResultModel(this)), delegate_(new TResultDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int TResultList::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TResultList::setCurrentRow(int row) {
    setCurrentIndex(model_->index(row, 0));
}

void TResultList::SetScrollWidth(int pixels) {
    scrollWidth_ = std::max(0, pixels);
    delegate_->width = scrollWidth_;
    model_->SetShownCharacters(std::max(8192, scrollWidth_));
    // Lays the rows out again at the new width.
    doItemsLayout();
    viewport()->update();
}
