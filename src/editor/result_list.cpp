#include "editor/result_list.h"

#include <sys/mman.h>

#include <QApplication>
#include <QStringDecoder>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>
#include <climits>
#include <new>

// ---- TGrowingBytes ---------------------------------------------------------------

namespace {

constexpr std::size_t kHugePage = 2u << 20;
// A list this large keeps its memory for the next search; a larger one gives it back.
constexpr std::size_t kKeptBytes = 64u << 20;

}  // namespace

char* TGrowingBytes::Extend(std::size_t bytes) {
    if (size_ + bytes > mapped_) {
        std::size_t wanted = std::max<std::size_t>(mapped_ * 2, 64 * 1024);
        while (wanted < size_ + bytes) wanted *= 2;
        // Growing moves the pages, it does not copy them.
        void* memory = data_ ? mremap(data_, mapped_, wanted, MREMAP_MAYMOVE)
                             : mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(memory);
        // Only hints: without them the pages come one by one on first write.
        if (wanted >= kHugePage) madvise(data_, wanted, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        madvise(data_ + mapped_, wanted - mapped_, MADV_POPULATE_WRITE);
#endif
        mapped_ = wanted;
    }
    char* end = data_ + size_;
    size_ += bytes;
    return end;
}

void TGrowingBytes::Clear() {
    if (mapped_ > kKeptBytes) {
        munmap(data_, mapped_);
        data_ = nullptr;
        mapped_ = 0;
    }
    size_ = 0;
}

TGrowingBytes::~TGrowingBytes() {
    if (data_) munmap(data_, mapped_);
}

// ---- TResultModel ---------------------------------------------------------------

void TResultModel::Clear() {
    beginResetModel();
    text_.Clear();
    lines_.Clear();
    entries_.Clear();
    entryCount_ = 0;
    published_ = 0;
    ++generation_;
    endResetModel();
}

void TResultModel::AppendLine(QByteArrayView text, qsizetype number) {
    lines_.Append(Line{static_cast<qsizetype>(text_.size()), number});
    if (!text.isEmpty())
        std::memcpy(text_.Extend(static_cast<std::size_t>(text.size())), text.data(),
                    static_cast<std::size_t>(text.size()));
    RepeatLine();
}

void TResultModel::RepeatLine() {
    if (LineCount() == 0) return;
    entries_.Append(static_cast<quint32>(LineCount() - 1));
    ++entryCount_;
}

void TResultModel::Publish() {
    // A model counts its rows in int; entries beyond that are never shown.
    const int total = static_cast<int>(std::min<std::size_t>(entryCount_, INT_MAX));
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
    return lines_.At<Line>(entries_.At<quint32>(static_cast<std::size_t>(row))).number;
}

QString TResultModel::EntryText(int row, qsizetype characters) const {
    if (row < 0 || row >= published_) return {};
    const std::size_t index = entries_.At<quint32>(static_cast<std::size_t>(row));
    const Line& line = lines_.At<Line>(index);
    const qsizetype lineEnd = index + 1 < LineCount() ? lines_.At<Line>(index + 1).offset
                                                      : static_cast<qsizetype>(text_.size());
    QByteArrayView bytes(text_.data() + line.offset, lineEnd - line.offset);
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
