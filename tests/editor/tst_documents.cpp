/*
 * Drives the editor window through its menu actions and click handlers, then checks the window,
 * the dialogs it raised and the bytes left on disk. A typical case starts a window, sets up a
 * document, gives the answers for the coming dialogs, runs a command and compares the result. The
 * record in dialogs carries answers in and questions, errors and counts out, so answers must be
 * set before the command that needs them. The global DocumentModified flag is the other shared
 * state: tests set it by hand or by an edit to see which commands clear it. Failure cases matter
 * as much as successes, as a refused or cancelled command must leave text, title and flag alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "../platform/metafile_builder.h"
#include "../support/data_rows.h"
#include "../support/files.h"
#include "../support/unprivileged.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/program_dir.h"
#include "window_fixture.h"

namespace {

using testsupport::AddRow;

using windowtest::CheckedHighlighting;

// Stops the whole run through qFatal when the file cannot be read, so a wrong QP_SOURCE_DIR shows
// up at once rather than as a row of puzzling picture failures. The data functions call this too,
// before their test has a window.
QByteArray Fixture(const char* name) {
    QFile f(qEnvironmentVariable("QP_SOURCE_DIR") + QStringLiteral("/tests/platform/fixtures/") +
            QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", name);
    return f.readAll();
}

// Built in memory instead of read from a fixture. The 40 and 30 passed to file() are the size in
// pixels that openPicture expects after loading, so change both together.
QByteArray SmallWmf() {
    mfbuild::Wmf w;
    w.rec(0x020B, {0, 0}).rec(0x020C, {30, 40}).brush(0, mfbuild::Rgb(255, 0, 0)).select(0);
    w.rec(0x041B, {30, 40, 0, 0});
    return w.file(true, 0, 0, 40, 30, 96);
}

// The frame passed to file() is in hundredths of a millimetre: 2540 is one inch and 1270 half an
// inch. At 96 dots per inch that gives the 96 by 48 pixels expected in openPicture.
QByteArray SmallEmf() {
    mfbuild::Emf e;
    e.rec(37, {0x80000004}).rec(43, {0, 0, 20, 20});
    return e.file(2540, 1270);
}

// Maps a menu item's object name to the kind whose highlighter should be active. A name that is
// not in the table gives Picture, and so does the empty string; a new menu item therefore needs
// its entry here before highlightingMenu can pass.
DocumentKind KindOf(const QString& item) {
    static const QHash<QString, DocumentKind> kinds = {
        {"mnuPHP", DocumentKind::PHP},           {"mnuHTML", DocumentKind::HTML},
        {"mnuSQL", DocumentKind::SQL},           {"mnuJavaScript", DocumentKind::JavaScript},
        {"mnuPerl", DocumentKind::Perl},         {"mnuCSS", DocumentKind::CSS},
        {"mnuCPP", DocumentKind::Cpp},           {"mnuPascal", DocumentKind::Pascal},
        {"mnuBasic", DocumentKind::VisualBasic}, {"mnuJava", DocumentKind::Java},
        {"mnuText", DocumentKind::PlainText},
    };
    return kinds.value(item, DocumentKind::Picture);
}

}  // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. The helpers above the slots section are ordinary
// methods, so they are not taken for tests.
class TestDocuments : public windowtest::WindowTest {
    Q_OBJECT

    static QByteArray Read(const QString& path) {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one: a comparison with
        // an empty QByteArray would otherwise pass for a file that was never written.
        if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
        return f.readAll();
    }
    // Opens a file through "&Öffnen ..." as if chosen in the dialog.
    void Open(TfrmViewer* w, const QString& path) {
        // The name has to be in place before the trigger, because the command asks for it while it
        // runs. An empty path plays the part of a cancelled dialog.
        dialogs.openName = path;
        w->mnuOpen->trigger();
    }
    // An edit the way typing makes one: it enters the undo history.
    static void Type(TfrmViewer* w, const QString& text) {
        w->synDoc->insertAt(text, 0, 0);
        // A failing check here returns from this helper only. The test is marked as failed, but
        // its remaining lines still run.
        QVERIFY(DocumentModified);
    }
    // Compares with the very highlighter that HighlighterOfKind returns, and does so for both
    // panes, so a command that updates only one of them is caught.
    static void VerifyHighlighter(TfrmViewer* w, DocumentKind kind) {
        QCOMPARE(w->synDoc->highlighter(), w->HighlighterOfKind(kind));
        QCOMPARE(w->synMirror->highlighter(), w->HighlighterOfKind(kind));
    }

  private slots:
    // Qt Test finds init and cleanup by name and calls them around every test row, so rows of one
    // table do not share a window or leftover dialog answers by design of the tests.
    void init() { StartCase(); }
    void cleanup() { EndCase(); }

    // ---- the two type tables ------------------------------------------------

    void typeTables_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selectFileType");  // checked item, "" for a picture
        QTest::addColumn<QString>("startup");
        // The two result columns differ in one row only: script.vbs is plain text for
        // SelectFileType but Basic for ApplyStartupType. The photo.jpeg row shows that the longer
        // spelling is not taken for a picture by either routine and ends up as plain text, like a
        // name without any ending.
        const struct {
            const char *name, *select, *startup;
        } rows[] = {
            {"index.php", "mnuPHP", "mnuPHP"},      {"config.inc", "mnuPHP", "mnuPHP"},
            {"dump.sql", "mnuSQL", "mnuSQL"},       {"a.htm", "mnuHTML", "mnuHTML"},
            {"report.HTML", "mnuHTML", "mnuHTML"},  {"page.shtml", "mnuHTML", "mnuHTML"},
            {"html", "mnuHTML", "mnuHTML"},  // the whole name, no dot needed
            {"main.cpp", "mnuCPP", "mnuCPP"},       {"App.java", "mnuJava", "mnuJava"},
            {"unit.pas", "mnuPascal", "mnuPascal"}, {"app.js", "mnuJavaScript", "mnuJavaScript"},
            {"script.pl", "mnuPerl", "mnuPerl"},    {"xapl", "mnuPerl", "mnuPerl"},  // ends in "pl"
            {"site.css", "mnuCSS", "mnuCSS"},       {"mod.bas", "mnuBasic", "mnuBasic"},
            {"script.vbs", "mnuText", "mnuBasic"},  {"notes.txt", "mnuText", "mnuText"},
            {"photo.jpeg", "mnuText", "mnuText"},   {"", "mnuText", "mnuText"},
        };
        // The empty file name is a case of its own, but an empty tag could not be told apart in
        // the test output, so that row is labelled "empty".
        for (const auto& r : rows)
            QTest::newRow(r.name[0] ? r.name : "empty")
                << QString::fromLatin1(r.name) << QString::fromLatin1(r.select)
                << QString::fromLatin1(r.startup);
    }
    // Runs both routines on one window with the same name. The page and the flag are set afresh
    // before each call, otherwise the second half would start from whatever the first left behind.
    void typeTables() {
        QFETCH(QString, name);
        QFETCH(QString, selectFileType);
        QFETCH(QString, startup);

        TfrmViewer* w = Start();
        // Starting on the preview page makes the difference visible: SelectFileType must leave
        // that page in front, while ApplyStartupType must switch to the code page.
        w->pageEditor->setCurrentWidget(w->tabVorschau);
        DocumentModified = true;
        w->SelectFileType(name);
        QCOMPARE(CheckedHighlighting(w), selectFileType);
        VerifyHighlighter(w, KindOf(selectFileType));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabVorschau);  // the page stays
        // Choosing plain text clears the flag and the other kinds leave it set: notes.txt ends
        // with false, index.php with true.
        QCOMPARE(DocumentModified, selectFileType != QLatin1String("mnuText"));
        QVERIFY(!w->synDoc->isHidden());

        w->pageEditor->setCurrentWidget(w->tabVorschau);
        DocumentModified = true;
        w->ApplyStartupType(name);
        QCOMPARE(CheckedHighlighting(w), startup);
        VerifyHighlighter(w, KindOf(startup));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabCode);
        QVERIFY(DocumentModified);  // only SelectFileType clears it
    }

    void pictureRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selectIsPicture");
        // The column holds what SelectFileType makes of the name. The jpg row is the odd one:
        // SelectFileType treats it as plain text, while ApplyStartupType shows it as a picture
        // like the other four.
        QTest::newRow("bmp") << "a.bmp" << true;
        QTest::newRow("ico") << "a.ICO" << true;
        QTest::newRow("emf") << "a.emf" << true;
        QTest::newRow("wmf") << "a.wmf" << true;
        QTest::newRow("jpg") << "a.jpg" << false;
    }
    void pictureRows() {
        QFETCH(QString, name);
        QFETCH(bool, selectIsPicture);
        // The bytes must really match the ending, since the picture gets loaded. The comparison is
        // case-sensitive, so "ICO" has to be spelled as in the row; a name that matches none of
        // the four gets the JPEG data.
        QByteArray bytes = name.endsWith("bmp")   ? Fixture("quads.bmp")
                           : name.endsWith("ICO") ? Fixture("icon.ico")
                           : name.endsWith("emf") ? SmallEmf()
                           : name.endsWith("wmf") ? SmallWmf()
                                                  : Fixture("halves.jpg");
        const QString path = Put(name, bytes);

        TfrmViewer* w = Start();
        // PHP and the word "kept" give the panes a known state, so that a picture which wrongly
        // resets the highlighter or the text can be noticed.
        w->mnuPHP->trigger();
        w->synDoc->setText(QStringLiteral("kept"));
        w->SelectFileType(path);
        if (selectIsPicture) {
            QCOMPARE(CheckedHighlighting(w), QString());
            VerifyHighlighter(w, DocumentKind::PHP);  // the panes keep theirs
            QVERIFY(!w->imgView->pixmap().isNull());
            QCOMPARE(w->pageEditor->currentWidget(), w->tabCode);  // the page stays
        } else {
            QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuText"));
        }
        // Holds for both outcomes: choosing a type never replaces the text, whether the name
        // counts as a picture or as plain text.
        QCOMPARE(w->synDoc->text(), QStringLiteral("kept"));

        // Unlike SelectFileType, this brings the picture page to the front, and it does so for the
        // jpg row as well.
        w->ApplyStartupType(path);
        QCOMPARE(CheckedHighlighting(w), QString());
        QCOMPARE(w->pageEditor->currentWidget(), w->tabBildviewer);
        QVERIFY(!w->imgView->pixmap().isNull());
    }

    // CSS does not set the splitter either way, it leaves it as found. The same kind of name is
    // therefore tried twice, once while the splitter is hidden and once after PHP has shown it.
    void cssKeepsTheSplitter() {
        const QString css = Put("site.css", "a{}");
        TfrmViewer* w = Start(css);
        QVERIFY(!w->VSplitter->isVisible());  // start-up CSS leaves it hidden
        w->SelectFileType(QStringLiteral("other.css"));
        QVERIFY(!w->VSplitter->isVisible());
        w->SelectFileType(QStringLiteral("x.php"));
        QVERIFY(w->VSplitter->isVisible());
        w->SelectFileType(QStringLiteral("y.css"));
        QVERIFY(w->VSplitter->isVisible());
    }

    // ---- the highlighting menu ------------------------------------------------

    void highlightingMenu() {
        TfrmViewer* w = Start();
        const QString doc = Put("keep.txt", "text");
        Open(w, doc);
        // Walks the real menu instead of a list of names, so an added item is tested without a
        // change here, provided KindOf knows it. The flag is set again in each round because the
        // plain text item clears it.
        for (QAction* item : w->Syntaxhighlighting1->actions()) {
            DocumentModified = true;
            item->trigger();
            QCOMPARE(CheckedHighlighting(w), item->objectName());
            VerifyHighlighter(w, KindOf(item->objectName()));
            QCOMPARE(DocumentModified, item != w->mnuText);
            // Changing the highlighting is no file operation: the document keeps its path in the
            // title and its text.
            QCOMPARE(w->windowTitle(), doc);
            QCOMPARE(w->synDoc->text(), QStringLiteral("text"));
        }
        // Menu shortcuts reach the window even from inside a pane.
        w->show();
        w->activateWindow();
        w->synDoc->setFocus();
        // Qt delivers window shortcuts only to the active window, so the key presses must wait for
        // activation. Without the wait the result would depend on how fast the window system is.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->synDoc, Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuSQL"));
        QTest::keyClick(w->synDoc, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuPHP"));
    }

    // ---- file dialogs ------------------------------------------------------------

    void dialogFilters() {
        TfrmViewer* w = Start();
        w->mnuOpen->trigger();
        QCOMPARE(dialogs.openDialogs, 1);
        // Canonical paths are compared because the same folder can be written in several ways, for
        // instance through a symbolic link.
        QCOMPARE(QDir(dialogs.openFolder).canonicalPath(),
                 QDir(platform::ProgramDir()).canonicalPath());
        const QStringList open = {
            "PHP-Dateien (*.php *.inc)", "HTML-Dateien (*.htm *.html *.shtml)",
            "CSS-Dateien (*.css)",       "JavaScript-Dateien (*.js)",
            "SQL-Dateien (*.sql)",       "Java-Dateien (*.java)",
            "CPP-Dateien (*.cpp)",       "Pascal-/Delphi-Dateien (*.pas)",
            "Perl-Dateien (*.pl)",       "Basic-/VB-Dateien (*.bas)",
            "TEXT-Dateien (*.txt)",      "BMP-Dateien (*.bmp)",
            "ICO-Dateien (*.ico)",       "WMF-/EMF-Dateien (*.wmf *.emf)",
            "JPG-Dateien (*.jpg)",       "Alle Dateien (*)"};
        QCOMPARE(dialogs.openFilters, open);
        w->mnuSaveAs->trigger();
        // The first ten filters, PHP to Basic, are common to both dialogs. Saving drops the
        // picture filters, and its last two entries are worded differently from the ones for
        // opening, so they are spelled out.
        QStringList save = open.mid(0, 10);
        save << "Text-Dateien (*.txt)"
             << "Alle (*)";
        QCOMPARE(dialogs.saveFilters, save);
    }

    // ---- open ----------------------------------------------------------------------

    void openTextFile() {
        TfrmViewer* w = Start();
        // The upper-case ending shows that case does not matter, and the CR LF breaks show up in
        // the byte comparison further down if loading were to change them.
        const QString path = Put("page.PHP", "<?php echo 1; ?>\r\nzwei\r\n");
        w->pageEditor->setCurrentWidget(w->tabBildviewer);
        DocumentModified = false;
        Open(w, path);
        // The window title carries the full path, the application title only the file name.
        QCOMPARE(w->windowTitle(), path);
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("page.PHP"));
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuPHP"));
        VerifyHighlighter(w, DocumentKind::PHP);
        QCOMPARE(w->pageEditor->currentWidget(), w->tabCode);
        QCOMPARE(w->synDoc->TextBytes(), QByteArray("<?php echo 1; ?>\r\nzwei\r\n"));
        QCOMPARE(w->synMirror->TextBytes(), w->synDoc->TextBytes());
        QVERIFY(!DocumentModified);
        QVERIFY(dialogs.errors.isEmpty());
    }

    void openScriptVbsIsPlainText() {
        // Opening from the menu gives the result that typeTables lists for SelectFileType, not the
        // Basic highlighting that the same name gets at start-up.
        TfrmViewer* w = Start();
        Open(w, Put("script.vbs", "MsgBox 1"));
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuText"));
        VerifyHighlighter(w, DocumentKind::PlainText);
    }

    void openCancelledChangesNothing() {
        TfrmViewer* w = Start();
        const QString path = Put("a.sql", "select 1");
        Open(w, path);
        // Without this edit there would be no question at all. With it, answering No comes first
        // and the cancelled dialog second, and the unsaved text must survive both.
        Type(w, QStringLiteral("x"));
        Open(w, QString());  // dialog cancelled; question answered No
        QCOMPARE(dialogs.questions.size(), 1);
        QCOMPARE(w->windowTitle(), path);
        QCOMPARE(w->synDoc->text(), QStringLiteral("xselect 1"));
        QVERIFY(DocumentModified);
    }

    void openUnreadableKeepsDocument() {
        TfrmViewer* w = Start();
        const QString path = Put("keep.pas", "begin end.");
        Open(w, path);
        Type(w, QStringLiteral("{x}"));
        // No file of this name is ever created, which for the window is the same as one that
        // vanished after it was chosen.
        const QString gone = dir.filePath("deleted.txt");  // chosen, then deleted
        Open(w, gone);
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].contains(gone), qPrintable(dialogs.errors[0]));
        // Title, highlighting, text and flag are checked together, since a load that failed
        // halfway could replace some of them and leave the rest.
        QCOMPARE(w->windowTitle(), path);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuPascal"));
        QCOMPARE(w->synDoc->text(), QStringLiteral("{x}begin end."));
        QVERIFY(DocumentModified);
        // "&Speichern" then writes the previous document to its own file.
        QVERIFY(w->mnuSaveClick());
        QCOMPARE(Read(path), QByteArray("{x}begin end."));
    }

    // ---- pictures ----------------------------------------------------------------

    void openPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bmp") << "quads.bmp" << Fixture("quads.bmp") << QSize(8, 6);
        QTest::newRow("ico") << "icon.ico" << Fixture("icon.ico") << QSize(16, 16);
        // The picture data comes from a fixture with another name, so it is the ending, here in
        // upper case, that sends the file down the picture path.
        QTest::newRow("jpg") << "photo.JPG" << Fixture("halves.jpg") << QSize(32, 16);
        QTest::newRow("progressive jpg") << "p.jpg" << Fixture("progressive.jpg") << QSize(32, 16);
        QTest::newRow("wmf") << "drawing.wmf" << SmallWmf() << QSize(40, 30);
        QTest::newRow("emf") << "drawing.emf" << SmallEmf() << QSize(96, 48);
    }
    void openPicture() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        TfrmViewer* w = Start();
        // An edited C++ document goes first. It gives the picture something to replace: the panes
        // must be emptied and the menu check removed, while the highlighter and the modified flag
        // stay.
        Open(w, Put("doc.cpp", "int x;"));
        Type(w, QStringLiteral("//"));
        dialogs.answerYes = false;  // do not save: the flag stays set
        const QString path = Put(name, bytes);
        Open(w, path);
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
        QCOMPARE(w->imgView->pixmap().size(), size);
        // Asks whether the view would be visible if the window were, so the check does not depend
        // on the window being shown.
        QVERIFY(w->imgView->isVisibleTo(w));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabBildviewer);
        QCOMPARE(w->windowTitle(), path);
        QCOMPARE(platform::ApplicationTitle(), name);
        QCOMPARE(CheckedHighlighting(w), QString());
        VerifyHighlighter(w, DocumentKind::Cpp);
        QVERIFY(w->synDoc->text().isEmpty());
        QVERIFY(w->synMirror->text().isEmpty());
        QVERIFY(DocumentModified);  // opening a picture leaves it as it was
    }

    void brokenPictureKeepsEverything_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpg = Fixture("halves.jpg");
        // A single "-" marks the file that must not be created; the test then passes the bare
        // path. It differs from the empty emf row, where the file exists but has no bytes.
        QTest::newRow("missing bmp") << "missing.bmp" << QByteArray("-");
        QTest::newRow("truncated bmp") << "cut.bmp" << Fixture("quads.bmp").left(40);
        // An icon file begins with a 6-byte header followed by 16-byte entries, so 12 bytes end
        // inside the first entry.
        QTest::newRow("truncated ico") << "cut.ico" << Fixture("icon.ico").left(12);
        // Half of the data keeps the start of the JPEG intact. It must still count as a failure
        // and not be shown as a partly decoded picture.
        QTest::newRow("truncated jpg") << "cut.jpg" << jpg.left(jpg.size() / 2);
        QTest::newRow("text as jpg") << "text.jpg" << QByteArray("just text");
        QTest::newRow("truncated wmf") << "cut.wmf" << SmallWmf().left(50);
        QTest::newRow("truncated emf") << "cut.emf" << SmallEmf().left(120);
        QTest::newRow("empty emf") << "empty.emf" << QByteArray();
    }
    void brokenPictureKeepsEverything() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        TfrmViewer* w = Start();
        // A picture first, then a text document on top of it.
        Open(w, Put("first.bmp", Fixture("quads.bmp")));
        const QString doc = Put("doc.java", "class A {}");
        Open(w, doc);
        Type(w, QStringLiteral("x"));
        const QString path = bytes == "-" ? dir.filePath(name) : Put(name, bytes);
        Open(w, path);
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].contains(path), qPrintable(dialogs.errors[0]));
        QCOMPARE(w->windowTitle(), doc);
        QCOMPARE(w->synDoc->text(), QStringLiteral("xclass A {}"));
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuJava"));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabCode);
        QCOMPARE(w->imgView->pixmap().size(), QSize(8, 6));  // the earlier picture stays
        QVERIFY(DocumentModified);
    }

    // ---- new ------------------------------------------------------------------------

    void newDocument() {
        TfrmViewer* w = Start();
        Open(w, Put("x.html", "<p>"));
        // New leaves the current page and the highlighting alone; it empties the panes and resets
        // the titles and the flag. The preview page and the HTML document are there to show this.
        w->pageEditor->setCurrentWidget(w->tabVorschau);
        w->mnuNew->trigger();
        QVERIFY(dialogs.questions.isEmpty());  // nothing changed: no question
        QCOMPARE(w->windowTitle(), QStringLiteral("unbenannt"));
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("Corvane"));
        QVERIFY(w->synDoc->text().isEmpty());
        QVERIFY(w->synMirror->text().isEmpty());
        QVERIFY(!DocumentModified);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuHTML"));
        QCOMPARE(w->pageEditor->currentWidget(), w->tabVorschau);
        // A new document is written with CR LF.
        QTest::keyClicks(w->synDoc, QStringLiteral("a"));
        QTest::keyClick(w->synDoc, Qt::Key_Return);
        QTest::keyClicks(w->synDoc, QStringLiteral("b"));
        // The untitled document has no file of its own, so saving it takes the name from the save
        // dialog.
        dialogs.saveName = dir.filePath("new.txt");
        QVERIFY(w->mnuSaveClick());
        QCOMPARE(Read(dialogs.saveName), QByteArray("a\r\nb"));
    }

    // ---- asking before replacing a document -------------------------------------------

    void askBeforeReplacing_data() {
        QTest::addColumn<bool>("viaOpen");
        QTest::newRow("new") << false;
        QTest::newRow("open") << true;
    }
    // Four situations run one after another in the same window, for New and for Open alike. The
    // dialog counts are not reset in between, so the later checks count from the start of the
    // test.
    void askBeforeReplacing() {
        QFETCH(bool, viaOpen);
        const QString other = Put("other.txt", "other");
        auto replace = [&](TfrmViewer* w) {
            if (viaOpen)
                Open(w, other);
            else
                w->mnuNew->trigger();
        };

        // No: nothing saved, the command goes on.
        TfrmViewer* w = Start();
        const QString path = Put("doc.txt", "abc");
        Open(w, path);
        Type(w, QStringLiteral("1"));
        replace(w);
        // Comparing the whole list also proves that there was exactly one question. An entry is
        // the box title and the text, joined by a bar.
        QCOMPARE(dialogs.questions, QStringList{"HINWEIS|Datei geändert - speichern ?"});
        QCOMPARE(Read(path), QByteArray("abc"));
        QCOMPARE(w->windowTitle(), viaOpen ? other : QStringLiteral("unbenannt"));

        // Yes on a named document: saved, then the command goes on.
        Open(w, path);
        Type(w, QStringLiteral("2"));
        dialogs.answerYes = true;
        replace(w);
        QCOMPARE(Read(path), QByteArray("2abc"));
        QCOMPARE(w->windowTitle(), viaOpen ? other : QStringLiteral("unbenannt"));

        // Yes on "unbenannt" and the save dialog cancelled: the command stops
        // and the typed text stays.
        w->mnuNew->trigger();
        Type(w, QStringLiteral("unsaved"));
        dialogs.saveName.clear();
        // The earlier steps have already used the open dialog in one of the rows, hence the
        // remembered count. It must not grow: the question and the save come before a new file is
        // even asked for.
        const int openDialogsBefore = dialogs.openDialogs;
        replace(w);
        // One dialog in total also shows that answering Yes on the named document above saved
        // straight to its own file.
        QCOMPARE(dialogs.saveDialogs, 1);
        QCOMPARE(dialogs.openDialogs, openDialogsBefore);
        QCOMPARE(w->windowTitle(), QStringLiteral("unbenannt"));
        QCOMPARE(w->synDoc->text(), QStringLiteral("unsaved"));
        QVERIFY(DocumentModified);

        // Yes, but writing fails: the command stops as well.
        dialogs.saveName = dir.filePath("no-such-folder/x.txt");
        // The title and the flag may change only after the bytes have been written, so the name
        // chosen in the dialog must not appear in the title here.
        replace(w);
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(dialogs.errors[0].contains(dialogs.saveName));
        QCOMPARE(w->synDoc->text(), QStringLiteral("unsaved"));
        QCOMPARE(w->windowTitle(), QStringLiteral("unbenannt"));
        QVERIFY(DocumentModified);
    }

    // ---- save and save as -------------------------------------------------------------

    void saveWithoutNameOpensSaveAs_data() {
        // Two ways to have a document without a file: a window that has just started, and one
        // after New. Both must lead from Save to the save dialog.
        QTest::addColumn<bool>("fresh");
        QTest::newRow("Corvane 0.1") << true;
        QTest::newRow("unbenannt") << false;
    }
    void saveWithoutNameOpensSaveAs() {
        QFETCH(bool, fresh);
        TfrmViewer* w = Start();
        if (!fresh) w->mnuNew->trigger();
        w->mnuPHP->trigger();
        w->synDoc->insertAt(QStringLiteral("<?php"), 0, 0);
        dialogs.saveName = dir.filePath("saved.php");
        w->mnuSave->trigger();
        QCOMPARE(dialogs.saveDialogs, 1);
        QCOMPARE(Read(dialogs.saveName), QByteArray("<?php"));
        QCOMPARE(w->windowTitle(), dialogs.saveName);
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("saved.php"));
        // Saving brings the upper pane up to date with the text inserted in the lower one.
        QCOMPARE(w->synMirror->text(), QStringLiteral("<?php"));
        QVERIFY(!DocumentModified);
        QCOMPARE(CheckedHighlighting(w), QStringLiteral("mnuPHP"));  // the kind is not chosen again
    }

    void saveAsCancelledOrFailing() {
        TfrmViewer* w = Start();
        const QString path = Put("a.txt", "a");
        Open(w, path);
        Type(w, QStringLiteral("b"));
        // Cancelling returns false without an error box. The single error counted further down
        // therefore belongs to the second attempt, the one aimed at a folder.
        dialogs.saveName.clear();
        QVERIFY(!w->mnuSaveAsClick());
        QCOMPARE(w->windowTitle(), path);
        QVERIFY(DocumentModified);
        dialogs.saveName = dir.path();  // a folder cannot be written as a file
        QVERIFY(!w->mnuSaveAsClick());
        QCOMPARE(dialogs.errors.size(), 1);
        QCOMPARE(w->windowTitle(), path);
        QVERIFY(DocumentModified);
        QCOMPARE(Read(path), QByteArray("a"));
    }

    // Opening fills the upper pane only once it can be seen: with the split
    // view closed the file is held once.
    void openFillsTheClosedUpperPaneWhenItOpens() {
        TfrmViewer* w = Start();
        QCoreApplication::processEvents();
        const QByteArray text("select 1;\nselect 2;\n");
        Open(w, Put("q.sql", text));
        // Painting and event handling get their chance before the check, so a pane that fills
        // itself while hidden would be caught.
        w->repaint();
        QCoreApplication::processEvents();
        // HeldTextBytes is the right thing to ask: openTextFile shows that TextBytes already
        // matches the lower pane without the split view being opened, so it could not tell whether
        // the text is held here.
        QCOMPARE(w->synMirror->HeldTextBytes().size(), 0);
        w->mnuFensterSplitClick();
        QCOMPARE(w->synMirror->HeldTextBytes().size(), text.size());
        QCOMPARE(w->synMirror->TextBytes(), text);
    }

    void saveRefreshesUpperPane() {
        TfrmViewer* w = Start();
        const QString path = Put("a.txt", "one\r\ntwo\r\n");
        Open(w, path);
        // The inserted text brings its own line break, so the file gains a whole first line that
        // the upper pane does not have until the save.
        w->synDoc->insertAt(QStringLiteral("zero\r\n"), 0, 0);
        w->mnuSave->trigger();
        QVERIFY(!DocumentModified);
        QCOMPARE(Read(path), QByteArray("zero\r\none\r\ntwo\r\n"));
        QCOMPARE(w->synMirror->TextBytes(), w->synDoc->TextBytes());
    }

    void saveFailureKeepsState() {
        TfrmViewer* w = Start();
        const QString sub = dir.filePath("gone");
        QVERIFY(QDir().mkpath(sub));
        const QString path = sub + QStringLiteral("/a.txt");
        QVERIFY(testsupport::WriteAll(path, "a"));
        Open(w, path);
        Type(w, QStringLiteral("b"));
        // Removing the folder makes the write fail for any user, even for one whom permission bits
        // would not stop.
        QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(!w->mnuSaveClick());
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].contains(path), qPrintable(dialogs.errors[0]));
        QCOMPARE(w->windowTitle(), path);
        QVERIFY(DocumentModified);
    }

    void saveOnPictureWritesNothing() {
        TfrmViewer* w = Start();
        const QByteArray bmp = Fixture("quads.bmp");
        const QString path = Put("pic.bmp", bmp);
        Open(w, path);
        // The title still names the picture while the code page accepts typing. Saving now would
        // overwrite the bitmap with the word "typed", so the command must refuse and explain it in
        // a message.
        w->pageEditor->setCurrentWidget(w->tabCode);
        w->synDoc->insertAt(QStringLiteral("typed"), 0, 0);
        QVERIFY(!w->mnuSaveClick());
        QCOMPARE(Read(path), bmp);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].contains(QStringLiteral("nicht gespeichert")));
        QVERIFY(DocumentModified);
    }

    void saveKeepsPermissions() {
        TfrmViewer* w = Start();
        const QString path = Put("run.pl", "print 1;\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup);
        Open(w, path);
        Type(w, QStringLiteral("#"));
        QVERIFY(w->mnuSaveClick());
        // Owner, group and other bits; Qt's "user" bits depend on who runs the test.
        QCOMPARE(QFile::permissions(path) & 0x7077,
                 (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadGroup) &
                     0x7077);
        QCOMPARE(Read(path), QByteArray("#print 1;\n"));
    }

    // ---- exact round trips --------------------------------------------------------------

    void roundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        AddRow("CR LF with final break", QByteArray("a\r\nb\r\n"));
        AddRow("LF", QByteArray("a\nb\nc\n"));
        AddRow("CR", QByteArray("a\rb\r"));
        AddRow("no final break", QByteArray("a\r\nb"));
        // Each break has to survive as it was. Settling on one style for the whole file would
        // change the bytes even without an edit.
        AddRow("mixed breaks", QByteArray("a\r\nb\nc\rd"));
        // The length is given because QByteArray would otherwise stop at the first NUL and hold
        // just "vor". The 15 bytes take in the NUL that closes the literal, so the file also ends
        // with one.
        AddRow("NUL byte", QByteArray("vor\0nach\r\nende", 15));
        // The literal is split because the "e" would otherwise be read as another digit of the hex
        // escape before it. The bytes 81 and 9D have no character in Windows-1252 and must come
        // back unchanged all the same.
        AddRow("1252 bytes", QByteArray("Gr\xFC\xDF"
                                        "e \x80 \x81\x9D\r\n"));
        AddRow("UTF-8", QByteArray("Gr\xC3\xBC\xC3\x9F"
                                   "e \xE2\x82\xAC\n"));
        // The three leading bytes are the byte order mark. It has to be written again on saving,
        // though it is not part of the visible text.
        AddRow("UTF-8 with BOM", QByteArray("\xEF\xBB\xBFx\r\n"));
        AddRow("empty", QByteArray());
    }
    void roundTrip() {
        QFETCH(QByteArray, bytes);
        TfrmViewer* w = Start();
        const QString path = Put("round.txt", bytes);
        Open(w, path);
        QVERIFY(dialogs.errors.isEmpty());
        QVERIFY(w->mnuSaveClick());
        // This would hold even if saving an unchanged document wrote nothing. The copy below is
        // the stricter check, because its bytes can come only from the document in memory.
        QCOMPARE(Read(path), bytes);
        // Save as to another file gives the same bytes too.
        dialogs.saveName = dir.filePath("copy.txt");
        QVERIFY(w->mnuSaveAsClick());
        QCOMPARE(Read(dialogs.saveName), bytes);
    }

    void editKeepsLineBreakStyle() {
        TfrmViewer* w = Start();
        const QString path = Put("lf.txt", "a\nb\n");
        Open(w, path);
        // Line and column count from 0, so this is the second line, behind the "b". The breaks
        // must stay LF, although a new document is written with CR LF.
        w->synDoc->insertAt(QStringLiteral("x"), 1, 1);
        QVERIFY(w->mnuSaveClick());
        QCOMPARE(Read(path), QByteArray("a\nbx\n"));
    }
    // ---- text that the file's code page cannot hold --------------------------------------

    // "→" typed into a Windows-1252 file is never written as "?": every save
    // path asks; "Ja" writes the whole file as UTF-8 (and later saves keep
    // it), "Nein" writes nothing and keeps the unsaved state.
    void unencodableText_data() {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("utf8");
        // Three ways to save, each with both answers, make six rows. The text in the tag is also
        // the value by which the test picks its command.
        for (const char* via : {"Ctrl+S", "Speichern als", "Ende"}) {
            QTest::addRow("%s, Ja", via) << QString::fromLatin1(via) << true;
            QTest::addRow("%s, Nein", via) << QString::fromLatin1(via) << false;
        }
    }
    void unencodableText() {
        QFETCH(QString, via);
        QFETCH(bool, utf8);
        // The bytes FC DF are not valid UTF-8, so the file is read as Windows-1252 and gives
        // "Grüß". That code page has no arrow, which is what brings up the question.
        const QByteArray old("Gr\xFC\xDF\r\nzwei\r\n");
        const QString path = Put("ansi.txt", old);
        TfrmViewer* w = Start();
        Open(w, path);
        w->synDoc->insertAt(QStringLiteral("→"), 1, 2);
        QVERIFY(DocumentModified);
        // Leaving the program asks two things: whether to save at all, and then whether to use
        // UTF-8. The first is always answered Yes, so that the row's answer decides the second.
        dialogs.answer = [utf8](const QString& text) {
            return text.startsWith(QStringLiteral("Datei geändert")) ? true : utf8;
        };
        dialogs.saveName = path;  // save as: the same file
        if (via == QLatin1String("Ctrl+S"))
            w->mnuSave->trigger();
        else if (via == QLatin1String("Speichern als"))
            w->mnuSaveAs->trigger();
        else
            w->mnuEnde->trigger();
        QVERIFY(!dialogs.questions.isEmpty());
        // The last question is the one about the encoding, whether or not the one about saving
        // came before it.
        const QString question = dialogs.questions.last();
        QVERIFY2(question.startsWith(QStringLiteral("HINWEIS|")), qPrintable(question));
        // The question must name the file, the character and the line. The line counts from 1 for
        // the user: index 1 in the insert above is "Zeile 2".
        QVERIFY2(question.contains(path) && question.contains(QStringLiteral("„→“")) &&
                     question.contains(QStringLiteral("Zeile 2")) &&
                     question.contains(QStringLiteral("UTF-8")),
                 qPrintable(question));
        QVERIFY(dialogs.errors.isEmpty());
        if (!utf8) {
            QCOMPARE(Read(path), old);
            QVERIFY(DocumentModified);
            QCOMPARE(w->windowTitle(), path);
            QCOMPARE(w->synDoc->text(), QStringLiteral("Grüß\r\nzw→ei\r\n"));
            QVERIFY(!app::Ending);  // a save that did not happen keeps the program open
            return;
        }
        QCOMPARE(Read(path), QByteArray("Gr\xC3\xBC\xC3\x9F\r\nzw\xE2\x86\x92"
                                        "ei\r\n"));
        QVERIFY(!DocumentModified);
        if (via == QLatin1String("Ende")) return;
        // Later saves stay UTF-8 without asking, and the file opens as UTF-8.
        const int asked = dialogs.questions.size();
        // The arrow is still in the text, so going back to the old code page would raise the
        // question again. The unchanged count and the two bytes C3 A4 for "ä" show that the
        // document has stayed UTF-8.
        w->synDoc->insertAt(QStringLiteral("ä"), 0, 0);
        QVERIFY(w->mnuSaveClick());
        QCOMPARE(dialogs.questions.size(), asked);
        QCOMPARE(Read(path), QByteArray("\xC3\xA4Gr\xC3\xBC\xC3\x9F\r\nzw\xE2\x86\x92"
                                        "ei\r\n"));
        Open(w, path);
        QCOMPARE(w->synDoc->text(), QStringLiteral("äGrüß\r\nzw→ei\r\n"));
    }

    // ---- files changed on disk, read-only files, things that are not files ---------------

    void changedOnDiskAsksFirst_data() {
        // The two kinds of change need separate rows: a replaced file can be known by its
        // identity, one rewritten in place only by its contents or time.
        QTest::addColumn<bool>("replaced");  // a new file (inode) rather than new contents
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("changed, Nein") << false << false;
        QTest::newRow("changed, Ja") << false << true;
        QTest::newRow("replaced, Nein") << true << false;
        QTest::newRow("replaced, Ja") << true << true;
    }
    void changedOnDiskAsksFirst() {
        QFETCH(bool, replaced);
        QFETCH(bool, answerYes);
        const QString path = Put("branch.c", "int main;");
        TfrmViewer* w = Start();
        Open(w, path);
        Type(w, QStringLiteral("x"));
        // Saving twice in a row asks nothing: the window knows its own save.
        QVERIFY(w->mnuSaveClick());
        Type(w, QStringLiteral("y"));
        QVERIFY(w->mnuSaveClick());
        QVERIFY(dialogs.questions.isEmpty());
        // Another program changes the file: same size, only the contents and time differ.
        const QByteArray theirs("int pain;");
        if (replaced) {
            QVERIFY(QFile::remove(path));
            // The two extra bytes bring the new file to 11, the length of the "yxint main;" that
            // the window saved last, so the size alone gives nothing away.
            Put("branch.c", theirs + "yx");
        } else {
            QFile f(path);
            // ReadWrite does not truncate. The 9 bytes go over the start of "yxint main;" and
            // leave its last two, giving "int pain;n;", again 11 bytes long.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(theirs);
            f.close();
            // The access time is left alone and the modification time is moved five seconds ahead.
            // Without that, a change made right after the save could carry the same time on a file
            // system with coarse time stamps.
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
        const QByteArray onDisk = Read(path);
        Type(w, QStringLiteral("z"));
        dialogs.answerYes = answerYes;
        QCOMPARE(w->mnuSaveClick(), answerYes);
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY2(dialogs.questions[0].contains(path) &&
                     dialogs.questions[0].contains(QStringLiteral("geändert")),
                 qPrintable(dialogs.questions[0]));
        // Yes writes the window's whole text over the other program's version, with no merging. No
        // keeps that version on disk, and the window's text stays unsaved.
        QCOMPARE(Read(path), answerYes ? QByteArray("zyxint main;") : onDisk);
        QCOMPARE(DocumentModified, !answerYes);
    }

    void readOnlyFileIsRefused() {
        // The superuser may write to a file whatever its permission bits say, so the refusal can
        // only be seen as an ordinary user.
        QP_QTEST_AS_UNPRIVILEGED_USER();
        const QString path = Put("locked.txt", "locked");
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        TfrmViewer* w = Start();
        Open(w, path);
        Type(w, QStringLiteral("lost? "));
        w->mnuSave->trigger();
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].contains(path) &&
                     dialogs.errors[0].contains(QStringLiteral("Zugriff verweigert")),
                 qPrintable(dialogs.errors[0]));
        // The edit now exists only in the window, so the text and the flag have to survive the
        // refused save.
        QCOMPARE(Read(path), QByteArray("locked"));
        QCOMPARE(w->synDoc->text(), QStringLiteral("lost? locked"));
        QCOMPARE(w->windowTitle(), path);
        QVERIFY(DocumentModified);
    }

    // A FIFO would block the open for ever, /dev/zero would fill the memory:
    // both are refused at once with the error box, and nothing changes.
    void openRefusesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("name");  // a FIFO in the test folder, or a path of its own
        QTest::addColumn<QString>("reason");
        AddRow("FIFO", "pipe.txt", "Pipe (FIFO)");
        AddRow("/dev/zero", "/dev/zero", "Gerät");
        AddRow("folder", "/", "Verzeichnis");
    }
    void openRefusesWhatIsNotAFile() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString path = name;
        // A name without a leading slash is made into a FIFO in the test folder. The others are
        // system paths and are used as they are.
        if (!name.startsWith(QLatin1Char('/'))) {
            path = dir.filePath(name);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        TfrmViewer* w = Start();
        const QString doc = Put("doc.txt", "text");
        Open(w, doc);
        // With an edit pending, the refused open must not cost the user the text, although the
        // question about saving has been answered No by then.
        Type(w, QStringLiteral("my "));
        Open(w, path);
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].contains(path) && dialogs.errors[0].contains(reason),
                 qPrintable(dialogs.errors[0]));
        QCOMPARE(w->windowTitle(), doc);
        QCOMPARE(w->synDoc->text(), QStringLiteral("my text"));
        QVERIFY(DocumentModified);
    }
};

// The generated moc code has to be included below, after the class, because a Q_OBJECT class
// defined in a .cpp file has no header through which it could be compiled separately.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
