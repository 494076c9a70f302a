#pragma once

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstring>

// Bytes that grow at their end, in memory mapped for them alone.
//
// The first growth reserves a large stretch of address space (no memory), so
// that growing normally stays in place; beyond it the ready pages move to a
// larger stretch instead of being copied. Only what is about to be written is
// made ready, up to the end of its step (64 KiB, or a huge page once large),
// and made present in one call where the system offers that, instead of
// through one page fault per 4 KiB on the first write. Fresh memory is dear
// on its first touch (on a virtual machine its host may have to back it
// first): filling a result list of 100,000 entries spends much of its time on
// it, so none is touched ahead of need. Clearing keeps the memory for the
// next filling, unless it is very large.
class TGrowingBytes {
  public:
    static constexpr std::size_t kFirstReserve = 256u << 20;

    // `firstReserve`: the address space the first growth takes.
    explicit TGrowingBytes(std::size_t firstReserve = kFirstReserve)
        : firstReserve_(firstReserve) {}
    TGrowingBytes(const TGrowingBytes&) = delete;
    TGrowingBytes& operator=(const TGrowingBytes&) = delete;
    ~TGrowingBytes();

    // Room for `bytes` more at the end: the start of the new part.
    char* Extend(std::size_t bytes);
    void Clear();

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Bytes ready to be written without another system call (at least size()).
    std::size_t ready() const { return ready_; }
    template <class T>
    const T& At(std::size_t index) const {
        return reinterpret_cast<const T*>(data_)[index];
    }
    template <class T>
    void Append(const T& value) {
        std::memcpy(Extend(sizeof value), &value, sizeof value);
    }

  private:
    void MakeReady(std::size_t needed);
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t ready_ = 0;     // readable and writable, present, from data_ on
    std::size_t reserved_ = 0;  // address space from data_ on
    std::size_t firstReserve_;
};

// The entries of the extended search's result list: for every occurrence the
// text of its line, "~" and the line's number. A search may list hundreds of
// thousands of them, so they are kept compactly: each listed line's bytes
// (UTF-8) once in one buffer, and one small record per entry. The text of an
// entry is only built when it is asked for, which a view does for the rows it
// shows.
//
// Entries are appended without telling the views; Publish() announces all
// appended since the last call in one step, so that a search can hand them
// over in batches.
class TResultModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    // Removes every entry.
    void Clear();
    // Counts the calls of Clear().
    quint64 generation() const { return generation_; }
    // Appends an entry for a line: its text and its 1-based number.
    void AppendLine(QByteArrayView text, qsizetype number);
    // Appends another entry for the line appended last.
    void RepeatLine();
    // Makes the entries appended so far rows of the model.
    void Publish();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The whole entry of a row: line text, "~", line number.
    QString Entry(int row) const { return EntryText(row, -1); }
    // The line number of a row's entry.
    qsizetype LineNumber(int row) const;

    // Lines longer than this many characters are shown cut off (the rest
    // lies beyond any width the list can be scrolled to); Entry() stays whole.
    void SetShownCharacters(qsizetype characters) { shownCharacters_ = characters; }

  private:
    // A listed line; its bytes run up to the next line's in text_.
    struct Line {
        qsizetype offset;  // of its bytes in text_
        qsizetype number;
    };
    std::size_t LineCount() const { return lines_.size() / sizeof(Line); }
    // The index of an entry's line.
    std::size_t LineOf(std::size_t entry) const {
        return entries_.size() > 0 ? entries_.At<quint32>(entry) : entry;
    }
    // The entry's text, at most `characters` of the line when >= 0.
    QString EntryText(int row, qsizetype characters) const;

    TGrowingBytes text_;
    TGrowingBytes lines_;
    // Per entry the index of its line, a quint32; empty as long as no line
    // has more than one entry.
    TGrowingBytes entries_;
    std::size_t entryCount_ = 0;
    int published_ = 0;
    quint64 generation_ = 0;
    qsizetype shownCharacters_ = 8192;
};

// The result list `lstFundstellen`: a list view over a TResultModel. All rows
// are one line of text high, so the view needs no layout of its own: row r
// sits at r row heights, and a change of the entries costs the same whether
// the list holds ten or ten million. It scrolls vertically by rows, like a
// list box, and horizontally across a scroll width in pixels: entries wider
// than that are cut off; 0 scrolls nothing.
class TResultList : public QAbstractItemView {
  public:
    explicit TResultList(QWidget* parent = nullptr);

    TResultModel* results() const { return model_; }
    int count() const { return model_->rowCount(); }
    QString text(int row) const { return model_->Entry(row); }
    int currentRow() const;
    // Makes a row the current and only selected one.
    void setCurrentRow(int row);
    // The selected row, -1 when none is.
    int selectedRow() const;

    int scrollWidth() const { return scrollWidth_; }
    void SetScrollWidth(int pixels);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    bool event(QEvent* event) override;

  private:
    int RowHeight() const;
    // Rows that fit the viewport wholly (at least 1).
    int VisibleRows() const;
    int ContentWidth() const;

    TResultModel* model_;
    int scrollWidth_ = 0;
    mutable int rowHeight_ = 0;  // 0: not yet measured
};
