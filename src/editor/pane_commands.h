#pragma once

class QAction;

namespace platform {
class EditorControl;
}

// The commands on the panes' view: bracket jump, word wrap, line numbers,
// fonts and selecting the whole text, with the check marks of their menu
// items.
class TPaneCommands {
  public:
    // The menu items whose check marks follow the commands.
    struct MenuItems {
        QAction* wordwrap;
        QAction* lineNumbers;
        QAction* courier;
        QAction* lucida;
    };

    // `document` is the lower pane, `mirror` the upper one.
    TPaneCommands(platform::EditorControl& document, platform::EditorControl& mirror,
                  MenuItems items);

    // Moves the caret to the partner of the bracket at the caret.
    void JumpToMatchingBracket();
    void ToggleWordwrap();
    // Shows or hides the line numbers of both panes.
    void ToggleLineNumbers();
    void SetFontCourier();
    void SetFontLucida();
    void FontPlus();
    void FontMinus();
    // Selects the whole text of the lower pane.
    void SelectAll();

  private:
    platform::EditorControl* synDoc;
    platform::EditorControl* synMirror;
    MenuItems items_;
};
