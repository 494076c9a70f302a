// The tester's main window, driven through its widgets and handlers.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../support/data_rows.h"
#include "tester/TestRE.h"
#include "tester/info.h"
#include "tester/referenz.h"

using tester::TfmTestRE;
using testsupport::AddRow;

using Range = QPair<int, int>;

// Qt Test calls the private slots of TestTestRE in order and runs init and cleanup around every
// data row, so no test inherits a window from the one before. A typical test fills the expression
// and input boxes, clicks a search button, waits for the background search to end, and then reads
// status panels, lists, selections and red marks. State outside the window does carry over: the
// static MarksShown flag, the error hook and the clipboard. UrlCatcher stands in for the browser
// in the info window test. main ends the process the hard way if stopped searches are still
// running on their workers.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Kept in order of arrival; infoWindow compares the whole list, so a link opened twice would
    // fail too.
    QList<QUrl> urls;
  public slots:
    // QDesktopServices finds this by the name "open" at run time, so it has to stay a slot taking
    // one QUrl.
    void open(const QUrl& url) { urls << url; }
};

// Slots in the private slots section are run as tests, apart from Qt Test's special names and the
// _data functions that feed rows to the test of the same name. The helpers stay in the plain
// private section so that they are not run.
class TestTestRE : public QObject {
    Q_OBJECT

  private:
    // Built in init and destroyed in cleanup, so a pointer to one of its widgets must not outlive
    // the test that took it.
    std::unique_ptr<TfmTestRE> w;
    // Filled by the hook from initTestCase in place of error boxes and emptied in init, so a test
    // sees just its own errors.
    QStringList errors;

    void SetExpr(const QString& text) { w->edRegExpr->setPlainText(text); }
    void SetInput(const QString& text) { w->edInputString->setPlainText(text); }
    // The macro keeps the event loop turning while it polls, so the window can take in the result
    // of the worker. Reading the widgets right after a click would still show the running state.
    void WaitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!w->SearchRunning(), 20000); }
    // Clicks the real button, so a disabled button or a lost connection shows up as a failed test,
    // then waits for the result to be on screen.
    void Search() {
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        WaitIdle();
    }
    // Depends on a preceding match, because Button3 is disabled until a search has found
    // something.
    void SearchNext() {
        QTest::mouseClick(w->Button3, Qt::LeftButton);
        WaitIdle();
    }
    void FindAll() {
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        WaitIdle();
    }
    // Reads the texts in list order, so the index in the result is the group number, including
    // groups that took no part.
    QStringList SubMatchItems() const {
        QStringList items;
        for (int i = 0; i < w->cbSubStrs->count(); ++i) items << w->cbSubStrs->itemText(i);
        return items;
    }
    QStringList SubExprItems() const {
        QStringList items;
        for (int i = 0; i < w->cbSubExprs->count(); ++i) items << w->cbSubExprs->itemText(i);
        return items;
    }
    // A text cursor returns U+2029 for a line break. Turning it into \n lets tests compare with
    // ordinary literals such as "a\n(b)c".
    static QString Selected(QPlainTextEdit* e) {
        return e->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    }
    // Gives start and length, whichever way the selection was drawn. Without a selection the
    // length is 0 and the start is the caret, so Range(4, 0) means a caret at offset 4.
    static Range Selection(QPlainTextEdit* e) {
        const QTextCursor c = e->textCursor();
        return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    }
    // The ranges of the input box painted red, as document positions.
    QList<Range> RedRanges() const {
        QList<Range> ranges;
        // The marks are read from the layout of each block and not from the character formats of
        // the document, which is where a syntax highlighter puts its colours.
        for (QTextBlock b = w->edInputString->document()->begin(); b.isValid(); b = b.next()) {
            for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
                if (r.format.foreground().color() == QColor(255, 0, 0)) {
                    // Format ranges count from the start of their block, so the block position is
                    // added. In "abb\nb\n\nxb" the last block begins at 7 and its mark at 1, which
                    // gives 8.
                    ranges << Range{b.position() + r.start, r.length};
                }
            }
        }
        return ranges;
    }
    // Moves the caret and drops any selection. textCursor() returns a copy, so the change has no
    // effect until it is set back.
    void SetCaret(QPlainTextEdit* e, int pos) {
        QTextCursor c = e->textCursor();
        c.setPosition(pos);
        e->setTextCursor(c);
    }
    // Plays a file drop on the middle of the target: first the enter event, then the drop, in the
    // order of a real drag. The first entry of files is the first URL, which matters to the tests
    // that expect just that one to be loaded.
    void Drop(QWidget* target, const QStringList& files) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The events hold a bare pointer to the data and sendEvent returns after handling, so it
        // can be freed here but not before the second event.
        delete data;
    }

  private slots:
    // Runs once before all tests. The hook is set on the class, so it also serves the windows that
    // init creates later, and no error box has to be closed by hand.
    void initTestCase() {
        TfmTestRE::SetErrorBox([this](QWidget*, const QString& text) { errors << text; });
    }

    // MarksShown is static and would keep the value of the previous test, so it is reset before
    // the new window exists. Waiting for exposure matters because the tests check focus and
    // geometry and send mouse and key events.
    void init() {
        errors.clear();
        TfmTestRE::MarksShown = false;
        w = std::make_unique<TfmTestRE>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void cleanup() { w.reset(); }

    // Pins the state before any input: /s is the one ticked modifier, continuing is disabled and
    // no result is listed. Later tests build on these defaults, for example the "=" delimiter in
    // copyDelimited.
    void startsWithTheDesignedState() {
        QCOMPARE(w->windowTitle(), QStringLiteral("Dunmere Quorrel 0.1"));
        QCOMPARE(w->chkModifierI->isChecked(), false);
        QCOMPARE(w->chkModifierM->isChecked(), false);
        QCOMPARE(w->chkModifierS->isChecked(), true);
        QCOMPARE(w->chkModifierX->isChecked(), false);
        QCOMPARE(w->chkModifierG->isChecked(), false);
        QVERIFY(!w->Button3->isEnabled());
        QVERIFY(!w->cbSubStrs->isEnabled());
        QVERIFY(w->StatusPanel0->text().isEmpty());
        QVERIFY(w->StatusPanel1->text().isEmpty());
        // Item 0 is "$0: ", the expression and one more space, so an empty expression leaves two
        // spaces at the end.
        QCOMPARE(SubExprItems(), QStringList{QStringLiteral("$0:  ")});
        QCOMPARE(w->cbSubExprs->currentIndex(), 0);
        QVERIFY(w->lblRegExprUnbalancedBrackets->text().isEmpty());
        QCOMPARE(w->steuerzeichenChar->text(), QStringLiteral("="));
        QCOMPARE(w->steuerzeichenChar->maxLength(), 1);
        QVERIFY(!w->copyMemo->isVisible());
        QVERIFY(!w->ReferenceOpen);

        const QList<std::pair<QAbstractButton*, QString>> captions = {
            {w->Button2, QStringLiteral("&Suchen")},
            {w->Button3, QStringLiteral("&Weitersuchen")},
            {w->Button4, QStringLiteral("&Alle Suchen")},
            {w->Button5, QStringLiteral("In Zwis&chenablage")},
            {w->Button6, QStringLiteral("Kurze &Referenz")},
            {w->Button7, QStringLiteral("Info")},
            {w->Button1, QStringLiteral("Ende")},
            {w->chkModifierG, QStringLiteral("/U")},
        };
        for (const auto& [button, text] : captions) QCOMPARE(button->text(), text);
        QCOMPARE(w->chkModifierG->toolTip(),
                 QStringLiteral(
                     "Findet kürzmögliche Strings (sonst sucht sucht er so viel wie möglich)"));
        QCOMPARE(w->chkModifierX->toolTip(),
                 QStringLiteral("\"Whitespaces\" (\" \", \"\\n\", ect.) werden ignoriert"));
        QCOMPARE(w->gbModifiers->title(), QStringLiteral(" Regulärer Ausdruck "));
        QCOMPARE(w->GroupBox1->title(), QStringLiteral(" Input "));
        QCOMPARE(w->edRegExpr->geometry(), QRect(6, 36, 360, 63));
        QCOMPARE(w->edInputString->geometry(), QRect(6, 16, 361, 249));
    }

    // Checks which edges each widget follows when the window grows. A widget tied to both sides
    // stretches, one tied to the far side moves, and one tied to the near side stays.
    void resizingFollowsTheAnchors() {
        const QRect expr = w->edRegExpr->geometry();
        const QRect checkG = w->chkModifierG->geometry();
        const QRect copy = w->Button5->geometry();
        const QRect input = w->edInputString->geometry();
        const QRect list = w->cbSubStrs->geometry();
        // geometry() is relative to the direct parent, which may move itself, so these two buttons
        // are measured in window coordinates.
        const QPoint reference = w->Button6->mapTo(w.get(), QPoint(0, 0));
        const QPoint endButton = w->Button1->mapTo(w.get(), QPoint(0, 0));
        const QRect search = w->Button2->geometry();

        // The two amounts differ, so a widget that follows the wrong axis cannot pass by accident.
        w->resize(w->width() + 100, w->height() + 60);
        QCoreApplication::processEvents();

        // adjusted(0, 0, 100, 0) moves just the right edge: 100 wider, same height, same place.
        QCOMPARE(w->edRegExpr->geometry(), expr.adjusted(0, 0, 100, 0));
        QCOMPARE(w->chkModifierG->geometry(), checkG.translated(100, 0));
        QCOMPARE(w->Button5->geometry(), copy.translated(100, 0));
        QCOMPARE(w->Button2->geometry(), search);
        QCOMPARE(w->edInputString->geometry(), input.adjusted(0, 0, 100, 60));
        // Both top and bottom move by 60, so the list slides down at its old height while its
        // right edge goes out by 100.
        QCOMPARE(w->cbSubStrs->geometry(), list.adjusted(0, 60, 100, 60));
        QCOMPARE(w->Button6->mapTo(w.get(), QPoint(0, 0)), reference + QPoint(0, 60));
        QCOMPARE(w->Button1->mapTo(w.get(), QPoint(0, 0)), endButton + QPoint(100, 60));

        // A size far below the limit has to be held at the minimum of 378 by 319.
        w->resize(10, 10);
        QCoreApplication::processEvents();
        QCOMPARE(w->minimumSize(), QSize(378, 319));
        QVERIFY(w->width() >= 378 && w->height() >= 319);
    }

    // Without a double click the label names the fault and, where there is a place to show,
    // invites one. With a double click it gives the 1-based position and selects the bracket, so
    // pos 2 goes with selection start 1.
    void bracketLabel_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("selStart");  // -1: the expression's selection is not checked
        QTest::addColumn<QString>("selected");
        AddRow("balanced", "a(b)c", false, "", -1, "");
        AddRow("open group", "a(b", false, "Not enough \")\"", -1, "");
        // An unclosed group has no position to offer, so the double click leaves the text as it
        // was.
        AddRow("open group, dblclick", "a(b", true, "Not enough \")\"", -1, "");
        AddRow("stray close", "a)b", false, "Unexpected \")\". Doubleclick here!", -1, "");
        AddRow("stray close, dblclick", "a)b", true, "Unexpected \")\" at pos 2", 1, ")");
        AddRow("open class", "x[ab", false, "No \"]\" found for \"[\". Doubleclick here!", -1, "");
        AddRow("open class, dblclick", "x[ab", true, "No \"]\" found for \"[\" at pos 2", 1, "[");
        // Positions count the line break of the box as CR LF, selections land on the box's text.
        AddRow("second line", "ab\n)", true, "Unexpected \")\" at pos 5", 3, ")");
    }

    // The double click comes before the comparison because it rewrites the label. Rows with a
    // selection also require the focus in the expression box, so that the user can type there at
    // once.
    void bracketLabel() {
        QFETCH(QString, expr);
        QFETCH(bool, doubleClick);
        QFETCH(QString, label);
        QFETCH(int, selStart);
        QFETCH(QString, selected);
        SetExpr(expr);
        if (doubleClick) QTest::mouseDClick(w->lblRegExprUnbalancedBrackets, Qt::LeftButton);
        QCOMPARE(w->lblRegExprUnbalancedBrackets->text(), label);
        if (selStart >= 0) {
            QCOMPARE(Selection(w->edRegExpr), Range(selStart, 1));
            QCOMPARE(Selected(w->edRegExpr), selected);
            QVERIFY(w->edRegExpr->hasFocus());
        }
    }

    // A group holds the caret from just before its opening bracket to just before its closing one.
    // In "a(b)c" the group starts at 1 and is 3 long, so carets 1 to 3 give $1 and caret 4 is
    // outside again.
    void groupAtCaret_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("item");
        QTest::newRow("before a") << "a(b)c" << 0 << "$0: a(b)c ";
        QTest::newRow("at (") << "a(b)c" << 1 << "$1: b";
        QTest::newRow("at b") << "a(b)c" << 2 << "$1: b";
        QTest::newRow("at )") << "a(b)c" << 3 << "$1: b";
        QTest::newRow("at c") << "a(b)c" << 4 << "$0: a(b)c ";
        QTest::newRow("at end") << "a(b)c" << 5 << "$0: a(b)c ";
        // The space after the expression keeps item 0 apart from a group spanning it all.
        QTest::newRow("innermost") << "((a)b)" << 2 << "$2: a";
        // Caret 4 in "((a)b)" is past the inner group at 1 to 3 but still within the outer one at
        // 0 to 5.
        QTest::newRow("outer") << "((a)b)" << 4 << "$1: (a)b";
        QTest::newRow("after all") << "((a)b)" << 6 << "$0: ((a)b) ";
        QTest::newRow("after line break") << "a\n(b)" << 3 << "$1: b";
    }

    void groupAtCaret() {
        QFETCH(QString, expr);
        QFETCH(int, caret);
        QFETCH(QString, item);
        SetExpr(expr);
        SetCaret(w->edRegExpr, caret);
        QTest::keyClick(w->edRegExpr, Qt::Key_Shift);  // moves nothing, but is a key
        QCOMPARE(w->cbSubExprs->currentText(), item);
    }

    // The item shows the group without its brackets, but the selection takes them in: "$1: b"
    // selects "(b)".
    void choosingAGroupSelectsIt() {
        SetExpr(QStringLiteral("a\n(b)c"));
        QCOMPARE(SubExprItems(),
                 (QStringList{QStringLiteral("$0: a\n(b)c "), QStringLiteral("$1: b")}));
        // setCurrentIndex would not emit activated, which Qt reserves for a choice by the user, so
        // the test emits it itself.
        emit w->cbSubExprs->activated(1);
        QCOMPARE(Selected(w->edRegExpr), QStringLiteral("(b)"));
        QVERIFY(w->edRegExpr->hasFocus());
        // Item 0 selects the whole expression, line break included, without the extra space that
        // its text carries.
        emit w->cbSubExprs->activated(0);
        QCOMPARE(Selected(w->edRegExpr), QStringLiteral("a\n(b)c"));
    }

    // Start and length have to survive beyond what 16 bits can hold. The bracket is at offset
    // 70000, stored 1-based as 70001, and the length 4 counts both brackets of "(bc)".
    void groupsBeyond64K() {
        const QString expr = QString(70000, QLatin1Char('a')) + QStringLiteral("(bc)d");
        SetExpr(expr);
        QCOMPARE(w->cbSubExprs->count(), 2);
        QCOMPARE(w->cbSubExprs->itemText(1), QStringLiteral("$1: bc"));
        QCOMPARE(w->cbSubExprs->itemData(1, TfmTestRE::StartRole).toInt(), 70001);
        QCOMPARE(w->cbSubExprs->itemData(1, TfmTestRE::LengthRole).toInt(), 4);
        // Offset 70001 lies between the bracket and the b, so the caret is inside the group.
        SetCaret(w->edRegExpr, 70001);
        QTest::keyClick(w->edRegExpr, Qt::Key_Shift);
        QCOMPARE(w->cbSubExprs->currentIndex(), 1);
        emit w->cbSubExprs->activated(1);
        QCOMPARE(Selection(w->edRegExpr), Range(70000, 4));
    }

    // An item reads "$n [first - last]: text" with 1-based, inclusive positions. Groups are listed
    // even if they took no part, so the numbering has no gaps.
    void searchShowsTheMatch_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        AddRow("unset group", "(a)|(b)", "b",
               QStringList{"$0 [1 - 1]: b", "$1 not found!", "$2 [1 - 1]: b"}, "b");
        // An empty match has length 0, so its last position, start + length - 1, is one below its
        // first: 5 - 4.
        AddRow("empty match", "e?\\b", "abc ef", QStringList{"$0 [5 - 4]: "}, "");
        // The match starts at offset 2 and is 6 long, hence 3 to 8. The second group begins after
        // "12-", at 6.
        AddRow("groups", "(\\d+)-(\\d+)", "x 12-345",
               QStringList{"$0 [3 - 8]: 12-345", "$1 [3 - 4]: 12", "$2 [6 - 8]: 345"}, "12-345");
        // A line break is CR LF for the engine: positions count two characters for it.
        AddRow("second line", "b+", "a\nbb\nc", QStringList{"$0 [4 - 5]: bb"}, "bb");
        // The expression has to spell out \r\n to cross the line, yet the list and the selection
        // show one plain line break.
        AddRow("across lines", "a\\r\\nb", "a\nb", QStringList{"$0 [1 - 4]: a\nb"}, "a\nb");
        // Characters outside 1252 are one position each, surrogate pairs included.
        AddRow("outside 1252", "ab", QString::fromUtf8("Ω😀ab"), QStringList{"$0 [3 - 4]: ab"},
               "ab");
        // The letter takes one position for the engine, and the list shows the character from the
        // box, not a substitute.
        AddRow("shown as typed", "x(.)", QString::fromUtf8("xΩ"),
               QStringList{QString::fromUtf8("$0 [1 - 2]: xΩ"), QString::fromUtf8("$1 [2 - 2]: Ω")},
               QString::fromUtf8("xΩ"));
        AddRow("1252 letter", "\\xE4", QString::fromUtf8("aä"),
               QStringList{QString::fromUtf8("$0 [2 - 2]: ä")}, QString::fromUtf8("ä"));
    }

    // Apart from the texts, a hit must enable the list and the continue button, choose item 0 and
    // leave the second status panel empty.
    void searchShowsTheMatch() {
        QFETCH(QString, expr);
        QFETCH(QString, input);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        SetExpr(expr);
        SetInput(input);
        Search();
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("OK"));
        QCOMPARE(w->StatusPanel1->text(), QString());
        QCOMPARE(SubMatchItems(), items);
        QVERIFY(w->cbSubStrs->isEnabled());
        QCOMPARE(w->cbSubStrs->currentIndex(), 0);
        QVERIFY(w->Button3->isEnabled());
        QCOMPARE(Selected(w->edInputString), selected);
    }

    void emptyMatchPutsTheCaretThere() {
        SetExpr(QStringLiteral("e?\\b"));
        SetInput(QStringLiteral("abc ef"));
        Search();
        QCOMPARE(Selection(w->edInputString), Range(4, 0));
        // The item's data is start + length * 65536 with a 1-based start, so an empty match at
        // offset 4 gives 5 + 0.
        QCOMPARE(w->cbSubStrs->itemData(0).value<quint32>(), 5u);
    }

    // Index and group number are the same here, so choosing item 2 selects the b that $2 matched
    // at offset 2.
    void choosingASubMatchSelectsIt() {
        SetExpr(QStringLiteral("(a)|(b)"));
        SetInput(QStringLiteral("xxb"));
        Search();
        emit w->cbSubStrs->activated(2);
        QCOMPARE(Selection(w->edInputString), Range(2, 1));
        // A group that took no part: the caret goes to the end of the text.
        w->cbSubStrs->setCurrentIndex(1);
        emit w->cbSubStrs->activated(1);
        // "xxb" is 3 long, so offset 3 is the end of the text.
        QCOMPARE(Selection(w->edInputString), Range(3, 0));
        // The same packing with -1 for both start and length: -1 - 65536 is 0xFFFEFFFF as an
        // unsigned 32-bit value.
        QCOMPARE(w->cbSubStrs->itemData(1).value<quint32>(), 0xFFFEFFFFu);
    }

    // The match begins at offset 70000, so both the displayed positions and the selection need
    // more than 16 bits.
    void subMatchesBeyond64K() {
        SetExpr(QStringLiteral("(hel)lo"));
        SetInput(QString(70000, QLatin1Char('x')) + QStringLiteral("hello yy"));
        Search();
        QCOMPARE(SubMatchItems(), (QStringList{QStringLiteral("$0 [70001 - 70005]: hello"),
                                               QStringLiteral("$1 [70001 - 70003]: hel")}));
        QCOMPARE(Selected(w->edInputString), QStringLiteral("hello"));
        w->cbSubStrs->setCurrentIndex(1);
        emit w->cbSubStrs->activated(1);
        QCOMPARE(Selection(w->edInputString), Range(70000, 3));
        // The packed datum stays as it is; the full values ride along.
        QCOMPARE(w->cbSubStrs->itemData(1).value<quint32>(), 70001u + 3u * 65536u);
        QCOMPARE(w->cbSubStrs->itemData(1, TfmTestRE::StartRole).toInt(), 70001);
    }

    // The list text is cut and ends in an ellipsis, but the positions stay true: 5000 characters
    // from position 3 end at 5002. The selection covers all of them.
    void longMatchIsShortenedInTheListOnly() {
        SetExpr(QStringLiteral("x+"));
        SetInput(QStringLiteral("ab") + QString(5000, QLatin1Char('x')));
        Search();
        const QString item = w->cbSubStrs->itemText(0);
        QVERIFY(item.startsWith(QStringLiteral("$0 [3 - 5002]: xxx")));
        QVERIFY(item.endsWith(QStringLiteral(" …")));
        QVERIFY(item.size() < 1100);
        QCOMPARE(Selection(w->edInputString), Range(2, 5000));
    }

    // Finding nothing is no error, so the first panel stays empty there; an engine error puts
    // "Fehler" in it and the engine's message in the second.
    void searchFailures_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        AddRow("nothing found", "x", "", "Nichts gefunden.");
        AddRow("empty expression", "", "Fehler",
               "TRegexEngine(exec): Not Assigned Expression Property");
        AddRow("compile error", "a[bc", "Fehler", "TRegexEngine(comp): Unmatched [] (pos 4)");
    }

    // A successful search comes first, so that the list and the continue button are enabled and
    // the failure has something to switch off.
    void searchFailures() {
        QFETCH(QString, expr);
        QFETCH(QString, state);
        QFETCH(QString, message);
        SetExpr(QStringLiteral("a"));
        SetInput(QStringLiteral("abc"));
        Search();
        QVERIFY(w->cbSubStrs->isEnabled());
        SetExpr(expr);
        Search();
        QCOMPARE(w->StatusPanel0->text(), state);
        QCOMPARE(w->StatusPanel1->text(), message);
        QVERIFY(!w->cbSubStrs->isEnabled());
        QVERIFY(!w->Button3->isEnabled());
    }

    // Takes the position from the message instead of fixing a number, then expects the selection
    // on that character. The message counts from 1 and the box from 0, hence pos - 1.
    void compileErrorSelectsItsPosition() {
        SetExpr(QStringLiteral("ab+*c"));
        SetInput(QStringLiteral("abc"));
        Search();
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("Fehler"));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\(pos (\\d+)\\)$")).match(w->StatusPanel1->text());
        QVERIFY2(m.hasMatch(), qPrintable(w->StatusPanel1->text()));
        const int pos = m.captured(1).toInt();
        QVERIFY(pos > 0);
        QCOMPARE(Selection(w->edRegExpr), Range(pos - 1, 1));
        QVERIFY(w->edRegExpr->hasFocus());
    }

    // The three a's are at offsets 1, 3 and 5, shown as 2, 4 and 6. The button stays enabled after
    // the last hit, because the search that finds no more is what disables it.
    void continuingFindsTheNextMatches() {
        SetExpr(QStringLiteral("a"));
        SetInput(QStringLiteral("banana"));
        Search();
        QCOMPARE(SubMatchItems(), QStringList{QStringLiteral("$0 [2 - 2]: a")});
        for (const char* next : {"$0 [4 - 4]: a", "$0 [6 - 6]: a"}) {
            SearchNext();
            QCOMPARE(SubMatchItems(), QStringList{QString::fromLatin1(next)});
            QVERIFY(w->Button3->isEnabled());
        }
        QCOMPARE(Selection(w->edInputString), Range(5, 1));
        SearchNext();
        QCOMPARE(w->StatusPanel1->text(), QStringLiteral("Nichts gefunden."));
        QVERIFY(!w->Button3->isEnabled());
        QVERIFY(!w->cbSubStrs->isEnabled());
    }

    // The first b is at 2 and the next at 5, since CR and LF take 3 and 4. In the box it is at
    // offset 3.
    void continuingAcrossLinesKeepsPositions() {
        SetExpr(QStringLiteral("b"));
        SetInput(QStringLiteral("ab\nb"));
        Search();
        SearchNext();
        QCOMPARE(SubMatchItems(), QStringList{QStringLiteral("$0 [5 - 5]: b")});
        QCOMPARE(Selection(w->edInputString), Range(3, 1));
    }

    // The box works the other way round from the modifier: ticking /U turns modifier 4 off. "a+"
    // then stops at one a instead of taking all three.
    void ungreedyModifier() {
        SetExpr(QStringLiteral("a+"));
        SetInput(QStringLiteral("aaa"));
        w->chkModifierG->click();
        QVERIFY(!w->Engine().ReadModifier(4));
        Search();
        QCOMPARE(SubMatchItems(), QStringList{QStringLiteral("$0 [1 - 1]: a")});
        w->chkModifierG->click();
        QVERIFY(w->Engine().ReadModifier(4));
        Search();
        QCOMPARE(SubMatchItems(), QStringList{QStringLiteral("$0 [1 - 3]: aaa")});
    }

    void modifierBoxesReachTheEngine() {
        const QList<std::pair<QCheckBox*, int>> boxes = {
            {w->chkModifierI, 1}, {w->chkModifierS, 3}, {w->chkModifierM, 5}, {w->chkModifierX, 6}};
        for (const auto& [box, number] : boxes) {
            // Compares with the state before the click, because /s starts ticked and the others do
            // not.
            const bool before = w->Engine().ReadModifier(number);
            box->click();
            QCOMPARE(w->Engine().ReadModifier(number), !before);
        }
        SetExpr(QStringLiteral("A B"));
        SetInput(QStringLiteral("xab"));
        // With /x the space in "A B" is ignored and with /i the letters match in either case, so
        // "ab" is found at positions 2 to 3.
        Search();  // /i and /x are ticked now
        QCOMPARE(SubMatchItems(), QStringList{QStringLiteral("$0 [2 - 3]: ab")});
    }

    // The search beforehand enables the continue button, so the test can show that marking all
    // disables it again.
    void markAllColoursEveryMatch() {
        SetExpr(QStringLiteral("a"));
        SetInput(QStringLiteral("banana"));
        Search();
        QVERIFY(w->Button3->isEnabled());
        FindAll();
        QCOMPARE(RedRanges(), (QList<Range>{{1, 1}, {3, 1}, {5, 1}}));
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("OK"));
        QCOMPARE(w->StatusPanel1->text(), QStringLiteral("3 mal gefunden."));
        QVERIFY(TfmTestRE::MarksShown);
        QVERIFY(!w->Button3->isEnabled());
        QVERIFY(!w->edInputString->textCursor().hasSelection());
        // Marking must not touch the text itself.
        QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("banana"));

        // Typing removes all red and keeps the text and the caret.
        SetCaret(w->edInputString, 2);
        // The x goes in at offset 2, so "banana" becomes "baxnana" and the caret ends at 3.
        QTest::keyClick(w->edInputString, Qt::Key_X);
        QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("baxnana"));
        QVERIFY(RedRanges().isEmpty());
        QVERIFY(!TfmTestRE::MarksShown);
        QCOMPARE(Selection(w->edInputString), Range(3, 0));
        // Undo brings the text back, not the colour.
        w->edInputString->undo();
        QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("banana"));
        QVERIFY(RedRanges().isEmpty());
    }

    // Lines start at 0, 4, 6 and 7, the third being empty, which puts the matches at 1, 4 and 8.
    void markAllOnSeveralLines() {
        SetExpr(QStringLiteral("b+"));
        SetInput(QStringLiteral("abb\nb\n\nxb"));
        FindAll();
        QCOMPARE(w->StatusPanel1->text(), QStringLiteral("3 mal gefunden."));
        QCOMPARE(RedRanges(), (QList<Range>{{1, 2}, {4, 1}, {8, 1}}));
        // The caret is left where the last match starts, with nothing selected.
        QCOMPARE(Selection(w->edInputString), Range(8, 0));
    }

    // No match still gives a count here, and not the "Nichts gefunden." of a single search.
    void markAllCountsNothing() {
        SetExpr(QStringLiteral("z"));
        SetInput(QStringLiteral("banana"));
        FindAll();
        QCOMPARE(w->StatusPanel1->text(), QStringLiteral("0 mal gefunden."));
        QVERIFY(RedRanges().isEmpty());
    }

    // The first search fills the list, so the error has old results to disable. Compiling fails
    // before anything is painted, so no marks are reported either.
    void markAllReportsErrors() {
        SetExpr(QStringLiteral("a"));
        SetInput(QStringLiteral("banana"));
        Search();
        SetExpr(QStringLiteral("a["));
        FindAll();
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("Fehler"));
        QVERIFY(w->StatusPanel1->text().startsWith(QStringLiteral("TRegexEngine(comp): ")));
        QVERIFY(!TfmTestRE::MarksShown);
        QVERIFY(!w->cbSubStrs->isEnabled());
        QVERIFY(RedRanges().isEmpty());
    }

    // An error after some matches keeps their marks, and the next edit removes them.
    void markAllErrorPartway() {
        // The first match is found at once; the next search backtracks past the step limit.
        w->Engine().SetStepLimit(100000);
        // Both branches of (a|a) match the same letter, so n letters can be split up in 2^n ways.
        // The leading b matches at once with the group repeated zero times; the 30 a's after it
        // have no b or c to end on, so all ways get tried.
        SetExpr(QStringLiteral("(a|a)*[bc]"));
        SetInput(QStringLiteral("b") + QString(30, QLatin1Char('a')));
        FindAll();
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("Fehler"));
        QCOMPARE(w->StatusPanel1->text(),
                 QStringLiteral("TRegexEngine(exec): Step Limit Exceeded"));
        // The mark from before the error stays, and MarksShown has to be true for the next edit to
        // clear it.
        QCOMPARE(RedRanges(), (QList<Range>{{0, 1}}));
        QVERIFY(TfmTestRE::MarksShown);

        SetCaret(w->edInputString, 3);
        QTest::keyClick(w->edInputString, Qt::Key_X);
        QVERIFY(RedRanges().isEmpty());
        QVERIFY(!TfmTestRE::MarksShown);
        QCOMPARE(Selection(w->edInputString), Range(4, 0));
    }

    // The result is delimiter, expression, delimiter, modifier letters, with a backslash before
    // each delimiter inside the expression. With "=" and i and U ticked, a=b becomes =a\=b=iU.
    void copyDelimited_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("ticked");  // letters of the boxes to tick
        QTest::addColumn<QString>("clipboard");
        AddRow("default", "a=b", "=", "iU", "=a\\=b=iU");
        AddRow("slash", "a/b", "/", "", "/a\\/b/");
        // An empty box falls back to "=", which is also written back into it.
        AddRow("empty delimiter", "a=b", "", "", "=a\\=b=");
        // The letters come out as imsxU, whatever order they are named in, and both neighbouring
        // delimiters are escaped.
        AddRow("every box, in order", "a==b", "=", "Uxsmi", "=a\\=\\=b=imsxU");
        // The capital A differs from the delimiter a and stays as it is, while both small ones are
        // escaped.
        AddRow("case-sensitive", "aAa", "a", "s", "a\\aA\\aas");
    }

    void copyDelimited() {
        QFETCH(QString, expr);
        QFETCH(QString, delimiter);
        QFETCH(QString, ticked);
        QFETCH(QString, clipboard);
        const QList<std::pair<QChar, QCheckBox*>> boxes = {{QLatin1Char('i'), w->chkModifierI},
                                                           {QLatin1Char('m'), w->chkModifierM},
                                                           {QLatin1Char('s'), w->chkModifierS},
                                                           {QLatin1Char('x'), w->chkModifierX},
                                                           {QLatin1Char('U'), w->chkModifierG}};
        // Sets all five boxes both ways, because /s starts ticked and would otherwise add its
        // letter to rows that do not list it.
        for (const auto& [letter, box] : boxes) box->setChecked(ticked.contains(letter));
        SetExpr(expr);
        w->steuerzeichenChar->setText(delimiter);
        QTest::mouseClick(w->Button5, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(w->steuerzeichenChar->text(),
                 delimiter.isEmpty() ? QStringLiteral("=") : delimiter);
    }

    // The items are enabled from the selection and the clipboard at the moment the menu is about
    // to open. Emitting aboutToShow triggers that without a menu on screen that would have to be
    // closed.
    void popupMenuEnabling() {
        SetInput(QStringLiteral("hello"));
        QGuiApplication::clipboard()->clear();
        emit w->PopupMenu1->aboutToShow();
        QVERIFY(!w->ausschneiden->isEnabled());
        QVERIFY(!w->kopieren->isEnabled());
        QVERIFY(!w->loeschen->isEnabled());
        QVERIFY(!w->einfuegen->isEnabled());
        QVERIFY(w->Allesmarkieren1->isEnabled());

        QGuiApplication::clipboard()->setText(QStringLiteral("X"));
        // Selecting all gives cut, copy and delete something to work on, and the clipboard text
        // does the same for paste.
        w->Allesmarkieren1->trigger();
        emit w->PopupMenu1->aboutToShow();
        for (QAction* a :
             {w->ausschneiden, w->kopieren, w->loeschen, w->einfuegen, w->Allesmarkieren1}) {
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        }
        QCOMPARE(w->PopupMenu1->actions().size(), 6);
        QVERIFY(w->PopupMenu1->actions().at(4)->isSeparator());

        // The items act on the input box.
        QTextCursor c = w->edInputString->textCursor();
        c.setPosition(1);
        // Selects offsets 1 to 3, the "el" of "hello". Deleting leaves "hlo" with the caret at 1,
        // so the paste gives "hXlo".
        c.setPosition(3, QTextCursor::KeepAnchor);
        w->edInputString->setTextCursor(c);
        w->loeschen->trigger();
        QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("hlo"));
        w->einfuegen->trigger();
        QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("hXlo"));
        w->Allesmarkieren1->trigger();
        w->ausschneiden->trigger();
        QVERIFY(w->edInputString->toPlainText().isEmpty());
        // Cutting replaces the X that the paste had used.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hXlo"));
    }

    // Covers a drop on the window and on both text boxes, each of which has to load the first file
    // into the input box. The texts differ from drop to drop, so a drop that did nothing would be
    // noticed.
    void droppingFilesLoadsTheFirst() {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("eins.txt"));
        const QString second = dir.filePath(QStringLiteral("zwei.txt"));
        const QString utf8 = dir.filePath(QStringLiteral("utf8.txt"));
        // The file object goes out of scope on return, which closes the file, so the bytes are on
        // disk before it is dropped.
        const auto write = [](const QString& name, const QByteArray& bytes) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The literal is split after \xDF because a hex escape takes in all hex digits that
        // follow, and the e is one. The bytes are not valid UTF-8, so the text comes out right
        // just when they are read as 1252.
        write(first,
              "Gr\xFC\xDF"
              "e\r\nZeile 2");  // code page 1252
        write(second, "zweite Datei");
        // The same word in UTF-8, again split before the e, with a three-byte euro sign at the
        // end.
        write(utf8,
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC");

        Drop(w.get(), {first, second});
        QCOMPARE(w->edInputString->toPlainText(), QString::fromUtf8("Grüße\nZeile 2"));
        Drop(w->edInputString->viewport(), {utf8, first});
        QCOMPARE(w->edInputString->toPlainText(), QString::fromUtf8("Grüße €"));
        // The text box under the pointer must not take the drop itself, so the expression stays
        // empty.
        Drop(w->edRegExpr->viewport(), {second});
        QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("zweite Datei"));
        QVERIFY(w->edRegExpr->toPlainText().isEmpty());
        QVERIFY(errors.isEmpty());

        // Unreadable: a German error box, and the input stays as it was.
        for (const QString& bad : {dir.filePath(QStringLiteral("fehlt.txt")), dir.path()}) {
            errors.clear();
            Drop(w.get(), {bad, first});
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().contains(QStringLiteral("kann nicht geladen werden")));
            QCOMPARE(w->edInputString->toPlainText(), QStringLiteral("zweite Datei"));
        }
    }

    // The button opens the window and closes it again, and ReferenceOpen has to agree with what is
    // on screen whichever way it was closed.
    void referenceWindowToggles() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        w->move(10, 40);
        QCoreApplication::processEvents();
        QTest::mouseClick(w->Button6, Qt::LeftButton);
        QVERIFY(w->ReferenceOpen);
        // A QPointer turns null when the window is deleted, so the test can see that it is really
        // gone and not just hidden.
        QPointer<tester::TfmReferenz> ref = w->Reference();
        QVERIFY(ref);
        QVERIFY(ref->isVisible());
        QCOMPARE(ref->windowTitle(), QStringLiteral("Referenz"));
        QCOMPARE(ref->size(), QSize(330, 495));
        const QRect main = w->frameGeometry();
        // The place on the right is checked just when both windows fit side by side on this
        // screen; the other side has its own test.
        if (ref->frameGeometry().width() + main.left() + main.width() <
            screen->geometry().width()) {
            // QRect::right() is left + width - 1, so adding 1 makes the frames touch without
            // overlapping.
            QCOMPARE(ref->frameGeometry().topLeft(), QPoint(main.right() + 1, main.top()));
        }

        const QStringList tokens = ref->Memo2->toPlainText().split(QLatin1Char('\n'));
        const QStringList lines = ref->Memo1->toPlainText().split(QLatin1Char('\n'));
        // The two boxes are read side by side, line by line. The last description, index 33, has
        // no token beside it, and the heading at index 16 has an empty one.
        QCOMPARE(lines.size(), 34);
        QCOMPARE(tokens.size(), 33);
        QCOMPARE(tokens.at(0), QStringLiteral("\\"));
        QCOMPARE(lines.at(0), QStringLiteral("Escape Zeichen"));
        QCOMPARE(tokens.at(6), QStringLiteral("[...]"));
        QCOMPARE(lines.at(6),
                 QStringLiteral("Zeichenklassendefinition (enthällt) - z.B.: [a-zA-Z0-9_ .]"));
        QCOMPARE(tokens.at(16), QString());
        QCOMPARE(lines.at(16), QStringLiteral("* Ersatzsymbole *"));
        QCOMPARE(tokens.at(32), QStringLiteral("(?#rem"));
        QCOMPARE(lines.at(33), QStringLiteral("(?(cond)ja|nein) - Allgemeine Bedingung"));

        QTest::mouseClick(w->Button6, Qt::LeftButton);
        QVERIFY(!w->ReferenceOpen);
        // The deletion may come later through the event loop, so this waits, while the flag above
        // has to change at once.
        QTRY_VERIFY(!ref);

        // Closed by its own button or by its close box: the flag follows, and it opens again.
        for (int way = 0; way < 2; ++way) {
            QTest::mouseClick(w->Button6, Qt::LeftButton);
            ref = w->Reference();
            QVERIFY(ref && w->ReferenceOpen);
            if (way == 0) {
                QCOMPARE(ref->Button1->text(), QStringLiteral("&Referenz schließen"));
                QTest::mouseClick(ref->Button1, Qt::LeftButton);
            } else {
                ref->close();
            }
            QVERIFY(!w->ReferenceOpen);
            QTRY_VERIFY(!ref);
        }
    }

    // The window is put 5 pixels from the right edge, which leaves no room there. The right edge
    // of the reference then has to touch the left edge of the window, with the tops level.
    void referenceGoesLeftWhenNoRoomOnTheRight() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const int screenWidth = screen->geometry().width();
        w->move(screenWidth - w->frameGeometry().width() - 5, 30);
        QCoreApplication::processEvents();
        QTest::mouseClick(w->Button6, Qt::LeftButton);
        auto* ref = w->Reference();
        QVERIFY(ref);
        QCOMPARE(ref->frameGeometry().left(),
                 w->frameGeometry().left() - ref->frameGeometry().width());
        QCOMPARE(ref->frameGeometry().top(), w->frameGeometry().top());
    }

    void infoWindow() {
        UrlCatcher catcher;
        // Takes over https links for this test, so that no browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QString title;
        QSize size;
        QString web;
        // The click further down does not return while the modal window is open. These checks are
        // therefore queued first and run inside the window's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* info = qobject_cast<tester::TForm1*>(QApplication::activeModalWidget());
            QVERIFY(info);
            // Copied out because the window is closed by the time the values are compared.
            title = info->windowTitle();
            size = info->size();
            web = info->Button2->text();
            QCOMPARE(info->Button1->text(), QStringLiteral("Schließen"));
            QVERIFY(info->Memo1->isReadOnly());
            QVERIFY(info->Memo1->toPlainText().contains(QStringLiteral("Vorschläge")));
            QCOMPARE(info->Image1->pixmap().size(), QSize(33, 33));
            QTest::mouseClick(info->Button2, Qt::LeftButton);
            // This has to be the last step, since it closes the window and lets the outer click
            // return.
            QTest::mouseClick(info->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(w->Button7, Qt::LeftButton);  // returns when the window closes
        // The catcher is a local object, so the handler must be removed before it goes out of
        // scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(title, QStringLiteral("Info"));
        QCOMPARE(size, QSize(313, 257));
        QCOMPARE(web, QStringLiteral("quillpad.example"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QString::fromLatin1(tester::kHomePage))});
    }

    void endClosesTheWindow() {
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QVERIFY(!w->isVisible());
    }

    // A search that backtracks for ages runs on its own: the window answers at once and
    // Escape stops it.
    void longSearchNeverFreezes() {
        // With 40 a's and no b or c there are 2^40 ways to fail, so the search is certain to be
        // running during the checks.
        SetExpr(QStringLiteral("(a|a)*[bc]"));
        SetInput(QString(40, QLatin1Char('a')));
        // Clicks directly instead of calling Search(), which would wait for the end.
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QVERIFY(w->SearchRunning());
        QVERIFY(w->StatusPanel1->text().startsWith(QStringLiteral("Suche läuft")));

        // The window still works while it runs.
        QTest::keyClicks(w->edInputString, QStringLiteral("xy"));
        // The 40 letters plus the two just typed: the box takes keys during the search.
        QCOMPARE(w->edInputString->toPlainText().size(), 42);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        // The window counts as idle at once, even if the worker needs a moment to stop, which is
        // why RunningSearches is awaited separately.
        QVERIFY(!w->SearchRunning());
        QCOMPARE(w->StatusPanel1->text(), QStringLiteral("Suche abgebrochen."));
        QVERIFY(!w->Button3->isEnabled());
        // The stopped search really ends, instead of burning a core until the program exits.
        QTRY_COMPARE_WITH_TIMEOUT(TfmTestRE::RunningSearches(), 0, 5000);

        // The next search goes ahead on a fresh engine with the same modifiers.
        w->chkModifierI->click();
        SetExpr(QStringLiteral("A"));
        SetInput(QStringLiteral("ba"));
        Search();
        QCOMPARE(SubMatchItems(), QStringList{QStringLiteral("$0 [2 - 2]: a")});
    }

    // Starts with the mark-all button, so that stopping is covered for that kind of search as
    // well. RunningSearches belongs to the class and still counts a worker after its window has
    // closed.
    void closingStopsALongSearch() {
        SetExpr(QStringLiteral("(a|a)*[bc]"));
        SetInput(QString(40, QLatin1Char('a')));
        QTest::mouseClick(w->Button4, Qt::LeftButton);
        QVERIFY(w->SearchRunning());
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QVERIFY(!w->SearchRunning());
        QVERIFY(!w->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(TfmTestRE::RunningSearches(), 0, 5000);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    TestTestRE test;
    const int rc = QTest::qExec(&test, argc, argv);
    // Searches stopped by the tests may still run on their workers.
    if (TfmTestRE::RunningSearches() > 0) {
        // _Exit need not flush the streams, and test output still in a buffer would be lost
        // without this.
        std::fflush(nullptr);
        // Ends the process without destructors or exit handlers, so nothing a worker still uses is
        // torn down under it. The test result is passed on as the exit code.
        std::_Exit(rc);
    }
    return rc;
}

#include "tst_testre.moc"
