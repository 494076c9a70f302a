/*
 * Stores the hits of a search compactly and draws them as a scrolling list. Three growing byte
 * buffers hold the UTF-8 text of the listed lines, one record per line and, once a line has a
 * second entry, a line index per entry. The filling code calls AppendLine for a line, RepeatLine
 * for a further entry of it, then Publish, which turns the new entries into rows; until then the
 * view and the row getters do not see them. The view computes row positions from one measured row
 * height and a vertical scroll bar that counts rows.
 */
#include "editor/result_list.h"

#include <sys/mman.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyle>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

// ---- TGrowingBytes ---------------------------------------------------------------

namespace {

// Also the size from which MakeReady takes its large steps. Both step sizes are multiples of the
// page size, as mprotect needs a page-aligned start.
constexpr std::size_t kHugePage = 2u << 20;
// Below a huge page, memory is made ready in steps of this size.
constexpr std::size_t kSmallStep = 64u << 10;
// A list this large keeps its memory for the next search; a larger one gives it back.
constexpr std::size_t kKeptBytes = 64u << 20;

// Takes address space that cannot be read or written yet; MakeReady opens it piece by piece with
// mprotect. mmap reports failure as MAP_FAILED, not as null.
char* Reserve(std::size_t bytes) {
    void* memory =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    // Only a hint: without it the pages come 4 KiB at a time.
    if (bytes >= kHugePage) madvise(memory, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(memory);
}

}  // namespace

// The pointer holds until the next growth, which may move the buffer, or until Clear. The new
// bytes are not zeroed: after a Clear that kept the memory, they still hold old content.
char* TGrowingBytes::Extend(std::size_t bytes) {
    const std::size_t needed = size_ + bytes;
    if (needed > ready_) MakeReady(needed);
    char* end = data_ + size_;
    // Raised after MakeReady, so a failed growth leaves the old size and content valid.
    size_ = needed;
    return end;
}

void TGrowingBytes::MakeReady(std::size_t needed) {
    if (needed < size_) throw std::bad_alloc();  // the size wrapped around
    // Up to the end of the step that holds the last byte needed.
    const std::size_t step = needed >= kHugePage ? kHugePage : kSmallStep;
    const auto base = reinterpret_cast<std::uintptr_t>(data_);
    // The address is rounded up, not the offset, so that the ready part ends on a step boundary in
    // memory. With the base 1 MiB past a 2 MiB boundary and 2 MiB needed, upTo is 3 MiB, which
    // ends at a boundary again.
    std::size_t upTo = ((base + needed + step - 1) / step) * step - base;
    if (upTo > reserved_) {
        // Doubling keeps moves rare: from 256 MiB reserved, a need of 257 MiB leads to 512 MiB.
        std::size_t reserve = std::max(reserved_ * 2, firstReserve_);
        while (reserve < upTo) reserve *= 2;
        char* moved = Reserve(reserve);
        // The ready pages move over, they are not copied.
        if (ready_ > 0 &&
            mremap(data_, ready_, ready_, MREMAP_MAYMOVE | MREMAP_FIXED, moved) == MAP_FAILED) {
            // The old stretch is still in place here, so the buffer stays usable after the throw.
            munmap(moved, reserve);
            throw std::bad_alloc();
        }
        // The move took away the ready part of the old stretch; what is left of it is the part
        // that was never opened.
        if (data_) munmap(data_ + ready_, reserved_ - ready_);
        data_ = moved;
        reserved_ = reserve;
        const auto newBase = reinterpret_cast<std::uintptr_t>(data_);
        // The new base may lie differently within a step, so the end is computed again. It is
        // capped at the reservation, beyond which mprotect would touch foreign addresses.
        upTo = std::min(reserved_, ((newBase + needed + step - 1) / step) * step - newBase);
    }
    if (mprotect(data_ + ready_, upTo - ready_, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
#ifdef MADV_POPULATE_WRITE
    // Present in one call, not one page fault per 4 KiB on the first write.
    madvise(data_ + ready_, upTo - ready_, MADV_POPULATE_WRITE);
#endif
    // Set last: if mprotect fails, ready_ still covers just the bytes that can be accessed, even
    // after a move.
    ready_ = upTo;
}

// Each buffer decides for itself by its ready bytes, not by its size: with 10 MiB ready it keeps
// them, with 100 MiB it gives back memory and address space.
void TGrowingBytes::Clear() {
    if (ready_ > kKeptBytes) Release();
    size_ = 0;
}

// Unmaps the whole reservation, opened or not, and returns to the initial state, so the next
// Extend starts again with firstReserve_.
void TGrowingBytes::Release() {
    if (data_) munmap(data_, reserved_);
    data_ = nullptr;
    reserved_ = 0;
    ready_ = 0;
    size_ = 0;
}

TGrowingBytes::~TGrowingBytes() {
    Release();
}

// ---- TResultModel ---------------------------------------------------------------

void TResultModel::Clear() {
    beginResetModel();
    text_.Clear();
    lines_.Clear();
    entries_.Clear();
    entryCount_ = 0;
    published_ = 0;
    // Raised before endResetModel, so whoever reacts to the reset already reads the new
    // generation.
    ++generation_;
    endResetModel();
}

// The offset is taken before the text is added, so it marks the line's start; the end follows from
// the next line's offset or the end of text_. An empty line adds a record but no bytes. `text`
// must not point into text_, which may move while growing.
void TResultModel::AppendLine(QByteArrayView text, qsizetype number) {
    lines_.Append(Line{static_cast<qsizetype>(text_.size()), number});
    if (!text.isEmpty())
        std::memcpy(text_.Extend(static_cast<std::size_t>(text.size())), text.data(),
                    static_cast<std::size_t>(text.size()));
    // While every line has one entry, entry i is line i and needs no record.
    if (entries_.size() > 0) entries_.Append(static_cast<quint32>(LineCount() - 1));
    ++entryCount_;
}

void TResultModel::RepeatLine() {
    if (LineCount() == 0) return;
    if (entries_.size() == 0) {
        // The first line with a second entry: from now on each entry names its line.
        auto* lines = reinterpret_cast<quint32*>(entries_.Extend(entryCount_ * sizeof(quint32)));
        for (std::size_t entry = 0; entry < entryCount_; ++entry)
            lines[entry] = static_cast<quint32>(entry);
    }
    entries_.Append(static_cast<quint32>(LineCount() - 1));
    ++entryCount_;
}

void TResultModel::Publish() {
    // A model counts its rows in int; entries beyond that are never shown.
    const int total = static_cast<int>(std::min<std::size_t>(entryCount_, INT_MAX));
    // With nothing new, the last row announced below would come before the first. Otherwise, with
    // 100 rows published and 250 entries, rows 100 to 249 are inserted.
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

// Gives 0 for a row that is not published; as line numbers start at 1, it cannot be mistaken for
// one.
qsizetype TResultModel::LineNumber(int row) const {
    if (row < 0 || row >= published_) return 0;
    return lines_.At<Line>(LineOf(static_cast<std::size_t>(row))).number;
}

// A negative `characters` gives the whole entry. With 8192, a line of 40,000 bytes is first cut to
// 32,768 bytes, so the cost of decoding does not grow with the line, and then to 8192 characters.
// A character split by the byte cut does no harm, as it lies behind the second cut.
QString TResultModel::EntryText(int row, qsizetype characters) const {
    if (row < 0 || row >= published_) return {};
    const std::size_t index = LineOf(static_cast<std::size_t>(row));
    const Line& line = lines_.At<Line>(index);
    const qsizetype lineEnd = index + 1 < LineCount() ? lines_.At<Line>(index + 1).offset
                                                      : static_cast<qsizetype>(text_.size());
    QByteArrayView bytes(text_.data() + line.offset, lineEnd - line.offset);
    // A character takes at most four bytes: this many always give enough.
    const bool cut = characters >= 0 && bytes.size() > 4 * characters;
    if (cut) bytes.truncate(4 * characters);

    // A 64-bit number needs at most 19 digits and a sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, line.number).ptr;
    // Kept as it stands: a byte order mark inside the text stays a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // requiredSpace is an upper bound, so the string starts too long and uninitialized; the
    // truncation at the end cuts it to what was written.
    QString entry(decoder.requiredSpace(bytes.size()) + 1 + (end - digits), Qt::Uninitialized);
    QChar* out = decoder.appendToBuffer(entry.data(), bytes);
    // Strictly greater: a line of exactly `characters` characters still gets its "~" and number.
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

TResultList::TResultList(QWidget* parent)
    : QAbstractItemView(parent), model_(new TResultModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideNone);
    setAutoScroll(true);
}

int TResultList::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// May differ from currentRow(): an entry can be current without being selected, see keyPressEvent.
int TResultList::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TResultList::setCurrentRow(int row) {
    setCurrentIndex(model_->index(row, 0));
}

void TResultList::SetScrollWidth(int pixels) {
    scrollWidth_ = std::max(0, pixels);
    // One character per pixel of scroll width, but at least 8192: 20,000 pixels allow 20,000
    // characters. The cut thus stays out of reach as long as characters average at least one pixel
    // in width.
    model_->SetShownCharacters(std::max(8192, scrollWidth_));
    updateGeometries();
    viewport()->update();
}

int TResultList::RowHeight() const {
    if (rowHeight_ == 0) {
        // One line of text in the style's item frame.
        QStyleOptionViewItem option;
        const_cast<TResultList*>(this)->initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("0");
        // At least 1, because other methods divide by the row height.
        rowHeight_ = std::max(
            1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    }
    return rowHeight_;
}

// A row cut off at the bottom does not count: 205 pixels with rows of 20 give 10.
int TResultList::VisibleRows() const {
    return std::max(1, viewport()->height() / RowHeight());
}

// Never narrower than the viewport, so selection and hit testing reach its right edge.
int TResultList::ContentWidth() const {
    return std::max(scrollWidth_, viewport()->width());
}

int TResultList::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

// In pixels, as the base class expects; the scroll bar counts rows.
int TResultList::verticalOffset() const {
    // Multiplied in 64 bits, since 200 million rows of 20 pixels exceed an int.
    return static_cast<int>(
        std::min<qint64>(qint64(verticalScrollBar()->value()) * RowHeight(), INT_MAX));
}

QRect TResultList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_) return {};
    // Far off rows are placed at the far edge of what an int holds.
    const qint64 top = (qint64(index.row()) - verticalScrollBar()->value()) * RowHeight();
    return QRect(-horizontalOffset(),
                 static_cast<int>(std::clamp<qint64>(top, -INT_MAX / 2, INT_MAX / 2)),
                 ContentWidth(), RowHeight());
}

QModelIndex TResultList::indexAt(const QPoint& point) const {
    const int x = point.x() + horizontalOffset();
    // Negative y is refused before the division, which rounds toward zero and would turn -5 into
    // the top row.
    if (point.y() < 0 || x < 0 || x >= ContentWidth()) return {};
    const qint64 row = verticalScrollBar()->value() + point.y() / RowHeight();
    return row < count() ? model_->index(static_cast<int>(row), 0) : QModelIndex();
}

// Targets outside the range need no check, as the scroll bar limits its value. With the bar at 100
// and 10 rows visible, EnsureVisible moves to 99 for row 99, to 106 for row 115 and not at all for
// row 105.
void TResultList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    QScrollBar* bar = verticalScrollBar();
    const int row = index.row();
    const int visible = VisibleRows();
    switch (hint) {
        case PositionAtTop:
            bar->setValue(row);
            break;
        case PositionAtBottom:
            bar->setValue(row - visible + 1);
            break;
        case PositionAtCenter:
            bar->setValue(row - visible / 2);
            break;
        case EnsureVisible:
            if (row < bar->value())
                bar->setValue(row);
            else if (row >= bar->value() + visible)
                bar->setValue(row - visible + 1);
            break;
    }
}

// Without a current row `current` is -1, so a step down lands on row 0. Targets past either end
// are clamped to the first or last row.
QModelIndex TResultList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = count();
    if (rows == 0) return {};
    const int current = currentRow();
    const int page = VisibleRows();
    int row = current;
    switch (action) {
        case MoveUp:
        case MovePrevious:
            row = current < 0 ? 0 : current - 1;
            break;
        case MoveDown:
        case MoveNext:
            row = current + 1;
            break;
        case MovePageUp:
            row = current - page;
            break;
        case MovePageDown:
            row = current < 0 ? page - 1 : current + page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        case MoveLeft:
        case MoveRight:
            return currentIndex();
    }
    return model_->index(std::clamp(row, 0, rows - 1), 0);
}

void TResultList::keyPressEvent(QKeyEvent* event) {
    // Tabbed into, the list marks its first entry without selecting it; the
    // first step down selects that one, as in a list box.
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Down && (event->modifiers() & ~Qt::KeypadModifier) == 0 &&
        current.isValid() && !selectionModel()->isSelected(current)) {
        // Selects the current entry without moving; the base class would go on to the next one and
        // skip it. The keypad flag is masked out above so that the keypad's arrow works too.
        setCurrentIndex(current);
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TResultList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    const int rows = count();
    if (rows == 0) return;
    // Rounds down, also above the viewport, where a drag can lead: with the bar at 100 and rows of
    // 20 pixels, y = -5 gives row 99. The clamp keeps the result an existing row.
    auto rowAt = [&](int y) {
        const qint64 row =
            verticalScrollBar()->value() + qint64(std::floor(double(y) / RowHeight()));
        return static_cast<int>(std::clamp<qint64>(row, 0, rows - 1));
    };
    const QItemSelection selection(model_->index(rowAt(area.top()), 0),
                                   model_->index(rowAt(area.bottom()), 0));
    selectionModel()->select(selection, command);
}

QRegion TResultList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int first = verticalScrollBar()->value();
    // One row more than needed, to cover the partly visible one at the bottom.
    const int last = first + VisibleRows() + 1;
    for (const QItemSelectionRange& range : selection) {
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top > bottom) continue;
        const QRect a = visualRect(model_->index(top, 0));
        // One rectangle for the whole visible part of a range, so selecting a million rows costs
        // no more than selecting ten.
        region += QRect(a.left(), a.top(), a.width(), (bottom - top + 1) * RowHeight());
    }
    return region;
}

void TResultList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = count();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Kept aside and restored for each row, so that the selected and focus flags do not carry over
    // to the next.
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect area = event->rect();
    // Only the rows in the area to paint are looked at.
    for (int row = verticalScrollBar()->value() + std::max(0, area.top()) / RowHeight(); row < rows;
         ++row) {
        const QModelIndex index = model_->index(row, 0);
        option.rect = visualRect(index);
        if (option.rect.top() > area.bottom()) break;
        option.state = state;
        if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (focus && index == current) option.state |= QStyle::State_HasFocus;
        // The delegate asks the model for the text here, so entries are decoded just for the rows
        // being painted.
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void TResultList::updateGeometries() {
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleRows();
    vertical->setSingleStep(1);
    vertical->setPageStep(visible);
    // The last position fills the view: 100 rows with 10 visible give 0 to 90.
    vertical->setRange(0, std::max(0, count() - visible));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, scrollWidth_ - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

// The vertical distance arrives in rows, not pixels, so the content is repainted instead of
// shifted.
void TResultList::scrollContentsBy(int, int) {
    viewport()->update();
}

// Runs once per Publish that adds rows, not once per entry, so the scroll range is recomputed per
// batch.
void TResultList::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    viewport()->update();
}

// Reached through the model's Clear(); the scroll range must shrink with the emptied list.
void TResultList::reset() {
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
}

// The height is dropped before the base class handles the change, so a layout started there
// measures anew.
bool TResultList::event(QEvent* event) {
    // The row height follows the font and the style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) rowHeight_ = 0;
    return QAbstractItemView::event(event);
}
