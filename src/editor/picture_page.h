#pragma once

#include <QString>

class QLabel;
class QWidget;

// The page "Bildviewer": the picture box `imgView`, which shows a picture
// unscaled and centred. It stays hidden until a picture is loaded.
class TPicturePage {
  public:
    explicit TPicturePage(QWidget* page);

    QLabel* imgView() const { return imgView_; }

    // Shows a picture file; throws on failure, leaving the previous picture.
    void LoadPicture(const QString& fileName);

  private:
    QLabel* imgView_;
};
