// The commands on the panes' view: bracket jump, word wrap, line numbers,
// fonts, selecting the whole text.
#include "editor/pane_commands.h"

#include <QAction>
#include <cmath>

#include "platform/editor_control.h"

TPaneCommands::TPaneCommands(platform::EditorControl& document, platform::EditorControl& mirror,
                             MenuItems items)
    : synDoc(&document), synMirror(&mirror), items_(items) {}

void TPaneCommands::JumpToMatchingBracket() {
    synDoc->GotoMatchingBracket();
    synDoc->setFocus();
    synDoc->update();
}

void TPaneCommands::ToggleWordwrap() {
    const bool on = !synDoc->wordWrap();
    synDoc->SetWordWrap(on);
    items_.wordwrap->setChecked(on);
}

void TPaneCommands::ToggleLineNumbers() {
    const bool visible = !synDoc->gutterVisible();
    synDoc->SetGutterVisible(visible);
    synMirror->SetGutterVisible(visible);
    items_.lineNumbers->setChecked(visible);
}

void TPaneCommands::SetFontCourier() {
    synDoc->SetEditorFont(QStringLiteral("Courier New"), synDoc->editorFontSize());
    items_.courier->setChecked(true);
    items_.lucida->setChecked(false);
}

void TPaneCommands::SetFontLucida() {
    synDoc->SetEditorFont(QStringLiteral("Lucida Console"), synDoc->editorFontSize());
    items_.lucida->setChecked(true);
    items_.courier->setChecked(false);
}

// The size in whole points, as a font reports it: the first font of 11
// pixels (8.25 points at 96 dpi) counts as 8.
static double WholePoints(const platform::EditorControl& pane) {
    return std::round(pane.editorFontSize());
}

void TPaneCommands::FontPlus() {
    synDoc->SetEditorFont(synDoc->editorFontFamily(), WholePoints(*synDoc) + 1);
}

void TPaneCommands::FontMinus() {
    synDoc->SetEditorFont(synDoc->editorFontFamily(), WholePoints(*synDoc) - 1);
}

void TPaneCommands::SelectAll() {
    // The length of the text with its lines joined by CR LF.
    const long characters = synDoc->CharacterCountWithCrLf();
    synDoc->SelectCharacters(0, static_cast<int>(characters));
    synDoc->setFocus();
}
