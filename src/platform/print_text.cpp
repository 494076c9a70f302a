#include "platform/print_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTransform>

#include <stdexcept>

namespace platform {

namespace {

constexpr double kCellHeight = 30;  // 3 mm
constexpr double kLeft = 100;       // 10 mm
constexpr double kTop = -100;       // 10 mm below the top of the printable area

// "Courier New" sized so that ascent plus descent is 30 units; pixel sizes
// are the painter's logical units, which the transform makes 0.1 mm.
QFont PrintFont(bool bold) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    font.setFixedPitch(true);
    font.setBold(bold);
    font.setPixelSize(1000);
    const double big = QFontMetricsF(font).height();
    font.setPixelSize(qMax(1, qRound(kCellHeight * 1000 / (big > 0 ? big : 1000))));
    return font;
}

// Writes `text` with the top of its cell at (x, y) in y-up units; the glyphs
// need a y-down frame or they would come out upside down.
void WriteAt(QPainter& p, double x, double y, const QString& text) {
    p.save();
    p.translate(x, y);
    p.scale(1, -1);
    p.drawText(QPointF(0, p.fontMetrics().ascent()), text);
    p.restore();
}

}  // namespace

void PrintText(const QStringList& lines, QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer)) {
        throw std::runtime_error("Der Druckauftrag konnte nicht gestartet werden.");
    }
    const double sx = printer.logicalDpiX() / 254.0;
    const double sy = printer.logicalDpiY() / 254.0;
    p.setTransform(QTransform(sx, 0, 0, -sy, 0, 0));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QFont regular = PrintFont(false);
    const QFont bold = PrintFont(true);
    p.setFont(regular);
    const double pageHeight = printer.heightMM() * 10.0;
    const double lineHeight = QFontMetricsF(regular).height();

    int page = 1;
    double y = kTop;
    for (const QString& line : lines) {
        if (pageHeight - 200 < -y) {
            if (!printer.newPage()) {
                printer.abort();
                throw std::runtime_error("Eine neue Seite konnte nicht begonnen werden.");
            }
            ++page;
            y = kTop;
        }
        if (y == kTop) {
            p.setFont(bold);
            WriteAt(p, kLeft, y, QStringLiteral("Seite ") + QString::number(page));
            p.setFont(regular);
            y -= lineHeight;
        }
        WriteAt(p, kLeft, y, line);
        y -= lineHeight;
    }
    if (!p.end()) throw std::runtime_error("Der Druckauftrag konnte nicht beendet werden.");
}

}  // namespace platform
