// The search panel: simple and extended search.
#include "editor/frmviewer.h"

void TfrmViewer::CreateSearchPanel() {}

void TfrmViewer::LayoutSearchPanel() {}

void TfrmViewer::mnuSuchenClick() {}
void TfrmViewer::btnSearchClick() {}
void TfrmViewer::btnSearchCloseClick() {}
void TfrmViewer::btnScrollbarOKClick() {}
void TfrmViewer::btnEscapeClick() {}
void TfrmViewer::lstFundstellenClick() {}
void TfrmViewer::lstBegriffeClick() {}
void TfrmViewer::EinfachShow() {}
void TfrmViewer::ErweitertShow() {}
