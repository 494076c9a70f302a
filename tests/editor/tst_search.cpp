/*
 * Drives a viewer window through its search panel and checks selections, result entries, labels,
 * history, dialogs and focus. The page shown in the panel decides the kind of search: the simple
 * one moves a selection from match to match, the extended one fills a result list with entries of
 * the form line text, tilde, line number. Two tests work without the panel, on the byte storage
 * and the model behind that list. Several tests interfere with a running extended search by
 * hooking the list model's rowsInserted signal, which arrives while the search call is still on
 * the stack. The mode and abort flags are globals that outlive a window, so tests set up what they
 * depend on.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "../support/data_rows.h"
#include "editor/app_state.h"
#include "editor/frmviewer.h"
#include "editor/result_list.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/editor_control.h"
#include "platform/shell_open.h"
#include "window_fixture.h"

namespace {

using testsupport::AddRow;

// Collects the texts in row order, so that one QCOMPARE checks contents, order and count together.
QStringList Entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The same for the result list, which hands out an entry's text by row number. An entry reads like
// "xab~2": the line's text, a tilde and the line number counted from 1.
QStringList Entries(const TResultList* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->text(i);
    return out;
}

// A half-open range of document positions: in "var x;" the "x" is {4, 5}. The defaulted comparison
// is what QCOMPARE uses.
struct Selection {
    long start, end;
    bool operator==(const Selection&) const = default;
};

// Gives the range without saying at which end the caret sits; simpleSearch checks the caret
// separately for that reason.
Selection SelectionOf(platform::EditorControl* pane) {
    return {pane->selectionStart(), pane->selectionEnd()};
}

// QCOMPARE finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Selection. It returns a newly allocated string that QTest frees. Without it a failed comparison
// would not print the two ranges.
char* toString(const Selection& s) {
    return QTest::toString(QStringLiteral("[%1,%2)").arg(s.start).arg(s.end));
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function, and for data-driven ones
// around each row, so no row sees the window, history or recorded dialogs of another.
class TestSearch : public QObject {
    Q_OBJECT

    windowtest::Dialogs dialogs;  // recorded; every question is answered with no
    // Counted by the beep hook set in init(); simpleSearch expects one beep for each "nothing
    // found" message.
    int beeps = 0;
    // Both hook objects must live as long as the window does, so they are members and not locals
    // of init().
    std::unique_ptr<platform::ScopedDialogHooks> dialogHooks;
    std::unique_ptr<platform::ScopedShellHooks> shellHooks;
    // Becomes null by itself if the window is destroyed early, in which case the delete in
    // cleanup() does nothing.
    QPointer<TfrmViewer> w;

    // Loads the text and puts the caret at its start. A test that needs another caret position has
    // to set it after this call.
    void SetDocument(const QByteArray& text) {
        w->synDoc->SetTextBytes(text);
        w->synDoc->GotoPosition(0L);
    }
    // Opens the panel if it is hidden, then picks the page. The checks at the end make sure that
    // the page change has really switched the two mode flags, because they decide what a later
    // Search() does.
    void ShowPanel(bool extended) {
        if (w->pageUnten->isHidden()) w->mnuSuchenClick();
        w->pageSearch->setCurrentWidget(extended ? w->Erweitert : w->Einfach);
        QCoreApplication::processEvents();
        QCOMPARE(ExtendedSearchMode, extended);
        QCOMPARE(SimpleSearchMode, !extended);
    }
    // Shows the extended search on a document of `lines` equal lines.
    QByteArray ExtendedSearchOn(int lines, const QByteArray& line) {
        // The page comes first, then the text. Each line gets its own line break, so 400000 times
        // "line word" makes 4,000,000 bytes followed by an empty last line. The text is returned
        // for tests that compare lengths.
        ShowPanel(true);
        QByteArray text;
        for (int i = 0; i < lines; ++i) text += line + '\n';
        SetDocument(text);
        return text;
    }
    // Puts the text into the box without key events and calls the button's handler directly. The
    // call returns when the search has ended, but the extended search lets the window handle
    // events in between, so handlers may run, or even call Search() again, before it returns.
    void Search(const QString& text) {
        w->edtSearch->setEditText(text);
        w->btnSearchClick();
    }

  private slots:
    // Hooks are installed before the window is created, so that whatever it reports from its
    // construction on is recorded and not shown.
    void init() {
        dialogs = windowtest::Dialogs();
        beeps = 0;
        dialogHooks = std::make_unique<platform::ScopedDialogHooks>(dialogs.Hooks());
        platform::ShellHooks s;
        // Counts in place of making a sound.
        s.beep = [this] { ++beeps; };
        shellHooks = std::make_unique<platform::ScopedShellHooks>(s);
        // This global survives the window. The rows of pendingAbort that end with the request
        // still pending would otherwise make the first extended search of the next test stop at
        // its first character.
        SearchAbortRequested = false;
        w = new TfrmViewer;
        w->show();
        // Focus, geometry and visibility checks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    // The window goes first, while both hooks are still in place, so that anything it reports
    // while being destroyed still reaches them.
    void cleanup() {
        delete w;
        dialogHooks.reset();
        shellHooks.reset();
    }

    // Pins the initial state: captions, fixed geometry, default options and predefined terms.
    // Captions are compared with their mnemonic "&", as text() returns them.
    void panelStartsHiddenWithItsControls() {
        QVERIFY(w->pageUnten->isHidden());
        QCOMPARE(w->pageUnten->height(), 265);
        QCOMPARE(w->pageUnten->tabText(0), QStringLiteral("Suche"));
        const QList<QPair<QAbstractButton*, QString>> buttons = {
            {w->btnSearchClose, "Quit"},
            {w->btnSearch, "&Suchen / Weitersuchen"},
            {w->btnScrollbarOK, "OK"},
            {w->btnEscape, "Suche abbrechen"},
            {w->chkGanzesWort, "nur ganze Wörter suchen"},
            {w->chkCursor, "ab Cursorposition suchen"},
            {w->chkSensitive, "Groß- / Kleinschreibung unterscheiden"},
            {w->chkMarkiert, "nur im markierten Text suchen"},
            {w->rbVorwaerts, "Vorwärts"},
            {w->rbRueckwaerts, "Rückwärts"},
        };
        for (const auto& [button, caption] : buttons) QCOMPARE(button->text(), caption);
        // With no option set and the direction forward, a first simple search runs from the caret
        // towards the end and ignores case, as the rows without options in simpleSearch_data show.
        for (QCheckBox* box : {w->chkGanzesWort, w->chkCursor, w->chkSensitive, w->chkMarkiert})
            QVERIFY(!box->isChecked());
        QVERIFY(w->rbVorwaerts->isChecked());
        QCOMPARE(w->groupRichtung->title(), QStringLiteral(" Suchrichtung "));
        QCOMPARE(w->groupOptionen->title(), QStringLiteral(" Suchoptionen "));
        QCOMPARE(w->Label1->text(), QStringLiteral("Suchbegriff eingeben"));
        QCOMPARE(w->Label2->text(), QStringLiteral("Suchergebnisse (Suchbegriff~Position) :"));
        QCOMPARE(w->Label6->text(), QStringLiteral("Breite Listeinträge"));
        QCOMPARE(w->lblBegriffe->text(), QStringLiteral("vordefinierte Suchbegriffe"));
        QCOMPARE(w->edtScrollbar->text(), QStringLiteral("500"));
        QVERIFY(w->lblFundstellen->text().isEmpty());
        QVERIFY(w->lblFundstellen->font().bold());
        // Box and button are pinned together: the box ends at 148 + 217 = 365, and the button
        // starts 3 pixels further right at 368.
        QCOMPARE(w->edtSearch->geometry(), QRect(148, 0, 217, 21));
        QCOMPARE(w->btnSearch->geometry(), QRect(368, -1, 129, 22));
        // "FTP" and "ftp", "HTTP" and "http" are separate terms, which matters in the extended
        // search, where case counts.
        QCOMPARE(Entries(w->lstBegriffe), QStringList({"class", "FTP", "ftp", "function", "globals",
                                                       "HTTP", "http", "procedure", "var"}));
        QCOMPARE(w->pageSearch->tabText(0), QStringLiteral("Einfach"));
        QCOMPARE(w->pageSearch->tabText(1), QStringLiteral("Erweitert"));
        QCOMPARE(w->pageSearch->currentWidget(), w->Einfach);
    }

    void showingThePanelSelectsTheModeAndLaysItOut() {
        // Both flags are cleared first, so that the checks below prove that opening the panel sets
        // the simple mode and does not merely find it left over from an earlier test.
        SimpleSearchMode = ExtendedSearchMode = false;
        w->mnuSuchenClick();
        QVERIFY(!w->pageUnten->isHidden());
        QVERIFY(SimpleSearchMode);
        QVERIFY(!ExtendedSearchMode);
        // The combo box is editable, so the focus may be reported on the box or on its inner line
        // edit.
        QVERIFY(w->edtSearch->hasFocus() || w->edtSearch->lineEdit()->hasFocus());
        // Changing the page alone must flip both flags; no menu click is needed in between.
        w->pageSearch->setCurrentWidget(w->Erweitert);
        QVERIFY(ExtendedSearchMode && !SimpleSearchMode);
        w->pageSearch->setCurrentWidget(w->Einfach);
        QVERIFY(SimpleSearchMode && !ExtendedSearchMode);

        w->resize(1000, 600);
        // Lets the resize be handled before positions are read.
        QCoreApplication::processEvents();
        QCOMPARE(w->pageSearch->x(), 0);
        // The pages take what the list of terms leaves over, less 20 pixels. The list itself keeps
        // 10 pixels from the right edge, and its label follows its left edge.
        QCOMPARE(w->pageSearch->width(), w->width() - w->lstBegriffe->width() - 20);
        QCOMPARE(w->lstBegriffe->x(), w->tabSuche->width() - w->lstBegriffe->width() - 10);
        QCOMPARE(w->lblBegriffe->x(), w->lstBegriffe->x());
        QCOMPARE(w->lstFundstellen->width(), w->pageSearch->width() - 4);

        // Showing or hiding the panel closes the split view.
        w->synDoc->SetTextBytes("eins\nzwei\n");
        // Opens the split view, visible as a mirror height of 10, so that the drop to 0 after
        // closing the panel has something to show.
        w->mnuFensterSplitClick();
        QCOMPARE(w->mirrorHeight(), 10);
        w->btnSearchCloseClick();
        QVERIFY(w->pageUnten->isHidden());
        QCOMPARE(w->mirrorHeight(), 0);
    }

    // The simple search: each row is a document, a caret, options and the
    // selections of repeated searches; [-1,-1) stands for "nothing found".
    void simpleSearch_data() {
        // The column "expected" is a flat list of pairs, one start and end for each repeated
        // search. The letters in "options" are c, r, s, w and m; simpleSearch() maps each to its
        // control.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<long>("caret");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QList<long>>("expected");
        const QByteArray t = "ab x ab x ab";
        // In "ab x ab x ab" the word stands at 0, 5 and 10. Each search goes on behind the last
        // match, and the fourth finds nothing more and does not wrap around.
        AddRow("forward from caret", t, 0L, "ab", "", QList<long>{0, 2, 5, 7, 10, 12, -1, -1});
        // Starting at 3, the match at 0 lies behind the caret and is not visited.
        AddRow("from caret in the middle", t, 3L, "ab", "", QList<long>{5, 7, 10, 12, -1, -1});
        AddRow("whole text always finds the first", t, 6L, "ab", "c",
               QList<long>{0, 2, 0, 2, 0, 2});
        // The caret ends up before each match, so the next backward search starts at 10, then at
        // 5, then at 0, where nothing is left.
        AddRow("backwards from the caret", t, 12L, "ab", "r",
               QList<long>{10, 12, 5, 7, 0, 2, -1, -1});
        AddRow("backwards whole text finds the last", t, 0L, "ab", "rc",
               QList<long>{10, 12, 10, 12});
        AddRow("case ignored", QByteArray("AB ab"), 0L, "ab", "", QList<long>{0, 2, 3, 5});
        AddRow("case matched", QByteArray("AB ab"), 0L, "ab", "s", QList<long>{3, 5, -1, -1});
        // At 0 the word is followed by "c" and at 5 it is preceded by "x"; just the one at 8
        // stands alone.
        AddRow("whole words", QByteArray("abc xab ab"), 0L, "ab", "w", QList<long>{8, 10, -1, -1});
        // Positions count both characters of a line break: "x\r\n" and "y\r\n" take 3 each, so
        // "find" starts at 6.
        AddRow("in a line further down", QByteArray("x\r\ny\r\nfind"), 0L, "find", "",
               QList<long>{6, 10});
        // An empty search text is reported here like a failed search. The extended search has a
        // message of its own for it, see extendedSearchWithoutTextKeepsTheList.
        AddRow("empty text", t, 0L, "", "", QList<long>{-1, -1});
        AddRow("not there", t, 0L, "zz", "", QList<long>{-1, -1});
        // Selection only without a selection: the option is dropped.
        AddRow("selection option without selection", t, 3L, "ab", "m", QList<long>{5, 7});
    }
    // Sets caret and options once, then repeats the same search for each expected pair. Nothing is
    // reset between the rounds: each one starts from the caret and selection that the previous one
    // left.
    void simpleSearch() {
        QFETCH(QByteArray, text);
        QFETCH(long, caret);
        QFETCH(QString, needle);
        QFETCH(QString, options);
        QFETCH(QList<long>, expected);
        ShowPanel(false);
        SetDocument(text);
        // Must follow SetDocument(), which moves the caret to the start.
        w->synDoc->GotoPosition(caret);
        // When checked, each search begins anew at the start of the text, or at its end when going
        // backwards. The row with caret 6 and "c" therefore expects {0, 2} three times.
        w->chkCursor->setChecked(options.contains('c'));
        // Both radio buttons are set explicitly, so the direction comes from the row and not from
        // the default.
        w->rbRueckwaerts->setChecked(options.contains('r'));
        w->rbVorwaerts->setChecked(!options.contains('r'));
        w->chkSensitive->setChecked(options.contains('s'));
        w->chkGanzesWort->setChecked(options.contains('w'));
        w->chkMarkiert->setChecked(options.contains('m'));
        int expectedMessages = 0;
        for (qsizetype i = 0; i < expected.size(); i += 2) {
            Search(needle);
            if (expected[i] < 0) {
                // Counted up along the way, so the size check at the end of each round shows that
                // the message came from exactly the search that failed, not from an earlier one.
                ++expectedMessages;
            } else {
                QCOMPARE(SelectionOf(w->synDoc), (Selection{expected[i], expected[i + 1]}));
                // The caret sits behind the match, before it when searching backwards.
                QCOMPARE(w->synDoc->caretPosition(),
                         options.contains('r') ? expected[i] : expected[i + 1]);
            }
            QCOMPARE(dialogs.messages.size(), expectedMessages);
        }
        // A beep goes with each message, and a successful search makes none.
        QCOMPARE(beeps, expectedMessages);
        for (const QString& m : dialogs.messages)
            QCOMPARE(m, QStringLiteral("Kein weiterer Suchwert vorhanden"));
        // Every search is kept in the history, equal entries side by side.
        QCOMPARE(w->edtSearch->count(), int(expected.size() / 2));
        // The first row has 8 numbers, hence 4 searches and 4 history entries; the failing last
        // search is kept too.
        QCOMPARE(w->edtSearch->itemText(0), needle);
    }

    // Two selections around the same text: one that contains a match, and one that has matches
    // before and behind it but none inside.
    void simpleSearchInsideTheSelection() {
        ShowPanel(false);
        SetDocument("ab x ab x ab");
        w->chkMarkiert->setChecked(true);
        // The range [3,9) covers "x ab x", so the match at 5 is found and the ones at 0 and 10 are
        // out of reach. The search then replaces the selection with its match, which is why the
        // second case has to select again.
        w->synDoc->SelectRange(3L, 9L);
        Search("ab");
        QCOMPARE(SelectionOf(w->synDoc), (Selection{5, 7}));
        // Outside the selection nothing is found.
        w->synDoc->SelectRange(2L, 4L);
        // The range [2,4) is just " x"; a search that ignored the option would go on to the match
        // at 5.
        Search("ab");
        QCOMPARE(dialogs.messages, QStringList{"Kein weiterer Suchwert vorhanden"});
    }

    // Two other ways to start a search: the Enter key in the box, and a click on a predefined
    // term, which also copies the term into the box.
    void enterAndPredefinedTermsStartTheSearch() {
        ShowPanel(false);
        SetDocument("var x;\nprocedure p;\n");
        w->edtSearch->setEditText("x");
        QTest::keyClick(w->edtSearch->lineEdit(), Qt::Key_Return);
        QCOMPARE(SelectionOf(w->synDoc), (Selection{4, 5}));

        w->synDoc->GotoPosition(0L);
        // The row is looked up by text, so the test does not depend on the order of the terms.
        const int row = Entries(w->lstBegriffe).indexOf("procedure");
        const QRect r = w->lstBegriffe->visualItemRect(w->lstBegriffe->item(row));
        // The item's rectangle is given in viewport coordinates, so the click has to go to the
        // viewport and not to the list itself.
        QTest::mouseClick(w->lstBegriffe->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w->edtSearch->currentText(), QStringLiteral("procedure"));
        // "var x;" and its line break fill positions 0 to 6, so "procedure" covers 7 to 16.
        QCOMPARE(SelectionOf(w->synDoc), (Selection{7, 16}));
    }

    // Expected entries carry the whole line, not the match, so two matches in one line give two
    // equal entries.
    void extendedSearch_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QStringList>("entries");
        AddRow("one entry per occurrence", QByteArray("abab\nxab"), "ab",
               QStringList{"abab~1", "abab~1", "xab~2"});
        AddRow("start of a line, last line", QByteArray("ab\r\n\r\nab"), "ab",
               QStringList{"ab~1", "ab~3"});
        AddRow("CR line breaks", QByteArray("x\ry\rxx"), "x", QStringList{"x~1", "xx~3", "xx~3"});
        // The search goes on one character after the start of a match, not behind its end, so "aa"
        // is found at 0 and at 1.
        AddRow("overlapping occurrences", QByteArray("aaa"), "aa", QStringList{"aaa~1", "aaa~1"});
        AddRow("longer than the line", QByteArray("ab\nabc"), "abc", QStringList{"abc~2"});
        AddRow("case always matters", QByteArray("Ab ab AB"), "ab", QStringList{"Ab ab AB~1"});
        // Tildes in the text stay as they are; the number is what follows the last one.
        AddRow("line with tildes", QByteArray("a~1~b\n"), "b", QStringList{"a~1~b~1"});
        AddRow("non-ASCII text", QByteArray("Grüße\nüber"), "ü", QStringList{"Grüße~1", "über~2"});
        AddRow("byte order mark and a stray byte inside lines",
               QByteArray("a\n\xEF\xBB\xBF"
                          "ab\nx\xFF"
                          "ab"),
               "ab",
               QStringList{QChar(0xFEFF) + QStringLiteral("ab~2"), QString::fromUtf8("x\xFF"
                                                                                     "ab") +
                                                                       "~3"});
        AddRow("nothing", QByteArray("abc"), "x", QStringList{});
    }
    // One search must list the matches of the entire document, whatever the caret position and the
    // options of the other page are.
    void extendedSearch() {
        QFETCH(QByteArray, text);
        QFETCH(QString, needle);
        QFETCH(QStringList, entries);
        ShowPanel(true);
        SetDocument(text);
        // The options of the simple page do not apply.
        w->chkSensitive->setChecked(false);
        // If this option applied, "abab" in the first row would give no entries.
        w->chkGanzesWort->setChecked(true);
        // Starting at the end shows two things: matches before the caret are listed, and the
        // search itself brings the caret back to 0.
        w->synDoc->GotoPosition(long(text.size()));
        Search(needle);
        QCOMPARE(Entries(w->lstFundstellen), entries);
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("%1 Fundstellen").arg(entries.size()));
        QCOMPARE(w->synDoc->caretPosition(), 0L);
        QCOMPARE(w->edtSearch->itemText(w->edtSearch->count() - 1), needle);
        QVERIFY(dialogs.messages.isEmpty());
        // A cursor set for the duration of the search has to be taken back, or the whole
        // application would keep it.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The result list's storage: what was written stays, across growing in
    // place, moving to a larger reserve and refilling after Clear(); and no
    // more memory is made ready than the step that holds the last byte.
    void growingBytesKeepWhatWasWritten_data() {
        // Sizes are in bytes. A filling consists of whole pieces, so it may exceed "total": 4093
        // goes into 5 MiB in 1281 pieces, which make 5,243,133 bytes.
        QTest::addColumn<qsizetype>("firstReserve");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<qsizetype>("total");
        const qsizetype standard = TGrowingBytes::kFirstReserve;
        QTest::newRow("small pieces") << standard << qsizetype(7) << qsizetype(7000);
        // The odd piece size lets pieces straddle the steps in which memory is made ready, and the
        // total passes 2 MiB, where the larger step begins.
        QTest::newRow("into huge pages") << standard << qsizetype(4093) << qsizetype(5 << 20);
        QTest::newRow("moved to larger reserves")
            << qsizetype(128 << 10) << qsizetype(1000) << qsizetype(3 << 20);
        // The very first piece of 1 MiB is 16 times the reserve of 64 KiB.
        QTest::newRow("a piece larger than the reserve")
            << qsizetype(64 << 10) << qsizetype(1 << 20) << qsizetype(3 << 20);
    }
    // Fills the storage twice with a computable pattern, checks after each piece how much memory
    // is ready, and reads everything back after each filling.
    void growingBytesKeepWhatWasWritten() {
        QFETCH(qsizetype, firstReserve);
        QFETCH(qsizetype, piece);
        QFETCH(qsizetype, total);
        // The value follows from the offset, and since 131 is odd it repeats only after 256 bytes;
        // data shifted by a few bytes is noticed. The two seeds differ, so a byte left from the
        // first filling does not pass in the second.
        auto byteAt = [](qsizetype i, int seed) { return char((i * 131 + seed) & 0xFF); };
        TGrowingBytes bytes(static_cast<std::size_t>(firstReserve));
        const char* firstFilling = nullptr;
        for (int seed : {7, 61}) {
            bytes.Clear();
            for (qsizetype written = 0; written < total; written += piece) {
                // The pointer is used at once and not kept, because a later Extend() may move the
                // storage.
                char* out = bytes.Extend(static_cast<std::size_t>(piece));
                for (qsizetype i = 0; i < piece; ++i) out[i] = byteAt(written + i, seed);
                const std::size_t size = bytes.size();
                // Memory is made ready in steps of 64 KiB, and of 2 MiB once the size reaches 2
                // MiB. At 70,000 bytes, 131,072 ready bytes are fine, being 61,072 more than
                // needed; one step further, 196,608, would fail the check below.
                const std::size_t step = size >= (2u << 20) ? (2u << 20) : (64u << 10);
                QVERIFY(bytes.ready() >= size);
                // The refilling reuses what the first filling made ready.
                if (!firstFilling)
                    QVERIFY2(bytes.ready() - size < step,
                             qPrintable(QString::number(bytes.ready())));
            }
            if (firstFilling) QCOMPARE(bytes.data(), firstFilling);
            firstFilling = bytes.data();
            // Wrong bytes are counted and compared once, which avoids millions of QCOMPARE calls.
            // The loop runs to size() and not to "total", so it covers the surplus of the last
            // piece too.
            qsizetype wrong = 0;
            for (qsizetype i = 0; i < qsizetype(bytes.size()); ++i)
                wrong += bytes.data()[i] != byteAt(i, seed);
            QCOMPARE(wrong, 0);
        }
    }

    // Entries of the result list's model, given as the line numbers they are
    // made for in order: a number equal to the one before is another entry for
    // the same line. A refill after Clear() starts over.
    void resultModelEntries_data() {
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        QTest::newRow("one entry per line") << QList<int>{1, 2, 5} << QList<int>{3};
        QTest::newRow("repeats from the start") << QList<int>{4, 4, 4, 7} << QList<int>{2, 9};
        QTest::newRow("a late repeat, then single lines")
            << QList<int>{1, 2, 3, 3, 6, 8} << QList<int>{5, 6};
        // The repeat in the first filling must not show in the second, where each entry is a line
        // of its own.
        QTest::newRow("single lines after a refill with repeats")
            << QList<int>{2, 2} << QList<int>{1, 3, 4};
    }
    // Builds the expected texts alongside the model, then compares texts and line numbers row by
    // row. Both lists go through the same model object, the second after a Clear().
    void resultModelEntries() {
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        TResultModel model;
        for (const QList<int>& numbers : {first, second}) {
            model.Clear();
            QStringList expected;
            for (qsizetype i = 0; i < numbers.size(); ++i) {
                const QByteArray text = "line " + QByteArray::number(numbers[i]);
                // RepeatLine() takes no arguments and refers to the line appended last, so the
                // first entry has to come from AppendLine(). For {4, 4, 4, 7} the calls are
                // Append, Repeat, Repeat, Append.
                if (i > 0 && numbers[i] == numbers[i - 1])
                    model.RepeatLine();
                else
                    model.AppendLine(text, numbers[i]);
                expected << QString::fromLatin1(text) + "~" + QString::number(numbers[i]);
            }
            // Rows are read after this call, which comes once at the end of each filling.
            model.Publish();
            QStringList entries;
            for (int row = 0; row < model.rowCount(); ++row) {
                entries << model.Entry(row);
                QCOMPARE(model.LineNumber(row), numbers[row]);
            }
            QCOMPARE(entries, expected);
        }
    }

    // With an empty box the extended search gives a message and leaves the entries alone, yet it
    // still rewrites the count and moves the caret to the start.
    void extendedSearchWithoutTextKeepsTheList() {
        ShowPanel(true);
        SetDocument("ab\nab");
        Search("ab");
        QCOMPARE(w->lstFundstellen->count(), 2);
        // Caret and label are moved away from their expected values, so the checks below cannot
        // pass on what the first search left behind.
        w->synDoc->GotoPosition(3L);
        w->lblFundstellen->setText("x");
        Search("");
        QCOMPARE(dialogs.messages, QStringList{"Kein Suchwert eingegeben!"});
        QCOMPARE(w->lstFundstellen->count(), 2);
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("2 Fundstellen"));
        QCOMPARE(w->synDoc->caretPosition(), 0L);
    }

    // An abort requested while no search runs waits for the next search and
    // ends it at its first character position, after the list was cleared.
    // A text without character positions never looks at the request: that
    // search completes, and the request stays pending.
    void pendingAbort_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::newRow("text") << QByteArray("ab\nab") << true;
        // Line breaks are not character positions; the first one is the "a" in the third line,
        // where the request takes effect.
        QTest::newRow("text after empty lines") << QByteArray("\r\n\nab") << true;
        QTest::newRow("line breaks only") << QByteArray("\r\n\n\r\r\n") << false;
        QTest::newRow("empty document") << QByteArray() << false;
    }
    // Runs one search to fill the list, leaves an abort request pending and searches again. List,
    // label, caret and focus then tell whether that second search was ended or ran through.
    void pendingAbort() {
        QFETCH(QByteArray, text);
        QFETCH(bool, endsAtOnce);
        ShowPanel(true);
        SetDocument("ab\nab");
        Search("ab");
        QCOMPARE(w->lstFundstellen->count(), 2);
        SetDocument(text);
        // Caret at the end, focus on the button and "alt" in the label are the marks: a completed
        // search changes all three, while an aborted one leaves the label and the focus as they
        // were.
        w->synDoc->GotoPosition(long(text.size()));
        w->btnSearch->setFocus();
        w->lblFundstellen->setText("alt");
        w->btnEscapeClick();  // no search runs: the request waits
        QVERIFY(SearchAbortRequested);
        Search("ab");
        QCOMPARE(w->lstFundstellen->count(), 0);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        if (endsAtOnce) {
            QCOMPARE(w->lblFundstellen->text(), QStringLiteral("alt"));
            // The aborted search has used up the request, so the search after it finds both
            // matches again.
            QVERIFY(!SearchAbortRequested);
            QCOMPARE(QApplication::focusWidget(), w->btnSearch);
            // The next search runs normally.
            SetDocument("ab\nab");
            Search("ab");
            QCOMPARE(w->lstFundstellen->count(), 2);
        } else {
            QCOMPARE(w->lblFundstellen->text(), QStringLiteral("0 Fundstellen"));
            // The search ran to its end without looking at the flag, so the request would still
            // hit a later search.
            QVERIFY(SearchAbortRequested);
            QVERIFY(w->synDoc->hasFocus());
            QCOMPARE(w->synDoc->caretPosition(), 0L);
        }
    }

    // A search long enough to be interrupted: each line holds the word.
    void abortDuringALongSearchKeepsTheEntriesFound() {
        // The search has to be still running when the first rows are reported; with a short text
        // it could be over before the click.
        const int lines = 400000;
        ExtendedSearchOn(lines, "line word");
        w->lblFundstellen->setText("alt");
        bool clicked = false;
        // The slot runs directly inside the search. The flag limits it to one click, since the
        // signal comes again with further rows.
        connect(w->lstFundstellen->model(), &QAbstractItemModel::rowsInserted, w, [&] {
            if (!clicked) {
                clicked = true;
                QTest::mouseClick(w->btnEscape, Qt::LeftButton);
            }
        });
        Search("word");
        QVERIFY(clicked);
        const int found = w->lstFundstellen->count();
        QVERIFY(found > 0);
        QVERIFY(found < lines);
        // With one match per line, the entry in row n belongs to line n + 1. The last entry
        // therefore carries the number "found", which shows that nothing was skipped up to the
        // abort.
        QCOMPARE(w->lstFundstellen->text(found - 1), QStringLiteral("line word~%1").arg(found));
        // An aborted search does not state a count.
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("alt"));
        QVERIFY(!SearchAbortRequested);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The search text is read again whenever the window got to answer.
    void changedSearchTextTakesEffectDuringTheSearch() {
        const int lines = 400000;
        ExtendedSearchOn(lines, "alpha beta");
        bool changed = false;
        // Changes the box at the first reported rows, from within the running search.
        connect(w->lstFundstellen->model(), &QAbstractItemModel::rowsInserted, w, [&] {
            if (!changed) {
                changed = true;
                w->edtSearch->setEditText("beta");
            }
        });
        Search("alpha");
        QVERIFY(changed);
        // Every line gives one entry; the line where the text changed may give
        // two (its "alpha" before the change, its "beta" after it).
        const int count = w->lstFundstellen->count();
        // The one extra entry arises when the "alpha" of a line was already listed and its "beta"
        // is then found with the new text.
        QVERIFY(count == lines || count == lines + 1);
        QCOMPARE(w->lstFundstellen->text(0), QStringLiteral("alpha beta~1"));
        QCOMPARE(w->lstFundstellen->text(count - 1), QStringLiteral("alpha beta~%1").arg(lines));
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("%1 Fundstellen").arg(count));
    }

    // Edits made while the search runs do not disturb it: it lists the text
    // as it was when it started.
    void editsDuringTheSearchDoNotChangeItsResult() {
        const int lines = 400000;
        const QByteArray text = ExtendedSearchOn(lines, "line word");
        int edits = 0;
        // Makes a different edit at each of the first three signals: replace everything, undo
        // that, insert one character at the front.
        connect(w->lstFundstellen->model(), &QAbstractItemModel::rowsInserted, w, [&] {
            if (edits == 0) {
                // Replace everything with other text, as typing over a selection does.
                w->synDoc->selectAll();
                // The new text contains the word too, so a search that read the edited document
                // would list entries such as "word word~2".
                w->synDoc->replaceSelectedText(QStringLiteral("word\nword word"));
            } else if (edits == 1) {
                w->synDoc->undo();
            } else if (edits == 2) {
                // Moves all following text by one position, which would upset a search that kept
                // positions into the live document.
                w->synDoc->insertAt(QStringLiteral("x"), 0, 0);
            }
            ++edits;
        });
        Search("word");
        // Fewer signals would mean that not all three edits were tried.
        QVERIFY(edits >= 3);
        QCOMPARE(w->lstFundstellen->count(), lines);
        QCOMPARE(w->lstFundstellen->text(0), QStringLiteral("line word~1"));
        QCOMPARE(w->lstFundstellen->text(lines / 2),
                 QStringLiteral("line word~%1").arg(lines / 2 + 1));
        QCOMPARE(w->lstFundstellen->text(lines - 1), QStringLiteral("line word~%1").arg(lines));
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("%1 Fundstellen").arg(lines));
        // The document keeps the edits.
        QCOMPARE(w->synDoc->textLength(), long(text.size()) + 1);
    }

    // Loading other text into the pane while the search runs ends the search:
    // the text it lists is gone. What was found stays, the count is not claimed.
    void replacingTheWholeTextEndsTheSearch() {
        const int lines = 400000;
        ExtendedSearchOn(lines, "line word");
        w->lblFundstellen->setText("alt");
        bool replaced = false;
        connect(w->lstFundstellen->model(), &QAbstractItemModel::rowsInserted, w, [&] {
            if (!replaced) {
                replaced = true;
                // Loads a new text, unlike the edits in the test before, which go through the
                // pane's editing calls and leave the search running.
                w->synDoc->SetTextBytes("word\nword");
            }
        });
        Search("word");
        QVERIFY(replaced);
        const int found = w->lstFundstellen->count();
        QVERIFY(found > 0);
        QVERIFY(found < lines);
        QCOMPARE(w->lstFundstellen->text(found - 1), QStringLiteral("line word~%1").arg(found));
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("alt"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Ending this way leaves no abort request behind, which the complete search below
        // confirms.
        QVERIFY(!SearchAbortRequested);
        // The next search lists the new text.
        Search("word");
        QCOMPARE(Entries(w->lstFundstellen), QStringList({"word~1", "word~2"}));
    }

    // Picking an entry moves the caret to the entry's line, keeps its column and gives the focus
    // to the document.
    void jumpToAResultKeepsTheColumn() {
        ShowPanel(true);
        SetDocument("xx ab\nyyyy\nab zz\n~ab\n");
        Search("ab");
        QCOMPARE(Entries(w->lstFundstellen), QStringList({"xx ab~1", "ab zz~3", "~ab~4"}));
        w->synDoc->setCursorPosition(1, 2);
        w->lstFundstellen->setCurrentRow(1);
        int line = -1, index = -1;
        w->synDoc->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        QCOMPARE(index, 2);
        QVERIFY(w->synDoc->hasFocus());
        // The line "~ab" starts with a tilde itself; its entry "~ab~4" must still lead to line
        // index 3.
        w->lstFundstellen->setCurrentRow(2);
        w->synDoc->getCursorPosition(&line, &index);
        QCOMPARE(line, 3);

        // After edits the stored number may lie past the end: the last line.
        w->synDoc->SetTextBytes("eins");
        w->lstFundstellen->setCurrentRow(0);
        w->lstFundstellen->setCurrentRow(1);
        w->synDoc->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
    }

    // A user picks entries with the mouse and the keys; the list scrolls to
    // the picked one, and each pick jumps to its line.
    void resultListByMouseAndKeys() {
        // One match per line makes row and line index equal, so line() can be compared with the
        // row directly.
        ExtendedSearchOn(1000, "x ab");
        // Key and focus handling need an active window, not just a visible one.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        Search("ab");
        TResultList* list = w->lstFundstellen;
        QCOMPARE(list->count(), 1000);
        auto line = [&] {
            int l = -1, index = -1;
            w->synDoc->getCursorPosition(&l, &index);
            return l;
        };
        // The entire row must lie inside the viewport, not just a part of it.
        auto shown = [&](int row) {
            return list->viewport()->rect().contains(
                list->visualRect(list->model()->index(row, 0)));
        };
        // Tabbing into the list marks an entry but selects none: no jump.
        w->synDoc->setCursorPosition(7, 0);
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(line(), 7);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(line(), 0);
        const QRect third = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(line(), 2);
        // The keys are pressed in this order, each from the row the last one reached. A row of -1
        // marks the page keys, whose target depends on how many rows fit; for them the row just
        // has to change.
        const QList<QPair<Qt::Key, int>> keys = {
            {Qt::Key_Up, 1},      {Qt::Key_Down, 2}, {Qt::Key_End, 999},
            {Qt::Key_PageUp, -1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1},
        };
        int before = list->currentRow();
        for (const auto& [key, row] : keys) {
            // A pick hands the focus to the document, so the list takes it back before the next
            // key.
            list->setFocus();
            QTest::keyClick(list, key);
            const int now = list->currentRow();
            if (row >= 0)
                QCOMPARE(now, row);
            else
                QVERIFY(now != before);
            QCOMPARE(line(), now);
            QVERIFY(shown(now));
            QVERIFY(list->selectionModel()->isRowSelected(now, QModelIndex()));
            before = now;
        }
        // The wheel and the scroll bar move the rows, not the choice.
        list->verticalScrollBar()->setValue(500);
        // The scroll bar counts rows, so a value of 500 puts row 500 at the top.
        QCOMPARE(list->indexAt(QPoint(1, 1)).row(), 500);
        QCOMPARE(list->currentRow(), before);
    }

    // "Breite Listeinträge": the width the entries can be scrolled across,
    // whether or not they need it.
    void scrollWidth() {
        // Uses one short entry and one of more than 3000 characters, to show that the width comes
        // from the setting and not from the entries.
        ShowPanel(true);
        w->resize(1000, 600);
        SetDocument("ab\n" + QByteArray(3000, 'x') + "ab\n");
        Search("ab");
        QCOMPARE(w->lstFundstellen->count(), 2);
        TResultList* list = w->lstFundstellen;
        QScrollBar* bar = list->horizontalScrollBar();
        // Types a width, clicks OK and lets the list lay itself out before the scroll bar is read.
        auto setWidth = [&](const QString& text) {
            w->edtScrollbar->setText(text);
            QTest::mouseClick(w->btnScrollbarOK, Qt::LeftButton);
            QCoreApplication::processEvents();
        };
        // At first nothing can be scrolled, not even to the long entry.
        QVERIFY(!bar->isVisible());
        for (int width : {2000, 1200}) {
            // The larger width comes first, so the second pass also proves that the width can
            // shrink.
            setWidth(QString::number(width));
            QCOMPARE(list->scrollWidth(), width);
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->maximum(), width - list->viewport()->width());
            // Every entry, short or long, reaches across that width.
            for (int row : {0, 1})
                QCOMPARE(list->visualRect(list->model()->index(row, 0)).width(), width);
        }
        // A width the list already has leaves nothing to scroll.
        for (const char* narrow : {"0", "500"}) {
            setWidth(narrow);
            QVERIFY(!bar->isVisible());
        }
        // Sets a valid width that the rejected input after it must leave in force.
        setWidth("1500");
        QCOMPARE(bar->maximum(), 1500 - list->viewport()->width());
        setWidth("12a");
        // Invalid input is reported as an error, not as a message, and neither the stored width
        // nor the scroll range changes.
        QCOMPARE(dialogs.errors, QStringList{"'12a' ist kein gültiger Integerwert"});
        QCOMPARE(list->scrollWidth(), 1500);
        QCOMPARE(bar->maximum(), 1500 - list->viewport()->width());
    }

    // A line of many characters is listed whole; the list shows its start
    // only, as far as any scroll width reaches.
    void longLinesAreShownCutOff() {
        // Separates the entry, which text() returns whole with its number, from what the model
        // supplies for display, which is cut off.
        ShowPanel(true);
        const QByteArray line = "ab" + QByteArray(100000, 'x');
        SetDocument(line);
        Search("ab");
        QCOMPARE(w->lstFundstellen->text(0), QString::fromLatin1(line) + "~1");
        const QString shown = w->lstFundstellen->model()->index(0, 0).data().toString();
        // The line has 100,002 characters, of which 8192 are supplied for display while no scroll
        // width is set. The cut also removes the "~1".
        QCOMPARE(shown.size(), 8192);
        QVERIFY(QString::fromLatin1(line).startsWith(shown));
        w->edtScrollbar->setText("20000");
        w->btnScrollbarOKClick();
        // The limit grows with the scroll width: 20000 now allows 20000 characters.
        QCOMPARE(w->lstFundstellen->model()->index(0, 0).data().toString().size(), 20000);
    }

    // The search uses exactly the text in the box. Its history may hold an
    // entry that differs only in case; Enter, the button or the loss of the
    // focus must not put that entry in place of what was typed.
    void searchUsesTheTypedText_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("found");
        const QString enter = "Enter", click = "button", leave = "focus lost";
        // Each pair of texts is tried with each way of starting the search. The counts come from
        // the text in searchUsesTheTypedText(): "AB" occurs 0 times, "ftp" 2 times, "HTTP" once
        // and "a" 3 times, so a replaced search text would show in the number of entries.
        for (const QString& how : {enter, click, leave}) {
            QTest::addRow("AB after ab, %s", qPrintable(how)) << "ab"
                                                              << "AB" << how << 0;
            QTest::addRow("ftp after FTP, %s", qPrintable(how)) << "FTP"
                                                                << "ftp" << how << 2;
            QTest::addRow("HTTP after http, %s", qPrintable(how)) << "http"
                                                                  << "HTTP" << how << 1;
            // The pop-up offers "ab"; it is not taken unless picked.
            QTest::addRow("a after ab, %s", qPrintable(how)) << "ab"
                                                             << "a" << how << 3;
        }
    }
    void searchUsesTheTypedText() {
        QFETCH(QString, earlier);
        QFETCH(QString, typed);
        QFETCH(QString, start);
        QFETCH(int, found);
        ShowPanel(true);
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        SetDocument("abab\nxab ftp HTTP\nftp http FTP");
        // Puts the earlier text into the history and proves that the document contains it.
        Search(earlier);
        QVERIFY(w->lstFundstellen->count() > 0);
        QLineEdit* box = w->edtSearch->lineEdit();
        // In the second round the typed text is in the history itself, next to the earlier one.
        for (int round = 0; round < 2; ++round) {
            box->setFocus();
            box->selectAll();
            // Real key events are needed: the completer reacts to typing, not to text set by the
            // program as in Search().
            QTest::keyClicks(box, typed);
            QCOMPARE(box->text(), typed);
            // A history entry that starts with the typed text is offered.
            const bool offered = round > 0 || earlier.startsWith(typed);
            // In the first round just "a" after "ab" is offered something, because the comparison
            // respects case: "ab" does not start with "AB".
            QCOMPARE(w->edtSearch->completer()->popup()->isVisible(), offered);
            if (start == "Enter") {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (start == "button") {
                QTest::mouseClick(w->btnSearch, Qt::LeftButton);
            } else {
                // Takes the focus away first and checks the box before the search starts, so a
                // replacement caused by the focus change is caught by itself.
                w->lstBegriffe->setFocus();
                QCoreApplication::processEvents();
                QCOMPARE(w->edtSearch->currentText(), typed);
                w->btnSearchClick();
            }
            QCOMPARE(w->edtSearch->currentText(), typed);
            QCOMPARE(w->lstFundstellen->count(), found);
            QCOMPARE(w->lblFundstellen->text(), QStringLiteral("%1 Fundstellen").arg(found));
            QCOMPARE(w->edtSearch->itemText(w->edtSearch->count() - 1), typed);
        }
        // The history offers its entries, each as it was searched.
        QCOMPARE(w->edtSearch->itemText(0), earlier);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A search started while another one runs clears the list and fills it;
    // the first one then goes on adding its entries behind those.
    void aSearchStartedDuringASearch() {
        const int lines = 200000;
        ExtendedSearchOn(lines, "line word");
        // Also serves as the guard: it becomes 0 before the nested search, whose own rows raise
        // the same signal and would otherwise start yet another search.
        int inner = -1;
        connect(w->lstFundstellen->model(), &QAbstractItemModel::rowsInserted, w, [&] {
            if (inner < 0) {
                inner = 0;
                Search("word");
                inner = w->lstFundstellen->count();
            }
        });
        Search("word");
        QCOMPARE(inner, lines);
        const int count = w->lstFundstellen->count();
        QVERIFY(count > lines);
        // The nested search clears the rows the first one had already reported, so the total stays
        // below two full lists.
        QVERIFY(count < 2 * lines);
        QCOMPARE(w->lblFundstellen->text(), QStringLiteral("%1 Fundstellen").arg(count));
        // The first search's entries follow in order up to the last line.
        QCOMPARE(w->lstFundstellen->text(lines - 1), QStringLiteral("line word~%1").arg(lines));
        const int resumedAt = 2 * lines - count + 1;
        QCOMPARE(w->lstFundstellen->text(lines), QStringLiteral("line word~%1").arg(resumedAt));
        QCOMPARE(w->lstFundstellen->text(count - 1), QStringLiteral("line word~%1").arg(lines));
    }
};

// A main function of its own, because the preparation has to run before the application object
// exists and the tests need platform::Application. The result of qExec is the exit code, which is
// 0 when nothing failed.
int main(int argc, char** argv) {
    platform::PrepareApplicationStart();
    platform::Application app(argc, argv);
    TestSearch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_search.moc"
