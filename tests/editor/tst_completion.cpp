/*
 * Tests code completion in the viewer window: choosing a mode, opening and filtering the popup,
 * closing it, inserting an entry, and drawing formatted entries. Before each test, init() writes
 * small word lists into a temporary program folder, points QP_PROGRAM_DIR at it and opens a new
 * window; cleanup() undoes this. Tests then choose a mode by menu or by SelectCompletion, send
 * keys and clicks to the editor, and compare popup state and document bytes. A test that needs
 * other entries rewrites a list file before it chooses the mode, since the mode change is what
 * loads it.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include "../support/data_rows.h"
#include "../support/files.h"
#include "editor/frmviewer.h"
#include "platform/application.h"
#include "platform/completion_popup.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/text_file.h"
#include "window_fixture.h"

namespace {

using testsupport::AddRow;

// Reads the rows of the list widget, not itemList(), so the result is what the current word has
// left in the popup.
QStringList Shown(const platform::CompletionPopup* popup) {
    QStringList out;
    for (int i = 0; i < popup->listWidget()->count(); ++i)
        out << popup->listWidget()->item(i)->text();
    return out;
}

// The runs of a formatted entry in short: "{B}" and the like for styles,
// "#rrggbb" for a colour, "|" for a column step, "_n" for blank space.
QString Describe(const std::vector<platform::FormattedRun>& runs) {
    // Column steps and blank space are handled first and hide any style or colour on such a run. A
    // bold, underlined red "x" reads "{BU}#ff0000x".
    QStringList out;
    for (const platform::FormattedRun& r : runs) {
        if (r.nextColumn) {
            out << QStringLiteral("|");
            continue;
        }
        if (r.space) {
            out << QStringLiteral("_") + QString::number(r.space);
            continue;
        }
        QString flags;
        if (r.bold) flags += 'B';
        if (r.italic) flags += 'I';
        if (r.underline) flags += 'U';
        if (r.strikeOut) flags += 'S';
        QString run;
        if (!flags.isEmpty()) run += '{' + flags + '}';
        if (r.colour.isValid()) run += r.colour.name();
        out << run + r.text;
    }
    return out.join(' ');
}

// Joins the texts of the checked entries, so two entries checked at once would give "PHPHTML" and
// none an empty string; a single comparison thus also proves that the others are off.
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
    // Taken once before init() first overwrites the variable. cleanup() writes it back, and
    // shippedListsAreComplete() finds the real lists through it.
    QByteArray savedProgramDir;
    windowtest::Dialogs dialogs;  // recorded; every question is answered with no
    std::unique_ptr<platform::ScopedDialogHooks> hooks;
    QPointer<TfrmViewer> w;

    // Replaces the whole file. A window that has already loaded the list keeps its old entries
    // until the mode is chosen again.
    void WriteList(const char* name, const QByteArray& bytes) {
        QDir(programDir.path()).mkpath("complete");
        const QString path = programDir.filePath(QStringLiteral("complete/") + QLatin1String(name));
        if (!testsupport::WriteAll(path, bytes)) qFatal("cannot write list");
    }
    // Sends one key click per character, so the completer sees typing; SetTextBytes is used where
    // only the content matters.
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(w->synDoc, c.toLatin1());
    }

  private slots:
    void initTestCase() {
        // The shipped lists are checked below; the other tests use small lists of their own.
        savedProgramDir = qgetenv("QP_PROGRAM_DIR");
    }
    void init() {
        // The records are renewed before the hooks are made from them, and hooks, folder and lists
        // are in place before the window is built, so its start already runs against them.
        dialogs = windowtest::Dialogs();
        hooks = std::make_unique<platform::ScopedDialogHooks>(dialogs.Hooks());
        qputenv("QP_PROGRAM_DIR", programDir.path().toLocal8Bit());
        // The two lists end their lines differently, CRLF here and LF in php.dat, so both forms
        // are read. "<a" beside "<A" lets a test show that case counts.
        WriteList("html.dat", "<a\r\n<abbr\r\n<b\r\n<A\r\n</a>\r\n&nbsp;\r\n");
        WriteList("php.dat", "echo\nempty\nexplode\nstrlen\n");
        w = new TfrmViewer;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->synDoc->setFocus();
    }
    void cleanup() {
        // The window goes first, while the dialog hooks are still installed, so a dialog raised
        // during its destruction would still be caught.
        delete w;
        hooks.reset();
        qputenv("QP_PROGRAM_DIR", savedProgramDir);
    }

    void offAtStart() {
        QCOMPARE(Checked(w), QStringLiteral("keine"));
        QCOMPARE(w->synCompleter->editor(), nullptr);
        // With no editor attached, the shortcut that opens the popup in the other tests must do
        // nothing.
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synCompleter->popupWindow()->width(), 400);
        QCOMPARE(w->synCompleter->endOfTokenChars(), QStringLiteral("()[]. "));
        QFont title = w->synCompleter->titleLabel()->font();
        QVERIFY(title.bold());
        QCOMPARE(w->synCompleter->titleLabel()->palette().color(QPalette::WindowText),
                 QColor(0, 0, 128));
        // The alignment also carries a vertical flag, so only the horizontal bit is compared.
        QCOMPARE(w->synCompleter->titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    void modesSetTriggersDelayTitleAndLists_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("triggers");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("checked");
        // The entry counts are those of the lists from init(): six lines for HTML, four for PHP,
        // with no extra entry for the line break at the end. The capitals in the second row show
        // that the mode name is matched whatever its case.
        AddRow("html", "html", "<&/!", 1000, "HTML", 6, "HTML");
        AddRow("PHP in capitals", "PHP", "abcdefghijklmnopqrstuvwxyz", 1500, "PHP", 4, "PHP");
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
        // What is shown and what is inserted come from the same lines, so a row stands for the
        // text at the same index.
        QCOMPARE(w->synCompleter->insertList(), w->synCompleter->itemList());
        QCOMPARE(Checked(w), checked);
        w->mnuCompleterKeine->trigger();
        QCOMPARE(w->synCompleter->editor(), nullptr);
        QCOMPARE(Checked(w), QStringLiteral("keine"));
    }

    void triggerCharacterOpensThePopupAfterTheDelay() {
        w->mnuCompleterHTML->trigger();
        // The blank ends the previous word, so the word being completed is just "<". That
        // character is also an HTML trigger and starts the timer.
        Type("x <");
        QVERIFY(w->synCompleter->timerActive());
        QVERIFY(!w->synCompleter->isOpen());
        // The HTML delay is 1000 ms; the limit of 3000 leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(w->synCompleter->isOpen(), 3000);
        QCOMPARE(w->synCompleter->titleLabel()->text(), QStringLiteral("HTML"));
        // Five of the six entries begin with "<"; "&nbsp;" does not and is left out.
        QCOMPARE(Shown(w->synCompleter), QStringList({"<a", "<abbr", "<b", "<A", "</a>"}));
        // Typing on narrows the list, case-sensitively.
        Type("a");
        // The word is now "<a", which drops "<b", "</a>" and also "<A".
        QTRY_COMPARE(Shown(w->synCompleter), QStringList({"<a", "<abbr"}));
        // Down moves from the first row to "<abbr". Return then replaces the typed "<a" instead of
        // adding to it, and puts no line break into the text.
        QTest::keyClick(w->synDoc, Qt::Key_Down);
        QTest::keyClick(w->synDoc, Qt::Key_Return);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("x <abbr"));
    }

    void wordEndsAtTheEndOfTokenCharacters() {
        w->mnuCompleterPHP->trigger();
        w->synDoc->SetTextBytes("f(ex");
        // The caret stands behind "ex". The bracket is one of the end-of-token characters, so the
        // word starts after it and "f(" survives the insertion.
        w->synDoc->GotoPosition(4L);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(w->synCompleter->isOpen());
        QCOMPARE(w->synCompleter->CurrentInput(), QStringLiteral("ex"));
        QCOMPARE(Shown(w->synCompleter), QStringList({"explode"}));
        QTest::keyClick(w->synDoc, Qt::Key_Tab);
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("f(explode"));
        // Nothing matches: no popup.
        w->synDoc->SetTextBytes("zz");
        w->synDoc->GotoPosition(2L);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!w->synCompleter->isOpen());
        // Escape closes without inserting.
        w->synDoc->SetTextBytes("e");
        w->synDoc->GotoPosition(1L);
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        // Three of the four PHP entries begin with "e"; "strlen" is filtered out.
        QCOMPARE(Shown(w->synCompleter), QStringList({"echo", "empty", "explode"}));
        QTest::keyClick(w->synDoc, Qt::Key_Escape);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("e"));
    }

    // The issue seen by users: with the popup open on one line, a click
    // into another line must close it, so that Enter only breaks the line.
    void clickElsewhereClosesThePopupAndEnterInsertsNothing() {
        WriteList("html.dat", "<!DOCTYPE html>\r\n<a\r\n");
        w->mnuCompleterHTML->trigger();
        // The popup belongs to the "<" on the last line, five lines below the place clicked later,
        // so an entry inserted at either place would show in the final comparison.
        w->synDoc->SetTextBytes("abab\r\nzwei\r\ndrei\r\nvier\r\nfuenf\r\n<");
        w->synDoc->GotoPosition(w->synDoc->textLength());
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(w->synCompleter->isOpen());
        QCOMPARE(Shown(w->synCompleter), QStringList({"<!DOCTYPE html>", "<a"}));

        const long pos = 4;  // after "abab"
        const QRect at = w->synDoc->CharacterRect(pos);
        // One pixel right of the character's left edge and halfway down its height, so the click
        // puts the caret before that character, at position 4.
        QTest::mouseClick(w->synDoc->viewport(), Qt::LeftButton, {},
                          QPoint(at.x() + 1, at.y() + at.height() / 2));
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synDoc->caretPosition(), pos);
        QTest::keyClick(w->synDoc, Qt::Key_Return);
        // The only difference from the start is one more CRLF after "abab"; the "<" at the end is
        // still unfinished.
        QCOMPARE(w->synDoc->TextBytes(),
                 QByteArray("abab\r\n\r\nzwei\r\ndrei\r\nvier\r\nfuenf\r\n<"));
    }

    // However the caret or the focus leaves the word, the popup closes; an
    // entry chosen afterwards replaces nothing.
    void leavingTheWordClosesThePopup_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"click on the menu bar", "focus elsewhere", "Home key",
                                "caret moved by a command", "caret moved unnoticed"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void leavingTheWordClosesThePopup() {
        // Each way starts from the same state, the popup open for "<a" at the end of "ab <a", and
        // must leave the text byte for byte as it was.
        QFETCH(QString, how);
        w->mnuCompleterHTML->trigger();
        const QByteArray text("ab <a");
        w->synDoc->SetTextBytes(text);
        w->synDoc->GotoPosition(w->synDoc->textLength());
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(Shown(w->synCompleter), QStringList({"<a", "<abbr"}));

        if (how == "click on the menu bar") {
            QMenuBar* bar = w->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
        } else if (how == "focus elsewhere") {
            w->synDoc->clearFocus();
        } else if (how == "Home key") {
            QTest::keyClick(w->synDoc, Qt::Key_Home);
        } else if (how == "caret moved by a command") {
            // Index 1 lies inside "ab", before the blank and so outside the word "<a".
            w->synDoc->setCursorPosition(0, 1);
        } else {
            // No caret notice reaches the popup: the choice itself must check.
            const QSignalBlocker quiet(w->synDoc);
            // With the editor's signals blocked the popup stays open although the caret has gone.
            // InsertSelected() then has to compare the caret itself, close the popup and insert
            // nothing.
            w->synDoc->GotoPosition(1L);
            QVERIFY(w->synCompleter->isOpen());
            w->synCompleter->InsertSelected();
        }
        // Waits instead of checking once, since the closing may come only with a later event.
        QTRY_VERIFY(!w->synCompleter->isOpen());
        // The popup is closed by now, so choosing an entry must have no effect; a late replacement
        // would change the text compared next.
        w->synCompleter->InsertSelected();
        QCOMPARE(w->synDoc->TextBytes(), text);
    }

    // Moving along the word itself keeps the popup open.
    void caretInsideTheWordKeepsThePopup() {
        w->mnuCompleterHTML->trigger();
        w->synDoc->SetTextBytes("x <ab");
        w->synDoc->GotoPosition(w->synDoc->textLength());
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(Shown(w->synCompleter), QStringList({"<abbr"}));
        QTest::keyClick(w->synDoc, Qt::Key_Left);
        // With the caret between "a" and "b" only "<a" counts as input, so the list grows from one
        // entry to two.
        QTRY_COMPARE(Shown(w->synCompleter), QStringList({"<a", "<abbr"}));
        QVERIFY(w->synCompleter->isOpen());
        QTest::keyClick(w->synDoc, Qt::Key_Return);
        // Return replaces the "<a" before the caret with the first entry, also "<a", and the "b"
        // behind the caret stays. The unchanged text also shows that Return did not break the
        // line.
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("x <ab"));
    }

    // Presses inside the popup are its own: a double click chooses the entry.
    void doubleClickOnAnEntryInsertsIt() {
        w->mnuCompleterHTML->trigger();
        w->synDoc->SetTextBytes("x <a");
        w->synDoc->GotoPosition(w->synDoc->textLength());
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QListWidget* list = w->synCompleter->listWidget();
        // Row 1 is "<abbr", not the row selected at first, so the result proves that the click
        // picked the entry.
        const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // A single click only selects; the popup must survive it for the double click to arrive.
        QVERIFY(w->synCompleter->isOpen());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!w->synCompleter->isOpen());
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("x <abbr"));
    }

    void formattedEntries_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("runs");
        AddRow("plain", "<table", "<table");
        AddRow("named colours", "\\color{clNavy}func\\color{clRed}tion", "#000080func #ff0000tion");
        AddRow("colour as $BBGGRR", "\\color{$00FF00}x", "#00ff00x");
        AddRow("styles on, off, toggled", "a\\style{+B}b\\style{-B,+I}c\\style{~I~U}d\\style{S}e",
               "a {B}b {I}c {U}d {US}e");
        // The colour carries on across the column step and the three units of space, so "strlen"
        // is still blue.
        AddRow("column and space", "\\color{clBlue}int\\column{}\\hspace{3}strlen",
               "#0000ffint | _3 #0000ffstrlen");
        AddRow("image draws nothing", "\\image{2}echo", "echo");
        // From here on the commands are unknown, malformed or unclosed. Each line must come back
        // whole as a single plain run, so nothing from a list file disappears.
        AddRow("unknown command is text", "\\bold{x}y", "\\bold{x}y");
        AddRow("unknown colour is text", "\\color{lila}y", "\\color{lila}y");
        AddRow("bad style is text", "\\style{+Q}y", "\\style{+Q}y");
        AddRow("unclosed is text", "a\\color{clRed", "a\\color{clRed");
        AddRow("lone backslash", "\\n\\", "\\n\\");
    }
    void formattedEntries() {
        QFETCH(QString, line);
        QFETCH(QString, runs);
        QCOMPARE(Describe(platform::ParseFormattedEntry(line)), runs);
    }

    // A list line with formatting commands is drawn formatted and inserted as it stands.
    void formattedEntryIsDrawnFormatted() {
        WriteList("html.dat", "\\color{clRed}rot\r\nblau\r\n");
        w->mnuCompleterHTML->trigger();
        // The document is empty, so the word is empty too and both entries are offered.
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(w->synCompleter->isOpen());
        // The row's text keeps the commands; they take effect only when the row is painted.
        QCOMPARE(Shown(w->synCompleter), QStringList({"\\color{clRed}rot", "blau"}));
        // Moves the selection off row 0, whose selection colours could otherwise cover the red
        // text counted below.
        w->synCompleter->SelectRow(1);
        QListWidget* list = w->synCompleter->listWidget();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // Every row fits, below the title.
        QVERIFY(list->viewport()->rect().contains(row));
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(1, 0))));
        const QImage image = list->viewport()->grab(row).toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The limits are loose because smoothed glyph edges blend red with the background;
                // one clearly red pixel is enough.
                if (c.red() > 160 && c.green() < 90 && c.blue() < 90) ++red;
            }

        QVERIFY(red > 0);
        // Narrower than the line drawn as plain text would be.
        QVERIFY(list->sizeHintForColumn(0) <
                list->fontMetrics().horizontalAdvance("\\color{clRed}rot"));
        w->synCompleter->SelectRow(0);
        QTest::keyClick(w->synDoc, Qt::Key_Return);
        // Inserting uses the raw line, so the colour command arrives in the document as text.
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("\\color{clRed}rot"));
    }

    void offAndTheUpperPaneNeverComplete() {
        w->mnuCompleterPHP->trigger();
        // "e" is a PHP trigger, yet the completer is attached to synDoc only, so typing it in the
        // other pane must not start the timer.
        QTest::keyClicks(w->synMirror, "e");
        QVERIFY(!w->synCompleter->timerActive());
        w->mnuCompleterKeine->trigger();
        // The same letter in the attached editor's own pane must be ignored too once the mode is
        // off.
        Type("e");
        QVERIFY(!w->synCompleter->timerActive());
        QTest::keyClick(w->synDoc, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!w->synCompleter->isOpen());
    }

    void listsAreReadAgainEachTimeTheModeIsChosen() {
        w->mnuCompleterHTML->trigger();
        // Switching to PHP and back makes the second HTML choice a real change of mode, after the
        // file has been rewritten to two entries.
        w->mnuCompleterPHP->trigger();
        WriteList("html.dat", "<a\n<neu\n");
        w->mnuCompleterHTML->trigger();
        QCOMPARE(w->synCompleter->itemList(), QStringList({"<a", "<neu"}));
    }

    void missingListStopsAfterTheSettings() {
        // HTML is loaded first so that there are old lists and a check mark to keep: the six
        // entries and "HTML" expected below come from here.
        w->mnuCompleterHTML->trigger();
        // The next init() writes php.dat again, so the removal does not reach other tests.
        QVERIFY(QFile::remove(programDir.filePath("complete/php.dat")));
        w->mnuCompleterPHP->trigger();
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(dialogs.errors[0].contains("php.dat"));
        // Attached with the new settings, the old lists and check marks kept.
        QCOMPARE(w->synCompleter->editor(), w->synDoc);
        QCOMPARE(w->synCompleter->timerInterval(), 1500);
        QCOMPARE(w->synCompleter->title(), QStringLiteral("PHP"));
        QCOMPARE(w->synCompleter->itemList().size(), 6);
        QCOMPARE(Checked(w), QStringLiteral("HTML"));
        // A direct call lets the error out as an exception; chosen from the menu, the same failure
        // was recorded above as one error dialog.
        QVERIFY_THROWS_EXCEPTION(platform::FileError, w->SelectCompletion("php"));
    }

    void shippedListsAreComplete() {
        // init() has already pointed the variable at the temporary folder, so the saved value is
        // needed to reach the shipped files.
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
        // removeDuplicates() returns how many entries it took out and changes the list, which is
        // why this one is not const.
        QCOMPARE(php.removeDuplicates(), 0);
        QCOMPARE(html.count(QString()), 0);
    }
};

int main(int argc, char** argv) {
    // Must run before the application object exists. The test has its own main because QTEST_MAIN
    // would create a plain Qt application instead of platform::Application.
    platform::PrepareApplicationStart();
    platform::Application app(argc, argv);
    TestCompletion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_completion.moc"
