// The bridge between a pane and a highlighter: styles follow the tokens,
// ranges carry across lines, edits restyle, attribute changes only restyle
// the look, Enabled false paints plain text.
#include "platform/highlighter_bridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <memory>

#include "highlighters/languages.h"
#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace {

using S = QsciScintillaBase;

// A small language: "/* ... */" comments across lines, a "#" directive where
// only blanks stand before it, words, blanks, and every other character as one
// symbol.
// Styles what the pane would style before painting, from where its styles
// end (SCI_COLOURISE from 0 would style everything again), and lets the
// event loop turn, as a very long line is styled a piece per turn, until
// nothing more gets styled.
void StyleOnward(platform::EditorControl& pane) {
    for (long before = -1, styled = 0; styled != before;) {
        before = styled;
        platform::ScintillaOf(pane).SendScintilla(
            S::SCI_COLOURISE, platform::ScintillaOf(pane).SendScintilla(S::SCI_GETENDSTYLED), -1L);
        QCoreApplication::processEvents();
        styled = platform::ScintillaOf(pane).SendScintilla(S::SCI_GETENDSTYLED);
    }
}

class TToyHighlighter : public hl::TCustomHighlighter {
  public:
    enum Kind { kComment, kIdentifier, kSpace, kSymbol, kEndOfLine };

    TToyHighlighter() {
        Comment = NewAttribute("Comment", hl::clGreen, hl::clNone, hl::fsItalic);
        Identifier = NewAttribute("Identifier", hl::clNavy);
        Space = NewAttribute("Space");
        Symbol = NewAttribute("Symbol", hl::clRed, hl::clNone, hl::fsBold);
        BindAttributeChanges();
    }

    hl::THighlighterAttributes* RoleAttribute(int role) const override {
        switch (role) {
            case hl::roleComment:
                return Comment;
            case hl::roleIdentifier:
                return Identifier;
            case hl::roleWhitespace:
                return Space;
            case hl::roleSymbol:
                return Symbol;
            default:
                return nullptr;
        }
    }
    void AdvanceToken() override {
        fTokenPos = fRun;
        const char c = fLine[fRun];
        if (c == 0) {
            fTokenKind = kEndOfLine;
        } else if (fRange == 1 || (c == '/' && fLine[fRun + 1] == '*')) {
            if (fRange != 1) fRun += 2;
            fRange = 1;
            while (fLine[fRun] && !(fLine[fRun] == '*' && fLine[fRun + 1] == '/')) ++fRun;
            if (fLine[fRun]) {
                fRun += 2;
                fRange = 0;
            }
            fTokenKind = kComment;
        } else if (c == '#' && OnlyBlanksBefore(fRun)) {  // a directive, to the line end
            while (fLine[fRun]) ++fRun;
            fTokenKind = kComment;
        } else if (c == ' ') {
            while (fLine[fRun] == ' ') ++fRun;
            fTokenKind = kSpace;
        } else if (std::isalnum(static_cast<unsigned char>(c)) ||
                   static_cast<unsigned char>(c) >= 0x80) {
            while (std::isalnum(static_cast<unsigned char>(fLine[fRun])) ||
                   static_cast<unsigned char>(fLine[fRun]) >= 0x80)
                ++fRun;
            fTokenKind = kIdentifier;
        } else {
            ++fRun;
            fTokenKind = kSymbol;
        }
    }
    bool LineEnded() const override { return fTokenKind == kEndOfLine; }
    bool OnlyBlanksBefore(int column) const {
        while (column > 0 && fLine[column - 1] == ' ') --column;
        return column == 0;
    }
    hl::THighlighterAttributes* TokenAttribute() const override {
        switch (fTokenKind) {
            case kComment:
                return Comment;
            case kIdentifier:
                return Identifier;
            case kSpace:
                return Space;
            case kSymbol:
                return Symbol;
            default:
                return nullptr;
        }
    }
    std::string_view TokenKindName(int) const override { return "?"; }
    std::uintptr_t SaveRange() const override { return fRange; }
    void RestoreRange(std::uintptr_t v) override { fRange = static_cast<std::uint8_t>(v); }
    void ClearRange() override { fRange = 0; }
    hl::TCharSet IdentifierSet() const override {
        return hl::TCharSet::Range('a', 'z') | hl::TCharSet::Range('A', 'Z') |
               hl::TCharSet::Of("_-");
    }

    hl::THighlighterAttributes *Comment, *Identifier, *Space, *Symbol;
};

class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        editor = std::make_unique<platform::EditorControl>(platform::EditorControl::Pane::Lower);
        editor->resize(600, 400);
    }
    void SetText(const QByteArray& utf8) { editor->SetTextBytes(utf8); }
    // Styles everything now instead of on paint (a very long line takes
    // several requests, as it does in several turns of the event loop).
    void StyleAll() {
        platform::ScintillaOf(*editor).SendScintilla(S::SCI_COLOURISE, 0L, -1L);
        StyleOnward(*editor);
    }
    int StyleAt(int position) {
        return int(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETSTYLEAT, position));
    }
    int StyleOf(hl::THighlighterAttributes* a) { return platform::BridgeOf(*editor)->StyleOf(a); }
    int LineStart(int line) {
        return int(platform::ScintillaOf(*editor).SendScintilla(S::SCI_POSITIONFROMLINE, line));
    }
    // Scintilla answers colours as 0x00BBGGRR.
    QColor Fore(int style) {
        const long v = platform::ScintillaOf(*editor).SendScintilla(S::SCI_STYLEGETFORE, style);
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }

    TToyHighlighter toy;
    std::unique_ptr<platform::EditorControl> editor;
};

TEST_F(BridgeTest, StylesFollowTokensAndAttributes) {
    SetText("ab /*x*/ +");
    platform::SetHighlighter(*editor, &toy);
    StyleAll();
    const struct {
        int position;
        hl::THighlighterAttributes* attribute;
    } cases[] = {{0, toy.Identifier}, {1, toy.Identifier}, {2, toy.Space}, {3, toy.Comment},
                 {7, toy.Comment},    {8, toy.Space},      {9, toy.Symbol}};
    for (const auto& c : cases) EXPECT_EQ(StyleAt(c.position), StyleOf(c.attribute)) << c.position;
    EXPECT_NE(StyleOf(toy.Identifier), StyleOf(toy.Symbol));
    // Colours and font styles reach the pane's styles.
    EXPECT_EQ(Fore(StyleOf(toy.Symbol)), QColor(255, 0, 0));
    EXPECT_EQ(Fore(StyleOf(toy.Identifier)), QColor(0, 0, 128));
    // QScintilla hands Qt's font weight to Scintilla (negated).
    EXPECT_GE(std::abs(platform::ScintillaOf(*editor).SendScintilla(S::SCI_STYLEGETWEIGHT,
                                                                    StyleOf(toy.Symbol))),
              600);
    EXPECT_LT(std::abs(platform::ScintillaOf(*editor).SendScintilla(S::SCI_STYLEGETWEIGHT,
                                                                    StyleOf(toy.Identifier))),
              600);
    EXPECT_TRUE(
        platform::ScintillaOf(*editor).SendScintilla(S::SCI_STYLEGETITALIC, StyleOf(toy.Comment)));
    EXPECT_EQ(platform::HighlighterOf(*editor), &toy);
}

TEST_F(BridgeTest, CommentOpenedAboveRecoloursBelowAndClosingRestores) {
    QByteArray text;
    for (int i = 0; i < 1000; ++i) text += "word " + QByteArray::number(i) + "\r\n";
    SetText(text);
    platform::SetHighlighter(*editor, &toy);
    StyleAll();
    const int probe = LineStart(500);
    ASSERT_EQ(StyleAt(probe), StyleOf(toy.Identifier));

    platform::ScintillaOf(*editor).SendScintilla(S::SCI_INSERTTEXT, LineStart(10), "/*");
    StyleAll();
    EXPECT_EQ(StyleAt(LineStart(500)), StyleOf(toy.Comment));
    EXPECT_EQ(StyleAt(LineStart(999)), StyleOf(toy.Comment));
    EXPECT_EQ(StyleAt(LineStart(9)), StyleOf(toy.Identifier));

    platform::ScintillaOf(*editor).SendScintilla(S::SCI_DELETERANGE, LineStart(10), 2L);
    StyleAll();
    EXPECT_EQ(StyleAt(LineStart(500)), StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(LineStart(999)), StyleOf(toy.Identifier));
    // The range stored for each line is what the scan left after it.
    EXPECT_EQ(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETLINESTATE, 500), 0);
}

TEST_F(BridgeTest, NonAsciiCharactersMapTokenColumnsToBytes) {
    // "ä€" are two characters but five UTF-8 bytes; the symbol after them must land on '+'.
    SetText(QString::fromUtf8("x\u00e4\u20ac +").toUtf8());
    platform::SetHighlighter(*editor, &toy);
    StyleAll();
    const int plus = int(QString::fromUtf8("x\u00e4\u20ac ").toUtf8().size());
    EXPECT_EQ(StyleAt(0), StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(plus - 2), StyleOf(toy.Identifier));  // inside the euro sign
    EXPECT_EQ(StyleAt(plus - 1), StyleOf(toy.Space));
    EXPECT_EQ(StyleAt(plus), StyleOf(toy.Symbol));
}

// Characters 1252 lacks become one substitute column, a stray byte one column
// of its own: the tokens after them still land on their bytes.
TEST_F(BridgeTest, SubstitutedAndStrayBytesKeepLaterTokensInPlace) {
    const QByteArray text = "x\xFF\xE6\xBC\xA2\xC3\xA4 + y \xF0\x9F\x98\x80+";
    SetText(text);
    platform::SetHighlighter(*editor, &toy);
    StyleAll();
    const int firstPlus = int(text.indexOf('+'));
    EXPECT_EQ(StyleAt(firstPlus - 2), StyleOf(toy.Identifier));  // inside "ä"
    EXPECT_EQ(StyleAt(firstPlus - 1), StyleOf(toy.Space));
    EXPECT_EQ(StyleAt(firstPlus), StyleOf(toy.Symbol));
    EXPECT_EQ(StyleAt(firstPlus + 2), StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(int(text.size()) - 1), StyleOf(toy.Symbol));
}

TEST_F(BridgeTest, TextBehindNulAndLineBreaksIsPlain) {
    SetText(QByteArray("ab\0+ +\nc", 8));
    platform::SetHighlighter(*editor, &toy);
    StyleAll();
    EXPECT_EQ(StyleAt(0), StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(3), 0);  // behind the NUL the highlighter sees nothing
    EXPECT_EQ(StyleAt(6), 0);  // the line break
    EXPECT_EQ(StyleAt(7), StyleOf(toy.Identifier));
}

TEST_F(BridgeTest, AttributeChangeRestylesLookOnly) {
    SetText("a+");
    platform::SetHighlighter(*editor, &toy);
    StyleAll();
    const long styledBefore = platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETENDSTYLED);
    toy.Symbol->SetForeground(hl::clTeal);
    EXPECT_EQ(Fore(StyleOf(toy.Symbol)), QColor(0, 128, 128));
    EXPECT_EQ(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETENDSTYLED), styledBefore);
    // A change of the highlighter itself scans again.
    toy.NotifyChange(&toy);
    EXPECT_EQ(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETENDSTYLED), 0);
}

TEST_F(BridgeTest, DisabledHighlighterPaintsPlainText) {
    SetText("ab +");
    platform::SetHighlighter(*editor, &toy);
    toy.SetEnabled(false);
    StyleAll();
    for (int p = 0; p < 4; ++p) EXPECT_EQ(StyleAt(p), 0) << p;
    toy.SetEnabled(true);
    StyleAll();
    EXPECT_EQ(StyleAt(3), StyleOf(toy.Symbol));
}

TEST_F(BridgeTest, OneHighlighterDrivesTwoPanesAndDetachesCleanly) {
    platform::EditorControl upper(platform::EditorControl::Pane::Upper);
    SetText("a /* b");
    upper.SetTextBytes("c */ d");
    platform::SetHighlighter(*editor, &toy);
    platform::SetHighlighter(upper, &toy);
    EXPECT_EQ(toy.ChangeListenerCount(), 2);
    StyleAll();
    platform::ScintillaOf(upper).SendScintilla(S::SCI_COLOURISE, 0L, -1L);
    // Each pane scans from its own stored ranges: "c" is no comment in the upper pane.
    EXPECT_EQ(int(platform::ScintillaOf(upper).SendScintilla(S::SCI_GETSTYLEAT, 0)),
              platform::BridgeOf(upper)->StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(5), StyleOf(toy.Comment));

    platform::SetHighlighter(upper, nullptr);
    EXPECT_EQ(platform::HighlighterOf(upper), nullptr);
    EXPECT_EQ(toy.ChangeListenerCount(), 1);
    editor.reset();
    EXPECT_EQ(toy.ChangeListenerCount(), 0);
}

TEST_F(BridgeTest, WordCharactersAreIdentifiersWithoutSeparators) {
    platform::SetHighlighter(*editor, &toy);
    // '-' is an identifier character but also a separator; '_' is not a separator.
    SetText("ab_cd-ef");
    EXPECT_EQ(platform::ScintillaOf(*editor).SendScintilla(S::SCI_WORDENDPOSITION, 0L, 1L), 5);
}

TEST_F(BridgeTest, TokenAtFindsKindAndAttribute) {
    SetText("x /* c\r\nstill */ y");
    platform::SetHighlighter(*editor, &toy);
    int kind = -1;
    hl::THighlighterAttributes* attribute = nullptr;
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(LineStart(1) + 2, &kind, &attribute));
    EXPECT_EQ(kind, TToyHighlighter::kComment);
    EXPECT_EQ(attribute, toy.Comment);
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(LineStart(1) + 9, &kind, &attribute));
    EXPECT_EQ(attribute, toy.Identifier);
    EXPECT_FALSE(platform::BridgeOf(*editor)->TokenAt(LineStart(1) - 1, &kind, &attribute));
}

// In and after a very long line (styled a piece per request), the token at a
// position is the one the whole scan gives: the comment opened at the start
// of the long line reaches the line below it.
TEST_F(BridgeTest, TokenAtInAndAfterAVeryLongLine) {
    QByteArray line;
    while (line.size() < (3 << 20)) line += "word + ";
    SetText("x /*" + line + "\nstill */ y");
    platform::SetHighlighter(*editor, &toy);
    const int below = LineStart(1);
    int kind = -1;
    hl::THighlighterAttributes* attribute = nullptr;
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(below + 2, &kind, &attribute));
    EXPECT_EQ(attribute, toy.Comment);
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(below + 9, &kind, &attribute));
    EXPECT_EQ(attribute, toy.Identifier);

    SetText(line + "/* c */ end");
    platform::SetHighlighter(*editor, &toy);
    const int end = int(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETLENGTH));
    platform::ScintillaOf(*editor).SendScintilla(S::SCI_SETEMPTYSELECTION,
                                                 static_cast<unsigned long>(end));
    StyleAll();
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(end - 8, &kind, &attribute));
    EXPECT_EQ(attribute, toy.Comment);
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(end - 2, &kind, &attribute));
    EXPECT_EQ(attribute, toy.Identifier);
    ASSERT_TRUE(platform::BridgeOf(*editor)->TokenAt(int(line.size()) - 2, &kind, &attribute));
    EXPECT_EQ(attribute, toy.Symbol);
}

TEST(ScreenColorTest, MapsHighlighterColours) {
    EXPECT_EQ(platform::ScreenColor(hl::clNavy), QColor(0, 0, 128));
    EXPECT_EQ(platform::ScreenColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(platform::ScreenColor(hl::clWindow), QColor(255, 255, 255));
    EXPECT_FALSE(platform::ScreenColor(hl::clNone).isValid());
}

}  // namespace

// A very long last line is styled as far as the view may show it (and where
// the caret is), so that an edit does not rescan megabytes; the rest is styled
// once it is shown. Lines above it, and long lines with more lines below,
// are styled whole.
TEST_F(BridgeTest, VeryLongLastLineIsStyledAsFarAsShown) {
    QByteArray line;
    while (line.size() < (3 << 20)) line += "word + /*c*/ ";
    SetText("ab\n" + line);
    platform::SetHighlighter(*editor, &toy);
    const int start = LineStart(1);
    const int end = int(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETLENGTH));
    StyleAll();
    EXPECT_EQ(StyleAt(0), StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(start), StyleOf(toy.Identifier));
    EXPECT_EQ(StyleAt(start + 5), StyleOf(toy.Symbol));
    const long styled = platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETENDSTYLED);
    EXPECT_GT(styled, start + 4096);
    EXPECT_LT(styled, start + (1 << 20));
    EXPECT_EQ(StyleAt(end - 3), 0);

    // The caret at the end: styled through to there, as the whole line would be.
    platform::ScintillaOf(*editor).SendScintilla(S::SCI_SETEMPTYSELECTION,
                                                 static_cast<unsigned long>(end));
    StyleAll();
    EXPECT_EQ(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETENDSTYLED), end);
    EXPECT_EQ(StyleAt(end - 3), StyleOf(toy.Comment));

    // With a line below it, the long line is styled whole.
    SetText(line + "\nab");
    platform::ScintillaOf(*editor).SendScintilla(S::SCI_SETEMPTYSELECTION, 0UL);
    StyleAll();
    EXPECT_EQ(platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETENDSTYLED),
              platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETLENGTH));
    EXPECT_EQ(StyleAt(line.size() + 1), StyleOf(toy.Identifier));
}

// A very long line is scanned again after an edit from a resume point before
// it, not from the line start. Whatever the language, the styles must be the
// ones a scan of the edited text from scratch gives, byte for byte.
class LongLineRestyleTest : public ::testing::TestWithParam<const char*> {
  protected:
    // The language's sample text as one line of more than a mebibyte.
    static QByteArray OneLine(const hl::TCustomHighlighter& highlighter) {
        QByteArray sample = QByteArray::fromStdString(highlighter.SampleText());
        sample.replace('\r', ' ').replace('\n', ' ');
        if (sample.trimmed().isEmpty()) sample = "word + /*c*/ \"s\" 12  #  # ";
        QByteArray line;
        while (line.size() < (1 << 20) + (1 << 16)) line += sample + ' ';
        return line;
    }
    // Styles of [0, end of styling) as the pane shows them with the caret at `caret`.
    static QByteArray Styles(platform::EditorControl& pane, long caret) {
        platform::ScintillaOf(pane).SendScintilla(S::SCI_SETEMPTYSELECTION,
                                                  static_cast<unsigned long>(caret));
        StyleOnward(pane);
        const long end = platform::ScintillaOf(pane).SendScintilla(S::SCI_GETENDSTYLED);
        QByteArray styled(int(2 * end + 2), '\0');
        struct {  // Scintilla's Sci_TextRange
            long cpMin, cpMax;
            char* text;
        } range{0, end, styled.data()};
        platform::ScintillaOf(pane).SendScintilla(S::SCI_GETSTYLEDTEXT, 0UL, &range);
        QByteArray styles(int(end), '\0');
        for (long i = 0; i < end; ++i) styles[int(i)] = styled[int(2 * i + 1)];
        return styles;
    }
};

TEST_P(LongLineRestyleTest, EditsRestyleAsAScanFromScratch) {
    std::unique_ptr<hl::TCustomHighlighter> highlighter;
    TToyHighlighter toy;
    if (std::string_view(GetParam()) != "toy") highlighter = hl::CreateHighlighter(GetParam());
    hl::TCustomHighlighter& language = highlighter ? *highlighter : toy;
    platform::EditorControl edited(platform::EditorControl::Pane::Lower);
    platform::EditorControl fresh(platform::EditorControl::Pane::Lower);
    edited.resize(600, 400);
    fresh.resize(600, 400);
    const QByteArray line = OneLine(language);
    edited.SetTextBytes(line);
    platform::SetHighlighter(edited, &language);
    platform::SetHighlighter(fresh, &language);
    Styles(edited, long(line.size()));

    // Each edit at a fraction of the line, then the caret there (the line
    // styled as far as it is shown) or at the end (styled whole).
    const struct {
        double at;
        const char* insert;
        int remove;
        bool caretAtEnd;
    } edits[] = {
        {1.0, "x;", 0, true},
        {0.9, "", 0, false},
        {0.6, " /* ", 0, true},
        {0.6, "", 4, true},
        {0.3, "\"", 0, true},
        {0.5,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         0, false},
        {0.5, "", 100, true},
        {0.95, "'", 0, false},
        {0.7, "\n", 0, true},
        {0.7, "", 1, true},
        {0.02, "# <?php <!-- ", 0, true},
        {0.8, "", 5000, true},
    };
    for (const auto& e : edits) {
        const long length = platform::ScintillaOf(edited).SendScintilla(S::SCI_GETLENGTH);
        // A whole character: step back from a UTF-8 continuation byte.
        long at = long(double(length) * e.at);
        while (at > 0 &&
               (platform::ScintillaOf(edited).SendScintilla(S::SCI_GETCHARAT, at) & 0xC0) == 0x80)
            --at;
        if (e.remove > 0) {
            const long end = platform::ScintillaOf(edited).SendScintilla(S::SCI_POSITIONRELATIVE,
                                                                         at, long(e.remove));
            platform::ScintillaOf(edited).SendScintilla(S::SCI_DELETERANGE,
                                                        static_cast<unsigned long>(at), end - at);
        }
        if (*e.insert)
            platform::ScintillaOf(edited).SendScintilla(S::SCI_INSERTTEXT,
                                                        static_cast<unsigned long>(at), e.insert);
        const long caret =
            e.caretAtEnd ? platform::ScintillaOf(edited).SendScintilla(S::SCI_GETLENGTH) : at;
        const QByteArray after = Styles(edited, caret);
        fresh.SetTextBytes(edited.TextBytes());
        platform::SetHighlighter(fresh, &language);
        const QByteArray expected = Styles(fresh, caret);
        // The edited pane may hold styles further on from before: compare
        // what both have, which reaches the caret at least.
        const qsizetype both = std::min(after.size(), expected.size());
        ASSERT_GE(both, caret) << "edit at " << e.at;
        const auto differs = std::mismatch(after.begin(), after.begin() + both, expected.begin());
        ASSERT_TRUE(differs.first == after.begin() + both)
            << "edit at " << e.at << ": first different style at "
            << (differs.first - after.begin()) << " of " << both;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LongLineRestyleTest,
                         ::testing::Values("toy", "html", "php", "css", "js", "sql", "cpp", "java",
                                           "pas", "perl", "vb"));

// The point of resuming: an edit near the end of a long line scans what is
// around it, not the megabytes before it.
TEST_F(BridgeTest, EditAtTheEndOfAVeryLongLineScansLittle) {
    struct CountingToy : TToyHighlighter {
        void AdvanceToken() override {
            ++tokens;
            TToyHighlighter::AdvanceToken();
        }
        long tokens = 0;
    } counting;
    QByteArray line;
    while (line.size() < (3 << 20)) line += "word + /*c*/ ";
    SetText(line);
    platform::SetHighlighter(*editor, &counting);
    const long end = platform::ScintillaOf(*editor).SendScintilla(S::SCI_GETLENGTH);
    platform::ScintillaOf(*editor).SendScintilla(S::SCI_SETEMPTYSELECTION,
                                                 static_cast<unsigned long>(end));
    StyleAll();
    const long wholeLine = counting.tokens;
    counting.tokens = 0;
    platform::ScintillaOf(*editor).SendScintilla(S::SCI_INSERTTEXT, static_cast<unsigned long>(end),
                                                 "x");
    platform::ScintillaOf(*editor).SendScintilla(S::SCI_SETEMPTYSELECTION,
                                                 static_cast<unsigned long>(end + 1));
    StyleOnward(*editor);
    EXPECT_EQ(StyleAt(int(end)), StyleOf(counting.Identifier));
    EXPECT_LT(counting.tokens, wholeLine / 20);
    platform::SetHighlighter(*editor, nullptr);  // before `counting` goes
}
