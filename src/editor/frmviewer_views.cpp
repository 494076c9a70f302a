// Views and editing commands: split view, new window, preview, bracket jump,
// word wrap, line numbers, fonts, the edit menu.
#include "editor/frmviewer.h"

void TfrmViewer::mnuFensterSplitClick() {}
void TfrmViewer::mnuAktualisierenClick() {}
void TfrmViewer::mnuFensterNewClick() {}
void TfrmViewer::mnuZeilennummernClick() {}
void TfrmViewer::mnuBracketClick() {}
void TfrmViewer::mnuWordwrapClick() {}
void TfrmViewer::mnuFontCourierClick() {}
void TfrmViewer::mnuFontLucidaClick() {}
void TfrmViewer::mnuFontPlusClick() {}
void TfrmViewer::mnuFontMinusClick() {}
void TfrmViewer::mnuUndoClick() {}
void TfrmViewer::mnuRedoClick() {}
void TfrmViewer::mnuCutClick() {}
void TfrmViewer::mnuCopyClick() {}
void TfrmViewer::mnuPasteClick() {}
void TfrmViewer::mnuAllesMarkierenClick() {}
void TfrmViewer::VSplitterPaint() {}
void TfrmViewer::pageEditorMouseDown() {}
void TfrmViewer::btnURLClick() {}
