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

// "Courier New" at a large pixel size; Text scales it down so that ascent
// plus descent is exactly 30 units (integer pixel sizes cannot hit that).
struct PrintFont {
    QFont font;
    double scale;   // drawing scale that makes the cell height 30
    double ascent;  // in font pixels

    explicit PrintFont(bool bold) : font(QStringLiteral("Courier New")) {
        font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
        font.setFixedPitch(true);
        font.setBold(bold);
        font.setPixelSize(300);
        const QFontMetricsF fm(font);
        scale = kCellHeight / (fm.height() > 0 ? fm.height() : 300);
        ascent = fm.ascent();
    }
    double Height() const { return kCellHeight; }
};

// Writes `text` with the top of its cell at (x, y) in y-up units; the glyphs
// need a y-down frame or they would come out upside down.
void WriteAt(QPainter& p, const PrintFont& f, double x, double y, const QString& text) {
    p.save();
    p.setFont(f.font);
    p.translate(x, y);
    p.scale(f.scale, -f.scale);
    p.drawText(QPointF(0, f.ascent), text);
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
    const PrintFont regular(false);
    const PrintFont bold(true);
    const double pageHeight = printer.heightMM() * 10.0;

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
            WriteAt(p, bold, kLeft, y, QStringLiteral("Seite ") + QString::number(page));
            // The header takes the height of the line that follows it.
            y -= regular.Height();
        }
        WriteAt(p, regular, kLeft, y, line);
        y -= regular.Height();
    }
    if (!p.end()) throw std::runtime_error("Der Druckauftrag konnte nicht beendet werden.");
}

}  // namespace platform
