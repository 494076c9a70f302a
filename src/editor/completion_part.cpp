// Code completion from the HTML and PHP word lists.
#include "editor/completion_part.h"

#include <QAction>
#include <QFont>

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

TCompletionPart::TCompletionPart(QWidget* window, platform::EditorControl& pane, MenuItems items)
    : pane_(pane), items_(items), popup_(new platform::CompletionPopup(window)) {
    popup_->setObjectName(QStringLiteral("synCompleter"));
    popup_->SetWidth(400);
    popup_->SetEndOfTokenChars(QStringLiteral("()[]. "));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    popup_->SetFont(font);
    popup_->Attach(nullptr);
}

void TCompletionPart::Select(const QString& mode) {
    const QString m = mode.toLower();
    const CompletionMode* chosen = nullptr;
    if (m == QLatin1String(kHtml.name))
        chosen = &kHtml;
    else if (m == QLatin1String(kPhp.name))
        chosen = &kPhp;

    if (!chosen) {
        popup_->Attach(nullptr);
        items_.html->setChecked(false);
        items_.php->setChecked(false);
        items_.none->setChecked(true);
        return;
    }
    popup_->Attach(&pane_);
    popup_->SetTriggerChars(QLatin1String(chosen->triggers));
    popup_->SetTimerInterval(chosen->delayMs);
    popup_->SetTitle(QLatin1String(chosen->title));
    // Read anew every time, so an edited list takes effect at once. A list
    // that cannot be read stops here (FileError names the file): both lists
    // and the check marks stay as they were.
    const QStringList entries =
        platform::CompletionPopup::ReadListFile(platform::ProgramFile(QLatin1String(chosen->file)));
    popup_->SetInsertList(entries);
    popup_->SetItemList(entries);
    items_.html->setChecked(chosen == &kHtml);
    items_.php->setChecked(chosen == &kPhp);
    items_.none->setChecked(false);
}
