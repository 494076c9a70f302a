#include "platform/editor_control.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextLayout>
#include <functional>

#include "platform/scintilla_view.h"

using platform::EditorControl;
using platform::LineBreak;
using platform::TextEncoding;

namespace {

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void Type(QWidget* w, const QString& text) {
    for (QChar c : text)
        Key(w, c.unicode() == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
}

// A line of minified code of about `bytes` bytes, with `special` (by default
// a tab and characters of several bytes) every `every` statements.
QByteArray LongCodeLine(int bytes, int every = 97,
                        const char* special =
                            "x\t= \"Gr\xC3\xBC\xC3\x9F"
                            "e\"; ") {
    QByteArray line;
    for (int i = 0; line.size() < bytes; ++i) line += i % every == 0 ? special : "word(a, b) + c; ";
    return line;
}

long XOf(EditorControl& p, long position) {
    return platform::ScintillaOf(p).SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                                                  position);
}

// Every character of `pane` must be where `fresh` (laid out from scratch with
// the same text and styles) puts it: each one in [from, to), every 997th
// elsewhere, and the line end; or, when `fresh` holds only the text before
// `cut`, every character before that.
void ExpectSameLayout(EditorControl& pane, EditorControl& fresh, long from, long to,
                      const char* what, long cut = -1) {
    using S = QsciScintillaBase;
    auto& sci = platform::ScintillaOf(pane);
    const long end = cut < 0 ? sci.SendScintilla(S::SCI_GETLENGTH) : cut;
    for (long p = 0; p < end; p += p < from || p >= to ? 997 : 1) {
        const long q =
            sci.SendScintilla(S::SCI_POSITIONBEFORE, sci.SendScintilla(S::SCI_POSITIONAFTER, p));
        ASSERT_EQ(XOf(pane, q), XOf(fresh, q)) << what << ", position " << q;
    }
    if (cut < 0) {
        ASSERT_EQ(XOf(pane, end), XOf(fresh, end)) << what;
    }
}

// The styles of the first `length` characters, and setting them.
QByteArray StylesOf(EditorControl& p, long length) {
    QByteArray styled(int(2 * length + 2), '\0');
    struct {  // Scintilla's Sci_TextRange
        long cpMin, cpMax;
        char* text;
    } range{0, length, styled.data()};
    platform::ScintillaOf(p).SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0UL,
                                           reinterpret_cast<long>(&range));
    QByteArray styles(int(length), '\0');
    for (long i = 0; i < length; ++i) styles[int(i)] = styled[int(2 * i + 1)];
    return styles;
}

void SetStyles(EditorControl& p, long start, const QByteArray& styles) {
    auto& sci = platform::ScintillaOf(p);
    sci.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(start), 0L);
    sci.SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX,
                      static_cast<unsigned long>(styles.size()), styles.constData());
}

class EditorControlTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    EditorControl pane{EditorControl::Pane::Lower};
    int changes = 0;

    void SetUp() override {
        QObject::connect(&pane, &EditorControl::Changed, [this] { ++changes; });
    }
    QString Put(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray Get(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    long Send(unsigned msg, unsigned long w = 0, long l = 0) {
        return platform::ScintillaOf(pane).SendScintilla(msg, w, l);
    }
    void CaretTo(long line, long column) {
        Send(QsciScintillaBase::SCI_GOTOPOS, Send(QsciScintillaBase::SCI_FINDCOLUMN, line, column));
    }
};

}  // namespace

TEST_F(EditorControlTest, OnlyEditsInTheHistoryFireTheChangeEvent) {
    const QString file = Put("a.txt", "one\r\ntwo\r\n");
    struct Step {
        const char* what;
        std::function<void()> run;
        bool fires;
    };
    const Step steps[] = {
        {"load a file", [&] { pane.LoadFile(file); }, false},
        {"set the whole text", [&] { pane.setText(QStringLiteral("x\r\ny")); }, false},
        {"set the whole text as bytes", [&] { pane.SetTextBytes("abc"); }, false},
        {"clear", [&] { pane.clear(); }, false},
        {"new document", [&] { pane.ClearDocument(); }, false},
        {"type", [&] { Type(&pane, "hi"); }, true},
        {"delete", [&] { Key(&pane, Qt::Key_Backspace); }, true},
        {"undo", [&] { pane.undo(); }, true},
        {"redo", [&] { pane.redo(); }, true},
        {"replace the selection",
         [&] {
             pane.selectAll();
             pane.replaceSelectedText("new");
         },
         true},
        {"paste",
         [&] {
             QApplication::clipboard()->setText("clip");
             pane.paste();
         },
         true},
        {"cut",
         [&] {
             pane.selectAll();
             pane.cut();
         },
         true},
        {"select only", [&] { pane.selectAll(); }, false},
        {"load again", [&] { pane.LoadFile(file); }, false},
    };
    for (const Step& step : steps) {
        changes = 0;
        const quint64 version = pane.contentVersion();
        step.run();
        EXPECT_EQ(changes > 0, step.fires) << step.what;
        // Every step but selecting changes the text, fired or not.
        EXPECT_EQ(pane.contentVersion() != version, std::string(step.what) != "select only")
            << step.what;
    }
    // Loading leaves nothing to undo: the loaded text is the start of the history.
    EXPECT_FALSE(pane.isUndoAvailable());
    EXPECT_EQ(pane.TextBytes(), "one\r\ntwo\r\n");
}

TEST_F(EditorControlTest, LoadAndSaveKeepEveryByte) {
    const QByteArray cases[] = {
        QByteArray("mixed\r\nbreaks\nand\rcr\r\n", 22),
        QByteArray("nul\0inside\0\r\nend", 17),
        QByteArray("cp1252 \xE4\xF6\xFC \x80 \x81\n"),
        QByteArray("utf8 \xC3\xA4 \xE2\x82\xAC\n"),
        QByteArray("\xEF\xBB\xBF"
                   "bom \xC3\xA4"),
        QByteArray("no final break"),
        QByteArray(""),
    };
    int i = 0;
    for (const QByteArray& bytes : cases) {
        const QString path = Put(QStringLiteral("f%1.txt").arg(i++), bytes);
        pane.LoadFile(path);
        pane.SaveFile(path);
        EXPECT_EQ(Get(path), bytes) << bytes.toHex().constData();
    }
    // A 1252 file shows its characters, not its bytes.
    pane.LoadFile(Put("umlaut.txt", "gr\xFC\xDF"));
    EXPECT_EQ(pane.text(), QStringLiteral("grüß"));
    EXPECT_EQ(pane.encoding(), TextEncoding::Cp1252);
}

TEST_F(EditorControlTest, TypedLineBreaksFollowTheFile) {
    struct Case {
        QByteArray file;
        QByteArray afterEnter;
    };
    const Case cases[] = {
        {"a\nb\n", "a\n\nb\n"},
        {"a\rb\r", "a\r\rb\r"},
        {"a\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"a\nb\nc\r\n", "a\n\nb\nc\r\n"},
    };
    for (const Case& c : cases) {
        pane.LoadFile(Put("breaks.txt", c.file));
        CaretTo(0, 1);
        Key(&pane, Qt::Key_Return);
        EXPECT_EQ(pane.TextBytes(), c.afterEnter) << c.file.toHex().constData();
    }
    // A new document uses CR LF.
    pane.ClearDocument();
    Type(&pane, "x");
    Key(&pane, Qt::Key_Return);
    EXPECT_EQ(pane.TextBytes(), "x\r\n");
    EXPECT_EQ(pane.lineBreak(), LineBreak::CrLf);
}

TEST_F(EditorControlTest, EnterTrimsTrailingBlanksOfTheLineLeft) {
    pane.SetTextBytes("abc   ");
    CaretTo(0, 6);
    Key(&pane, Qt::Key_Return);
    EXPECT_EQ(pane.TextBytes(), "abc\r\n");
    // One undo takes back the break and the trim together.
    pane.undo();
    EXPECT_EQ(pane.TextBytes(), "abc   ");
}

TEST_F(EditorControlTest, TabGoesToTheNextWordStartOfTheLineAbove) {
    struct Case {
        QByteArray text;
        long line, column;
        QByteArray expected;
    };
    const Case cases[] = {
        {"foo    bar\r\n", 1, 0, "foo    bar\r\n       "},  // word start above
        {"foo    bar\r\n       ", 1, 7,
         "foo    bar\r\n        "},  // no word start left: next tab stop
        {"x\r\n", 1, 0, "x\r\n  "},  // line above too short: tab stop
        {"abc def\r\n\r\n", 2, 0,
         "abc def\r\n\r\n    "},  // an empty line is too short: look higher
        {" ", 0, 1, "  "},        // odd column: to the stop at 2
    };
    for (const Case& c : cases) {
        pane.SetTextBytes(c.text);
        CaretTo(c.line, c.column);
        Key(&pane, Qt::Key_Tab);
        EXPECT_EQ(pane.TextBytes(), c.expected) << c.text.constData();
    }
    // Typed as spaces into the history: one undo takes the tab back.
    pane.undo();
    EXPECT_EQ(pane.TextBytes(), " ");
}

TEST(EditorControlPanes, LowerAndUpperPaneSettings) {
    EditorControl lower(EditorControl::Pane::Lower);
    EditorControl upper(EditorControl::Pane::Upper);
    struct Case {
        EditorControl* pane;
        bool caretLine;
        QColor gutter, digits;
    };
    const Case cases[] = {
        {&lower, true, QColor(0, 128, 128), Qt::white},
        {&upper, false, QColor(255, 0, 0), QColor(255, 255, 0)},
    };
    auto bgr = [](long v) {
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    };
    for (const Case& c : cases) {
        EditorControl& p = *c.pane;
        EXPECT_EQ(
            platform::ScintillaOf(p).SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE) != 0,
            c.caretLine);
        EXPECT_EQ(bgr(platform::ScintillaOf(p).SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK,
                                                             QsciScintillaBase::STYLE_LINENUMBER)),
                  c.gutter);
        EXPECT_EQ(bgr(platform::ScintillaOf(p).SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                                                             QsciScintillaBase::STYLE_LINENUMBER)),
                  c.digits);
        EXPECT_EQ(platform::ScintillaOf(p).tabWidth(), 2);
        EXPECT_FALSE(platform::ScintillaOf(p).indentationsUseTabs());
        EXPECT_TRUE(platform::ScintillaOf(p).autoIndent());
        EXPECT_EQ(p.editorFontFamily(), QStringLiteral("Courier New"));
        EXPECT_GT(platform::ScintillaOf(p).marginWidth(0), 0);
    }
    EXPECT_EQ(
        bgr(platform::ScintillaOf(lower).SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)),
        QColor(255, 251, 240));
    // The gutter widens with the line count and hides on request.
    const int narrow = platform::ScintillaOf(lower).marginWidth(0);
    lower.SetTextBytes(QByteArray(12000, '\n'));
    EXPECT_GT(platform::ScintillaOf(lower).marginWidth(0), narrow);
    lower.SetGutterVisible(false);
    EXPECT_EQ(platform::ScintillaOf(lower).marginWidth(0), 0);
}

TEST_F(EditorControlTest, SelectsByCharacterOffsets) {
    pane.setText(QStringLiteral("äbc\r\nd€f"));
    struct Case {
        int start, end;
        const char16_t* selected;
    };
    const Case cases[] = {
        {1, 3, u"bc"}, {0, 1, u"ä"},
        {5, 7, u"d€"},  // offsets count characters, not bytes; CR LF is two
        {7, 99, u"f"},  // clamped to the end of the text
        {0, 0, u""},    // caret at the start, no selection
    };
    for (const Case& c : cases) {
        pane.SelectCharacters(c.start, c.end);
        EXPECT_EQ(pane.selectedText(), QString::fromUtf16(c.selected)) << c.start << "-" << c.end;
    }
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
}

TEST_F(EditorControlTest, CopyingSkipsATextThatIsStillExact) {
    EditorControl mirror(EditorControl::Pane::Upper);
    pane.LoadFile(Put("a.txt", "eins\nzwei\n"));
    EXPECT_TRUE(mirror.CopyDocumentFrom(pane));
    EXPECT_EQ(mirror.HeldTextBytes(), QByteArray("eins\nzwei\n"));
    EXPECT_EQ(mirror.lineBreak(), LineBreak::Lf);
    EXPECT_FALSE(mirror.CopyDocumentFrom(pane)) << "neither text changed";

    struct Step {
        const char* what;
        std::function<void()> change;
        QByteArray expected;
    };
    const Step steps[] = {
        {"edit of the source", [&] { pane.insertAt(QStringLiteral("x"), 0, 0); }, "xeins\nzwei\n"},
        {"edit of the copy", [&] { mirror.insertAt(QStringLiteral("y"), 0, 0); }, "xeins\nzwei\n"},
        {"source replaced by the same text", [&] { pane.SetTextBytes(pane.TextBytes()); },
         "xeins\nzwei\n"},
        {"copy replaced", [&] { mirror.SetTextBytes("alt"); }, "xeins\nzwei\n"},
        {"source cleared", [&] { pane.ClearDocument(); }, ""},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_TRUE(mirror.CopyDocumentFrom(pane)) << step.what;
        EXPECT_EQ(mirror.HeldTextBytes(), step.expected) << step.what;
        EXPECT_FALSE(mirror.CopyDocumentFrom(pane)) << step.what;
    }
    // A copy from a different pane with the same text is still made.
    EditorControl other(EditorControl::Pane::Lower);
    EXPECT_TRUE(mirror.CopyDocumentFrom(other));
}

TEST_F(EditorControlTest, DeferredRefreshRunsOnceWhenTheTextIsNeeded) {
    EditorControl mirror(EditorControl::Pane::Upper);
    pane.SetTextBytes("unten");
    struct Reader {
        const char* what;
        const char* typed;
        std::function<QByteArray()> read;
    };
    const Reader readers[] = {
        {"TextBytes", "", [&] { return mirror.TextBytes(); }},
        {"text", "", [&] { return mirror.text().toUtf8(); }},
        {"CurrentTextFile", "", [&] { return mirror.CurrentTextFile().utf8; }},
        {"focus", "",
         [&] {
             QFocusEvent focus(QEvent::FocusIn);
             QApplication::sendEvent(&mirror, &focus);
             return mirror.HeldTextBytes();
         }},
        {"key", "a",
         [&] {
             Type(&mirror, QStringLiteral("a"));
             return mirror.HeldTextBytes();
         }},
    };
    for (const Reader& reader : readers) {
        mirror.SetTextBytes("oben");
        pane.SetTextBytes(QByteArray("unten ") + reader.what);
        mirror.CopyDocumentLater(pane);
        EXPECT_TRUE(mirror.refreshDeferred()) << reader.what;
        EXPECT_EQ(mirror.HeldTextBytes(), QByteArray("oben"))
            << reader.what << ": nothing copied before it is needed";
        const QByteArray seen = reader.read();
        EXPECT_EQ(seen, QByteArray(reader.typed) + "unten " + reader.what);
        EXPECT_FALSE(mirror.refreshDeferred()) << reader.what;
    }

    // A key typed into a pane waiting for its text lands in the new text.
    mirror.SetTextBytes("oben");
    pane.SetTextBytes("unten");
    mirror.CopyDocumentLater(pane);
    platform::ScintillaOf(mirror).SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 4L);
    Type(&mirror, QStringLiteral("!"));
    EXPECT_EQ(mirror.HeldTextBytes(), QByteArray("!unten"));

    // It runs once; a newer request replaces an older one.
    int first = 0, second = 0;
    mirror.DeferRefresh([&] { ++first; });
    mirror.DeferRefresh([&] { ++second; });
    mirror.TextBytes();
    mirror.TextBytes();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // Replacing the whole text in another way drops it: that text is newer.
    mirror.DeferRefresh([&] { ++first; });
    mirror.SetTextBytes("neuer");
    EXPECT_EQ(mirror.TextBytes(), QByteArray("neuer"));
    EXPECT_EQ(first, 0);
}

TEST_F(EditorControlTest, DeferredCopyOfAPaneThatIsGoneCopiesNothing) {
    EditorControl mirror(EditorControl::Pane::Upper);
    mirror.SetTextBytes("oben");
    {
        EditorControl source(EditorControl::Pane::Lower);
        source.SetTextBytes("weg");
        mirror.CopyDocumentLater(source);
    }
    EXPECT_EQ(mirror.TextBytes(), QByteArray("oben"));
}

// A file is read into a document of its own and then taken over: the pane's
// per-document settings survive, and a file that cannot be read leaves the
// pane as it was.
TEST_F(EditorControlTest, LoadingAFileKeepsThePaneSettingsAndFailingChangesNothing) {
    const QString lf = Put("lf.txt", "one\ntwo\n");
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        pane.setReadOnly(readOnly);
        pane.LoadFile(lf);
        EXPECT_EQ(pane.TextBytes(), "one\ntwo\n");
        EXPECT_EQ(pane.isReadOnly(), readOnly);
        EXPECT_EQ(platform::ScintillaOf(pane).tabWidth(), 2);
        EXPECT_FALSE(platform::ScintillaOf(pane).indentationsUseTabs());
        EXPECT_TRUE(platform::ScintillaOf(pane).isUtf8());
        EXPECT_EQ(Send(QsciScintillaBase::SCI_GETEOLMODE), QsciScintillaBase::SC_EOL_LF);
        EXPECT_EQ(Send(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
        EXPECT_FALSE(pane.isUndoAvailable());
    }
    pane.setReadOnly(false);
    // Typing goes into the history again, with the file's line break.
    CaretTo(0, 3);
    Key(&pane, Qt::Key_Return);
    EXPECT_EQ(pane.TextBytes(), "one\n\ntwo\n");
    EXPECT_TRUE(pane.isUndoAvailable());

    const quint64 version = pane.contentVersion();
    EXPECT_THROW(pane.LoadFile(dir.filePath("missing.txt")), platform::FileError);
    EXPECT_THROW(pane.LoadFile(dir.path()), platform::FileError);
    EXPECT_EQ(pane.TextBytes(), "one\n\ntwo\n");
    EXPECT_EQ(pane.contentVersion(), version);
    EXPECT_TRUE(pane.isUndoAvailable());
}

// Printable ASCII in the fixed-pitch pane font is measured by multiplying;
// the result must be exactly what the text layout gives, so that normal files
// look as they always did. Other characters are still laid out for real.
TEST_F(EditorControlTest, CharacterPositionsMatchTheTextLayout) {
    const QByteArray ascii =
        "function f(a, b) { return a->b == b => c != d <= e >= f; } // fi ffl www :: ** && || <!-- "
        "WAVE Ta Yo";
    const QString lines[] = {
        QString::fromLatin1(ascii),
        QString::fromLatin1(ascii + ascii + ascii + ascii),  // several of Scintilla's segments
        QStringLiteral("ASCII, then ä € 漢字 and back to ASCII"),
    };
    pane.resize(600, 200);
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        pane.setText(line);
        const QByteArray utf8 = line.toUtf8();
        QTextLayout layout(line, platform::ScintillaOf(pane).font(), pane.viewport());
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        layout.endLayout();
        const long x0 = Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 0);
        long previous = x0;
        int character = 0;
        for (int byte = 1; byte <= utf8.size(); ++byte) {
            if (byte < utf8.size() && (static_cast<unsigned char>(utf8[byte]) & 0xC0) == 0x80)
                continue;
            ++character;
            const long x = Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, byte);
            EXPECT_GT(x, previous) << "byte " << byte;
            previous = x;
            if (line.left(character).toLatin1() ==
                utf8.left(byte)) {  // the ASCII stretch at the start
                EXPECT_EQ(x - x0, long(textLine.cursorToX(character))) << "byte " << byte;
            }
        }
    }
}

// Keys typed into the pane land on its Scintilla widget; keys sent to the
// control itself (as tests and other widgets do) must meet the same rules.
TEST(EditorControlKeys, SameRulesForTheControlAndItsScintillaWidget) {
    for (const bool toControl : {true, false}) {
        SCOPED_TRACE(toControl ? "sent to the control" : "typed into the Scintilla widget");
        QWidget window;
        auto* pane = new EditorControl(EditorControl::Pane::Lower, &window);
        QWidget* target = toControl ? static_cast<QWidget*>(pane) : &platform::ScintillaOf(*pane);
        int helps = 0;
        QObject::connect(pane, &EditorControl::ContextHelpRequested, [&] { ++helps; });

        // Ctrl+F1 asks for context help and types nothing.
        Key(target, Qt::Key_F1, Qt::ControlModifier);
        EXPECT_EQ(helps, 1);
        EXPECT_EQ(pane->TextBytes(), QByteArray());

        // Enter trims the blanks of the line it leaves.
        pane->SetTextBytes("abc   ");
        pane->GotoPosition(6);
        Key(target, Qt::Key_Return);
        EXPECT_EQ(pane->TextBytes(), "abc\r\n");

        // Scintilla claims Ctrl+Z for itself, unless a window shortcut owns it.
        auto overrideAccepted = [&] {
            QKeyEvent e(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
            e.ignore();
            QApplication::sendEvent(target, &e);
            return e.isAccepted();
        };
        EXPECT_TRUE(overrideAccepted());
        auto* undo = new QAction(&window);
        undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        window.addAction(undo);
        EXPECT_FALSE(overrideAccepted());
    }
}

// A very long line is laid out again after an edit only from a little before
// the edit; every position must still be where a layout from scratch puts it,
// with styles of other widths, tabs and non-ASCII characters in the line.
TEST_F(EditorControlTest, LongLineLaidOutAgainAfterEditsMatchesAFreshLayout) {
    using S = QsciScintillaBase;
    const QByteArray line = LongCodeLine(300000);
    EditorControl fresh(EditorControl::Pane::Lower);
    for (EditorControl* p : {&pane, &fresh}) {
        p->resize(600, 200);
        platform::ScintillaOf(*p).SendScintilla(S::SCI_STYLESETBOLD, 1, 1L);
        platform::ScintillaOf(*p).SendScintilla(S::SCI_STYLESETSIZE, 2, 14L);
    }
    // Runs of three styles, by position.
    auto style = [](EditorControl& p) {
        const long length = platform::ScintillaOf(p).SendScintilla(S::SCI_GETLENGTH);
        QByteArray styles(int(length), '\0');
        for (long i = 0; i < length; ++i) styles[int(i)] = char((i / 11) % 3);
        SetStyles(p, 0, styles);
    };
    // A pane laid out from scratch with the same text and styles must put
    // every character where the edited pane does.
    auto expectFreshLayout = [&](long at) {
        const QByteArray styles = StylesOf(pane, Send(S::SCI_GETLENGTH));
        fresh.SetTextBytes(pane.TextBytes());
        SetStyles(fresh, 0, styles);
        const std::string what = "edit at " + std::to_string(at);
        ASSERT_NO_FATAL_FAILURE(ExpectSameLayout(pane, fresh, at - 9000, at + 9000, what.c_str()));
    };
    pane.SetTextBytes(line);
    style(pane);
    XOf(pane, 1000);  // laid out once, then edited
    const struct {
        long at;
        const char* insert;
        long remove;
    } edits[] = {{200000, "abc", 0}, {150000, "\xC3\xA4", 0}, {50000, "", 9},
                 {-1, ";", 0},       {120000, "\t", 0},       {0, "q", 0},
                 {250000, "", 40000}};
    for (const auto& e : edits) {
        const long length = Send(S::SCI_GETLENGTH);
        const long at = e.at < 0 ? length : e.at;
        if (e.remove) Send(S::SCI_DELETERANGE, static_cast<unsigned long>(at), e.remove);
        if (*e.insert)
            platform::ScintillaOf(pane).SendScintilla(S::SCI_INSERTTEXT,
                                                      static_cast<unsigned long>(at), e.insert);
        // Laid out with the styles as they moved along, as when the caret is
        // shown; then restyled, as when painted.
        expectFreshLayout(at);
        style(pane);
        expectFreshLayout(at);
    }
}

// The arrays of a line of millions of characters are faulted in by helper
// threads while it is laid out; a layout that outgrows them at once (the
// helpers still at work) and the layout after must still put every character
// where a pane laid out from scratch does.
TEST_F(EditorControlTest, LineOfMillionsOfCharactersRelaidOutAtOnceMatchesAFreshLayout) {
    using S = QsciScintillaBase;
    const QByteArray line = LongCodeLine(4600000, 4001,
                                         "x = \"Gr\xC3\xBC\xC3\x9F"
                                         "e\"; ");
    EditorControl fresh(EditorControl::Pane::Lower);
    pane.resize(600, 200);
    fresh.resize(600, 200);
    pane.SetTextBytes(line);
    XOf(pane, 1000);
    // More than the layout keeps room for: its arrays are allocated anew.
    const QByteArray more(1000000, 'y');
    platform::ScintillaOf(pane).SendScintilla(S::SCI_INSERTTEXT, 10UL, more.constData());
    XOf(pane, 1000);
    fresh.SetTextBytes(pane.TextBytes());
    ExpectSameLayout(pane, fresh, 0, 0, "after growing");
}

// Drawing a very long line ends a run of one style after some thousands of
// characters rather than walk it all; what it shows must not change: the same
// stretch of text in a line short enough to be drawn in whole runs, scrolled
// to the same place, looks the same, cut included.
TEST_F(EditorControlTest, LongLineDrawnInPiecesLooksLikeAShortLine) {
    using S = QsciScintillaBase;
    const QByteArray unit = "word(a, b) + c; ";
    EditorControl shortPane(EditorControl::Pane::Lower);
    pane.SetTextBytes(unit.repeated(8192));       // 128 Ki characters: drawn in pieces
    shortPane.SetTextBytes(unit.repeated(3750));  // 60,000: in whole runs
    const long width =
        Send(S::SCI_POINTXFROMPOSITION, 0, 1) - Send(S::SCI_POINTXFROMPOSITION, 0, 0);
    ASSERT_GT(width, 0);
    QImage shown[2];
    int n = 0;
    for (EditorControl* p : {&pane, &shortPane}) {
        // Wide enough to show where the run is cut, 3 Ki characters on (the
        // width asked is rounded down).
        p->resize(int(3600 * (width + 1)), 60);
        platform::ScintillaOf(*p).SendScintilla(
            S::SCI_SETXOFFSET, static_cast<unsigned long>(2000 * unit.size() * width));
        shown[n++] = p->grab().toImage();
    }
    ASSERT_FALSE(shown[0].isNull());
    EXPECT_TRUE(shown[0] == shown[1]);
}

// After a restyle of part of a very long line its layout is taken up again
// before the change and kept from where the characters after it come out
// where they were; every position must still be where a layout from scratch
// puts it, whether the restyled part changed its width or not.
TEST_F(EditorControlTest, LongLineRestyledInPartMatchesAFreshLayout) {
    using S = QsciScintillaBase;
    const QByteArray line = LongCodeLine(300000);
    EditorControl fresh(EditorControl::Pane::Lower);
    for (EditorControl* p : {&pane, &fresh}) {
        p->resize(600, 200);
        p->SetTextBytes(line);
    }
    // Style 2 in another font; style 4 as style 0 in another colour.
    auto setStyles = [](EditorControl& p) {
        auto& sci = platform::ScintillaOf(p);
        char font[256] = {};
        sci.SendScintilla(S::SCI_STYLEGETFONT, 0UL, font);
        sci.SendScintilla(S::SCI_STYLESETFONT, 2, "Liberation Serif");
        sci.SendScintilla(S::SCI_STYLESETFONT, 4, font);
        sci.SendScintilla(S::SCI_STYLESETSIZEFRACTIONAL, 4,
                          sci.SendScintilla(S::SCI_STYLEGETSIZEFRACTIONAL, 0UL));
        sci.SendScintilla(S::SCI_STYLESETBOLD, 4, sci.SendScintilla(S::SCI_STYLEGETBOLD, 0UL));
        sci.SendScintilla(S::SCI_STYLESETWEIGHT, 4, sci.SendScintilla(S::SCI_STYLEGETWEIGHT, 0UL));
        sci.SendScintilla(S::SCI_STYLESETITALIC, 4, sci.SendScintilla(S::SCI_STYLEGETITALIC, 0UL));
        sci.SendScintilla(S::SCI_STYLESETFORE, 4, 0x0000FFL);
    };
    setStyles(pane);
    auto restyle = [](EditorControl& p, long start, long length, int style) {
        platform::ScintillaOf(p).SendScintilla(S::SCI_STARTSTYLING,
                                               static_cast<unsigned long>(start), 0L);
        platform::ScintillaOf(p).SendScintilla(S::SCI_SETSTYLING,
                                               static_cast<unsigned long>(length), long(style));
    };
    XOf(pane, 1000);  // laid out once, then restyled
    const struct {
        long start, length;
        int style;
    } changes[] = {// Style 4 is as wide as style 0: only the characters of several
                   // bytes in the span are laid out again, and end where they did.
                   {100000, 3000, 4}, {100000, 3000, 2}, {150000, 20, 2},   {150000, 20, 0},
                   {200000, 9000, 2}, {200000, 9000, 4}, {0, 50, 2},        {0, 5000, 4},
                   {290000, 9000, 2}, {120000, 1, 2},    {100000, 3000, 0}, {260000, 40000, 4}};
    for (const auto& c : changes) {
        restyle(pane, c.start, c.length, c.style);
        XOf(pane, 1000);           // laid out again from the change, as when painted
        fresh.SetTextBytes(line);  // a new layout, with the same styles
        setStyles(fresh);
        for (const auto& d : changes) {
            restyle(fresh, d.start, d.length, d.style);
            if (&d == &c) break;
        }
        const std::string what = "restyled at " + std::to_string(c.start);
        ASSERT_NO_FATAL_FAILURE(
            ExpectSameLayout(pane, fresh, c.start - 9000, c.start + c.length + 9000, what.c_str()));
    }
}

// A line of a million characters or more is laid out lazily: where its
// characters all have one width only where a block of them starts, the rest
// aside, and filled in when asked for. Everything before the cut must be
// where a whole layout of the text up to there puts it (a shorter line is
// laid out whole): positions, hit testing and what is drawn, also after edits
// and restyles, through characters of several bytes across a block boundary;
// and the text is as edited.
TEST_F(EditorControlTest, LazilyLaidOutLongLineMatchesAWholeLayout) {
    using S = QsciScintillaBase;
    constexpr long cut = 1000000;
    QByteArray text;
    for (int i = 0; text.size() < 1300000; ++i) {
        text += i % 997 == 0 ? "x\t= \"Gr\xC3\xBC\xC3\x9F"
                               "e\"; "
                             : "word(a, b) + c; ";
        if (i == 25000) text += QByteArray("\xC3\xA4").repeated(3000);
    }
    EditorControl whole(EditorControl::Pane::Lower);
    for (EditorControl* p : {&pane, &whole}) {
        p->resize(600, 120);
        auto& sci = platform::ScintillaOf(*p);
        // Style 4 as wide as style 0, in another colour; style 2 wider.
        char font[256] = {};
        sci.SendScintilla(S::SCI_STYLEGETFONT, 0UL, font);
        sci.SendScintilla(S::SCI_STYLESETFONT, 4, font);
        sci.SendScintilla(S::SCI_STYLESETSIZEFRACTIONAL, 4,
                          sci.SendScintilla(S::SCI_STYLEGETSIZEFRACTIONAL, 0UL));
        sci.SendScintilla(S::SCI_STYLESETFORE, 4, 0x0000FFL);
        sci.SendScintilla(S::SCI_STYLESETSIZE, 2, 14L);
    }
    auto compare = [&](long from, long to, const std::string& what) {
        ASSERT_EQ(pane.TextBytes(), text) << what;
        whole.SetTextBytes(text.left(int(cut)));
        SetStyles(whole, 0, StylesOf(pane, cut));
        ASSERT_NO_FATAL_FAILURE(ExpectSameLayout(pane, whole, from, to, what.c_str(), cut - 16));
        for (long p = 1; p < cut - 16; p += 7919) {
            const long x = XOf(pane, p) + 2;
            ASSERT_EQ(Send(S::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x), 5L),
                      platform::ScintillaOf(whole).SendScintilla(S::SCI_POSITIONFROMPOINT,
                                                                 static_cast<unsigned long>(x), 5L))
                << what << ", x " << x;
        }
        // Scrolled to the change, with a selection over it.
        const long shownFrom = std::max(0L, from + 8900);
        const long offset = XOf(pane, shownFrom) - XOf(pane, 0);
        QImage shown[2];
        int n = 0;
        for (EditorControl* p : {&pane, &whole}) {
            auto& sci = platform::ScintillaOf(*p);
            sci.SendScintilla(S::SCI_SETSEL, static_cast<unsigned long>(shownFrom + 90),
                              shownFrom + 110);
            sci.SendScintilla(S::SCI_SETXOFFSET, static_cast<unsigned long>(offset));
            shown[n++] = sci.viewport()->grab().toImage();
        }
        for (EditorControl* p : {&pane, &whole})
            platform::ScintillaOf(*p).SendScintilla(S::SCI_SETXOFFSET, 0UL);
        ASSERT_FALSE(shown[0].isNull());
        EXPECT_TRUE(shown[0] == shown[1]) << what;
    };
    // Where the characters of two bytes begin that go on over block boundaries
    // (the edits there keep to character boundaries as the text moves). One
    // edit puts a combining mark at the start of a block of one width.
    const long dense = text.indexOf(QByteArray("\xC3\xA4").repeated(2));
    pane.SetTextBytes(text);
    ASSERT_NO_FATAL_FAILURE(compare(dense - 9000, dense + 9000, "opened"));
    const struct {
        long at;
        const char* insert;
        long remove;
    } edits[] = {{300000, "abc", 0},      {dense + 4003, "\xC3\xB6", 0},
                 {8192, "\xCC\x88", 0},   {700000, "", 50},
                 {5000, "\t", 0},         {0, "q", 0},
                 {dense + 2005, "", 3000}};
    for (const auto& e : edits) {
        if (e.remove) {
            Send(S::SCI_DELETERANGE, static_cast<unsigned long>(e.at), e.remove);
            text.remove(int(e.at), int(e.remove));
        }
        if (*e.insert) {
            platform::ScintillaOf(pane).SendScintilla(S::SCI_INSERTTEXT,
                                                      static_cast<unsigned long>(e.at), e.insert);
            text.insert(int(e.at), e.insert);
        }
        const std::string what = "edit at " + std::to_string(e.at);
        ASSERT_NO_FATAL_FAILURE(compare(e.at - 9000, e.at + 9000, what));
        // Restyled there, once as wide and once wider.
        for (char style : {4, 2}) {
            XOf(pane, e.at);
            SetStyles(pane, e.at, QByteArray(6000, style));
            ASSERT_NO_FATAL_FAILURE(
                compare(e.at - 9000, e.at + 9000, what + ", style " + std::to_string(style)));
        }
    }
}

// Columns are counted several characters at a time where the text allows:
// every position of a line mixing plain runs of every length with tabs,
// control characters and characters of several bytes must give the column a
// plain count gives.
TEST_F(EditorControlTest, ColumnsCountedInBlocksMatchACountByCharacter) {
    using S = QsciScintillaBase;
    const char* pieces[] = {"a", "\t", "\x01", "\x0E", "\xC3\xBC", "\xE2\x82\xAC", "\x7F"};
    QByteArray line;
    for (int i = 0; line.size() < 6000; ++i) line += QByteArray(i * 7 % 19, 'w') + pieces[i % 7];
    pane.SetTextBytes(line + "\r\nnext");
    const long tab = Send(S::SCI_GETTABWIDTH);
    long column = 0;
    for (int p = 0; p < line.size(); ++p) {
        const unsigned char c = static_cast<unsigned char>(line[p]);
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        ASSERT_EQ(Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(p)), column)
            << "position " << p;
        column = c == '\t' ? (column / tab + 1) * tab : column + 1;
    }
    EXPECT_EQ(Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(line.size())), column);
    // Counted from the line start, not on from the last answer.
    EditorControl fresh(EditorControl::Pane::Lower);
    fresh.SetTextBytes(pane.TextBytes());
    EXPECT_EQ(platform::ScintillaOf(fresh).SendScintilla(S::SCI_GETCOLUMN,
                                                         static_cast<unsigned long>(line.size())),
              column);
}

// Columns are counted on from the last answer in a line (a caret move in a
// very long line must not count the line again); edits before it, tabs and
// characters of several bytes must still give the column counted from the
// line start.
TEST_F(EditorControlTest, ColumnsCountedOnFromTheLastAnswerMatchAFreshCount) {
    using S = QsciScintillaBase;
    const QByteArray line = LongCodeLine(100000, 50,
                                         "\tx = \"Gr\xC3\xBC\xC3\x9F"
                                         "e \xE2\x82\xAC\"; ");
    pane.SetTextBytes("first\n" + line + "\nlast");
    const long start = Send(S::SCI_POSITIONFROMLINE, 1);
    const long end = Send(S::SCI_GETLINEENDPOSITION, 1);
    auto expectFreshColumn = [&](long position, const char* what) {
        position = Send(S::SCI_POSITIONBEFORE, Send(S::SCI_POSITIONAFTER, position));
        EditorControl fresh(EditorControl::Pane::Lower);  // a new document: nothing remembered
        fresh.SetTextBytes(pane.TextBytes());
        platform::ScintillaOf(fresh).SendScintilla(
            S::SCI_SETTABWIDTH, static_cast<unsigned long>(Send(S::SCI_GETTABWIDTH)));
        EXPECT_EQ(Send(S::SCI_GETCOLUMN, position),
                  platform::ScintillaOf(fresh).SendScintilla(S::SCI_GETCOLUMN,
                                                             static_cast<unsigned long>(position)))
            << what << " at " << position;
    };
    // Forward, backward over text with and without tabs, to the end and back.
    for (long at : {start + 90000, start + 95000, start + 94000, start + 20000, end, end - 3,
                    start + 1, start + 60000, start + 59990})
        expectFreshColumn(at, "caret");
    // Edits before, at and after the last answer; a tab before an edit would
    // take up the shift, so they come after the last tab before the answer.
    const long afterTab = pane.TextBytes().lastIndexOf('\t', start + 80000) + 2;
    expectFreshColumn(start + 80000, "before the edits");
    platform::ScintillaOf(pane).SendScintilla(S::SCI_INSERTTEXT,
                                              static_cast<unsigned long>(afterTab), "\xC3\xA4");
    expectFreshColumn(start + 80002, "after an insertion before it");
    platform::ScintillaOf(pane).SendScintilla(S::SCI_INSERTTEXT,
                                              static_cast<unsigned long>(start + 80002), "ab");
    expectFreshColumn(start + 80004, "after an insertion at it");
    Send(S::SCI_DELETERANGE, static_cast<unsigned long>(afterTab), 3);
    expectFreshColumn(start + 80001, "after a deletion before it");
    Send(S::SCI_SETTABWIDTH, 4);
    expectFreshColumn(start + 70000, "after a new tab width");
}
