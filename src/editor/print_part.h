#pragma once

class QWidget;

namespace platform {
class EditorControl;
}

// Printing the document: the plain text of the lower pane, with the page
// header "Seite " and the page number, through the print dialog.
class TPrintPart {
  public:
    // Dialogs and messages are shown over `window`.
    TPrintPart(QWidget* window, platform::EditorControl& pane);

    // Says so and prints nothing when the pane holds no text; a cancelled
    // dialog prints nothing either.
    void Print();

  private:
    QWidget* window_;
    platform::EditorControl& pane_;
};
