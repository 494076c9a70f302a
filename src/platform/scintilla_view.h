#pragma once

// Inside the platform layer only: the Scintilla widget of an EditorControl.
// Platform code that drives Scintilla itself (highlighting, search,
// completion, printing) reaches it through ScintillaOf; nothing outside
// src/platform (and the platform tests) includes this header.
#include <Qsci/qsciscintilla.h>

#include "platform/editor_control.h"

namespace platform {

// The widget that fills an EditorControl. Its events go through the
// control's rules first: window shortcuts win over Scintilla's key bindings,
// Ctrl+F1 asks for context help, Tab and Enter follow the editor's own
// behaviour, and a pane being painted, focused or typed into runs its
// deferred refresh.
class ScintillaView : public QsciScintilla {
    Q_OBJECT

  public:
    explicit ScintillaView(EditorControl* owner);

    EditorControl* owner() const { return owner_; }
    // Handles an event sent to the control itself as if it had come here
    // (the control forwards its key events).
    bool HandleForwardedEvent(QEvent* e) { return event(e); }

  protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    bool InsertSmartTab();
    void TrimTrailingBlanksOfCaretLine();
    bool WindowShortcutOwns(const QKeySequence& keys) const;
    void ShowScrollHint(int value);

    EditorControl* owner_;
};

inline ScintillaView& ScintillaOf(EditorControl& editor) {
    return *editor.sci_;
}
inline const ScintillaView& ScintillaOf(const EditorControl& editor) {
    return *editor.sci_;
}

}  // namespace platform
