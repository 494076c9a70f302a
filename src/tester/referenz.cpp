/*
 * Shows the syntax reference as two text boxes side by side, tokens on the left and explanations
 * on the right. Both columns come from one constant table, which Tokens and Explanations each turn
 * into a string list; the constructor fills the boxes through FillMemo and then couples their
 * scroll bars. Rows match by line number alone, so both boxes need the same font, margin and line
 * count above any row. Closing the window reports to the main window and then deletes the object.
 */
#include "tester/referenz.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "tester/TestRE.h"

namespace tester {

namespace {

// The reference, one row per line: a token (none on headings and gaps) and what it means.
struct ReferenceRow {
    const char* token;
    // Missing cells are empty strings, so a heading or gap still takes a line in both columns.
    const char* explanation;
};
constexpr ReferenceRow kReference[] = {
    {"\\", "Escape Zeichen"},
    {"", ""},
    {"^", "Beginn einer Zeile oder des gesamten Musters"},
    {"$", "Ende eines Wortes oder einer Zeile (Mehrzeilenmodus)"},
    {"", ""},
    {".", "Belibiges Zeichen"},
    {"[...]", "Zeichenklassendefinition (enthällt) - z.B.: [a-zA-Z0-9_ .]"},
    {"[^...]", "Zeichenklassendefinition (enthällt nicht) - z.B.: [^0-9abc]"},
    {"", ""},
    {"|", "Startet einen alternativen Zweig (ODER)"},
    {"", ""},
    {"{n,m}", "Min. n bis max. m Zeichen - z.B.: {4,} - 4 bis unendlich"},
    {"?", "{0,1} - Kein oder ein Zeichen"},
    {"*", "{0,} - Kein oder beliebig viele Zeichen"},
    {"+", "{1,} - Ein oder mehr Zeichen"},
    {"", ""},
    {"", "* Ersatzsymbole *"},
    {"\\b", "Backspace / Rückschritt"},
    {"\\f", "Seitenumbruch"},
    {"\\n", "Zeilenumbruch"},
    {"\\r", "Carriage return / Wagenrücklauf"},
    {"\\t", "Tabulator"},
    {"\\xhh", "Hexcode"},
    {"\\0ddd", "Oktalcode"},
    {"\\s", "Jedes nicht sichtbare Zeichen (Whitespaces)"},
    {"\\S", "Jedes Zeichen, dass kein Whitespace ist"},
    {"", ""},
    {"", "* Spezielle Steuersequenzen *"},
    {"(?=", "Übereinstimmende Bedingung, vorausschauend"},
    {"(?!", "Nicht übereinstimmende Bedingung, vorausschauend"},
    {"(?<=", "Übereinstimmende Bedingung, zurückschauend"},
    {"(?<!", "Nicht übereinstimmende Bedingung, zurückschauend"},
    {"(?#rem", "Kommentar"},
};
// The last line explains a construct spelled out in its own text: the token column
// ends one row earlier.
constexpr const char* kLastExplanation = "(?(cond)ja|nein) - Allgemeine Bedingung";

// Each line becomes a block of its own, so the alignment is merged into a selection of the whole
// document, and only after the text is set.
void FillMemo(QTextEdit* memo, const QStringList& lines, Qt::Alignment align) {
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor c(memo->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(align);
    c.mergeBlockFormat(f);
    // The alignment counts as an undoable edit; without this, undo could take it back.
    memo->document()->clearUndoRedoStacks();
    memo->moveCursor(QTextCursor::Start);
}

}  // namespace

const QStringList& TfmReferenz::Tokens() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList tokens = [] {
        QStringList column;
        for (const ReferenceRow& row : kReference) column << QString::fromUtf8(row.token);
        return column;
    }();
    return tokens;
}

const QStringList& TfmReferenz::Explanations() {
    static const QStringList lines = [] {
        QStringList column;
        for (const ReferenceRow& row : kReference) column << QString::fromUtf8(row.explanation);
        // Makes 34 lines against the 33 of the token column.
        return column << QString::fromUtf8(kLastExplanation);
    }();
    return lines;
}

TfmReferenz::TfmReferenz(TfmTestRE* mainWindow) : QWidget(nullptr), main_(mainWindow) {
    // The window frees itself when closed, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Referenz"));
    setWindowIconText(QCoreApplication::applicationName());
    // Without a main window the default font stays, and closing reports to nobody.
    if (mainWindow) setFont(mainWindow->font());
    setFixedSize(330, 495);

    Memo2 = new QTextEdit(this);
    Memo1 = new QTextEdit(this);
    QFont small = font();
    small.setPixelSize(10);
    for (QTextEdit* m : {Memo2, Memo1}) {
        m->setFont(small);
        m->setAcceptRichText(false);
        // A wrapped explanation would take two rows and push those below it out of line with their
        // tokens.
        m->setLineWrapMode(QTextEdit::NoWrap);
        m->document()->setDocumentMargin(2);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both have the bar, so that their rows stay side by side.
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    Memo2->setGeometry(4, 4, 41, 452);
    // The right edge, 49 + 273 = 322, is also that of the button below, 192 + 130.
    Memo1->setGeometry(49, 4, 273, 452);
    FillMemo(Memo2, Tokens(), Qt::AlignHCenter);
    FillMemo(Memo1, Explanations(), Qt::AlignLeft);
    // The rows belong together: both columns scroll as one.
    connect(Memo1->verticalScrollBar(), &QScrollBar::valueChanged, Memo2->verticalScrollBar(),
            &QScrollBar::setValue);
    // The two connections do not loop: setValue emits valueChanged only when the value really
    // changes, so the echo ends there.
    connect(Memo2->verticalScrollBar(), &QScrollBar::valueChanged, Memo1->verticalScrollBar(),
            &QScrollBar::setValue);

    Button1 = new QPushButton(QStringLiteral("&Referenz schließen"), this);
    Button1->setGeometry(192, 463, 130, 25);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

void TfmReferenz::closeEvent(QCloseEvent* e) {
    // The object still exists during this call, since deletion follows only after the close event.
    if (main_) main_->ReferenceClosed();
    QWidget::closeEvent(e);
}

}  // namespace tester
