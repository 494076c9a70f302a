// The browser registration of a real window, with its desktop side: the
// user's default applications in a temporary XDG_CONFIG_HOME.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "../support/data_rows.h"
#include "../support/files.h"
#include "../support/unprivileged.h"
#include "editor/frmviewer.h"
#include "platform/desktop_defaults.h"
#include "platform/dialogs.h"
#include "platform/registry_store.h"
#include "registry_sandbox.h"

using testsupport::ReadAll;

namespace {

using testsupport::AddRow;

const QString kExplorer = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer");
const QString kEditorName = kExplorer + QStringLiteral("\\View Source Editor\\Editor Name");
const QString kOurs = QStringLiteral("quillpad-quelltext.desktop");

// A user's list as desktops leave it: comments, other groups, some defaults of
// the source types and some of other types.
const QByteArray kUserList =
    "# von Hand gepflegt\n"
    "[Added Associations]\n"
    "text/html=firefox-esr.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "text/html=firefox-esr.desktop\n"
    "image/png=eog.desktop;\n"
    "text/x-java=org.gnome.gedit.desktop;code.desktop;\n"
    "\n"
    "[Removed Associations]\n"
    "text/css=vim.desktop;\n";

void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(testsupport::WriteAll(path, bytes));
}

}  // namespace

class TestRegistration : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<windowtest::RegistrySandbox> dir_;
    std::unique_ptr<platform::ScopedDialogHooks> dialogs_;
    QStringList messages_;

    QString RegistryDir() const { return dir_->RegistryDir(); }
    QString MimeApps() const { return dir_->filePath(QStringLiteral("config/mimeapps.list")); }

    platform::RegistryStore Store() const { return dir_->Store(); }

    void WriteStore(const std::optional<QString>& editor) {
        platform::RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), RegistryDir());
        s.CreateKey(kExplorer);
        if (editor) s.WriteValue(kEditorName, *editor);
        QVERIFY(s.Save());
    }

    static std::optional<QString> DefaultOf(const QString& type) {
        platform::MimeAppsList list;
        if (!list.Load()) return QStringLiteral("<unlesbar>");
        return list.Default(type);
    }

  private slots:
    void init() {
        dir_ = std::make_unique<windowtest::RegistrySandbox>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        platform::DialogHooks d;
        d.message = [this](const QString&, const QString& text) { messages_ << text; };
        d.askYesNo = [](const QString&, const QString&) { return false; };
        dialogs_ = std::make_unique<platform::ScopedDialogHooks>(std::move(d));
    }

    void cleanup() {
        dialogs_.reset();
        dir_.reset();
    }

    // Both uses, starting from no registration or from another program's: the
    // first makes Quillpad the default for the ten types, the second gives the
    // user's list back byte for byte.
    void switchSetsAndRestoresTheDefaults_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("list");
        AddRow("fresh, no list", QString(), QByteArray());
        AddRow("fresh, user's list", QString(), kUserList);
        AddRow("another program, user's list",
               QStringLiteral("C:\\Programme\\Notepad++\\notepad++.exe"), kUserList);
    }
    void switchSetsAndRestoresTheDefaults() {
        QFETCH(QString, before);
        QFETCH(QByteArray, list);
        WriteStore(before.isEmpty() ? std::nullopt : std::optional<QString>(before));
        if (!list.isEmpty()) WriteAll(MimeApps(), list);
        const QString program = QCoreApplication::applicationFilePath();

        TfrmViewer w;
        w.mnuIEClick();
        QCOMPARE(messages_, QStringList());
        QCOMPARE(Store().ReadValue(kEditorName), std::optional<QString>(program));
        for (const QString& type : platform::SourceMimeTypes()) {
            QCOMPARE(DefaultOf(type), std::optional<QString>(kOurs));
        }
        // Everything else in the list stays.
        const QString now = QString::fromUtf8(ReadAll(MimeApps()));
        if (!list.isEmpty()) {
            QVERIFY(now.contains(QStringLiteral("image/png=eog.desktop;\n")));
            QVERIFY(now.startsWith(QStringLiteral(
                "# von Hand gepflegt\n[Added Associations]\ntext/html=firefox-esr.desktop;\n")));
            QVERIFY(
                now.endsWith(QStringLiteral("[Removed Associations]\ntext/css=vim.desktop;\n")));
        }
        // The entry starts this very program with the file.
        const QString entry = QString::fromUtf8(ReadAll(platform::ViewerDesktopEntryPath()));
        QVERIFY2(entry.contains(QStringLiteral("\nExec=") + program + QStringLiteral(" %f\n")),
                 qPrintable(entry));
        // The desktop's own lookup finds it, where the tool is installed.
        if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
            QProcess q;
            q.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("text/x-pascal")});
            QVERIFY(q.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(q.readAllStandardOutput()).trimmed(), kOurs);
        }

        w.mnuIEClick();
        QCOMPARE(messages_, QStringList());
        QVERIFY(!Store().KeyExists(kEditorName));
        QVERIFY(
            !Store().KeyExists(QStringLiteral("SOFTWARE\\Quillpad\\Vorherige Standardprogramme")));
        QCOMPARE(ReadAll(MimeApps()), list);
        QVERIFY(!QFile::exists(platform::ViewerDesktopEntryPath()));
    }

    // A default the user chose while Quillpad was registered is kept on
    // removal, and a registration from another program folder keeps the
    // memory of the defaults from before the first one.
    void removalKeepsLaterChoicesAndFirstMemory() {
        WriteStore(std::nullopt);
        WriteAll(MimeApps(), kUserList);
        TfrmViewer w;
        w.mnuIEClick();
        platform::MimeAppsList list;
        QVERIFY(list.Load());
        list.SetDefault(QStringLiteral("text/css"), QStringLiteral("kate.desktop;"));
        // A desktop that rewrote our value as a list still counts as ours.
        list.SetDefault(QStringLiteral("text/x-java"), kOurs + QStringLiteral(";vim.desktop;"));
        QVERIFY(list.Save());
        // Another Quillpad (for example the installed one) took the key over.
        {
            platform::RegistryStore s = Store();
            s.WriteValue(kEditorName, QStringLiteral("/usr/lib/quillpad/Quillpad"));
            QVERIFY(s.Save());
        }
        w.mnuIEClick();  // registers this program again
        QCOMPARE(DefaultOf(QStringLiteral("text/html")), std::optional<QString>(kOurs));
        w.mnuIEClick();  // removes it
        QCOMPARE(messages_, QStringList());
        QCOMPARE(DefaultOf(QStringLiteral("text/html")),
                 std::optional<QString>(QStringLiteral("firefox-esr.desktop")));
        QCOMPARE(DefaultOf(QStringLiteral("text/x-java")),
                 std::optional<QString>(QStringLiteral("org.gnome.gedit.desktop;code.desktop;")));
        QCOMPARE(DefaultOf(QStringLiteral("text/css")),
                 std::optional<QString>(QStringLiteral("kate.desktop;")));
        QCOMPARE(DefaultOf(QStringLiteral("application/x-php")), std::nullopt);
    }

    // A list that cannot be read: a message, and neither the store nor the
    // list changes.
    void unreadableListChangesNothing() {
        WriteStore(std::nullopt);
        QVERIFY(QDir().mkpath(MimeApps()));  // a folder where the file belongs
        const QByteArray store = ReadAll(Store().FilePath());
        TfrmViewer w;
        w.mnuIEClick();
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(MimeApps()), qPrintable(messages_[0]));
        QCOMPARE(ReadAll(Store().FilePath()), store);
    }

    // A store folder that may not be read is reported as such, not as a
    // missing key.
    void unreadableStoreIsReported() {
        QP_QTEST_AS_UNPRIVILEGED_USER();
        WriteStore(std::nullopt);
        QVERIFY(QFile::setPermissions(RegistryDir(), QFile::WriteOwner));
        TfrmViewer w;
        w.mnuIEClick();
        QVERIFY(QFile::setPermissions(RegistryDir(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(
            messages_[0].contains(QStringLiteral("kann nicht gelesen werden: Zugriff verweigert")),
            qPrintable(messages_[0]));
        QCOMPARE(DefaultOf(QStringLiteral("text/html")), std::nullopt);
    }

    // The first start creates the browser's key; a store the user has written
    // before is left alone.
    void firstStartCreatesTheBrowserKey() {
        CreateBrowserKeyOnFirstStart();
        QVERIFY(Store().KeyExists(kExplorer));
        TfrmViewer w;
        w.mnuIEClick();
        QCOMPARE(messages_, QStringList());
        QCOMPARE(Store().ReadValue(kEditorName),
                 std::optional<QString>(QCoreApplication::applicationFilePath()));

        platform::RegistryStore s = Store();
        s.DeleteKey(QStringLiteral("SOFTWARE\\Microsoft"));
        QVERIFY(s.Save());
        CreateBrowserKeyOnFirstStart();
        QVERIFY(!Store().KeyExists(kExplorer));
    }
};

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
