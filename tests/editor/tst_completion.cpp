#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "editor/frmviewer.h"
#include "platform/application.h"
#include "platform/completion_popup.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/text_file.h"

namespace {

using S = QsciScintillaBase;

QStringList Shown(const platform::CompletionPopup* popup) {
    QStringList out;
    for (int i = 0; i < popup->listWidget()->count(); ++i)
        out << popup->listWidget()->item(i)->text();
    return out;
}

QString Checked(TfrmViewer* w) {
    QString out;
    for (QAction* a : {w->mnuCompleterKeine, w->mnuCompleterPHP, w->mnuCompleterHTML})
        if (a->isChecked()) out += a->text();
    return out;
}

}  // namespace

class TestCompletion : public QObject {
    Q_OBJECT

    QTemporaryDir programDir;
    QByteArray savedProgramDir;
    QStringList errors;
    std::unique_ptr<platform::ScopedDialogHooks> hooks;
    QPointer<TfrmViewer> w;

    void WriteList(const char* name, const QByteArray& bytes) {
        QDir(programDir.path()).mkpath("complete");
        QFile f(programDir.filePath(QStringLiteral("complete/") + QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write list");
        f.write(bytes);
    }
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(w->synDoc, c.toLatin1());
    }

  private slots:
    void initTestCase() {
        // The shipped lists are checked below; the other tests use small lists of their own.
        savedProgramDir = qgetenv("QP_PROGRAM_DIR");
    }
    void init() {
        errors.clear();
        platform::DialogHooks d;
        d.error = [this](const QString&, const QString& text) { errors << text; };
        d.message = [](const QString&, const QString&) {};
        d.askYesNo = [](const QString&, const QString&) { return false; };
        hooks = std::make_unique<platform::ScopedDialogHooks>(d);
        qputenv("QP_PROGRAM_DIR", programDir.path().toLocal8Bit());
        WriteList("html.dat", "<a\r\n<abbr\r\n<b\r\n<A\r\n</a>\r\n&nbsp;\r\n");
        WriteList("php.dat", "echo\nempty\nexplode\nstrlen\n");
        w = new TfrmViewer;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->synDoc->setFocus();
    }
    void cleanup() {
        delete w;
        hooks.reset();
        qputenv("QP_PROGRAM_DIR", savedProgramDir);
    }

    void offAtStart() {
        QCOMPARE(Checked(w), QStringLiteral("keine"));
        QCOMPARE(w->synCompleter->editor(), nullptr);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synCompleter->popupWindow()->width(), 400);
        QCOMPARE(w->synCompleter->endOfTokenChars(), QStringLiteral("()[]. "));
        QFont title = w->synCompleter->titleLabel()->font();
        QVERIFY(title.bold());
        QCOMPARE(w->synCompleter->titleLabel()->palette().color(QPalette::WindowText),
                 QColor(0, 0, 128));
        QCOMPARE(w->synCompleter->titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    void modesSetTriggersDelayTitleAndLists_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("triggers");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("checked");
        QTest::newRow("html") << "html"
                              << "<&/!" << 1000 << "HTML" << 6 << "HTML";
        QTest::newRow("PHP in capitals")
            << "PHP"
            << "abcdefghijklmnopqrstuvwxyz" << 1500 << "PHP" << 4 << "PHP";
    }
    void modesSetTriggersDelayTitleAndLists() {
        QFETCH(QString, mode);
        QFETCH(QString, triggers);
        QFETCH(int, delay);
        QFETCH(QString, title);
        QFETCH(int, entries);
        QFETCH(QString, checked);
        w->SelectCompletion(mode);
        QCOMPARE(w->synCompleter->editor(), w->synDoc);
        QCOMPARE(w->synCompleter->triggerChars(), triggers);
        QCOMPARE(w->synCompleter->timerInterval(), delay);
        QCOMPARE(w->synCompleter->title(), title);
        QCOMPARE(w->synCompleter->itemList().size(), entries);
        QCOMPARE(w->synCompleter->insertList(), w->synCompleter->itemList());
        QCOMPARE(Checked(w), checked);
        w->mnuCompleterKeine->trigger();
        QCOMPARE(w->synCompleter->editor(), nullptr);
        QCOMPARE(Checked(w), QStringLiteral("keine"));
    }

    void triggerCharacterOpensThePopupAfterTheDelay() {
        w->mnuCompleterHTML->trigger();
        Type("x <");
        QVERIFY(w->synCompleter->timerActive());
        QVERIFY(!w->synCompleter->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(w->synCompleter->isOpen(), 3000);
        QCOMPARE(w->synCompleter->titleLabel()->text(), QStringLiteral("HTML"));
        QCOMPARE(Shown(w->synCompleter), QStringList({"<a", "<abbr", "<b", "<A", "</a>"}));
        // Typing on narrows the list, case-sensitively.
        Type("a");
        QTRY_COMPARE(Shown(w->synCompleter), QStringList({"<a", "<abbr"}));
        QTest::keyClick(w->synDoc, Qt::Key_Down);
        QTest::keyClick(w->synDoc, Qt::Key_Return);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("x <abbr"));
    }

    void wordEndsAtTheEndOfTokenCharacters() {
        w->mnuCompleterPHP->trigger();
        w->synDoc->SetTextBytes("f(ex");
        w->synDoc->SendScintilla(S::SCI_GOTOPOS, 4L);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(w->synCompleter->isOpen());
        QCOMPARE(w->synCompleter->CurrentInput(), QStringLiteral("ex"));
        QCOMPARE(Shown(w->synCompleter), QStringList({"explode"}));
        QTest::keyClick(w->synDoc, Qt::Key_Tab);
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("f(explode"));
        // Nothing matches: no popup.
        w->synDoc->SetTextBytes("zz");
        w->synDoc->SendScintilla(S::SCI_GOTOPOS, 2L);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!w->synCompleter->isOpen());
        // Escape closes without inserting.
        w->synDoc->SetTextBytes("e");
        w->synDoc->SendScintilla(S::SCI_GOTOPOS, 1L);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(Shown(w->synCompleter), QStringList({"echo", "empty", "explode"}));
        QTest::keyClick(w->synDoc, Qt::Key_Escape);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("e"));
    }

    void offAndTheUpperPaneNeverComplete() {
        w->mnuCompleterPHP->trigger();
        QTest::keyClicks(w->synMirror, "e");
        QVERIFY(!w->synCompleter->timerActive());
        w->mnuCompleterKeine->trigger();
        Type("e");
        QVERIFY(!w->synCompleter->timerActive());
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!w->synCompleter->isOpen());
    }

    void listsAreReadAgainEachTimeTheModeIsChosen() {
        w->mnuCompleterHTML->trigger();
        w->mnuCompleterPHP->trigger();
        WriteList("html.dat", "<a\n<neu\n");
        w->mnuCompleterHTML->trigger();
        QCOMPARE(w->synCompleter->itemList(), QStringList({"<a", "<neu"}));
    }

    void missingListStopsAfterTheSettings() {
        w->mnuCompleterHTML->trigger();
        QVERIFY(QFile::remove(programDir.filePath("complete/php.dat")));
        w->mnuCompleterPHP->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains("php.dat"));
        // Attached with the new settings, the old lists and check marks kept.
        QCOMPARE(w->synCompleter->editor(), w->synDoc);
        QCOMPARE(w->synCompleter->timerInterval(), 1500);
        QCOMPARE(w->synCompleter->title(), QStringLiteral("PHP"));
        QCOMPARE(w->synCompleter->itemList().size(), 6);
        QCOMPARE(Checked(w), QStringLiteral("HTML"));
        QVERIFY_THROWS_EXCEPTION(platform::FileError, w->SelectCompletion("php"));
    }

    void shippedListsAreComplete() {
        const QString dir = QString::fromLocal8Bit(savedProgramDir);
        if (dir.isEmpty()) QSKIP("QP_PROGRAM_DIR not set");
        const QStringList html =
            platform::CompletionPopup::ReadListFile(QDir(dir).filePath("complete/html.dat"));
        QStringList php =
            platform::CompletionPopup::ReadListFile(QDir(dir).filePath("complete/php.dat"));
        for (const char* entry : {"<div", "</div>", "<table", "href", "&nbsp;", "&auml;"})
            QVERIFY2(html.contains(QLatin1String(entry)), entry);
        for (const char* entry : {"function", "foreach", "$_SERVER", "$_POST", "str_replace",
                                  "array_map", "htmlspecialchars", "preg_match", "json_encode"})
            QVERIFY2(php.contains(QLatin1String(entry)), entry);
        QVERIFY(php.size() >= 1000);
        QCOMPARE(php.removeDuplicates(), 0);
        QCOMPARE(html.count(QString()), 0);
    }
};

int main(int argc, char** argv) {
    platform::PrepareApplicationStart();
    platform::Application app(argc, argv);
    TestCompletion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_completion.moc"
