// The "&Plugins" menu of real windows: scanning the plugins folder, running
// DLL plug-ins on the window's selection and starting EXE plug-ins.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "../support/data_rows.h"
#include "../support/files.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/plugin_host.h"

namespace {

using testsupport::AddRow;

// Runs real windows against a throwaway program folder and checks what their plug-in menu lists
// and does. Before each test a temporary folder gets a plugins subfolder and a link to PluginHost,
// QP_PROGRAM_DIR is pointed at it, and dialog hooks start collecting message and error texts in a
// shared record. A test then puts its files in place, creates a window, whose construction scans
// the folder, and triggers menu items by object name. Results are read from the document text, the
// global DocumentModified and the collected texts. Files must be there before the window, because
// the menu is not rebuilt afterwards.
const QString kLoadError = QStringLiteral("Fehler beim Laden der Plugins!");

// The dialog that says a plug-in is still running, when it is shown.
QDialog* RunningDialog() {
    // The tests hold no pointer to the dialog, so it is looked up by object name among the
    // top-level widgets. One that exists but is hidden counts as absent; null therefore means that
    // nothing is on screen.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("dlgPluginRunning") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    }
    return nullptr;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
  public:
    // The counter watches from outside as an event filter, so the widget needs no subclass. Qt
    // drops the filter when the counter is destroyed, so a counter on the stack may go before its
    // widget.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        // False passes the event on. True would swallow the paint event and the widget would no
        // longer draw itself.
        return false;
    }
};

// The script writes its $0 and arguments NUL-separated into $QP_TEST_RECORD,
// via a temporary file so that a reader never sees half of it.
const QByteArray kRecordScript =
    "#!/bin/sh\n"
    "out=\"$QP_TEST_RECORD\"\n"
    "printf '%s\\0' \"$0\" \"$@\" > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

// Texts caught by the dialog hooks. Held through a shared pointer that the hook lambdas copy, so
// the record lives as long as either the test object or a hook still uses it.
struct Dialogs {
    QStringList messages;
    QStringList errors;
};

}  // namespace

class TestPlugins : public QObject {
    Q_OBJECT

  private:
    // The real program folder, read once from QP_PROGRAM_DIR before init() overwrites that
    // variable. cleanup() writes it back.
    QString buildProgramDir_;
    QString testPlugins_;
    // Stands in for the program folder during one test; destroying it deletes the files on disk as
    // well.
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<Dialogs> seen_;
    // The hooks are tied to the life of this object: created last in init(), released first in
    // cleanup().
    std::unique_ptr<platform::ScopedDialogHooks> hooks_;

    // Valid between init() and cleanup() alone, since it dereferences dir_.
    QString Plugins() const { return dir_->filePath(QStringLiteral("plugins")); }

    // Installs a built test plug-in under the name the scan should see, so a .so file ends up with
    // a .dll name. A failed QVERIFY2 marks the test as failed but leaves just this helper; the
    // calling test runs on.
    void Copy(const char* testPlugin, const QString& as) {
        const QString to = Plugins() + QLatin1Char('/') + as;
        // QFile::copy() refuses to overwrite. Without the removal a test could not swap a plug-in
        // for another one under the same name.
        QFile::remove(to);
        QVERIFY2(QFile::copy(testPlugins_ + QLatin1Char('/') + QLatin1String(testPlugin) +
                                 QStringLiteral(".so"),
                             to),
                 qPrintable(as));
    }

    void Write(const QString& as, const QByteArray& bytes, bool executable) {
        QFile f(Plugins() + QLatin1Char('/') + as);
        QVERIFY(testsupport::WriteAll(f.fileName(), bytes));
        // Adds the owner's execute bit to the permissions the file already has; a script without
        // it could not be started.
        if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    // Creating the window is what scans the folder, so whatever the menu should show has to be
    // copied before this call.
    static std::unique_ptr<TfrmViewer> NewWindow() { return std::make_unique<TfrmViewer>(); }

    static QStringList Captions(const TfrmViewer& w) {
        QStringList out;
        for (QAction* a : w.mnuPlugins->actions()) out << a->text();
        return out;
    }

    // Finds an item by its object name, which is the file name with the characters an identifier
    // cannot hold spelled out: "Up-Case Tool.dll" becomes UpMINUSCaseSPACEToolPUNKTdll. Captions
    // would not do as a key, as several files can share one. Null when the scan did not list the
    // file.
    static QAction* Item(const TfrmViewer& w, const QString& id) {
        for (QAction* a : w.mnuPlugins->actions()) {
            if (a->objectName() == id) return a;
        }
        return nullptr;
    }

    static QString Text(const TfrmViewer& w) { return QString::fromUtf8(w.synDoc->TextBytes()); }

    // A document with `text`, not modified, and the characters [from, to) selected.
    static void Prepare(TfrmViewer& w, const QString& text, int from, int to) {
        w.synDoc->setText(text);
        w.synDoc->SelectCharacters(from, to);
        // Comes last so that nothing the two calls above do to the flag survives. The flag is
        // global, not one per window, so preparing a second window clears it for the first too.
        DocumentModified = false;
    }

    // The typical folder: DLLs with and without their exports, a file that is
    // no library, EXE plug-ins that can and cannot run.
    void FillFolder() {
        // The names are chosen so that alphabetical order without regard to case differs from
        // plain byte order: text.dll has to land between Stumm.dll and Up-Case Tool.dll.
        Copy("tp_kind7", QStringLiteral("Aaa.dll"));
        Copy("tp_nodesc", QStringLiteral("Bbb.dll"));
        Copy("tp_noname", QStringLiteral("Noname.dll"));
        Copy("tp_nullrun", QStringLiteral("Null.dll"));
        Copy("tp_norun", QStringLiteral("Stumm.dll"));
        Write(QStringLiteral("text.dll"), "no library\n", false);
        Copy("tp_full", QStringLiteral("Up-Case Tool.dll"));
        Write(QStringLiteral("fake.exe"), "MZ\x90\0 for another system", true);
        Write(QStringLiteral("record.exe"), kRecordScript, true);
        // The upper-case extension matters twice: the caption keeps it, and a click does not treat
        // the file as an EXE plug-in.
        Write(QStringLiteral("Tool.EXE"), kRecordScript, true);
    }

    // Polls every 20 ms for up to 10 seconds, because the started script runs on its own and
    // nothing signals its end. The file can be opened once the script has moved it into place, so
    // a successful open means a complete record. A timeout gives an empty list, which the callers'
    // size checks turn into a failure.
    QByteArrayList WaitForRecord(const QString& path) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                QByteArrayList parts = f.readAll().split('\0');
                // Every entry ends in NUL, so splitting "a\0b\0" gives "a", "b" and an empty rest.
                // Just that one rest is dropped; an argument that is itself empty would stay in
                // the list.
                if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
                return parts;
            }
            QTest::qWait(20);
        }
        return {};
    }

  private slots:
    void initTestCase() {
        // Has to be read here: initTestCase() runs once before the first init(), and from then on
        // the variable names a temporary folder.
        buildProgramDir_ = qEnvironmentVariable("QP_PROGRAM_DIR");
        QVERIFY(!buildProgramDir_.isEmpty());
        testPlugins_ = QDir(buildProgramDir_ + QStringLiteral("/../test-plugins")).absolutePath();
        // Checks one known plug-in up front, so that a wrong or unbuilt folder shows its path
        // instead of making the tests fail one by one.
        QVERIFY2(QFile::exists(testPlugins_ + QStringLiteral("/tp_full.so")),
                 qPrintable(testPlugins_));
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("plugins")));
        // The program folder holds the plug-in host beside the program.
        QVERIFY(QFile::link(buildProgramDir_ + QStringLiteral("/PluginHost"),
                            dir_->filePath(QStringLiteral("PluginHost"))));
        // Must be set before a test creates its window, since the scan looks below this folder.
        qputenv("QP_PROGRAM_DIR", QFile::encodeName(dir_->path()));
        seen_ = std::make_shared<Dialogs>();
        platform::DialogHooks h;
        // A lambda cannot capture a member by value; the local copy gives each hook its own share
        // of the record.
        auto seen = seen_;
        h.message = [seen](const QString&, const QString& text) { seen->messages << text; };
        h.error = [seen](const QString&, const QString& text) { seen->errors << text; };
        // Answers every question with no, so a question about unsaved text cannot wait for a user
        // who is not there.
        h.askYesNo = [](const QString&, const QString&) { return false; };
        hooks_ = std::make_unique<platform::ScopedDialogHooks>(std::move(h));
    }

    // Runs after a failed test too, so the next test starts from the real program folder again.
    // The variable is restored before the temporary folder it names disappears.
    void cleanup() {
        hooks_.reset();
        qputenv("QP_PROGRAM_DIR", QFile::encodeName(buildProgramDir_));
        dir_.reset();
    }

    void missingOrEmptyFolderGivesAnEmptyMenu() {
        auto empty = NewWindow();
        QVERIFY(empty->mnuPlugins->actions().isEmpty());
        // The folder made by init() is empty and serves the first half of the test; removing it
        // gives the second case.
        QVERIFY(QDir(Plugins()).removeRecursively());
        auto missing = NewWindow();
        QVERIFY(missing->mnuPlugins->actions().isEmpty());
        QVERIFY(seen_->messages.isEmpty());
        QVERIFY(seen_->errors.isEmpty());
    }

    void scanListsDllsThenExesWithTheirCaptions() {
        FillFolder();
        // Creates a folder named inner.dll inside sub. It must not turn up in the menu: the scan
        // stays in the plugins folder itself.
        QVERIFY(QDir(Plugins()).mkpath(QStringLiteral("sub/inner.dll")));
        auto w = NewWindow();
        // The DLLs come first, then the EXE files, each group sorted without regard to case. DLL
        // captions read name, description, kind; a part the plug-in does not provide stays empty
        // or falls to a default. EXE captions lose ".exe" in lower case, while Tool.EXE keeps its
        // ending.
        const QStringList expected = {
            QStringLiteral("Seven | kind seven | "),
            // No description: empty, not the one of the file before.
            QStringLiteral("Ohne |  | Dateiname von Plugin"),
            QStringLiteral(" |  | keine Werterückgabe"),
            QStringLiteral("Nuller | returns null | Text zum/vom Plugin"),
            QStringLiteral("Stumm | no run | keine Werterückgabe"),
            QStringLiteral(" |  | "),
            QStringLiteral("Up Case | test plug-in | Text zum/vom Plugin"),
            QStringLiteral("fake | EXE-Plugin"),
            QStringLiteral("record | EXE-Plugin"),
            QStringLiteral("Tool.EXE | EXE-Plugin"),
        };
        QCOMPARE(Captions(*w), expected);
        // One message for each file that does not load; both are still listed.
        QCOMPARE(seen_->messages, (QStringList{kLoadError, kLoadError}));
        QVERIFY(seen_->errors.isEmpty());
        QAction* tool = Item(*w, QStringLiteral("UpMINUSCaseSPACEToolPUNKTdll"));
        QVERIFY(tool);
        QVERIFY(tool->isEnabled());
        // The window is the parent, so its items are destroyed together with it.
        QCOMPARE(tool->parent(), w.get());
        QVERIFY(Item(*w, QStringLiteral("ToolPUNKTEXE")));
        // The EXE scan starts again at slot 0.
        QCOMPARE(platform::PluginMenuItems[0], Item(*w, QStringLiteral("fakePUNKTexe")));
        // Seven DLLs fill slots 0 to 6, then fake, record and Tool.EXE overwrite 0 to 2. Slot 3
        // therefore still holds the fourth DLL, Null.dll.
        QCOMPARE(platform::PluginMenuItems[3], Item(*w, QStringLiteral("NullPUNKTdll")));
    }

    void dllPluginReplacesTheSelection_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");

        // A name with blanks is found again from the caption.
        AddRow("name with blanks", "UpMINUSCaseSPACEToolPUNKTdll", "hello world", 6, 11,
               "hello [full:world]");
        // Characters 0 and 1 are selected, so "ab" is replaced by the answer and the "c" behind it
        // stays.
        AddRow("no pluginname", "NonamePUNKTdll", "abc", 0, 2, "[noname:ab]c");
        AddRow("nothing selected: inserted at the caret", "UpMINUSCaseSPACEToolPUNKTdll", "abc", 1,
               1, "a[full:]bc");
        // The selection from 4 to 9 is " drop" with its leading blank, which is why "keep" is left
        // without one.
        AddRow("null result deletes the selection", "NullPUNKTdll", "keep drop", 4, 9, "keep");
        AddRow("kind 7 runs like any other", "AaaPUNKTdll", "x", 0, 1, "[seven:x]");
        AddRow("no pluginrun: nothing", "StummPUNKTdll", "abc", 0, 3, "abc");
        AddRow("not a library: nothing", "textPUNKTdll", "abc", 0, 3, "abc");
        // record.exe would be started as a program; this ending is not matched, so the click
        // neither starts the script nor changes the text.
        AddRow(".EXE is tried as a DLL: nothing", "ToolPUNKTEXE", "abc", 0, 3, "abc");
    }

    void dllPluginReplacesTheSelection() {
        QFETCH(QString, id);
        QFETCH(QString, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, after);
        FillFolder();
        auto w = NewWindow();
        // The scan has already reported the files that do not load. Clearing the list lets the
        // checks below speak for the click alone.
        seen_->messages.clear();
        Prepare(*w, before, from, to);
        QAction* item = Item(*w, id);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(Text(*w), after);
        // The flag has to follow the text: set when the plug-in changed something, still clear
        // when nothing ran.
        QCOMPARE(DocumentModified, after != before);
        QVERIFY(seen_->messages.isEmpty());
        QVERIFY(seen_->errors.isEmpty());
        if (after != before) {
            // One edit: a single undo brings the old text back.
            w->synDoc->undo();
            QCOMPARE(Text(*w), before);
        }
    }

    void lineBreaksFollowTheDocument() {
        Copy("tp_full", QStringLiteral("full.dll"));
        auto w = NewWindow();
        const QString file = dir_->filePath(QStringLiteral("lf.txt"));
        QVERIFY(testsupport::WriteAll(file, "one\ntwo\nthree\n"));
        // Loaded from a file instead of set with Prepare(), because the line break style the
        // document keeps comes from the file.
        w->synDoc->LoadFile(file);
        w->synDoc->SelectCharacters(0, 7);  // "one\ntwo"
        Item(*w, QStringLiteral("fullPUNKTdll"))->trigger();
        // The plug-in gets CR LF; what comes back goes in with the file's LF.
        QCOMPARE(Text(*w), QStringLiteral("[full:one\ntwo]\nthree\n"));
    }

    void textThePluginCannotReceiveIsKept() {
        Copy("tp_full", QStringLiteral("full.dll"));
        auto w = NewWindow();
        // One character is enough to hold back the whole selection: Windows-1252 has the euro sign
        // and the "ä" but no "Ω". The plug-in must not receive a text with replacements in it, as
        // its answer would then overwrite the original.
        const QString text = QStringLiteral("Ω and € and ä");
        Prepare(*w, text, 0, text.size());
        Item(*w, QStringLiteral("fullPUNKTdll"))->trigger();
        QCOMPARE(Text(*w), text);
        QCOMPARE(DocumentModified, false);
        // This refusal arrives as a message, not as an error; the user's text is at fault for the
        // plug-in, not the plug-in itself.
        QCOMPARE(seen_->messages.size(), 1);
        QVERIFY(seen_->messages[0].contains(QStringLiteral("bleibt unverändert")));

        // What 1252 holds goes through and comes back intact.
        const QString ok = QStringLiteral("€ äöü ß");
        Prepare(*w, ok, 0, ok.size());
        Item(*w, QStringLiteral("fullPUNKTdll"))->trigger();
        QCOMPARE(Text(*w), QStringLiteral("[full:€ äöü ß]"));
    }

    void clickLoadsTheFileAgainAndChecksTheName() {
        Copy("tp_full", QStringLiteral("Up-Case Tool.dll"));
        auto w = NewWindow();
        // Replaced after the scan by a plug-in of another name: nothing runs.
        Copy("tp_kind7", QStringLiteral("Up-Case Tool.dll"));
        // The item still stands for "Up Case" from the scan, while the file now answers "Seven".
        // The names differ, so the text stays.
        Prepare(*w, QStringLiteral("abc"), 0, 3);
        Item(*w, QStringLiteral("UpMINUSCaseSPACEToolPUNKTdll"))->trigger();
        QCOMPARE(Text(*w), QStringLiteral("abc"));
        // Removed after the scan: nothing, no message.
        QVERIFY(QFile::remove(Plugins() + QStringLiteral("/Up-Case Tool.dll")));
        // The item survives the removal of its file, since the menu is not scanned again. Clicking
        // it has to be harmless.
        Item(*w, QStringLiteral("UpMINUSCaseSPACEToolPUNKTdll"))->trigger();
        QCOMPARE(Text(*w), QStringLiteral("abc"));
        QVERIFY(seen_->messages.isEmpty());
    }

    void refusedIdentifierStopsTheScan_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("error");
        // Parentheses are not among the characters that get spelled out, so they reach the object
        // name and are refused. The scan ends there: neither b.dll nor c.exe is listed.
        AddRow("not an identifier", QStringList{"a(1).dll", "b.dll", "c.exe"}, QStringList{},
               "'a(1)PUNKTdll' ist kein gültiger Komponentenname");
        AddRow("starts with a digit", QStringList{"1b.dll", "c.dll"}, QStringList{},
               "'1bPUNKTdll' ist kein gültiger Komponentenname");
        // What was listed before the refused file stays. a.dll remains in the menu, while d.dll
        // and even the EXE file behind it are missing.
        AddRow("later file", QStringList{"a.dll", "b+c.dll", "d.dll", "e.exe"},
               QStringList{"Up Case | test plug-in | Text zum/vom Plugin"},
               "'b+cPUNKTdll' ist kein gültiger Komponentenname");
        // x-y.dll and xMINUSy.dll both encode to xMINUSyPUNKTdll.
        AddRow("duplicate", QStringList{"x-y.dll", "xMINUSy.dll", "z.dll"},
               QStringList{"Up Case | test plug-in | Text zum/vom Plugin"},
               "Eine Komponente mit der Bezeichnung xMINUSyPUNKTdll existiert bereits");
    }

    void refusedIdentifierStopsTheScan() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, captions);
        QFETCH(QString, error);
        // The DLLs are all copies of the same plug-in and so share one caption; the number of
        // captions shows how far the scan got.
        for (const QString& f : files) {
            if (f.endsWith(QStringLiteral(".exe")))
                Write(f, kRecordScript, true);
            else
                Copy("tp_full", f);
        }
        auto w = NewWindow();
        QCOMPARE(Captions(*w), captions);
        QCOMPARE(seen_->errors, QStringList{error});
    }

    void moreFilesThanSlotsAreAllListed() {
        // Two digits with a leading zero make name order equal to number order, so p30.dll is the
        // item at index 30. Without the zero p10 would sort before p2.
        for (int i = 0; i < 33; ++i)
            Copy("tp_full", QStringLiteral("p%1.dll").arg(i, 2, 10, QLatin1Char('0')));
        auto w = NewWindow();
        QCOMPARE(w->mnuPlugins->actions().size(), 33);
        QCOMPARE(platform::PluginMenuItems[30], Item(*w, QStringLiteral("p30PUNKTdll")));
        Prepare(*w, QStringLiteral("x"), 0, 1);
        // The last of the 33 files is found through the menu by object name and works like the
        // others, so running a plug-in does not depend on a slot.
        Item(*w, QStringLiteral("p32PUNKTdll"))->trigger();
        QCOMPARE(Text(*w), QStringLiteral("[full:x]"));
    }

    void exePluginGetsTheCaptionAsOneArgument() {
        Write(QStringLiteral("record.exe"), kRecordScript, true);
        const QString record = dir_->filePath(QStringLiteral("args"));
        const QString marker = dir_->filePath(QStringLiteral("pwned"));
        // Set in this process so that the started script inherits it; it must still be set when
        // the item is triggered.
        qputenv("QP_TEST_RECORD", QFile::encodeName(record));
        auto w = NewWindow();
        // Blanks, both kinds of quotes and shell syntax in one caption. Each %1 becomes the marker
        // path, so if a shell evaluated the caption on the way, the marker file would appear.
        const QString caption =
            QStringLiteral("C:\\My Files\\a \"b\" 'c'; touch %1 && touch %1 $(touch %1)")
                .arg(marker);
        w->setWindowTitle(caption);
        Prepare(*w, QStringLiteral("unchanged"), 0, 9);
        Item(*w, QStringLiteral("recordPUNKTexe"))->trigger();
        const QByteArrayList args = WaitForRecord(record);
        qunsetenv("QP_TEST_RECORD");
        // The script's own path and one argument. A caption split at its blanks would give more
        // entries, a timeout gives none; either way the test ends before the entries are indexed.
        QCOMPARE(args.size(), 2);
        QCOMPARE(QString::fromUtf8(args[0]), Plugins() + QStringLiteral("/record.exe"));
        QCOMPARE(QString::fromUtf8(args[1]), caption);
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(Text(*w), QStringLiteral("unchanged"));
        QCOMPARE(DocumentModified, false);
    }

    void twoWindowsEachActOnTheirOwn() {
        Copy("tp_full", QStringLiteral("full.dll"));
        Write(QStringLiteral("record.exe"), kRecordScript, true);
        const QString record = dir_->filePath(QStringLiteral("args"));
        qputenv("QP_TEST_RECORD", QFile::encodeName(record));
        auto first = NewWindow();
        auto second = NewWindow();
        first->setWindowTitle(QStringLiteral("/home/u/first file.php"));
        second->setWindowTitle(QStringLiteral("unbenannt"));
        Prepare(*first, QStringLiteral("first"), 0, 5);
        // Both calls write the same global flag, which is why this test compares the texts and
        // leaves DocumentModified alone.
        Prepare(*second, QStringLiteral("second"), 0, 3);
        // Each window has its own items.
        QAction* secondItem = Item(*second, QStringLiteral("fullPUNKTdll"));
        // The same file gives each window a separate action with the same object name, so an item
        // has to be looked up in the window it belongs to.
        QVERIFY(secondItem && secondItem != Item(*first, QStringLiteral("fullPUNKTdll")));
        secondItem->trigger();
        QCOMPARE(Text(*first), QStringLiteral("first"));
        QCOMPARE(Text(*second), QStringLiteral("[full:sec]ond"));

        Item(*second, QStringLiteral("recordPUNKTexe"))->trigger();
        QByteArrayList args = WaitForRecord(record);
        QCOMPARE(args.size(), 2);
        QCOMPARE(args[1], QByteArray("unbenannt"));
        // Without this the next wait would find the old record at once and return the second
        // window's title.
        QFile::remove(record);
        Item(*first, QStringLiteral("recordPUNKTexe"))->trigger();
        args = WaitForRecord(record);
        qunsetenv("QP_TEST_RECORD");
        QCOMPARE(args.size(), 2);
        QCOMPARE(args[1], QByteArray("/home/u/first file.php"));
    }

    // Plug-ins that crash or answer too much cost nothing but a message: the
    // window, its text, its selection and its unsaved state stay as they were.
    void misbehavingPluginLeavesTheTextAlone_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("error");
        // The names in the messages are those the plug-ins report themselves, not the file name
        // bad.dll.
        AddRow("crash in run", "tp_runcrash",
               "Das Plugin „Absturz“ ist abgestürzt. Der Text bleibt unverändert.");
        // 300 MiB come back against a limit of 256 MiB. The result is dropped as a whole, not cut
        // to size.
        AddRow("result over the limit", "tp_huge",
               "Das Plugin „Riesig“ hat 300,0 MiB Text zurückgegeben, angenommen werden "
               "höchstens 256,0 MiB. Der Text bleibt unverändert.");
    }

    void misbehavingPluginLeavesTheTextAlone() {
        QFETCH(QString, plugin);
        QFETCH(QString, error);
        Copy(qPrintable(plugin), QStringLiteral("bad.dll"));
        Copy("tp_full", QStringLiteral("good.dll"));
        auto w = NewWindow();
        w->show();
        const QString text = QStringLiteral("ungespeichert: äöü");
        Prepare(*w, text, 3, 10);
        // Prepare() has just cleared the flag. It is set again because the failure must not make
        // unsaved text look saved.
        DocumentModified = true;
        Item(*w, QStringLiteral("badPUNKTdll"))->trigger();
        QCOMPARE(seen_->errors, QStringList{error});
        QCOMPARE(Text(*w), text);
        QCOMPARE(w->synDoc->selectedText(), text.mid(3, 7));
        QCOMPARE(DocumentModified, true);
        // No undo step means that the text was never touched, not changed and then restored.
        QVERIFY(!w->synDoc->isUndoAvailable());
        // The window goes on working, plug-ins included.
        Item(*w, QStringLiteral("goodPUNKTdll"))->trigger();
        // Characters 3 to 9, "espeich", are still selected after the failure, so the good plug-in
        // works on the same part.
        QCOMPARE(Text(*w), QStringLiteral("ung[full:espeich]ert: äöü"));
    }

    // Without the host program a DLL plug-in cannot run: a message, no change.
    void missingHostLeavesTheTextAlone() {
        Copy("tp_full", QStringLiteral("full.dll"));
        auto w = NewWindow();
        // Deletes the link in the temporary folder, not the program it points to. It goes after
        // the scan, so the item already has the name "Up Case" that the error quotes.
        QVERIFY(QFile::remove(dir_->filePath(QStringLiteral("PluginHost"))));
        Prepare(*w, QStringLiteral("abc"), 0, 3);
        Item(*w, QStringLiteral("fullPUNKTdll"))->trigger();
        QCOMPARE(seen_->errors,
                 QStringList{QStringLiteral("Das Plugin „Up Case“ konnte nicht gestartet werden. "
                                            "Der Text bleibt unverändert.")});
        QCOMPARE(Text(*w), QStringLiteral("abc"));
        QCOMPARE(DocumentModified, false);
    }

    // A file that crashes or hangs while its name is asked is reported once
    // and listed like any file that does not load; the rest is unaffected.
    void pluginThatFailsWhileListedIsReportedOnce() {
        // The prefixes a, b and c fix the order: the working plug-in comes last and shows that the
        // scan gets past both failures.
        Copy("tp_namecrash", QStringLiteral("a_crash.dll"));
        Copy("tp_namehang", QStringLiteral("b_hang.dll"));
        Copy("tp_full", QStringLiteral("c_full.dll"));
        auto w = NewWindow();
        QCOMPARE(Captions(*w), (QStringList{QStringLiteral(" |  | "), QStringLiteral(" |  | "),
                                            QStringLiteral("Up Case | test plug-in | "
                                                           "Text zum/vom Plugin")}));
        QCOMPARE(seen_->messages, (QStringList{kLoadError, kLoadError}));
        Prepare(*w, QStringLiteral("abc"), 0, 3);
        Item(*w, QStringLiteral("c_fullPUNKTdll"))->trigger();
        QCOMPARE(Text(*w), QStringLiteral("[full:abc]"));
    }

    // A plug-in that never returns: after about a second a dialog says so; its
    // "Abbrechen" or Escape (also before the dialog) ends the plug-in.
    void endlessPluginIsEndedByTheUser_data() {
        QTest::addColumn<bool>("escapeEarly");
        QTest::newRow("Abbrechen in the dialog") << false;
        QTest::newRow("Escape before the dialog") << true;
    }

    void endlessPluginIsEndedByTheUser() {
        QFETCH(bool, escapeEarly);
        Copy("tp_runhang", QStringLiteral("loop.dll"));
        auto w = NewWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString text = QStringLiteral("bleibt so");
        Prepare(*w, text, 0, 5);
        // Counts on the viewport, since a scroll area draws its content there and not on the outer
        // widget.
        PaintCounter paints(w->synDoc->viewport());
        bool dialogSeenEarly = false, dialogSeen = false, repainted = false;
        // trigger() below does not return before the plug-in has ended, so whatever should happen
        // meanwhile is queued here first. At 300 ms the dialog must not be there yet. The forced
        // update checks that the window still repaints, and the flags are compared after trigger()
        // because a failed check inside the lambda would leave just the lambda.
        QTimer::singleShot(300, w.get(), [&] {
            dialogSeenEarly = RunningDialog() != nullptr;
            const int before = paints.count;
            w->synDoc->viewport()->update();
            QTest::qWait(100);
            repainted = paints.count > before;
            // Sent to the editor, as no dialog exists at this point; the running plug-in has to
            // notice the key anyway.
            if (escapeEarly) QTest::keyClick(w->synDoc, Qt::Key_Escape);
        });
        if (!escapeEarly) {
            // Late enough for the dialog, which comes after about a second. If it is missing,
            // dialogSeen stays false and the comparison at the end fails.
            QTimer::singleShot(1800, w.get(), [&] {
                QDialog* dialog = RunningDialog();
                dialogSeen = dialog != nullptr;
                if (!dialog) return;
                QVERIFY(dialog->findChild<QLabel*>()->text().contains(QStringLiteral("„Endlos“")));
                auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("btnAbbrechen"));
                QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            });
        }
        // A safety net so that a broken abort fails the test instead of hanging it.
        QTimer::singleShot(20000, w.get(), [] {
            if (QDialog* d = RunningDialog()) d->reject();
        });
        QElapsedTimer t;
        t.start();
        Item(*w, QStringLiteral("loopPUNKTdll"))->trigger();
        // Below the 20 seconds of the safety net, so a run that the net had to end still fails.
        QVERIFY(t.elapsed() < 15000);
        QVERIFY(!dialogSeenEarly);
        QVERIFY(repainted);
        QCOMPARE(dialogSeen, !escapeEarly);
        QVERIFY(!RunningDialog());
        QCOMPARE(Text(*w), text);
        QCOMPARE(DocumentModified, false);
        // Ending the plug-in was the user's own choice, so neither an error nor a message may
        // follow.
        QVERIFY(seen_->errors.isEmpty());
        QVERIFY(seen_->messages.isEmpty());
    }

    // While a plug-in runs, typing and closing reach nothing: the result goes
    // in where the selection was when the plug-in was chosen.
    void windowTakesNoInputWhileAPluginRuns() {
        Copy("tp_slow", QStringLiteral("slow.dll"));
        auto w = NewWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Prepare(*w, QStringLiteral("eins zwei"), 5, 9);
        // Starts as true, so the check below also fails when the timer never ran during the
        // plug-in.
        bool closed = true;
        // Each input would leave a trace if it got through: letters would replace the selected
        // "zwei", Home would move the caret, Ctrl+Z would undo, and close() would hide the window.
        QTimer::singleShot(300, w.get(), [&] {
            QTest::keyClicks(w->synDoc, QStringLiteral("xyz"));
            QTest::keyClick(w->synDoc, Qt::Key_Home);
            QTest::keyClick(w->synDoc, Qt::Key_Z, Qt::ControlModifier);
            closed = w->close();
        });
        Item(*w, QStringLiteral("slowPUNKTdll"))->trigger();
        QVERIFY(!closed);
        QVERIFY(w->isVisible());
        QCOMPARE(Text(*w), QStringLiteral("eins [slow:zwei]"));
        QCOMPARE(DocumentModified, true);
        QVERIFY(seen_->errors.isEmpty());
        // Input works again afterwards.
        QTest::keyClicks(w->synDoc, QStringLiteral("!"));
        // The caret stands behind the inserted result, so the "!" lands there and not inside it.
        QCOMPARE(Text(*w), QStringLiteral("eins [slow:zwei]!"));
    }

    // The program folder of the build: the shipped plug-ins and Pexamo.
    void shippedPluginsAreListedAndWork() {
        // Replaces the temporary folder set by init() with the real one; cleanup() sets the same
        // value again.
        qputenv("QP_PROGRAM_DIR", QFile::encodeName(buildProgramDir_));
        auto w = NewWindow();
        const QStringList captions = Captions(*w);
        QVERIFY2(captions.contains(QStringLiteral("Großbuchstaben | wandelt den markierten Text in "
                                                  "Großbuchstaben um | Text zum/vom Plugin")),
                 qPrintable(captions.join(QLatin1Char('\n'))));
        QVERIFY(
            captions.contains(QStringLiteral("Zeilen sortieren | sortiert die markierten Zeilen "
                                             "alphabetisch | Text zum/vom Plugin")));
        QVERIFY(captions.contains(
            QStringLiteral("HTML maskieren | maskiert die Sonderzeichen von HTML als Entities | "
                           "Text zum/vom Plugin")));
        // Pexamo may be absent from a build, so its caption is required just when the file exists.
        if (QFile::exists(buildProgramDir_ + QStringLiteral("/plugins/Pexamo.exe")))
            QVERIFY(captions.contains(QStringLiteral("Pexamo | EXE-Plugin")));
        QVERIFY(seen_->messages.isEmpty());

        const QString text = QStringLiteral("straße, äöü; größe");
        Prepare(*w, text, 0, text.size());
        Item(*w, QStringLiteral("GrossbuchstabenPUNKTdll"))->trigger();
        // "ß" has no single capital letter here and stays as it is, while the umlauts change case.
        QCOMPARE(Text(*w), QStringLiteral("STRAßE, ÄÖÜ; GRÖßE"));

        // Three lines of five letters plus CR LF make 3 × 7 = 21 characters, the whole text.
        Prepare(*w, QStringLiteral("Zebra\r\nÄpfel\r\nbirne\r\n"), 0, 21);
        Item(*w, QStringLiteral("ZeilenMINUSsortierenPUNKTdll"))->trigger();
        // "Ä" sorts with A and case is ignored; by character code "Zebra" would come first and
        // "Äpfel" last.
        QCOMPARE(Text(*w), QStringLiteral("Äpfel\r\nbirne\r\nZebra\r\n"));
    }
};

// Supplies main() with a QApplication, which the windows need. The .moc include below is required
// because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
