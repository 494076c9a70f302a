// The bridge between a pane and a highlighter: styles follow the tokens,
// ranges carry across lines, edits restyle, attribute changes only restyle
// the look, Enabled false paints plain text.
#include "platform/highlighter_bridge.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/editor_control.h"
#include "platform/scintilla_view.h"

namespace {

using S = QsciScintillaBase;

// A small language: "/* ... */" comments across lines, words, blanks, and
// every other character as one symbol.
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
    // Styles everything now instead of on paint.
    void StyleAll() { platform::ScintillaOf(*editor).SendScintilla(S::SCI_COLOURISE, 0L, -1L); }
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
