#pragma once

#include <QObject>
#include <QWidget>

namespace platform {
class EditorControl;
}

class TSplitterBar;

// The page "Code": the lower pane `synDoc` that holds the document, the
// upper pane `synMirror` docked to the top that mirrors it for the split
// view, and the splitter `VSplitter` between them.
class TCodePage : public QObject {
  public:
    // Builds the panes on `page`. The caption of `window` tells whether the
    // document is a picture, which the split view never mirrors.
    TCodePage(QWidget* window, QWidget* page);

    platform::EditorControl* synDoc() const { return synDoc_; }
    platform::EditorControl* synMirror() const { return synMirror_; }
    TSplitterBar* VSplitter() const { return VSplitter_; }

    // The upper pane's height; 0 closes the split view.
    void SetMirrorHeight(int height);
    int mirrorHeight() const;

    // Opens the split view with the upper pane refreshed.
    void Split();
    // Gives the upper pane the lower pane's text and caret line.
    void RefreshMirror();
    // The splitter was painted: the upper pane is refreshed and shown,
    // unless the document is a picture.
    void SplitterPainted();

  private:
    QWidget* window_;
    QWidget* page_;
    platform::EditorControl* synMirror_;
    TSplitterBar* VSplitter_;
    platform::EditorControl* synDoc_;
};

// The splitter between the upper and the lower pane: a 4-pixel bar whose
// dragging changes the upper pane's height.
class TSplitterBar : public QWidget {
    Q_OBJECT

  public:
    explicit TSplitterBar(QWidget* parent = nullptr);

  signals:
    // The bar was dragged by `dy` pixels.
    void Dragged(int dy);
    void Painted();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    int pressY_ = -1;
};
