// Small building blocks of the tester's windows: edges that follow a resized parent, an edit
// box that reports clicks, keys and dropped files, and the red marks of "find all".
#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <utility>
#include <vector>

namespace tester {

// Which edges of a control keep their distance to the same edge of the parent.
enum TAnchor : int {
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8,
    akAll = akLeft | akTop | akRight | akBottom,
};

// Places children at fixed rectangles designed for `designSize` and moves or stretches them
// with the parent as their anchors say.
class TAnchorLayout : public QObject {
  public:
    TAnchorLayout(QWidget* parent, QSize designSize);
    void Place(QWidget* w, QRect designRect, int anchors);
    void Apply();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Item {
        QPointer<QWidget> widget;
        QRect rect;
        int anchors;
    };
    QWidget* parent_;
    QSize design_;
    std::vector<Item> items_;
};

// A multi-line edit box that tells about clicks, keys (after the box handled them) and files
// dropped on it, instead of inserting their names.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);

  signals:
    void clicked();
    void keyPressed();
    void keyReleased();
    void filesDropped(const QStringList& files);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* e) override;

  private:
    bool dropping_ = false;  // pasted file names stay text; dropped files are loaded
};

// Local file names among dropped data, in their order.
QStringList DroppedFiles(const QMimeData* data);

// Paints ranges of a document red without touching the text or its undo history.
class TMarkHighlighter : public QSyntaxHighlighter {
  public:
    explicit TMarkHighlighter(QTextDocument* doc);
    // Ranges as box start and length, ascending and not overlapping.
    void SetMarks(std::vector<std::pair<int, int>> marks);
    void ClearMarks();
    const std::vector<std::pair<int, int>>& Marks() const { return marks_; }

  protected:
    void highlightBlock(const QString& text) override;

  private:
    std::vector<std::pair<int, int>> marks_;
    QTextCharFormat red_;
    bool painted_ = false;
};

}  // namespace tester
