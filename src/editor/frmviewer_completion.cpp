// Code completion from the HTML and PHP word lists.
#include "editor/frmviewer.h"

void TfrmViewer::CreateCompleter() {}

void TfrmViewer::mnuCompleterKeineClick() {}
void TfrmViewer::mnuCompleterPHPClick() {}
void TfrmViewer::mnuCompleterHTMLClick() {}
