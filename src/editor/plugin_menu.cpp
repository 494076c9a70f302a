// The plug-in menu: DLL and EXE plug-ins from the plugins folder.
#include "editor/plugin_menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/command_guard.h"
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

// How long a plug-in may run before the window says that it is running.
constexpr int kRunningNoticeMs = 1000;

// While a DLL plug-in runs, no window of the program takes input, so that
// nothing can change a text the plug-in's result is meant for: key presses
// are refused with a beep, clicks and closing are ignored. The windows still
// repaint. Escape ends the plug-in at once; after about a second a dialog says
// that the plug-in is running and offers "Abbrechen", which ends it too.
class PluginRunningGuard : public QObject {
  public:
    PluginRunningGuard(QWidget* window, const QString& pluginName, std::function<void()> abort)
        : window_(window), name_(pluginName), abort_(std::move(abort)) {
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        notice_.setSingleShot(true);
        connect(&notice_, &QTimer::timeout, this, &PluginRunningGuard::ShowDialog);
        notice_.start(kRunningNoticeMs);
    }

    ~PluginRunningGuard() override {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        delete dialog_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Close:
                break;
            default:
                return false;
        }
        if (InDialog(watched)) return false;
        if (e->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                abort_();
            else if (!static_cast<QKeyEvent*>(e)->isAutoRepeat())
                QApplication::beep();
        }
        // Accepted: no shortcut fires, the key press comes and is refused.
        // Ignored: a window asked to close stays open.
        if (e->type() == QEvent::ShortcutOverride)
            e->accept();
        else if (e->type() == QEvent::Close)
            e->ignore();
        return true;
    }

  private:
    bool InDialog(QObject* watched) const {
        if (!dialog_) return false;
        if (auto* w = qobject_cast<QWidget*>(watched)) return w->window() == dialog_;
        if (auto* win = qobject_cast<QWindow*>(watched)) return win == dialog_->windowHandle();
        return false;
    }

    void ShowDialog() {
        auto* dialog = new QDialog(window_);
        dialog->setObjectName(QStringLiteral("dlgPluginRunning"));
        dialog->setWindowTitle(platform::ApplicationTitle());
        dialog->setWindowModality(Qt::ApplicationModal);
        auto* label =
            new QLabel(QStringLiteral("Das Plugin „%1“ läuft noch.\n"
                                      "„Abbrechen“ beendet es; der Text bleibt dann unverändert.")
                           .arg(name_),
                       dialog);
        auto* bar = new QProgressBar(dialog);
        bar->setRange(0, 0);  // running, no end known
        auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
        cancel->setObjectName(QStringLiteral("btnAbbrechen"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(label);
        layout->addWidget(bar);
        layout->addLayout(buttons);
        // Escape in the dialog rejects it.
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        connect(dialog, &QDialog::rejected, this, [this] { abort_(); });
        dialog_ = dialog;
        dialog->show();
    }

    QWidget* window_;
    QString name_;
    std::function<void()> abort_;
    QTimer notice_;
    QPointer<QDialog> dialog_;
};

// The plug-in as messages name it: its name, or its file for a nameless one.
QString PluginTitle(const QString& name, const QString& file) {
    return name.isEmpty() ? file : name;
}

QString MiB(std::uint64_t bytes) {
    // German figures: "300,0".
    return QLocale(QLocale::German).toString(double(bytes) / double(1 << 20), 'f', 1);
}

}  // namespace

TPluginMenu::TPluginMenu(QWidget* window, QMenu* menu, platform::EditorControl& pane)
    : window_(window), menu_(menu), pane_(pane) {}

void TPluginMenu::ScanPlugins(const QString& mask, Kind kind) {
    const QString folder = platform::PluginDir();
    const QStringList files = platform::ListPluginFiles(folder, mask);
    QStringList paths;
    for (const QString& file : files) paths << QDir(folder).filePath(file);
    // All DLLs are described by one host before the first item is made.
    std::vector<platform::PluginInfo> infos;
    if (kind == Kind::Dll && !paths.isEmpty()) infos = platform::DescribeDllPlugins(paths);
    int slot = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        const QString& path = paths[i];
        // 1. The item, owned by this window, in the next slot.
        auto* item = new QAction(window_);
        if (slot < platform::kPluginSlotCount) platform::PluginMenuItems[slot] = item;
        ++slot;
        // 2.-5. Load it (an EXE only to see that it can run) and caption it.
        QString caption;
        if (kind == Kind::Dll) {
            const platform::PluginInfo& info = infos[std::size_t(i)];
            if (!info.loaded)
                platform::ShowMessage(window_, QStringLiteral("Fehler beim Laden der Plugins!"));
            caption = platform::DllPluginCaption(info);
        } else {
            if (!platform::IsRunnableExecutable(path)) {
                platform::ShowMessage(window_, QStringLiteral("Fehler beim Laden der Plugins!"));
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
        if (window_->findChild<QObject*>(id) != nullptr) {
            delete item;
            throw std::runtime_error(
                QStringLiteral("Eine Komponente mit der Bezeichnung %1 existiert bereits")
                    .arg(id)
                    .toStdString());
        }
        item->setObjectName(id);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, item] {
            platform::RunCommand(window_, [this, item] { PluginMenuClick(item); });
        });
        // 7.
        menu_->addAction(item);
    }
}

void TPluginMenu::PluginMenuClick(QAction* item) {
    const QString name = platform::PluginNameFromCaption(item->text());
    const QString file = platform::DecodePluginIdentifier(item->objectName());
    const QString path = QDir(platform::PluginDir()).filePath(file);

    if (platform::IsExePluginFile(file)) {
        // The caption is one argument of its own; no shell sees it. A program
        // that does not start is not reported.
        (void)platform::StartProgram(path, {window_->windowTitle()});
        return;
    }

    // Only one plug-in runs at a time; the windows take no input meanwhile.
    static bool running = false;
    if (running) return;
    running = true;
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running};

    // What the result is meant for: this text and this selection.
    const quint64 version = pane_.contentVersion();
    int selection[4];
    pane_.getSelection(&selection[0], &selection[1], &selection[2], &selection[3]);

    bool refused = false;
    platform::PluginCall call(path, platform::EncodeCp1252(name),
                              [this, &refused]() -> std::optional<QByteArray> {
                                  auto bytes = SelectionForPlugin(pane_.selectedText());
                                  refused = !bytes.has_value();
                                  return bytes;
                              });
    if (!call.finished()) {
        PluginRunningGuard guard(window_, PluginTitle(name, file), [&call] { call.Abort(); });
        QEventLoop loop;
        connect(&call, &platform::PluginCall::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const platform::PluginRunResult& run = call.result();
    const QString title = PluginTitle(name, file);
    switch (run.status) {
        case platform::PluginRunStatus::Ran:
            break;
        case platform::PluginRunStatus::Cancelled:
            if (refused) {
                // Handing the text over would lose characters, and the
                // plug-in's answer would replace the originals.
                platform::ShowMessage(
                    window_, QStringLiteral("Der markierte Text enthält Zeichen, die nicht an das "
                                            "Plugin übergeben werden können. Der Text bleibt "
                                            "unverändert."));
            }
            return;
        case platform::PluginRunStatus::Crashed:
            platform::ShowError(
                window_,
                QStringLiteral("Das Plugin „%1“ ist abgestürzt. Der Text bleibt unverändert.")
                    .arg(title));
            return;
        case platform::PluginRunStatus::TooLarge:
            platform::ShowError(window_,
                                QStringLiteral("Das Plugin „%1“ hat %2 MiB Text zurückgegeben, "
                                               "angenommen werden höchstens %3 MiB. Der Text "
                                               "bleibt unverändert.")
                                    .arg(title, MiB(run.length), MiB(run.limit)));
            return;
        case platform::PluginRunStatus::NoHost:
            // The host program is missing, or there was no memory for the text.
            platform::ShowError(window_, QStringLiteral("Das Plugin „%1“ konnte nicht gestartet "
                                                        "werden. Der Text bleibt unverändert.")
                                             .arg(title));
            return;
        default:
            // Not loadable, another name, no "pluginrun", or ended by the user.
            return;
    }
    int now[4];
    pane_.getSelection(&now[0], &now[1], &now[2], &now[3]);
    if (pane_.contentVersion() != version || !std::equal(now, now + 4, selection)) {
        // Nothing can edit while a plug-in runs; should anything have, the
        // result belongs to another text.
        platform::ShowError(window_, QStringLiteral("Der Text wurde geändert, während das Plugin "
                                                    "„%1“ lief. Sein Ergebnis wird verworfen.")
                                         .arg(title));
        return;
    }

    // One undoable edit; with nothing selected the text goes in at the caret.
    const QString replacement =
        WithLineBreaks(platform::DecodeCp1252(run.result), LineBreakText(pane_.lineBreak()));
    pane_.beginUndoAction();
    pane_.replaceSelectedText(replacement);
    pane_.endUndoAction();
}
