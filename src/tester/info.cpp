/*
 * Builds a modal dialog of fixed size with a drawn picture, a German text and two buttons. The
 * constructor places everything in pixels; one button closes the dialog, the other hands the page
 * to the desktop. Caption and target both come from HomePage, so they cannot drift apart.
 */
#include "tester/info.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tester {

QUrl TForm1::HomePage() {
    return QUrl(QString::fromLatin1(kHomePage));
}

QPixmap TForm1::Picture() {
    // A sheet of text with one red match under a magnifying glass.
    QPixmap pix(33, 33);
    // A new pixmap has undefined content, so it is cleared before painting.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sheet(0, 0, 0, 33);
    sheet.setColorAt(0, QColor(255, 255, 255));
    sheet.setColorAt(1, QColor(220, 228, 240));
    p.setPen(QPen(QColor(90, 100, 120), 1));
    p.setBrush(sheet);
    p.drawRoundedRect(QRectF(1.5, 1.5, 24, 29), 2, 2);

    p.setPen(QPen(QColor(130, 140, 160), 1.5));
    // Gives text lines at y = 7, 13, 19 and 25; the red stroke then covers the middle of the
    // second one.
    for (int y = 7; y <= 25; y += 6) p.drawLine(QPointF(5, y), QPointF(21, y));
    p.setPen(QPen(QColor(220, 0, 0), 2.2));
    p.drawLine(QPointF(9, 13), QPointF(17, 13));

    // The translucent fill lets the lines drawn before it show through the lens.
    p.setBrush(QColor(200, 225, 255, 150));
    p.setPen(QPen(QColor(40, 60, 110), 2.2));
    p.drawEllipse(QPointF(14, 14), 7.5, 7.5);
    p.setPen(QPen(QColor(110, 70, 30), 4, Qt::SolidLine, Qt::RoundCap));
    // The rim crosses the diagonal at about 14 + 7.5 * 0.707 = 19.3, so the handle starts right
    // there.
    p.drawLine(QPointF(19.5, 19.5), QPointF(29.5, 29.5));
    return pix;
}

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Info"));
    setWindowIconText(QCoreApplication::applicationName());
    setModal(true);
    setFixedSize(313, 257);
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    // A pixel size, unlike a point size, does not grow with the screen's DPI and so suits the
    // fixed geometry.
    f.setPixelSize(11);
    setFont(f);

    Image1 = new QLabel(this);
    Image1->setPixmap(Picture());
    Image1->setGeometry(8, 8, 33, 33);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    {
        QPalette pal = Memo1->palette();
        // Base is the background of the text area; with the button colour the box blends into the
        // dialog.
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        Memo1->setPalette(pal);
    }
    Memo1->setPlainText(QStringLiteral(
        "Dunmere Quorrel 0.1\n\n"
        "Beim Schreiben von Parsern und Filtern wollten wir reguläre Ausdrücke schnell "
        "ausprobieren, ohne jedes Mal ein kleines Testprogramm zu bauen. So entstand dieser "
        "Tester: Ausdruck eingeben, Text einfügen oder eine Datei auf das Fenster ziehen, und "
        "man sieht sofort, was gefunden wird und welche Gruppe welchen Teil trifft.\n\n"
        "Fehlt etwas, stimmt etwas nicht, oder haben Sie Vorschläge? Schreiben Sie uns, wir "
        "freuen uns über jede Rückmeldung!"));
    Memo1->setGeometry(48, 8, 257, 200);

    Button2 = new QPushButton(HomePage().host(), this);
    Button2->setGeometry(8, 222, 180, 25);
    Button1 = new QPushButton(QStringLiteral("Schließen"), this);
    Button1->setGeometry(196, 222, 109, 25);
    Button1->setDefault(true);
    // This class sets no delete-on-close attribute, so accept hides the dialog and its creator or
    // parent has to free it.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::Button2Click() {
    QDesktopServices::openUrl(HomePage());
}

}  // namespace tester
