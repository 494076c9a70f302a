// Code completion from the HTML and PHP word lists.
#include <QAction>
#include <QFont>

#include "editor/frmviewer.h"
#include "platform/completion_popup.h"
#include "platform/program_dir.h"

namespace {

struct CompletionMode {
    const char* name;
    const char* triggers;
    int delayMs;
    const char* title;
    const char* file;
};

constexpr CompletionMode kHtml{"html", "<&/!", 1000, "HTML", "complete/html.dat"};
constexpr CompletionMode kPhp{"php", "abcdefghijklmnopqrstuvwxyz", 1500, "PHP", "complete/php.dat"};

}  // namespace

void TfrmViewer::CreateCompleter() {
    synCompleter = new platform::CompletionPopup(this);
    synCompleter->setObjectName(QStringLiteral("synCompleter"));
    synCompleter->SetWidth(400);
    synCompleter->SetEndOfTokenChars(QStringLiteral("()[]. "));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    synCompleter->SetFont(font);
    synCompleter->Attach(nullptr);
}

void TfrmViewer::SelectCompletion(const QString& mode) {
    const QString m = mode.toLower();
    const CompletionMode* chosen = nullptr;
    if (m == QLatin1String(kHtml.name))
        chosen = &kHtml;
    else if (m == QLatin1String(kPhp.name))
        chosen = &kPhp;

    if (!chosen) {
        synCompleter->Attach(nullptr);
        mnuCompleterHTML->setChecked(false);
        mnuCompleterPHP->setChecked(false);
        mnuCompleterKeine->setChecked(true);
        return;
    }
    synCompleter->Attach(synDoc);
    synCompleter->SetTriggerChars(QLatin1String(chosen->triggers));
    synCompleter->SetTimerInterval(chosen->delayMs);
    synCompleter->SetTitle(QLatin1String(chosen->title));
    // Read anew every time, so an edited list takes effect at once. A list
    // that cannot be read stops here (FileError names the file): both lists
    // and the check marks stay as they were.
    const QStringList entries =
        platform::CompletionPopup::ReadListFile(platform::ProgramFile(QLatin1String(chosen->file)));
    synCompleter->SetInsertList(entries);
    synCompleter->SetItemList(entries);
    mnuCompleterHTML->setChecked(chosen == &kHtml);
    mnuCompleterPHP->setChecked(chosen == &kPhp);
    mnuCompleterKeine->setChecked(false);
}

void TfrmViewer::mnuCompleterKeineClick() {
    SelectCompletion(QString());
}
void TfrmViewer::mnuCompleterPHPClick() {
    SelectCompletion(QStringLiteral("php"));
}
void TfrmViewer::mnuCompleterHTMLClick() {
    SelectCompletion(QStringLiteral("html"));
}
