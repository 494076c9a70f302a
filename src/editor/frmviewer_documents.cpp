// Documents and file types: new, open, save, save as, SelectFileType, the
// highlighting menu, pictures.
#include "editor/frmviewer.h"

void TfrmViewer::SelectFileType(const QString& name) {
    ApplyDocumentKind(SelectFileTypeKindOf(name), false, name);
}

void TfrmViewer::LoadPicture(const QString& fileName) { (void)fileName; }

void TfrmViewer::mnuNewClick() {}

void TfrmViewer::mnuOpenClick() {}

bool TfrmViewer::mnuSaveAsClick() { return false; }

bool TfrmViewer::mnuSaveClick() { return false; }

void TfrmViewer::mnuPHPClick() { SelectFileType(QStringLiteral("php")); SelectFileType(QStringLiteral("inc")); }
void TfrmViewer::mnuHTMLClick() { SelectFileType(QStringLiteral("htm")); SelectFileType(QStringLiteral("html")); SelectFileType(QStringLiteral("shtml")); }
void TfrmViewer::mnuSQLClick() { SelectFileType(QStringLiteral("sql")); }
void TfrmViewer::mnuJavaScriptClick() { SelectFileType(QStringLiteral("js")); }
void TfrmViewer::mnuPerlClick() { SelectFileType(QStringLiteral("pl")); }
void TfrmViewer::mnuCSSClick() { SelectFileType(QStringLiteral("css")); }
void TfrmViewer::mnuCPPClick() { SelectFileType(QStringLiteral("cpp")); }
void TfrmViewer::mnuPascalClick() { SelectFileType(QStringLiteral("pas")); }
void TfrmViewer::mnuBasicClick() { SelectFileType(QStringLiteral("bas")); }
void TfrmViewer::mnuJavaClick() { SelectFileType(QStringLiteral("java")); }
void TfrmViewer::mnuTextClick() { SelectFileType(QStringLiteral("")); }
