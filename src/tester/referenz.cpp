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

const QStringList& TfmReferenz::Tokens() {
    static const QStringList tokens = {
        QStringLiteral("\\"),
        QString(),
        QStringLiteral("^"),
        QStringLiteral("$"),
        QString(),
        QStringLiteral("."),
        QStringLiteral("[...]"),
        QStringLiteral("[^...]"),
        QString(),
        QStringLiteral("|"),
        QString(),
        QStringLiteral("{n,m}"),
        QStringLiteral("?"),
        QStringLiteral("*"),
        QStringLiteral("+"),
        QString(),
        QString(),
        QStringLiteral("\\b"),
        QStringLiteral("\\f"),
        QStringLiteral("\\n"),
        QStringLiteral("\\r"),
        QStringLiteral("\\t"),
        QStringLiteral("\\xhh"),
        QStringLiteral("\\0ddd"),
        QStringLiteral("\\s"),
        QStringLiteral("\\S"),
        QString(),
        QString(),
        QStringLiteral("(?="),
        QStringLiteral("(?!"),
        QStringLiteral("(?<="),
        QStringLiteral("(?<!"),
        QStringLiteral("(?#rem"),
    };
    return tokens;
}

const QStringList& TfmReferenz::Explanations() {
    static const QStringList lines = {
        QStringLiteral("Escape Zeichen"),
        QString(),
        QStringLiteral("Beginn einer Zeile oder des gesamten Musters"),
        QStringLiteral("Ende eines Wortes oder einer Zeile (Mehrzeilenmodus)"),
        QString(),
        QStringLiteral("Belibiges Zeichen"),
        QStringLiteral("Zeichenklassendefinition (enthällt) - z.B.: [a-zA-Z0-9_ .]"),
        QStringLiteral("Zeichenklassendefinition (enthällt nicht) - z.B.: [^0-9abc]"),
        QString(),
        QStringLiteral("Startet einen alternativen Zweig (ODER)"),
        QString(),
        QStringLiteral("Min. n bis max. m Zeichen - z.B.: {4,} - 4 bis unendlich"),
        QStringLiteral("{0,1} - Kein oder ein Zeichen"),
        QStringLiteral("{0,} - Kein oder beliebig viele Zeichen"),
        QStringLiteral("{1,} - Ein oder mehr Zeichen"),
        QString(),
        QStringLiteral("* Ersatzsymbole *"),
        QStringLiteral("Backspace / Rückschritt"),
        QStringLiteral("Seitenumbruch"),
        QStringLiteral("Zeilenumbruch"),
        QStringLiteral("Carriage return / Wagenrücklauf"),
        QStringLiteral("Tabulator"),
        QStringLiteral("Hexcode"),
        QStringLiteral("Oktalcode"),
        QStringLiteral("Jedes nicht sichtbare Zeichen (Whitespaces)"),
        QStringLiteral("Jedes Zeichen, dass kein Whitespace ist"),
        QString(),
        QStringLiteral("* Spezielle Steuersequenzen *"),
        QStringLiteral("Übereinstimmende Bedingung, vorausschauend"),
        QStringLiteral("Nicht übereinstimmende Bedingung, vorausschauend"),
        QStringLiteral("Übereinstimmende Bedingung, zurückschauend"),
        QStringLiteral("Nicht übereinstimmende Bedingung, zurückschauend"),
        QStringLiteral("Kommentar"),
        QStringLiteral("(?(cond)ja|nein) - Allgemeine Bedingung"),
    };
    return lines;
}

namespace {

void FillMemo(QTextEdit* memo, const QStringList& lines, Qt::Alignment align) {
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor c(memo->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(align);
    c.mergeBlockFormat(f);
    memo->document()->clearUndoRedoStacks();
    memo->moveCursor(QTextCursor::Start);
}

}  // namespace

TfmReferenz::TfmReferenz(TfmTestRE* mainWindow) : QWidget(nullptr), main_(mainWindow) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Referenz"));
    setWindowIconText(QCoreApplication::applicationName());
    if (mainWindow) setFont(mainWindow->font());
    setFixedSize(330, 495);

    Memo2 = new QTextEdit(this);
    Memo1 = new QTextEdit(this);
    QFont small = font();
    small.setPixelSize(10);
    for (QTextEdit* m : {Memo2, Memo1}) {
        m->setFont(small);
        m->setAcceptRichText(false);
        m->setLineWrapMode(QTextEdit::NoWrap);
        m->document()->setDocumentMargin(2);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both have the bar, so that their rows stay side by side.
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    Memo2->setGeometry(4, 4, 41, 452);
    Memo1->setGeometry(49, 4, 273, 452);
    FillMemo(Memo2, Tokens(), Qt::AlignHCenter);
    FillMemo(Memo1, Explanations(), Qt::AlignLeft);
    // The rows belong together: both columns scroll as one.
    connect(Memo1->verticalScrollBar(), &QScrollBar::valueChanged, Memo2->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(Memo2->verticalScrollBar(), &QScrollBar::valueChanged, Memo1->verticalScrollBar(),
            &QScrollBar::setValue);

    Button1 = new QPushButton(QStringLiteral("&Referenz schließen"), this);
    Button1->setGeometry(192, 463, 130, 25);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

void TfmReferenz::closeEvent(QCloseEvent* e) {
    if (main_) main_->ReferenceClosed();
    QWidget::closeEvent(e);
}

}  // namespace tester
