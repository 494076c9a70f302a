// Registration as the browser's source viewer, help and info.
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "editor/frmviewer.h"
#include "platform/desktop_defaults.h"
#include "platform/dialogs.h"
#include "platform/program_dir.h"
#include "platform/registry_store.h"
#include "platform/shell_open.h"

namespace {

const QString kExplorerKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer");
const QString kEditorNameKey =
    QStringLiteral("\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name");
const QString kDefaultsFailed =
    QStringLiteral("Die Standardprogramme für Quelltexte können nicht gesetzt werden: ");

}  // namespace

namespace {

// Where the registration remembers the user's defaults it replaced, one value
// per MIME type; "" stands for "no default of the user's own".
const QString kPreviousDefaultsKey =
    QStringLiteral("\\SOFTWARE\\Quillpad\\Vorherige Standardprogramme");

// Whether a default names the viewer entry first; desktops may have rewritten
// the value as a list ("id.desktop;").
bool NamesViewer(const std::optional<QString>& value) {
    return value && value->split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0).trimmed() ==
                        platform::ViewerDesktopId();
}

// Makes the viewer entry the user's default for every source type and
// remembers what it replaces. A default that already is ours keeps the
// memory of an earlier registration.
void TakeSourceDefaults(platform::RegistryStore& store, platform::MimeAppsList& apps) {
    for (const QString& type : platform::SourceMimeTypes()) {
        const std::optional<QString> current = apps.Default(type);
        if (!NamesViewer(current))
            store.WriteValue(kPreviousDefaultsKey, current.value_or(QString()), type);
        apps.SetDefault(type, platform::ViewerDesktopId());
    }
}

// Gives every type that still names the viewer entry its remembered default
// back; types the user has changed since stay as they are.
void RestoreSourceDefaults(platform::RegistryStore& store, platform::MimeAppsList& apps) {
    for (const QString& type : platform::SourceMimeTypes()) {
        if (!NamesViewer(apps.Default(type))) continue;
        apps.SetDefault(type, store.ReadValue(kPreviousDefaultsKey, type));
    }
    store.DeleteKey(kPreviousDefaultsKey);
}

}  // namespace

// A switch: registers the program as the browser's source viewer, removes its
// own registration, or replaces another program's. While registered, the
// program is also the user's default application for the source types, the
// way the desktop's file managers and browsers look it up.
void TfrmViewer::mnuIEClick() {
    platform::RegistryStore hklm(QStringLiteral("HKEY_LOCAL_MACHINE"));
    // Held up to the end, so that a second process cannot interleave its own
    // change between our load and save. Without it the store cannot be
    // written, which CanWrite below finds.
    const platform::RegistryStore::UpdateLock lock(hklm);
    QString error;
    if (!hklm.Load(&error)) {
        platform::ShowMessage(this, error);
        return;
    }
    if (!hklm.KeyExists(kExplorerKey)) {
        platform::ShowMessage(
            this, QStringLiteral("Key HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer "
                                 "nicht gefunden. Aktion abgebrochen."));
        return;
    }
    // A key that cannot be opened for writing: nothing happens.
    if (!lock.Held() || !hklm.CanWrite()) return;

    platform::MimeAppsList apps;
    if (!apps.Load(&error)) {
        platform::ShowMessage(this, error);
        return;
    }
    const platform::MimeAppsList appsBefore = apps;
    const QString program = QCoreApplication::applicationFilePath();
    const bool registered =
        hklm.KeyExists(kEditorNameKey) && hklm.ReadValue(kEditorNameKey) == program;
    if (registered) {
        hklm.DeleteKey(kEditorNameKey);
        RestoreSourceDefaults(hklm, apps);
    } else {
        hklm.WriteValue(kEditorNameKey, program);
        TakeSourceDefaults(hklm, apps);
        if (!platform::WriteViewerDesktopEntry(program, &error)) {
            platform::ShowMessage(this, kDefaultsFailed + error);
            return;
        }
    }
    if (!apps.Save(&error)) {
        platform::ShowMessage(this, kDefaultsFailed + error);
        return;
    }
    if (!hklm.Save(&error)) {
        // The defaults follow the store: put them back as they were.
        (void)appsBefore.Save();
        platform::ShowMessage(
            this, QStringLiteral("Kann nicht auf die Registry zugreifen. Fehler: ") + error);
        return;
    }
    if (registered) (void)platform::RemoveViewerDesktopEntry(nullptr);
}

void CreateBrowserKeyOnFirstStart() {
    platform::RegistryStore hklm(QStringLiteral("HKEY_LOCAL_MACHINE"));
    const platform::RegistryStore::UpdateLock lock(hklm);
    // Only a store that was never written is new; one the user changed stays.
    if (!lock.Held() || QFileInfo::exists(hklm.FilePath()) || !hklm.Load()) return;
    hklm.CreateKey(kExplorerKey);
    (void)hklm.Save();
}

void TfrmViewer::mnuHilfeClick() {
    // Beside the program, whatever the current folder; a missing file is not reported.
    (void)platform::OpenWithDesktop(
        QUrl::fromLocalFile(platform::ProgramFile(QStringLiteral("Quillpad.chm"))));
}

void TfrmViewer::mnuTavrelClick() {
    platform::Beep();
    platform::ShowMessage(
        this, QStringLiteral("Corvane 0.1\n\nDieses Programm eignet sich hervorragend als "
                             "Textbetrachter und Editor, zum Beispiel innerhalb eines "
                             "Dateimanagers."));
}
