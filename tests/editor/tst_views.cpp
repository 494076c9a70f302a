/*
 * Drives a real TfrmViewer window through menu actions, key presses and direct calls, then checks
 * what its two text panes, menus and title hold. Qt Test runs init before and cleanup after each
 * test row, so a row starts with a new window, an empty dialog record and a cleared
 * DocumentModified. The lower pane synDoc holds the document; the upper pane synMirror gets copies
 * of it when the window refreshes. DocumentModified is one flag shared by all windows, so the
 * tests with a second window also check that opening it leaves the flag set.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "../support/files.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "window_fixture.h"

namespace {

// Collects the viewer windows from Qt's list of top-level widgets, which includes hidden ones, so
// callers that care test isVisible themselves. The result is a separate list, which lets cleanup
// delete windows while it loops.
QList<TfrmViewer*> Windows() {
    QList<TfrmViewer*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TfrmViewer*>(w)) out << v;
    return out;
}

// Returns the line in the same counting that setCursorPosition takes: a caret set with (2, 1)
// gives 2. The column is dropped, because a refresh is only checked for following the line.
int CaretLine(platform::EditorControl* pane) {
    int line = 0, index = 0;
    pane->getCursorPosition(&line, &index);
    return line;
}

}  // namespace

class TestViews : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    windowtest::Dialogs dialogs;  // recorded; every question is answered with no
    std::unique_ptr<platform::ScopedDialogHooks> hooks;
    // A QPointer turns null when its window is deleted, and cleanup deletes this window through
    // Windows() without touching the field.
    QPointer<TfrmViewer> w;

    // Writes the bytes unchanged into the temporary directory and returns the full path. A failed
    // write aborts the whole run through qFatal, since no later check would mean anything.
    QString Put(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (!testsupport::WriteAll(path, bytes)) qFatal("cannot write test file");
        return path;
    }

  private slots:
    // The order matters: the record is emptied first, the hooks are then made from it, and only
    // then is the window built, so a dialog raised while it is constructed is already caught.
    // Waiting for exposure lets the paint and focus checks work on a window that is on screen.
    void init() {
        dialogs = windowtest::Dialogs();
        hooks = std::make_unique<platform::ScopedDialogHooks>(dialogs.Hooks());
        DocumentModified = false;
        w = new TfrmViewer;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanup() {
        // Deletes every remaining viewer, including second windows a test left behind, so the next
        // test's search for another window can't find an old one. The hooks go last, so a dialog
        // raised during destruction is still recorded.
        for (TfrmViewer* v : Windows()) delete v;
        hooks.reset();
    }

    void splitShowsTheLowerPaneAndCloseOnResize() {
        w->SelectFileType("a.txt");
        w->synDoc->SetTextBytes("eins\r\nzwei\r\ndrei\r\nvier");
        w->synDoc->setCursorPosition(2, 1);
        w->mnuFensterSplitClick();
        QCOMPARE(w->mirrorHeight(), 10);
        QVERIFY(!w->synMirror->isHidden());
        QCOMPARE(w->synMirror->TextBytes(), w->synDoc->TextBytes());
        // The caret was put into the third line, \"drei\", so opening the split has to carry over
        // the line as well as the text.
        QCOMPARE(CaretLine(w->synMirror), 2);

        // Typing into the upper pane counts as an edit, but the next refresh overwrites it.
        w->synMirror->GotoPosition(0L);
        QTest::keyClicks(w->synMirror, "neu ");
        QVERIFY(DocumentModified);
        QVERIFY(w->synMirror->TextBytes().startsWith("neu "));
        // Resizing the window closes the split, and height 0 is how a closed upper pane reads.
        // Opening it again must copy afresh, which drops the \"neu \" typed above.
        w->resize(700, 500);
        QCoreApplication::processEvents();
        QCOMPARE(w->mirrorHeight(), 0);
        w->mnuFensterSplitClick();
        QCOMPARE(w->synMirror->TextBytes(), QByteArray("eins\r\nzwei\r\ndrei\r\nvier"));
    }

    // While the split view is closed the upper pane is not filled; whenever
    // it can be seen it shows the lower pane's current text.
    void closedUpperPaneIsFilledWhenItCanBeSeen() {
        w->SelectFileType("a.txt");
        // These events are handled before the text is set, so a paint left over from showing the
        // window can't be mistaken for one caused by the new text.
        QCoreApplication::processEvents();  // the splitter's first paints
        w->synDoc->SetTextBytes("eins\nzwei\n");
        for (int i = 0; i < 3; ++i) w->VSplitterPaint();
        w->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(w->mirrorHeight(), 0);
        // HeldTextBytes is compared to see what the pane holds at this moment. Three splitter
        // paints and a repaint must leave it empty while its height is 0.
        QCOMPARE(w->synMirror->HeldTextBytes(), QByteArray());
        // Offset 5 is the start of the second line, after \"eins\" and its line feed. Typing \"zwo
        // \" there gives \"zwo zwei\" and leaves the caret at 9, where the later \"2\" and \"3\"
        // land in turn.
        w->synDoc->GotoPosition(5L);
        QTest::keyClicks(w->synDoc, "zwo ");

        // Dragging the splitter open: the pane is painted with the text.
        w->SetMirrorHeight(80);
        // Retries until the paint that follows the height change has been delivered, instead of
        // expecting the copy at once.
        QTRY_COMPARE(w->synMirror->HeldTextBytes(), QByteArray("eins\nzwo zwei\n"));

        // A pane waiting for its text gets it when painted.
        QTest::keyClicks(w->synDoc, "2");
        w->synMirror->CopyDocumentLater(*w->synDoc);
        w->synMirror->viewport()->repaint();
        QCOMPARE(w->synMirror->HeldTextBytes(), QByteArray("eins\nzwo 2zwei\n"));

        // Closing it again and editing: a focus on the closed pane fills it
        // before the key lands.
        w->resize(700, 500);
        QCoreApplication::processEvents();
        QCOMPARE(w->mirrorHeight(), 0);
        QTest::keyClicks(w->synDoc, "3");
        w->VSplitterPaint();
        // The \"3\" is already in the lower pane, yet the closed pane still holds the older text.
        // This shows that the focus change below does the filling, not the splitter paint.
        QCOMPARE(w->synMirror->HeldTextBytes(), QByteArray("eins\nzwo 2zwei\n"));
        w->synMirror->setFocus();
        QCOMPARE(w->synMirror->HeldTextBytes(), QByteArray("eins\nzwo 23zwei\n"));
    }

    // A refresh of an unchanged document moves the caret line only; typing
    // into the upper pane is still overwritten by the next refresh.
    void refreshCopiesOnlyAChangedDocument() {
        QByteArray text;
        for (int i = 0; i < 20; ++i) text += "Zeile " + QByteArray::number(i) + "\r\n";
        w->synDoc->SetTextBytes(text);
        w->mnuFensterSplitClick();
        w->SetMirrorHeight(60);
        QCoreApplication::processEvents();
        // The content version is the evidence for a copy: if it stays the same across a refresh,
        // the text was not written again, even though the caret line moved to 12.
        const quint64 copied = w->synMirror->contentVersion();
        w->synDoc->setCursorPosition(12, 0);
        w->mnuAktualisierenClick();
        w->VSplitterPaint();
        QCOMPARE(w->synMirror->contentVersion(), copied);
        QCOMPARE(CaretLine(w->synMirror), 12);

        w->synMirror->GotoPosition(0L);
        QTest::keyClicks(w->synMirror, "oben ");
        QVERIFY(w->synMirror->HeldTextBytes().startsWith("oben "));
        // The lower pane has not changed since the last copy, but the upper one has. A refresh
        // that looked only at the lower pane would skip the copy and leave \"oben \" standing.
        w->mnuAktualisierenClick();
        QCOMPARE(w->synMirror->HeldTextBytes(), text);
        QCOMPARE(CaretLine(w->synMirror), 12);

        QTest::keyClicks(w->synDoc, "unten ");
        w->VSplitterPaint();
        QCOMPARE(w->synMirror->HeldTextBytes(), w->synDoc->TextBytes());
        QVERIFY(w->synMirror->contentVersion() != copied);
    }

    void refreshFollowsTheCaretLineAndCtrlADoesNotSelect() {
        QByteArray text;
        for (int i = 0; i < 200; ++i) text += "Zeile " + QByteArray::number(i) + "\n";
        w->synDoc->SetTextBytes(text);
        w->synDoc->setCursorPosition(150, 0);
        w->synDoc->setFocus();
        QTest::keyClick(w->synDoc, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->synMirror->TextBytes(), text);
        QCOMPARE(CaretLine(w->synMirror), 150);
        QVERIFY(!w->synDoc->hasSelectedText());
    }

    // The splitter's paint mirrors text documents, never pictures.
    void splitterPaintRule_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("mirrors");
        QTest::newRow("text") << "C:\\web\\a.php" << true;
        QTest::newRow("fresh window") << "Corvane 0.1" << true;
        // The mixed spellings show that the extension in the caption is matched without regard to
        // case.
        for (const char* picture : {"a.bmp", "b.ICO", "c.Emf", "d.jpg", "e.WMF"})
            QTest::newRow(picture) << QString::fromLatin1(picture) << false;
    }
    void splitterPaintRule() {
        QFETCH(QString, caption);
        QFETCH(bool, mirrors);
        w->setWindowTitle(caption);
        // The panes start with different texts, so a skipped copy shows as \"alt\" and a made one
        // as \"neu\".
        w->synMirror->SetTextBytes("alt");
        w->synDoc->SetTextBytes("neu");
        w->VSplitterPaint();
        QCOMPARE(w->synMirror->TextBytes(), mirrors ? QByteArray("neu") : QByteArray("alt"));
    }

    void newWindowOnAnUnnamedDocumentIsEmpty() {
        for (const char* caption : {"unbenannt", "Corvane 0.1"}) {
            w->setWindowTitle(QString::fromLatin1(caption));
            w->synDoc->SetTextBytes("ungespeichert");
            w->SetDocumentModified(true);
            w->mnuFensterNewClick();
            TfrmViewer* other = nullptr;
            for (TfrmViewer* v : Windows())
                if (v != w) other = v;
            QVERIFY(other);
            QVERIFY(other->isVisible());
            QCOMPARE(other->windowTitle(), QStringLiteral("Corvane 0.1"));
            QVERIFY(other->synDoc->TextBytes().isEmpty());
            // Unsaved edits of the first window are still known.
            QVERIFY(DocumentModified);
            // Removed before the next caption is tried, so that the search above finds just the
            // window opened in that round.
            delete other;
        }
    }

    void newWindowReadsTheFileFromDisk() {
        const QString path = Put("a.css", "body { color: red; }\n");
        w->synDoc->LoadFile(path);
        w->setWindowTitle(path);
        // The \"x\" exists only in the first window's pane. The second window must show the text
        // without it, which proves it read the file named by the caption and did not copy the
        // editor.
        QTest::keyClicks(w->synDoc, "x");
        w->mnuFensterNewClick();
        TfrmViewer* other = nullptr;
        for (TfrmViewer* v : Windows())
            if (v != w) other = v;
        QVERIFY(other && other->isVisible());
        QCOMPARE(other->windowTitle(), path);
        QCOMPARE(other->synDoc->TextBytes(), QByteArray("body { color: red; }\n"));
        QCOMPARE(other->synMirror->TextBytes(), QByteArray("body { color: red; }\n"));
        QVERIFY(other->mnuCSS->isChecked());
        QVERIFY(DocumentModified);
    }

    void newWindowOnAMissingFileIsNotShown() {
        w->setWindowTitle(dir.filePath("weg.txt"));
        // Called directly, the slot lets the exception reach the test. Delivering the deferred
        // deletions next removes a window that was scheduled for deletion; one that still exists
        // must at least be hidden.
        QVERIFY_THROWS_EXCEPTION(std::exception, w->mnuFensterNewClick());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (TfrmViewer* v : Windows())
            if (v != w) QVERIFY(!v->isVisible());
        // Through the menu the error box shows it.
        w->mnuFensterNew->trigger();
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(dialogs.errors[0].contains("weg.txt"));
    }

    // Each row: text, caret, where F5 puts the caret; a C++ highlighter is attached.
    void bracketJump_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<long>("caret");
        // Positions are long, and Qt Test requires a row's values to have exactly the column's
        // type, hence the L suffixes.
        QTest::addColumn<long>("expected");
        QTest::newRow("three lines below") << QByteArray("f(a,\n  b,\n  c\n)") << 1L << 14L;
        QTest::newRow("nested, forwards") << QByteArray("((a)[b])") << 0L << 7L;
        // On a closing bracket the search runs backwards: from 7 it passes the pairs [b] and (a)
        // and ends at 0.
        QTest::newRow("nested, backwards") << QByteArray("((a)[b])") << 7L << 0L;
        QTest::newRow("square") << QByteArray("x[[1]]") << 1L << 5L;
        QTest::newRow("braces") << QByteArray("{ {} }") << 0L << 5L;
        QTest::newRow("angle") << QByteArray("a<b<c>>") << 1L << 6L;
        QTest::newRow("skips a string") << QByteArray("f(\")\", x)") << 1L << 8L;
        QTest::newRow("skips a comment") << QByteArray("f( /* ) */ )") << 1L << 11L;
        QTest::newRow("skips a line comment") << QByteArray("{ // }\n}") << 0L << 7L;
        QTest::newRow("not a bracket") << QByteArray("abc()") << 1L << 1L;
        // The inner pair closes at 3, which leaves the outer bracket open at the end of the text,
        // so the caret stays at 0.
        QTest::newRow("no partner") << QByteArray("((a)") << 0L << 0L;
        QTest::newRow("end of text") << QByteArray("()") << 2L << 2L;
    }
    void bracketJump() {
        QFETCH(QByteArray, text);
        QFETCH(long, caret);
        QFETCH(long, expected);
        w->SelectFileType("x.cpp");
        w->synDoc->SetTextBytes(text);
        w->synDoc->GotoPosition(caret);
        QTest::keyClick(w->synDoc, Qt::Key_F5);
        QCOMPARE(w->synDoc->caretPosition(), expected);
        QVERIFY(w->synDoc->hasFocus() || QApplication::focusWidget() == w->synDoc);
    }

    // The same text as the \"skips a string\" row. With the highlighter the jump goes from 1 to 8;
    // without it, the bracket inside the quotes at 3 counts as the partner.
    void bracketJumpWithoutHighlighterCountsEveryBracket() {
        w->SelectFileType("x.txt");
        w->synDoc->SetTextBytes("f(\")\", x)");
        w->synDoc->GotoPosition(1L);
        w->mnuBracketClick();
        QCOMPARE(w->synDoc->caretPosition(), 3L);
    }

    void wordWrapAndLineNumbersToggleWithTheirCheckMarks() {
        QVERIFY(!w->mnuWordwrap->isChecked());
        w->mnuWordwrap->trigger();
        QVERIFY(w->synDoc->wordWrap());
        // Word wrap applies to the lower pane alone, while the line numbers below switch in both
        // panes together.
        QVERIFY(!w->synMirror->wordWrap());
        QVERIFY(w->mnuWordwrap->isChecked());
        w->mnuWordwrap->trigger();
        QVERIFY(!w->synDoc->wordWrap());
        QVERIFY(!w->mnuWordwrap->isChecked());

        QVERIFY(w->mnuZeilennummern->isChecked());
        w->mnuZeilennummern->trigger();
        QVERIFY(!w->synDoc->gutterVisible());
        QVERIFY(!w->synMirror->gutterVisible());
        QCOMPARE(w->synDoc->gutterWidth(), 0);
        QVERIFY(!w->mnuZeilennummern->isChecked());
        w->mnuZeilennummern->trigger();
        QVERIFY(w->synDoc->gutterVisible() && w->synMirror->gutterVisible());
        QVERIFY(w->synDoc->gutterWidth() > 0);
        QVERIFY(w->mnuZeilennummern->isChecked());
    }

    // Sizes step by whole points from the first font's 8 points (11 pixels);
    // the gutter keeps its own font through every font command.
    void fontsAndSizesWithoutBounds() {
        const double mirror = w->synMirror->editorFontSize();
        const int gutterWidth = w->synDoc->gutterWidth();
        const double gutterSize = w->synDoc->gutterFontSize();
        QCOMPARE(w->synDoc->gutterFontFamily(), QStringLiteral("Courier New"));
        w->mnuFontLucida->trigger();
        QCOMPARE(w->synDoc->editorFontFamily(), QStringLiteral("Lucida Console"));
        QVERIFY(w->mnuFontLucida->isChecked() && !w->mnuFontCourier->isChecked());
        w->mnuFontCourier->trigger();
        QCOMPARE(w->synDoc->editorFontFamily(), QStringLiteral("Courier New"));
        QVERIFY(!w->mnuFontLucida->isChecked() && w->mnuFontCourier->isChecked());
        w->mnuFontLucida->trigger();

        w->synDoc->setFocus();
        // Shift+F1 makes 8 into 9, and ten menu steps make 19. Later Shift+F2 gives 18, and 25
        // steps down give -7: the reported size passes zero without being clamped.
        QTest::keyClick(w->synDoc, Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(w->synDoc->editorFontSize(), 9.0);
        for (int i = 0; i < 10; ++i) w->mnuFontPlus->trigger();
        QCOMPARE(w->synDoc->editorFontSize(), 19.0);
        QCOMPARE(w->synDoc->gutterWidth(), gutterWidth);
        QCOMPARE(w->synDoc->gutterFontSize(), gutterSize);
        QCOMPARE(w->synDoc->gutterFontFamily(), QStringLiteral("Courier New"));

        // Also with a highlighter attached, which restyles the pane.
        w->SelectFileType("a.php");
        QTest::keyClick(w->synDoc, Qt::Key_F2, Qt::ShiftModifier);
        QCOMPARE(w->synDoc->editorFontSize(), 18.0);
        QCOMPARE(w->synDoc->gutterWidth(), gutterWidth);
        QCOMPARE(w->synDoc->gutterFontFamily(), QStringLiteral("Courier New"));
        for (int i = 0; i < 25; ++i) w->mnuFontMinus->trigger();
        QCOMPARE(w->synDoc->editorFontSize(), -7.0);
        QCOMPARE(w->synMirror->editorFontSize(), mirror);
        QCOMPARE(w->synDoc->gutterWidth(), gutterWidth);
    }

    // Enter in the address bar navigates nowhere and lists nothing.
    void addressBarKeepsNoHistory() {
        // The address bar sits on this page, and a widget on a hidden page can't take the focus.
        w->pageEditor->setCurrentWidget(w->tabVorschau);
        w->cboURL->setFocus();
        QTest::keyClicks(w->cboURL->lineEdit(), "xyz.test");
        QTest::keyClick(w->cboURL->lineEdit(), Qt::Key_Return);
        // Typed right after Return, this must extend the text to \"xyz.test/a\", so Return may
        // neither clear nor select the entry. Return and the keypad's Enter are different key
        // codes, so both are tried.
        QTest::keyClicks(w->cboURL->lineEdit(), "/a");
        QTest::keyClick(w->cboURL->lineEdit(), Qt::Key_Enter);
        QCOMPARE(w->cboURL->count(), 0);
        QCOMPARE(w->cboURL->currentText(), QStringLiteral("xyz.test/a"));
    }

    void selectAllAndTheEditMenuWorkOnTheLowerPane() {
        for (const QByteArray& text :
             {QByteArray("ab\r\ncd\r\n"), QByteArray("ab\ncd"), QByteArray("")}) {
            w->synDoc->SetTextBytes(text);
            // For the empty text this asks for a position past the end, and the selection must
            // still come out as 0 to 0. Line ends count as bytes: \"ab\\r\\ncd\\r\\n\" gives an
            // end of 8.
            w->synDoc->GotoPosition(1L);
            QTest::keyClick(w->synDoc, Qt::Key_Q, Qt::ControlModifier);
            QCOMPARE(w->synDoc->selectionStart(), 0L);
            QCOMPARE(w->synDoc->selectionEnd(), long(text.size()));
        }
        w->synDoc->SetTextBytes("abc");
        w->synMirror->SetTextBytes("oben");
        w->synDoc->GotoPosition(3L);
        QTest::keyClicks(w->synDoc, "d");
        w->mnuUndo->trigger();
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("abc"));
        w->mnuRedo->trigger();
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("abcd"));
        w->synDoc->SelectRange(0L, 2L);
        w->mnuCut->trigger();
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("cd"));
        w->synDoc->GotoPosition(2L);
        w->mnuPaste->trigger();
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("cdab"));
        w->synDoc->SelectRange(0L, 1L);
        w->mnuCopy->trigger();
        // The copied \"c\" is still selected, so pasting replaces it with itself and the text
        // stays \"cdab\"; an insertion beside it would lengthen the text.
        w->mnuPaste->trigger();
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("cdab"));
        QCOMPARE(w->synMirror->TextBytes(), QByteArray("oben"));
    }

    // Every press on the tab strip writes the lower pane's text as temp.html.
    void pressOnTheTabStripWritesThePreviewFile() {
        QTemporaryDir programDir;
        const QByteArray saved = qgetenv("QP_PROGRAM_DIR");
        // The preview file goes to the directory this variable names, so the test points it at a
        // temporary one and puts the earlier value back at the end.
        qputenv("QP_PROGRAM_DIR", programDir.path().toLocal8Bit());
        const QString temp = programDir.filePath("temp.html");
        w->synDoc->SetTextBytes("<h1>Hallo</h1>\r\n<p>Welt</p>");
        const QRect codeTab = w->pageEditor->tabBar()->tabRect(0);
        QTest::mouseClick(w->pageEditor->tabBar(), Qt::LeftButton, {}, codeTab.center());
        QFile f(temp);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<h1>Hallo</h1>\r\n<p>Welt</p>"));
        // Closed before the second press, because the file is written again and the same QFile is
        // reopened to read the new content.
        f.close();
        // Again on the same tab, with a changed text and the right button.
        w->synDoc->SetTextBytes("<p>neu</p>");
        QTest::mouseClick(w->pageEditor->tabBar(), Qt::RightButton, {}, codeTab.center());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<p>neu</p>"));
        qputenv("QP_PROGRAM_DIR", saved);
    }
};

int main(int argc, char** argv) {
    // Runs before the application object is constructed, and that object must exist before any
    // widget does. The test object is declared after it and so is destroyed first. qExec's result
    // becomes the exit code, with 0 meaning that no test failed.
    platform::PrepareApplicationStart();
    platform::Application app(argc, argv);
    TestViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_views.moc"
