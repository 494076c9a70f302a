// Printing, browser registration, help and info of a real window.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "../support/unprivileged.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/program_dir.h"
#include "platform/registry_store.h"
#include "platform/shell_open.h"
#include "registry_sandbox.h"

namespace {

// Clicks the print, registration, help and info entries of a real window and checks their effects
// outside it. Each test gets its own registry folder and hooks that replace message boxes, the
// beep, opening a URL and the print dialog, recording each call in a shared Seen object. Printing
// goes to a PDF file, which is read back with the command line tools pdfinfo and pdftotext.
// Registration is checked in the registry store on disk. Hooks and sandbox must exist before the
// window acts and are taken down in reverse order.
const QString kEditorName =
    QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name");
const QString kNoExplorer = QStringLiteral(
    "Key HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer nicht gefunden. Aktion "
    "abgebrochen.");

// Shared between the test object and the hook lambdas, each of which holds its own reference.
struct Seen {
    QStringList messages;
    QStringList errors;
    QList<QUrl> opened;
    QStringList events;  // beep and message in the order they happened
    int printDialogs = 0;
};

// Extracts one page as text by giving the same number as first and last page; the final "-" sends
// the result to standard output. If pdftotext is not installed the result is empty, so the tests
// fail on their content checks.
QString PdfText(const QString& pdf, int page) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    // Reads the number from the "Pages:" line of pdfinfo. Without that line, as for a missing or
    // broken file, the result is -1 and matches no expected count.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

class TestPrint : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<windowtest::RegistrySandbox> dir_;
    std::shared_ptr<Seen> seen_;
    std::unique_ptr<platform::ScopedDialogHooks> dialogs_;
    std::unique_ptr<platform::ScopedShellHooks> shell_;
    // Read when the dialog hook is called, not when it is installed, so a test can still change it
    // after init().
    bool acceptPrint_ = true;
    QString pdf_;

    QString RegistryDir() const { return dir_->RegistryDir(); }

    platform::RegistryStore Store() const { return dir_->Store(); }

    // Registration refuses to work without this key, so tests that expect it to succeed create the
    // key first. Save() puts it on disk, where the window's own store finds it.
    void WithExplorerKey() {
        platform::RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), RegistryDir());
        s.CreateKey(QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"));
        QVERIFY(s.Save());
    }

  private slots:
    void init() {
        dir_ = std::make_unique<windowtest::RegistrySandbox>();
        QVERIFY(dir_->isValid());
        pdf_ = dir_->filePath(QStringLiteral("out.pdf"));
        acceptPrint_ = true;
        seen_ = std::make_shared<Seen>();
        auto seen = seen_;
        platform::DialogHooks d;
        d.message = [seen](const QString&, const QString& text) {
            seen->messages << text;
            seen->events << QStringLiteral("message");
        };
        d.error = [seen](const QString&, const QString& text) { seen->errors << text; };
        d.askYesNo = [](const QString&, const QString&) { return false; };
        dialogs_ = std::make_unique<platform::ScopedDialogHooks>(std::move(d));
        platform::ShellHooks s;
        // Reports failure and starts nothing, so no help viewer opens during a test run.
        s.open = [seen](const QUrl& url) {
            seen->opened << url;
            return false;
        };
        s.beep = [seen] { seen->events << QStringLiteral("beep"); };
        // The dialog's choice: a PDF file on A4 without margins (297 mm high).
        s.printDialog = [this, seen](QPrinter& printer) {
            ++seen->printDialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf_);
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
            return acceptPrint_;
        };
        shell_ = std::make_unique<platform::ScopedShellHooks>(std::move(s));
    }

    void cleanup() {
        // The print hook uses members of this object, so the hooks go before the sandbox folder.
        shell_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    // A document of one empty line has an empty text.
    void emptyTextIsNotPrinted() {
        TfrmViewer w;
        w.synDoc->setText(QString());
        w.mnuPrintClick();
        QCOMPARE(seen_->messages, QStringList{QStringLiteral("Kein Text zum Drucken vorhanden !")});
        // The check for text comes before the dialog; the user is not asked for a printer first.
        QCOMPARE(seen_->printDialogs, 0);
        QVERIFY(!QFile::exists(pdf_));
    }

    void cancelledDialogPrintsNothing() {
        TfrmViewer w;
        w.synDoc->setText(QStringLiteral("text"));
        acceptPrint_ = false;
        w.mnuPrintClick();
        QCOMPARE(seen_->printDialogs, 1);
        QVERIFY(!QFile::exists(pdf_));
        QVERIFY(seen_->messages.isEmpty());
    }

    void printsTheLowerPaneOnNumberedPages() {
        TfrmViewer w;
        QStringList lines;
        for (int i = 1; i <= 100; ++i) lines << QStringLiteral("Zeile %1").arg(i);
        w.synDoc->setText(lines.join(QStringLiteral("\r\n")));
        // Gives the upper pane a text of its own, so that printing the wrong pane would show.
        w.synMirror->setText(QStringLiteral("OBERER BEREICH"));
        DocumentModified = false;
        w.mnuPrintClick();
        QVERIFY(seen_->messages.isEmpty());
        QVERIFY(seen_->errors.isEmpty());
        QCOMPARE(PdfPages(pdf_), 2);
        const QString one = PdfText(pdf_, 1);
        const QString two = PdfText(pdf_, 2);
        QVERIFY2(one.trimmed().startsWith(QStringLiteral("Seite 1\n")), qPrintable(one.left(60)));
        QVERIFY(one.contains(QStringLiteral("Zeile 89\n")));
        QVERIFY(!one.contains(QStringLiteral("Zeile 90")));
        QVERIFY2(two.trimmed().startsWith(QStringLiteral("Seite 2\n")), qPrintable(two.left(60)));
        QVERIFY(two.contains(QStringLiteral("Zeile 90\n")));
        QVERIFY(two.contains(QStringLiteral("Zeile 100")));
        QVERIFY(!(one + two).contains(QStringLiteral("OBERER")));
        // Printing changes nothing.
        QCOMPARE(DocumentModified, false);
    }

    void twoEmptyLinesPrintOnlyTheHeader() {
        TfrmViewer w;
        // One line break makes two empty lines. The text is not empty then, so printing goes
        // ahead, unlike in emptyTextIsNotPrinted().
        w.synDoc->setText(QStringLiteral("\r\n"));
        w.mnuPrintClick();
        QVERIFY(seen_->messages.isEmpty());
        QCOMPARE(PdfPages(pdf_), 1);
        QCOMPARE(PdfText(pdf_, 1).simplified(), QStringLiteral("Seite 1"));
    }

    void registrationIsASwitch() {
        WithExplorerKey();
        TfrmViewer w;
        const QString program = QCoreApplication::applicationFilePath();
        w.mnuIEClick();
        QCOMPARE(Store().ReadValue(kEditorName), std::optional<QString>(program));
        w.mnuIEClick();
        // Switching off removes the value alone; the key that held it stays, as the next check
        // shows.
        QVERIFY(!Store().KeyExists(kEditorName));
        QVERIFY(Store().KeyExists(
            QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor")));
        w.mnuIEClick();
        QCOMPARE(Store().ReadValue(kEditorName), std::optional<QString>(program));
        QVERIFY(seen_->messages.isEmpty());
    }

    void registrationReplacesAnotherProgram() {
        {
            // The inner block ends this store before the window opens its own on the same file.
            platform::RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), RegistryDir());
            s.WriteValue(kEditorName, QStringLiteral("C:\\Windows\\notepad.exe"));
            QVERIFY(s.Save());
        }
        TfrmViewer w;
        w.mnuIEClick();
        // Another program's entry is taken over, not switched off: the click compares the value
        // with this program's path instead of asking whether there is one.
        QCOMPARE(Store().ReadValue(kEditorName),
                 std::optional<QString>(QCoreApplication::applicationFilePath()));
        QVERIFY(seen_->messages.isEmpty());
    }

    void registrationNeedsTheExplorerKey() {
        TfrmViewer w;
        w.mnuIEClick();
        QCOMPARE(seen_->messages, QStringList{kNoExplorer});
        // The refusal must not leave an empty store file behind.
        QVERIFY(!QFile::exists(RegistryDir() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")));
    }

    void registrationWithoutWriteAccessDoesNothing() {
        // Permission bits do not hold back root, so the locked folder below means something just
        // for an ordinary user.
        QP_QTEST_AS_UNPRIVILEGED_USER();
        WithExplorerKey();
        const QString file = RegistryDir() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QFile::setPermissions(RegistryDir(), QFile::ReadOwner | QFile::ExeOwner);
        TfrmViewer w;
        w.mnuIEClick();
        // Write access is restored before the first check, because a failing check leaves the
        // function at once and the sandbox could then not be deleted.
        QFile::setPermissions(RegistryDir(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(seen_->messages.isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void failedWriteIsReported() {
        QP_QTEST_AS_UNPRIVILEGED_USER();
        // The store file is a link into a folder that cannot be written: the
        // key opens, writing the value fails.
        QTemporaryDir elsewhere;
        // The real store file lies outside the sandbox and is reached through the link, so reading
        // works while its own folder refuses new files.
        platform::RegistryStore real(QStringLiteral("HKEY_LOCAL_MACHINE"), elsewhere.path());
        real.CreateKey(QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"));
        QVERIFY(real.Save());
        QVERIFY(QDir().mkpath(RegistryDir()));
        QVERIFY(QFile::link(real.FilePath(),
                            RegistryDir() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg")));
        QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::ExeOwner);
        TfrmViewer w;
        w.mnuIEClick();
        QFile::setPermissions(elsewhere.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(seen_->messages.size(), 1);
        // The fixed part is 47 characters long, so a longer text means that a reason follows. Its
        // wording is not compared.
        QVERIFY2(seen_->messages[0].startsWith(
                     QStringLiteral("Kann nicht auf die Registry zugreifen. Fehler: ")) &&
                     seen_->messages[0].size() > 47,
                 qPrintable(seen_->messages[0]));
    }

    void helpOpensTheFileBesideTheProgram() {
        const QString cwd = QDir::currentPath();
        // Moves the current folder away from the program, so that a path built from it would
        // differ from the expected one.
        QVERIFY(QDir::setCurrent(dir_->path()));
        TfrmViewer w;
        w.mnuHilfeClick();
        // Restored before the comparison, which returns early on failure and would leave later
        // tests in a deleted folder.
        QDir::setCurrent(cwd);
        QCOMPARE(seen_->opened, QList<QUrl>{QUrl::fromLocalFile(platform::ProgramDir() +
                                                                QStringLiteral("/Quillpad.chm"))});
        // The opener failed (the file is not there): nothing is shown.
        QVERIFY(seen_->messages.isEmpty());
        QVERIFY(seen_->errors.isEmpty());
    }

    void infoBeepsAndShowsThreeLines() {
        TfrmViewer w;
        w.mnuTavrelClick();
        // The events are kept in one list because two separate ones could not show that the beep
        // comes first.
        QCOMPARE(seen_->events, (QStringList{QStringLiteral("beep"), QStringLiteral("message")}));
        // value(0) gives an empty string when no message came, so the test fails at the line count
        // instead of indexing an empty list.
        const QStringList lines = seen_->messages.value(0).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Corvane 0.1"));
        QCOMPARE(lines[1], QString());
        QVERIFY(lines[2].endsWith(QLatin1Char('.')) && lines[2].contains(QStringLiteral("Editor")));
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
