/*
 * Drives real TfrmViewer windows through start-up, menu commands, typing, saving and closing, and
 * checks what the user would see. A test usually puts files into a temporary directory, gets a
 * window from Start, then triggers actions or sends keys. Answers for dialogs are set in the
 * dialogs member before the action, and the recorded questions, messages and errors are read from
 * it afterwards. Two pieces of state reach beyond one window: DocumentModified, which stays true
 * while some window has unsaved edits, and app::Ending, which tells that the program is closing.
 */
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "../support/data_rows.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "highlighters/highlighter.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "window_fixture.h"

namespace {

using testsupport::AddRow;

using windowtest::CheckedHighlighting;

// Throws out of its event handler when it gets a QEvent::User, so the exception travels up through
// Qt's event delivery as one from a failing command would. Other events take the normal QObject
// path.
class Thrower : public QObject {
  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Fehler im Befehl");
        return QObject::event(e);
    }
};

}  // namespace

// The inherited windows list holds guarded pointers: an entry turns null when its window is
// deleted, so test it before use. A test that makes a window without Start appends it to this list
// itself.
class TestMainWindow : public windowtest::WindowTest {
    Q_OBJECT

    bool Ended() const { return app::Ending; }

  private slots:
    void init() {
        StartCase(/*noteActiveWindow=*/true);
        // Tests pass relative names such as "bild.bmp" or "pipe.txt", so the current directory
        // must be the one that dir.filePath points into.
        QDir::setCurrent(dir.path());
    }
    void cleanup() { EndCase(); }

    void menuItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("checked");
        struct Row {
            const char *name, *caption, *shortcut;
            bool checked;
        };
        // Expected state right after a start without an argument. Captions are compared letter for
        // letter, "&" included, so moving a mnemonic fails the row. An empty shortcut means the
        // item has none. Ticked are one highlighting, one completer, one font and the line
        // numbers.
        const Row rows[] = {
            {"mnuNew", "&Neu", "Ctrl+D", false},
            {"mnuOpen", "&Öffnen ...", "Ctrl+O", false},
            {"mnuSaveAs", "Speichern &als ...", "", false},
            {"mnuSave", "&Speichern", "Ctrl+S", false},
            {"mnuPrint", "&Drucken ...", "Ctrl+P", false},
            {"mnuEnde", "&Ende", "F4", false},
            {"mnuUndo", "&Rückgängig", "Ctrl+U", false},
            {"mnuRedo", "&Wiederherstellen", "Ctrl+R", false},
            {"mnuCut", "&Auschneiden", "Ctrl+X", false},
            {"mnuCopy", "&Kopieren", "Ctrl+B", false},
            {"mnuPaste", "&Einfügen", "Ctrl+V", false},
            {"mnuAllesMarkieren", "Alles &markieren", "Ctrl+Q", false},
            {"mnuSuchen", "&Suchen ...", "Ctrl+F", false},
            {"mnuBracket", "&Zusammenhängende Klammern suchen", "F5", false},
            {"mnuIE", "&Als Quelltexteditor für Internet Explorer setzen", "Ctrl+Shift+F2", false},
            {"mnuWordwrap", "Zeilenumbruch", "", false},
            {"mnuPfadName", "Kompletten Pfad und Name in &Taskleiste", "", false},
            {"mnuPHP", "PHP", "Ctrl+F1", false},
            {"mnuHTML", "HTML", "Ctrl+F2", false},
            {"mnuSQL", "SQL", "Ctrl+F3", false},
            {"mnuJavaScript", "JavaScript", "Ctrl+F4", false},
            {"mnuPerl", "Perl", "Ctrl+F5", false},
            {"mnuCSS", "CSS", "Ctrl+F6", false},
            {"mnuCPP", "C++", "Ctrl+F7", false},
            {"mnuPascal", "Pascal", "Ctrl+F8", false},
            {"mnuBasic", "Basic", "Ctrl+F9", false},
            {"mnuJava", "Java", "Ctrl+F10", false},
            {"mnuText", "kein", "Ctrl+F11", true},  // ticked by the set-up without an argument
            {"mnuCompleterKeine", "keine", "", true},
            {"mnuCompleterPHP", "PHP", "", false},
            {"mnuCompleterHTML", "HTML", "", false},
            {"mnuFontCourier", "Courier New", "", true},
            {"mnuFontLucida", "Lucida Console", "", false},
            {"mnuFontPlus", "Größer", "Shift+F1", false},
            {"mnuFontMinus", "Kleiner", "Shift+F2", false},
            {"mnuFensterSplit", "Fenster &teilen", "Ctrl+W", false},
            {"mnuAktualisieren", "&Oberes Fenster aktualisieren", "Ctrl+A", false},
            {"mnuFensterNew", "&Neues Fenster", "Ctrl+N", false},
            {"mnuZeilennummern", "Zeilennummern aus/ein", "", true},
            {"mnuHilfe", "&Hilfe", "F1", false},
            {"mnuTavrel", "Info ...", "", false},
        };
        // The literals hold umlauts in UTF-8, hence fromUtf8. The object name doubles as the row
        // name, so a failure points straight to the menu item.
        for (const Row& r : rows)
            QTest::newRow(r.name) << QString::fromUtf8(r.name) << QString::fromUtf8(r.caption)
                                  << QString::fromUtf8(r.shortcut) << r.checked;
    }
    void menuItems() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, checked);
        TfrmViewer* w = Start(QString());
        auto* item = w->findChild<QAction*>(name);
        // The lookup goes by object name; a renamed action gives null and has to stop the row
        // here, before it is dereferenced.
        QVERIFY2(item, qPrintable(name));
        QCOMPARE(item->text(), caption);
        // PortableText keeps the key names in English whatever the system language, so "Ctrl+D"
        // does not turn into "Strg+D".
        QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(item->isChecked(), checked);
    }

    void menuStructure() {
        TfrmViewer* w = Start(QString());
        QStringList top;
        for (QAction* a : w->menuBar()->actions()) top << a->text();
        QCOMPARE(top, (QStringList{"&Datei", "&Bearbeiten", "F&unktionen", "&Plugins", "&Fenster",
                                   "&Hilfe"}));
        // Lists a menu in its order, with "-" for a separator. A submenu appears as its
        // menuAction, which is a separate object from the QMenu, so "mnuComplete" is found here
        // only if the action carries that name too.
        auto names = [](QMenu* m) {
            QStringList n;
            for (QAction* a : m->actions())
                n << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
            return n;
        };
        QCOMPARE(names(w->Datei1), (QStringList{"mnuNew", "mnuOpen", "mnuSaveAs", "mnuSave",
                                                "mnuPrint", "-", "mnuEnde"}));
        QCOMPARE(
            names(w->mnuFunktionen),
            (QStringList{"mnuSuchen", "mnuBracket", "mnuIE", "mnuWordwrap", "mnuPfadName",
                         "Syntaxhighlighting1", "mnuComplete", "mnuSchriftart", "mnuFontsize"}));
        QCOMPARE(w->Syntaxhighlighting1->title(), QStringLiteral("&Syntaxhighlighting"));
        QCOMPARE(w->mnuComplete->title(), QStringLiteral("&Code-Vervollständigung"));
        QCOMPARE(w->mnuSchriftart->title(), QStringLiteral("Schrift&art"));
        QCOMPARE(w->mnuFontsize->title(), QStringLiteral("S&chriftgröße"));
        QCOMPARE(w->mnuInfo->title(), QStringLiteral("&Hilfe"));
    }

    void startWithoutArgument() {
        TfrmViewer* w = Start(QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvane 0.1"));
        // The program file name without extension; only letters after the first are lowered.
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("tst_mainwindow"));
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuText"));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabCode);
        QVERIFY(!DocumentModified);
        QVERIFY(w->synDoc->isVisible());
        QVERIFY(w->VSplitter->isVisible());
        // The second pane and the lower pages stay hidden until they are needed, although the
        // splitter itself is already visible.
        QVERIFY(!w->synMirror->isVisible());
        QVERIFY(!w->pageUnten->isVisible());
        QCOMPARE(w->geometry().size(), QSize(800, 600));
        // The comparison is on the whole list, so the order of the tabs counts as well as their
        // captions.
        QStringList pages;
        for (int i = 0; i < w->pageEditor->count(); ++i) pages << w->pageEditor->tabText(i);
        QCOMPARE(pages, (QStringList{"Code", "Vorschau", "Bildviewer"}));
        // Start-up never starts the web engine.
        QVERIFY(!w->webBrowserCreated());
    }

    // C++, Java, JavaScript, Perl and Visual Basic are given the same five colours
    // and no style; C++ and Perl also a filter text.
    void codeHighlightersShareOneColourScheme() {
        TfrmViewer* w = Start(QString());
        const struct {
            const char* attribute;
            hl::TColor colour;
        } scheme[] = {{"Comment", hl::clGreen},
                      {"Identifier", hl::clNavy},
                      {"Reserved Word", hl::clRed},
                      {"Space", hl::clPurple},
                      {"Symbol", hl::clPurple}};
        // The window owns the highlighters; these raw pointers are good only as long as w lives.
        for (const auto* h : {w->synCpp.get(), w->synJava.get(), w->synJS.get(), w->synPerl.get(),
                              w->synVB.get()}) {
            QVERIFY(h);
            for (const auto& s : scheme) {
                const hl::THighlighterAttributes* a = h->AttributeByName(s.attribute);
                QVERIFY2(a, s.attribute);
                QCOMPARE(a->Foreground(), s.colour);
                // Each attribute is compared with its own default style rather than with a fixed
                // one, so the check holds even where the defaults differ between highlighters.
                QVERIFY(a->Style() == a->StyleDefault());
            }
        }
        // The part before the bar is the label, the part after it the patterns, separated by
        // semicolons.
        QCOMPARE(QString::fromStdString(w->synCpp->DefaultFilter()),
                 QStringLiteral("C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp"));
        QCOMPARE(QString::fromStdString(w->synPerl->DefaultFilter()),
                 QStringLiteral("Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi"));
    }

    void startWithFile_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("checked");
        // Whether VSplitter is visible after loading; the css row is the one that expects false.
        QTest::addColumn<bool>("splitter");
        AddRow("php", "index.php", "index.php", "mnuPHP", true);
        // A Windows path: the title is what follows the last backslash.
        AddRow("backslashes", "C:\\web\\index.php", "index.php", "mnuPHP", true);
        // Matching ignores case, while the title keeps the letters as given.
        AddRow("upper case", "REPORT.HTML", "REPORT.HTML", "mnuHTML", true);
        // At start-up a .vbs name ticks Basic. SelectFileTypeKindOf would give PlainText for it,
        // so this row also shows which of the two tables start-up follows.
        AddRow("vbs at start-up", "script.vbs", "script.vbs", "mnuBasic", true);
        AddRow("ending not extension", "apl", "apl", "mnuPerl", true);
        AddRow("css keeps the splitter hidden", "site.css", "site.css", "mnuCSS", false);
        AddRow("plain", "notes.txt", "notes.txt", "mnuText", true);
        AddRow("bracket rule", "Seite[2]", "Seite[2]", "mnuHTML", true);
        // The "php" inside the name does not win: with the bracket part at the end the row expects
        // HTML, as for "Seite[2]".
        AddRow("bracket after php", "x.php[1]", "x.php[1]", "mnuHTML", true);
    }
    void startWithFile() {
        QFETCH(QString, argument);
        QFETCH(QString, title);
        QFETCH(QString, checked);
        QFETCH(bool, splitter);
        // CRLF line ends are used on purpose: both panes must give back the very same bytes, so a
        // line end converted on loading would fail the comparison.
        const QByteArray text("<?php\r\necho 1;\r\n");
        // On Unix a backslash is an ordinary character, so "C:\web\index.php" can be the name of a
        // single file in the current directory.
        Put(argument, text);
        TfrmViewer* w = Start(argument);
        // The window title shows the argument in full, but the application title and the icon text
        // show just the last part: "C:\web\index.php" against "index.php".
        QCOMPARE(w->windowTitle(), argument);
        QCOMPARE(platform::ApplicationTitle(), title);
        QCOMPARE(w->windowIconText(), title);
        QCOMPARE(CheckedHighlighting(w), checked);
        QCOMPARE(w->VSplitter->isVisible(), splitter);
        QCOMPARE(w->synDoc->TextBytes(), text);
        QCOMPARE(w->synMirror->TextBytes(), text);
        QCOMPARE(w->pageEditor->currentWidget(), w->tabCode);
        QVERIFY(!DocumentModified);
        // A load that failed would have left a message here.
        QVERIFY(dialogs.messages.isEmpty());
    }

    void startWithPicture() {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The file has to be a real bitmap, since start-up decodes it; the .bmp ending is what
        // selects the picture viewer.
        QVERIFY(image.save(dir.filePath("bild.bmp"), "BMP"));
        TfrmViewer* w = Start(QStringLiteral("bild.bmp"));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabBildviewer);
        // An empty result means that no highlighting entry is ticked, not even mnuText.
        QCOMPARE(CheckedHighlighting(w), QString());
        QVERIFY(!w->VSplitter->isVisible());
        QVERIFY(w->imgView->isVisible());
    }

    void errorInTheSetUpShowsTheErrorBoxAndTheWindow() {
        // A picture that cannot be decoded fails set-up step 8: the error box
        // shows the error's text, the plug-in menu (step 11) stays empty.
        Put("kaputt.bmp", "kein Bild");
        TfrmViewer* w = Start(QStringLiteral("kaputt.bmp"));
        QCOMPARE(dialogs.errors.size(), 1);
        // The wording is left open and only has to be there; the number of boxes is fixed at one.
        QVERIFY(!dialogs.errors.first().isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(w->mnuPlugins->actions().isEmpty());
    }

    void startWithMissingFile() {
        TfrmViewer* w = Start(QStringLiteral("fehlt/missing.php"));
        QCOMPARE(dialogs.messages, QStringList{"fehlt/missing.php kann nicht geöffnet werden!"});
        // The window title stays as in a start without a file, yet the application title below
        // already names the missing one: the two are set independently.
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvane 0.1"));
        QVERIFY(w->isVisible());
        // The type chosen by the set-up stays.
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuPHP"));
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("missing.php"));
    }

    void taskbarTitleToggle() {
        Put("a.txt", "x");
        const QString path = QStringLiteral("C:\\daten\\a.txt");
        Put(path, "x");
        TfrmViewer* w = Start(path);
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("a.txt"));
        // The item works as a toggle: the first trigger puts the full path into the application
        // title, the second goes back to the bare name.
        w->mnuPfadName->trigger();
        QCOMPARE(platform::ApplicationTitle(), path);
        QVERIFY(w->mnuPfadName->isChecked());
        w->mnuPfadName->trigger();
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("a.txt"));
        QVERIFY(!w->mnuPfadName->isChecked());
        // The static call needs no window and no existing file. With false it keeps the name
        // alone, and it cuts at a slash as well as at a backslash: "/home/u/b.php" becomes
        // "b.php".
        TfrmViewer::SetTaskbarTitle(QStringLiteral("/home/u/b.php"), false);
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("b.php"));
    }

    void typingSetsModifiedLoadingDoesNot() {
        TfrmViewer* w = Start(Put("t.txt", "abc"));
        QVERIFY(!DocumentModified);
        // Text set by the program counts as loading and must leave the flag alone; the key press
        // that follows must raise it.
        w->synMirror->SetTextBytes("whole text");
        QVERIFY(!DocumentModified);
        QTest::keyClicks(w->synMirror, "x");
        QVERIFY(DocumentModified);
        // Lowered by hand, so that the next check proves that typing in synDoc raises the flag by
        // itself and does not just find it still set.
        DocumentModified = false;
        QTest::keyClicks(w->synDoc, "y");
        QVERIFY(DocumentModified);
    }

    void ending_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("saveName");
        // asks tells whether the question about saving must appear, ends whether the program may
        // close afterwards.
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("ends");
        AddRow("unchanged", false, false, QString(), false, true);
        AddRow("changed, No", true, false, QString(), true, true);
        // Yes on a new document: the save dialog; cancelled, the program stays.
        AddRow("changed, Yes, dialog cancelled", true, true, QString(), true, false);
        AddRow("changed, Yes, saved", true, true, QStringLiteral("saved.txt"), true, true);
    }
    void ending() {
        QFETCH(bool, modified);
        QFETCH(bool, answerYes);
        QFETCH(QString, saveName);
        QFETCH(bool, asks);
        QFETCH(bool, ends);
        dialogs.answerYes = answerYes;
        // An empty saveName stands for a cancelled save dialog. It must not go through
        // dir.filePath, which would turn it into the path of the directory.
        dialogs.saveName = saveName.isEmpty() ? QString() : dir.filePath(saveName);
        TfrmViewer* w = Start(QString());
        // Ending may delete the window, so its fate is followed through a guarded pointer; w
        // itself is used again only in the row where the program stays.
        QPointer<TfrmViewer> guard(w);
        if (modified) QTest::keyClicks(w->synDoc, "neu");
        QCOMPARE(DocumentModified, modified);
        w->mnuEnde->trigger();
        QCOMPARE(dialogs.questions.size(), asks ? 1 : 0);
        if (asks)
            QCOMPARE(dialogs.questions.first(),
                     QStringLiteral("HINWEIS|Datei geändert - speichern ?"));
        QCOMPARE(Ended(), ends);
        // Deleted and merely hidden both count as gone.
        QCOMPARE(!guard || !guard->isVisible(), ends);
        if (!saveName.isEmpty()) QCOMPARE(QFile(dir.filePath(saveName)).exists(), true);
        // After a cancelled save the typed text must still be there, so nothing is lost by trying
        // to end.
        if (!ends) QCOMPARE(w->synDoc->text(), QStringLiteral("neu"));
    }

    // Each window knows its own unsaved edits. Ending from any window asks
    // once for every edited window, brings that window to the front first and
    // saves its own text; a save that does not happen keeps the program open.
    void endingWithTwoWindows_data() {
        QTest::addColumn<bool>("firstEdited");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("secondUnnamed");  // the new window holds a document never saved
        QTest::newRow("only the new window edited, Ja") << false << true << false;
        QTest::newRow("both edited, Ja") << true << true << false;
        QTest::newRow("both edited, Nein") << true << false << false;
        QTest::newRow("both edited, Ja, save dialog cancelled") << true << true << true;
    }
    void endingWithTwoWindows() {
        QFETCH(bool, firstEdited);
        QFETCH(bool, answerYes);
        QFETCH(bool, secondUnnamed);
        const QString first = Put("erstes.txt", "eins");
        TfrmViewer* w1 = Start(first);
        w1->mnuFensterNew->trigger();  // "&Neues Fenster": the same file in a second window
        QCOMPARE(TfrmViewer::Windows().size(), 2);
        // The new window is taken from the end of Windows(), which therefore has to keep the order
        // of creation.
        TfrmViewer* w2 = TfrmViewer::Windows().last();
        windows << w2;
        QCOMPARE(w2->synDoc->text(), QStringLiteral("eins"));
        const QString second = Put("zweites.txt", "zwei");
        // Used only by mnuOpen. In the unnamed row mnuNew is triggered instead, and zweites.txt
        // keeps its "zwei" untouched.
        dialogs.openName = second;
        (secondUnnamed ? w2->mnuNew : w2->mnuOpen)->trigger();
        // The caret stands at the start after loading, so the typed letter comes first: "zwei"
        // becomes "Bzwei".
        QTest::keyClicks(w2->synDoc, "B");
        QVERIFY(DocumentModified);
        QVERIFY(w2->documentModified());
        // DocumentModified is already true at this point, yet the first window must not take the
        // other window's edit for its own.
        QVERIFY(!w1->documentModified());
        if (firstEdited) QTest::keyClicks(w1->synDoc, "A");
        dialogs.answerYes = answerYes;

        w1->mnuEnde->trigger();  // F4 in the first window

        const int edited = firstEdited ? 2 : 1;
        // No saveName is set in this test, so Yes on the unnamed document ends in a cancelled save
        // dialog, and that alone keeps the program open. With No the question of a name never
        // comes up.
        const bool ends = !(answerYes && secondUnnamed);
        QCOMPARE(dialogs.questions.size(), edited);
        for (const QString& q : dialogs.questions)
            QCOMPARE(q, QStringLiteral("HINWEIS|Datei geändert - speichern ?"));
        // The window asked about is in front: the first one first, then the new one.
        QCOMPARE(dialogs.activeAtQuestion.last(), static_cast<QWidget*>(w2));
        if (firstEdited) QCOMPARE(dialogs.activeAtQuestion.first(), static_cast<QWidget*>(w1));
        QCOMPARE(Ended(), ends);
        // Each window saved its own text, to its own file.
        QFile f1(first), f2(second);
        QVERIFY(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
        // Both edited with Yes gives "Aeins" and "Bzwei"; with No the files stay "eins" and
        // "zwei". In the cancelled row the first file is "Aeins" all the same, because that window
        // was saved before the second one was asked about.
        QCOMPARE(f1.readAll(), QByteArray(answerYes && firstEdited ? "Aeins" : "eins"));
        QCOMPARE(f2.readAll(), QByteArray(answerYes && !secondUnnamed ? "Bzwei" : "zwei"));
        if (!ends) {
            // One dialog and not two: the first window already has a file name and saves without
            // asking for one.
            QCOMPARE(dialogs.saveDialogs, 1);
            QCOMPARE(w2->synDoc->text(), QStringLiteral("B"));
            QVERIFY(w2->documentModified());
            // The first window stays clean after its save even though ending was called off, while
            // the shared flag stays up because of the second.
            QVERIFY(!w1->documentModified());
            QVERIFY(DocumentModified);
        }
    }

    void savingClearsOnlyItsOwnWindow() {
        TfrmViewer* w1 = Start(Put("a.txt", "a"));
        auto* w2 = new TfrmViewer;
        // This window does not come from Start, so it has to be added to the list by hand.
        windows << w2;
        w2->show();
        dialogs.openName = Put("b.txt", "b");
        w2->mnuOpen->trigger();
        QTest::keyClicks(w1->synDoc, "1");
        QTest::keyClicks(w2->synDoc, "2");
        // Called directly instead of through the action, because its return value tells whether
        // the save took place.
        QVERIFY(w1->mnuSaveClick());
        QVERIFY(!w1->documentModified());
        QVERIFY(DocumentModified);  // the second window still has unsaved edits
        w2->mnuNew->trigger();      // asks about its own text only
        // The first window is clean by now, so a second question would mean that its state had
        // leaked into this one. Afterwards no window has edits left and the shared flag drops.
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY(!DocumentModified);
    }

    // A FIFO or a device on the command line: the message comes at once, the
    // window stays usable.
    void startWithSomethingThatIsNotAFile_data() {
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero never comes to an
        // end, so a start-up that simply read the argument would hang.
        QTest::addColumn<QString>("argument");
        QTest::newRow("FIFO") << "pipe.txt";
        QTest::newRow("/dev/zero") << "/dev/zero";
    }
    void startWithSomethingThatIsNotAFile() {
        QFETCH(QString, argument);
        // The FIFO must exist before Start, otherwise the row would only test a missing file,
        // which gives the same message.
        if (argument == QLatin1String("pipe.txt")) QCOMPARE(::mkfifo("pipe.txt", 0600), 0);
        TfrmViewer* w = Start(argument);
        QCOMPARE(dialogs.messages,
                 QStringList{argument + QStringLiteral(" kann nicht geöffnet werden!")});
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvane 0.1"));
        QVERIFY(w->isVisible());
        QVERIFY(w->synDoc->TextBytes().isEmpty());
    }

    void closingAnyWindowEndsAndAsksOnce() {
        TfrmViewer* first = Start(QString());
        auto* second = new TfrmViewer;
        windows << second;
        second->show();
        // The edit is made in the first window and the second one is closed, so the question must
        // come from a window other than the one being closed.
        QTest::keyClicks(first->synDoc, "x");
        dialogs.answerYes = false;
        QVERIFY(second->close());
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY(Ended());
        // The first window goes too, though only the second was closed; it may be deleted or just
        // hidden.
        QVERIFY(windows[0].isNull() || !windows[0]->isVisible());
    }

    void escapeOnTheWindowEndsButNotInAPane() {
        TfrmViewer* w = Start(Put("e.txt", "abc"));
        // Keyboard focus only takes effect in an active window, so wait for that before moving it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->synDoc->setFocus();
        // The same key is sent twice in this test: a pane that gets it must keep it to itself, and
        // only the window may end the program.
        QTest::keyClick(w->synDoc, Qt::Key_Escape);
        QVERIFY(!Ended());
        w->synDoc->clearFocus();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(Ended());
    }

    void menuShortcutsWinOverThePane() {
        TfrmViewer* w = Start(Put("k.txt", "line\r\n"));
        // Menu shortcuts are matched only while their window is active; without this wait the keys
        // could go to the pane.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->synDoc->setFocus();
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuText"));
        // Ctrl+F1 is the pane's context help, but the menu wins.
        QTest::keyClick(w->synDoc, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuPHP"));
        QTest::keyClick(w->synDoc, Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuHTML"));
        // Scintilla binds Ctrl+D to duplicating the line; here it is "&Neu".
        QSignalSpy spy(w->mnuNew, &QAction::triggered);
        QTest::keyClick(w->synDoc, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
        QVERIFY(w->synDoc->TextBytes() != QByteArray("line\r\nline\r\n"));
        // F4 ends the program from inside the pane.
        QTest::keyClick(w->synDoc, Qt::Key_F4);
        QVERIFY(Ended());
    }

    void resizeClosesTheSplitView() {
        TfrmViewer* w = Start(Put("r.txt", "abc"));
        w->synMirror->show();
        // The split view is opened first and its height confirmed, so the zero below can only come
        // from the resize.
        w->SetMirrorHeight(120);
        QCOMPARE(w->mirrorHeight(), 120);
        // The new size has to differ from the present one, or no resize event is sent.
        w->resize(700, 500);
        QCOMPARE(w->mirrorHeight(), 0);
    }

    void uncaughtErrorShowsTheErrorBoxAndGoesOn() {
        Thrower thrower;
        // Qt takes ownership of a posted event and deletes it after delivery, so it must come from
        // new. processEvents then delivers it through the application object, where the exception
        // has to be caught.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        // Getting here at all shows that the exception did not leave processEvents; the box must
        // show the text from what().
        QCOMPARE(dialogs.errors, QStringList{"Fehler im Befehl"});
    }
};

// QTEST_MAIN would create a plain QApplication, but these tests need platform::Application, with
// PrepareApplicationStart called before it is built. The return value of qExec becomes the exit
// code, so a failed test gives a nonzero one.
int main(int argc, char** argv) {
    platform::PrepareApplicationStart();
    platform::Application app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
