// The commands on the panes' view: bracket jump, word wrap, line numbers,
// fonts, selecting the whole text.
#include "editor/pane_commands.h"

#include <QAction>
#include <cmath>
#include <cstring>

#include "highlighters/highlighter.h"
#include "platform/editor_control.h"
#include "platform/highlighter_bridge.h"

namespace {

using S = QsciScintillaBase;

// Brackets inside strings and comments do not count.
bool InStringOrComment(platform::HighlighterLexer* bridge, hl::TCustomHighlighter* highlighter,
                       long position) {
    if (!bridge || !highlighter) return false;
    int kind = 0;
    hl::THighlighterAttributes* attribute = nullptr;
    if (!bridge->TokenAt(static_cast<int>(position), &kind, &attribute) || !attribute) return false;
    return attribute == highlighter->RoleAttribute(hl::roleComment) ||
           attribute == highlighter->RoleAttribute(hl::roleString);
}

}  // namespace

// The partner of the bracket at the caret, counting nested pairs of the same
// kind; -1 when the caret is not on a bracket or the partner is missing.
// Brackets in strings and comments are skipped when the start is in code;
// a start inside a string or comment pairs only with brackets there.
static long MatchingBracket(platform::EditorControl& editor) {
    static constexpr char kPairs[] = "()[]{}<>";
    const long caret = editor.SendScintilla(S::SCI_GETCURRENTPOS);
    const long length = editor.SendScintilla(S::SCI_GETLENGTH);
    if (caret >= length) return -1;
    const char c = static_cast<char>(editor.SendScintilla(S::SCI_GETCHARAT, caret));
    const char* at = std::strchr(kPairs, c);
    if (!at || c == '\0') return -1;
    const long index = at - kPairs;
    const bool opening = index % 2 == 0;
    const char partner = kPairs[opening ? index + 1 : index - 1];

    platform::HighlighterLexer* bridge = platform::BridgeOf(editor);
    hl::TCustomHighlighter* highlighter = platform::HighlighterOf(editor);
    const bool startQuoted = InStringOrComment(bridge, highlighter, caret);

    // The document bytes once; brackets are ASCII, so bytes are safe to scan.
    const QByteArray text = editor.TextBytes();
    const char* data = text.constData();
    int depth = 0;
    const long step = opening ? 1 : -1;
    for (long pos = caret; pos >= 0 && pos < text.size(); pos += step) {
        const char ch = data[pos];
        if (ch != c && ch != partner) continue;
        if (pos != caret && InStringOrComment(bridge, highlighter, pos) != startQuoted) continue;
        if (ch == c)
            ++depth;
        else if (--depth == 0)
            return pos;
    }
    return -1;
}

TPaneCommands::TPaneCommands(platform::EditorControl& document, platform::EditorControl& mirror,
                             MenuItems items)
    : synDoc(&document), synMirror(&mirror), items_(items) {}

void TPaneCommands::JumpToMatchingBracket() {
    const long partner = MatchingBracket(*synDoc);
    if (partner >= 0) synDoc->SendScintilla(S::SCI_GOTOPOS, partner);
    synDoc->setFocus();
    synDoc->update();
}

void TPaneCommands::ToggleWordwrap() {
    const bool on = synDoc->wrapMode() == QsciScintilla::WrapNone;
    synDoc->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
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
    const long lines = synDoc->SendScintilla(S::SCI_GETLINECOUNT);
    long characters = 0;
    for (long line = 0; line < lines; ++line) {
        const long start = synDoc->SendScintilla(S::SCI_POSITIONFROMLINE, line);
        const long end = synDoc->SendScintilla(S::SCI_GETLINEENDPOSITION, line);
        characters += synDoc->SendScintilla(S::SCI_COUNTCHARACTERS, start, end);
    }
    characters += 2 * (lines - 1);
    synDoc->SelectCharacters(0, static_cast<int>(characters));
    synDoc->setFocus();
}
