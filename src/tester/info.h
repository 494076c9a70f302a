// The info window: a picture, a few words about the tester and a button to its web page.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QUrl>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tester {

// The tester's web page; its host is the caption of the info window's web button.
inline constexpr char kHomePage[] = "https://quillpad.example/pexamo";

class TForm1 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Image1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;  // "Schließen"
    QPushButton* Button2;  // the web page

    static QUrl HomePage();
    // The 33 x 33 picture, drawn here rather than loaded.
    static QPixmap Picture();

    void Button2Click();
};

}  // namespace tester
