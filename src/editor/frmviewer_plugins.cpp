// The plug-in menu: DLL and EXE plug-ins from the plugins folder.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <optional>
#include <stdexcept>

#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/plugin_host.h"
#include "platform/process_start.h"

namespace {

// Line breaks of `text` as `lineBreak`.
QString WithLineBreaks(QString text, const QString& lineBreak) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lineBreak != QStringLiteral("\n")) text.replace(QLatin1Char('\n'), lineBreak);
    return text;
}

QString LineBreakText(platform::LineBreak lb) {
    switch (lb) {
        case platform::LineBreak::Lf:
            return QStringLiteral("\n");
        case platform::LineBreak::Cr:
            return QStringLiteral("\r");
        default:
            return QStringLiteral("\r\n");
    }
}

// The selection as plug-ins receive it: code page 1252, lines joined by
// CR LF. No value when a character would not survive the trip (outside 1252,
// or a NUL byte, which would end the string early).
std::optional<QByteArray> SelectionForPlugin(const QString& selected) {
    const QString text = WithLineBreaks(selected, QStringLiteral("\r\n"));
    QByteArray bytes;
    bytes.reserve(text.size());
    for (char32_t ch : text.toUcs4()) {
        unsigned char b = 0;
        if (ch == 0 || !platform::UnicodeToCp1252(ch, b)) return std::nullopt;
        bytes.append(static_cast<char>(b));
    }
    return bytes;
}

}  // namespace

void TfrmViewer::ScanPlugins(const QString& mask, PluginKind kind) {
    const QString folder = platform::PluginDir();
    int slot = 0;
    for (const QString& file : platform::ListPluginFiles(folder, mask)) {
        const QString path = QDir(folder).filePath(file);
        // 1. The item, owned by this window, in the next slot.
        auto* item = new QAction(this);
        if (slot < platform::kPluginSlotCount) platform::PluginMenuItems[slot] = item;
        ++slot;
        // 2.-5. Load it (an EXE only to see that it can run) and caption it.
        QString caption;
        if (kind == PluginKind::Dll) {
            const platform::PluginInfo info = platform::DescribeDllPlugin(path);
            if (!info.loaded)
                platform::ShowMessage(this, QStringLiteral("Fehler beim Laden der Plugins!"));
            caption = platform::DllPluginCaption(info);
        } else {
            if (!platform::IsRunnableExecutable(path)) {
                platform::ShowMessage(this, QStringLiteral("Fehler beim Laden der Plugins!"));
            }
            caption = platform::ExePluginCaption(file);
        }
        item->setText(caption);
        // 6. The identifier leads a click back to the file. A name that is no
        // identifier, or one this window already has, stops the scan.
        const QString id = platform::EncodePluginIdentifier(file);
        if (!platform::IsValidPluginIdentifier(id)) {
            delete item;
            throw std::runtime_error(
                QStringLiteral("'%1' ist kein gültiger Komponentenname").arg(id).toStdString());
        }
        if (findChild<QObject*>(id) != nullptr) {
            delete item;
            throw std::runtime_error(
                QStringLiteral("Eine Komponente mit der Bezeichnung %1 existiert bereits")
                    .arg(id)
                    .toStdString());
        }
        item->setObjectName(id);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, item] {
            try {
                PluginMenuClick(item);
            } catch (const std::exception& e) {
                platform::ShowError(this, QString::fromUtf8(e.what()));
            }
        });
        // 7.
        mnuPlugins->addAction(item);
    }
}

void TfrmViewer::PluginMenuClick(QAction* item) {
    const QString name = platform::PluginNameFromCaption(item->text());
    const QString file = platform::DecodePluginIdentifier(item->objectName());
    const QString path = QDir(platform::PluginDir()).filePath(file);

    if (platform::IsExePluginFile(file)) {
        // The caption is one argument of its own; no shell sees it. A program
        // that does not start is not reported.
        (void)platform::StartProgram(path, {windowTitle()});
        return;
    }

    bool refused = false;
    const platform::PluginRunResult run = platform::RunDllPlugin(
        path, platform::EncodeCp1252(name), [this, &refused]() -> std::optional<QByteArray> {
            auto bytes = SelectionForPlugin(synDoc->selectedText());
            refused = !bytes.has_value();
            return bytes;
        });
    if (refused) {
        // Handing the text over would lose characters, and the plug-in's
        // answer would replace the originals.
        platform::ShowMessage(
            this, QStringLiteral("Der markierte Text enthält Zeichen, die nicht an das "
                                 "Plugin übergeben werden können. Der Text bleibt unverändert."));
        return;
    }
    if (run.status != platform::PluginRunStatus::Ran) return;

    // One undoable edit; with nothing selected the text goes in at the caret.
    const QString replacement =
        WithLineBreaks(platform::DecodeCp1252(run.result), LineBreakText(synDoc->lineBreak()));
    synDoc->beginUndoAction();
    synDoc->replaceSelectedText(replacement);
    synDoc->endUndoAction();
}
