// The short reference: the expression syntax in two columns beside the main window.
#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTextEdit;

namespace tester {

class TfmTestRE;

class TfmReferenz : public QWidget {
    Q_OBJECT
  public:
    // Lives on its own (no parent window) and frees itself when closed.
    explicit TfmReferenz(TfmTestRE* mainWindow);

    QTextEdit* Memo2;  // tokens
    QTextEdit* Memo1;  // explanations
    QPushButton* Button1;

    // The two columns, one entry per row; a token column shorter than the explanations
    // means the last rows have no token.
    static const QStringList& Tokens();
    static const QStringList& Explanations();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QPointer<TfmTestRE> main_;
};

}  // namespace tester
