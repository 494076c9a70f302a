#pragma once

#include <QString>

class QAction;
class QWidget;

namespace platform {
class CompletionPopup;
class EditorControl;
}  // namespace platform

// Code completion from the HTML and PHP word lists: the completion popup of
// the lower pane and the check marks of "&Code-Vervollständigung".
class TCompletionPart {
  public:
    // The items "keine", "PHP" and "HTML" of the completion menu.
    struct MenuItems {
        QAction* none;
        QAction* php;
        QAction* html;
    };

    // The popup is owned by `window` and completes in `pane` once a list is chosen.
    TCompletionPart(QWidget* window, platform::EditorControl& pane, MenuItems items);

    platform::CompletionPopup* popup() const { return popup_; }

    // "html", "php" (any case) or anything else for none. Throws when the
    // word list cannot be read; the lists and check marks then stay as they were.
    void Select(const QString& mode);

  private:
    platform::EditorControl& pane_;
    MenuItems items_;
    platform::CompletionPopup* popup_;
};
