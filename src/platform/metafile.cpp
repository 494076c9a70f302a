#include "platform/metafile.h"

#include <QBitmap>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "text/cp1252.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Bounds-checked little-endian access to one slice of the file.

[[noreturn]] void Fail(const QString& why) {
    throw PictureFormatError(why);
}

[[noreturn]] void FailShort() {
    Fail(QStringLiteral("Ein Datensatz ist kürzer als seine Felder (Datei beschädigt)."));
}

class Bytes {
  public:
    Bytes(const uchar* data, qint64 size) : d_(data), n_(size) {}
    qint64 size() const { return n_; }
    const uchar* at(qint64 off, qint64 len) const {
        if (off < 0 || len < 0 || off > n_ || len > n_ - off) FailShort();
        return d_ + off;
    }
    bool has(qint64 off, qint64 len) const {
        return off >= 0 && len >= 0 && off <= n_ && len <= n_ - off;
    }
    uint8_t u8(qint64 off) const { return *at(off, 1); }
    uint16_t u16(qint64 off) const { return qFromLittleEndian<quint16>(at(off, 2)); }
    int16_t i16(qint64 off) const { return qFromLittleEndian<qint16>(at(off, 2)); }
    uint32_t u32(qint64 off) const { return qFromLittleEndian<quint32>(at(off, 4)); }
    int32_t i32(qint64 off) const { return qFromLittleEndian<qint32>(at(off, 4)); }
    float f32(qint64 off) const {
        const uint32_t bits = u32(off);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    Bytes slice(qint64 off, qint64 len) const { return Bytes(at(off, len), len); }
    QByteArray copy(qint64 off, qint64 len) const {
        return QByteArray(reinterpret_cast<const char*>(at(off, len)), len);
    }

  private:
    const uchar* d_;
    qint64 n_;
};

// The 8-bit strings of WMF text records are code page 1252.
QString FromCp1252(const uchar* s, qint64 n) {
    QString out;
    out.reserve(n);
    for (qint64 i = 0; i < n; ++i) out.append(QChar(text::Cp1252ToUnicode(s[i])));
    return out;
}

QColor ColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool Finite(double v) {
    return std::isfinite(v);
}

// ---------------------------------------------------------------------------
// The device context: what the records set and the drawing records use.

enum MapMode {
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};

enum PenStyle { PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME };
enum BrushStyle {
    BS_SOLID,
    BS_NULL,
    BS_HATCHED,
    BS_PATTERN,
    BS_DIBPATTERN = 5,
    BS_DIBPATTERNPT = 6
};

constexpr int TA_UPDATECP = 1;
constexpr int TA_RIGHT = 2;
constexpr int TA_CENTER = 6;
constexpr int TA_BOTTOM = 8;
constexpr int TA_BASELINE = 24;
constexpr int OPAQUE = 2;
constexpr int ETO_OPAQUE = 2;
constexpr int ETO_CLIPPED = 4;

struct Pen {
    int style = PS_SOLID;
    double width = 0;  // logical units; 0 means one pixel
    QColor color = Qt::black;
    int flags = 0;  // end caps and joins of extended pens
};

struct Brush {
    int style = BS_SOLID;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct Font {
    double height = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    QString face;
};

struct GdiObject {
    enum Kind { Empty, PenObj, BrushObj, FontObj, Other } kind = Empty;
    Pen pen;
    Brush brush;
    Font font;
};

struct DcState {
    int mapMode = MM_TEXT;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    QTransform world;
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = OPAQUE;
    int textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPointF cur{0, 0};
    bool clipped = false;
    QRegion clip;  // in image pixels
    bool clockwise = false;
};

constexpr int kMaxSavedStates = 4096;
constexpr int kMaxClipRects = 20000;
constexpr int kMaxTextChars = 4096;
constexpr double kCoordLimit = 1e7;
constexpr qint64 kClampCoord = 10000000;

class Player {
  public:
    Player(QImage& image, const QTransform& base, const PictureLimits& limits)
        : image_(image), base_(base), limits_(limits), painter_(&image) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        // Bitmaps are stretched pixel by pixel, as the metafile's author saw them.
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
    }

    DcState dc;

    // --- coordinates -----------------------------------------------------

    QTransform Page() const {
        double sx = 1, sy = 1;
        switch (dc.mapMode) {
            case MM_LOMETRIC:
                sx = 96.0 / 254, sy = -sx;
                break;
            case MM_HIMETRIC:
                sx = 96.0 / 2540, sy = -sx;
                break;
            case MM_LOENGLISH:
                sx = 0.96, sy = -sx;
                break;
            case MM_HIENGLISH:
                sx = 0.096, sy = -sx;
                break;
            case MM_TWIPS:
                sx = 96.0 / 1440, sy = -sx;
                break;
            case MM_ISOTROPIC:
            case MM_ANISOTROPIC: {
                const double wx = dc.winExt.x() ? dc.winExt.x() : 1;
                const double wy = dc.winExt.y() ? dc.winExt.y() : 1;
                sx = dc.vpExt.x() / wx;
                sy = dc.vpExt.y() / wy;
                if (dc.mapMode == MM_ISOTROPIC) {
                    const double m = std::min(std::fabs(sx), std::fabs(sy));
                    sx = std::copysign(m, sx);
                    sy = std::copysign(m, sy);
                }
                if (sx == 0) sx = 1;
                if (sy == 0) sy = 1;
                break;
            }
            default:
                break;
        }
        return QTransform(sx, 0, 0, sy, dc.vpOrg.x() - dc.winOrg.x() * sx,
                          dc.vpOrg.y() - dc.winOrg.y() * sy);
    }
    QTransform Full() const { return dc.world * Page() * base_; }
    QPointF Map(QPointF p) const { return Full().map(p); }
    double Scale() const {
        const double s = std::sqrt(std::fabs(Full().determinant()));
        return Finite(s) ? s : 1;
    }
    double ScaleY() const {
        const QTransform t = Full();
        const double s = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length();
        return Finite(s) && s > 0 ? s : 1;
    }

    // --- objects ---------------------------------------------------------

    QPen MakePen() const {
        const Pen& p = dc.pen;
        if (p.style == PS_NULL) return QPen(Qt::NoPen);
        double w = p.width * Scale();
        if (!(w >= 1)) w = 1;  // also catches NaN
        w = std::min(w, double(std::max(image_.width(), image_.height())) * 2);
        QPen pen(p.color, w);
        switch (p.style) {
            case PS_DASH:
                pen.setStyle(Qt::DashLine);
                break;
            case PS_DOT:
                pen.setStyle(Qt::DotLine);
                break;
            case PS_DASHDOT:
                pen.setStyle(Qt::DashDotLine);
                break;
            case PS_DASHDOTDOT:
                pen.setStyle(Qt::DashDotDotLine);
                break;
            default:
                pen.setStyle(Qt::SolidLine);
                break;
        }
        switch (p.flags & 0xF00) {
            case 0x100:
                pen.setCapStyle(Qt::SquareCap);
                break;
            case 0x200:
                pen.setCapStyle(Qt::FlatCap);
                break;
            default:
                pen.setCapStyle(Qt::RoundCap);
                break;
        }
        switch (p.flags & 0xF000) {
            case 0x1000:
                pen.setJoinStyle(Qt::BevelJoin);
                break;
            case 0x2000:
                pen.setJoinStyle(Qt::MiterJoin);
                break;
            default:
                pen.setJoinStyle(Qt::RoundJoin);
                break;
        }
        return pen;
    }

    QBrush MakeBrush() const {
        const Brush& b = dc.brush;
        switch (b.style) {
            case BS_SOLID:
                return QBrush(b.color);
            case BS_HATCHED: {
                static const Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                        Qt::FDiagPattern, Qt::BDiagPattern,
                                                        Qt::CrossPattern, Qt::DiagCrossPattern};
                return QBrush(b.color,
                              b.hatch >= 0 && b.hatch < 6 ? kHatch[b.hatch] : Qt::SolidPattern);
            }
            case BS_PATTERN:
            case BS_DIBPATTERN:
            case BS_DIBPATTERNPT:
                if (!b.pattern.isNull()) return QBrush(b.pattern);
                return QBrush(b.color);
            default:
                return QBrush(Qt::NoBrush);
        }
    }

    // --- drawing ---------------------------------------------------------

    // No clip is the whole canvas: after setClipping(false) Qt ignores a
    // region set later, so clipping is never switched off.
    void ApplyClip() { painter_.setClipRegion(dc.clipped ? dc.clip : QRegion(image_.rect())); }

    static bool Sane(const QPainterPath& p) {
        const QRectF r = p.controlPointRect();
        return Finite(r.left()) && Finite(r.top()) && Finite(r.right()) && Finite(r.bottom()) &&
               std::fabs(r.left()) < kCoordLimit && std::fabs(r.right()) < kCoordLimit &&
               std::fabs(r.top()) < kCoordLimit && std::fabs(r.bottom()) < kCoordLimit;
    }

    // Fills and/or outlines a shape given in logical units; inside a path
    // bracket the shape joins the path instead.
    void Draw(QPainterPath path, bool fill, bool stroke) {
        QPainterPath dev = Full().map(path);
        if (inPath_) {
            path_.addPath(dev);
            return;
        }
        if (!Sane(dev)) return;
        dev.setFillRule(dc.fillRule);
        FillStroke(dev, fill, stroke);
    }

    // Every drawing record costs the pixels it may touch. A hostile file of
    // millions of full-picture fills would otherwise keep the player busy
    // for hours; once the budget is spent the rest is skipped.
    bool Spend(const QRectF& deviceBounds, double factor = 1) {
        const QRectF hit = deviceBounds.intersected(QRectF(image_.rect()));
        const double cost = 64 + (hit.isValid() ? hit.width() * hit.height() : 0) * factor;
        if (budget_ < cost) return false;
        budget_ -= cost;
        return true;
    }

    void FillStroke(const QPainterPath& dev, bool fill, bool stroke) {
        if (!Spend(dev.controlPointRect(), 2)) return;
        if (fill && dc.brush.style != BS_NULL) {
            if (dc.brush.style == BS_HATCHED && dc.bkMode == OPAQUE)
                painter_.fillPath(dev, dc.bkColor);
            painter_.fillPath(dev, MakeBrush());
        }
        if (stroke && dc.pen.style != PS_NULL) painter_.strokePath(dev, MakePen());
    }

    void Polyline(const QPolygonF& pts) {
        if (pts.size() < 2) return;
        QPainterPath p;
        p.addPolygon(pts);
        Draw(p, false, true);
    }
    void Polygon(const QPolygonF& pts) {
        if (pts.size() < 2) return;
        QPainterPath p;
        p.addPolygon(pts);
        p.closeSubpath();
        Draw(p, true, true);
    }
    void PolyPolygon(const std::vector<QPolygonF>& polys) {
        QPainterPath p;
        for (const QPolygonF& poly : polys) {
            if (poly.size() < 2) continue;
            p.addPolygon(poly);
            p.closeSubpath();
        }
        Draw(p, true, true);
    }
    // Bézier runs: start point followed by triples of control points.
    void PolyBezier(const QPolygonF& pts, bool fromCurrent) {
        QPainterPath p;
        qsizetype i = 0;
        if (fromCurrent) {
            p.moveTo(dc.cur);
        } else {
            if (pts.isEmpty()) return;
            p.moveTo(pts[0]);
            i = 1;
        }
        for (; i + 2 < pts.size(); i += 3) p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (fromCurrent && !pts.isEmpty()) dc.cur = pts.last();
        if (inPath_ && fromCurrent) {
            PathContinue(p);
            return;
        }
        Draw(p, false, true);
    }
    void PolylineTo(const QPolygonF& pts) {
        QPainterPath p;
        p.moveTo(dc.cur);
        for (const QPointF& q : pts) p.lineTo(q);
        if (!pts.isEmpty()) dc.cur = pts.last();
        if (inPath_) {
            PathContinue(p);
            return;
        }
        Draw(p, false, true);
    }
    void MoveTo(QPointF p) {
        dc.cur = p;
        if (inPath_) path_.moveTo(Map(p));
    }
    void LineTo(QPointF p) {
        if (inPath_) {
            if (path_.elementCount() == 0) path_.moveTo(Map(dc.cur));
            path_.lineTo(Map(p));
            dc.cur = p;
            return;
        }
        QPainterPath path;
        path.moveTo(dc.cur);
        path.lineTo(p);
        dc.cur = p;
        Draw(path, false, true);
    }
    // Line segments that continue the open figure of a path bracket.
    void PathContinue(const QPainterPath& logical) {
        const QPainterPath dev = Full().map(logical);
        if (path_.elementCount() == 0) path_.moveTo(dev.elementAt(0));
        path_.connectPath(dev);
    }

    static QRectF Rect(double l, double t, double r, double b) {
        return QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    }
    void Rectangle(const QRectF& r) {
        QPainterPath p;
        p.addRect(r);
        Draw(p, true, true);
    }
    void Ellipse(const QRectF& r) {
        QPainterPath p;
        p.addEllipse(r);
        Draw(p, true, true);
    }
    void RoundRect(const QRectF& r, double w, double h) {
        QPainterPath p;
        p.addRoundedRect(r, std::fabs(w) / 2, std::fabs(h) / 2);
        Draw(p, true, true);
    }

    enum ArcKind { Arc, Chord, Pie, ArcTo };
    void ArcShape(ArcKind kind, const QRectF& r, QPointF start, QPointF end) {
        if (r.width() <= 0 || r.height() <= 0) return;
        const QPointF c = r.center();
        const double rx = r.width() / 2, ry = r.height() / 2;
        auto angle = [&](QPointF p) {
            return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
        };
        const double a1 = angle(start), a2 = angle(end);
        // Arcs run counter-clockwise on the finished picture unless the file
        // asks otherwise; a mirrored mapping reverses the logical direction.
        bool ccw = !dc.clockwise;
        if (Full().determinant() < 0) ccw = !ccw;
        double sweep;
        if (ccw) {
            sweep = std::fmod(a2 - a1 + 720, 360);
            if (sweep <= 1e-9) sweep = 360;
        } else {
            sweep = -std::fmod(a1 - a2 + 720, 360);
            if (sweep >= -1e-9) sweep = -360;
        }
        if (!Finite(sweep) || !Finite(a1)) return;
        QPainterPath p;
        if (kind == Pie) {
            p.moveTo(c);
            p.arcTo(r, a1, sweep);
            p.closeSubpath();
        } else {
            p.arcMoveTo(r, a1);
            if (kind == ArcTo) {
                QPainterPath withLine;
                withLine.moveTo(dc.cur);
                withLine.lineTo(p.currentPosition());
                withLine.arcTo(r, a1, sweep);
                p = withLine;
            } else {
                p.arcTo(r, a1, sweep);
            }
            if (kind == Chord) p.closeSubpath();
        }
        if (kind == ArcTo) dc.cur = p.currentPosition();
        Draw(p, kind == Chord || kind == Pie, true);
    }

    void Pixel(QPointF p, QColor color) {
        const QPointF d = Map(p);
        if (!(d.x() >= 0 && d.y() >= 0 && d.x() < image_.width() && d.y() < image_.height()))
            return;  // also NaN
        const int x = int(std::floor(d.x())), y = int(std::floor(d.y()));
        if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
            painter_.fillRect(QRect(x, y, 1, 1), color);
    }

    // --- text ------------------------------------------------------------

    QFont MakeFont(double* pixelSize) const {
        const Font& f = dc.font;
        QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
        double px = std::fabs(f.height * ScaleY());
        if (!Finite(px) || px < 1) px = f.height == 0 ? 16 * ScaleY() : 1;
        const double cap = std::min(4096.0, double(std::max(image_.width(), image_.height())) * 2);
        px = std::clamp(px, 1.0, std::max(1.0, cap));
        font.setPixelSize(std::max(1, int(std::lround(px))));
        if (f.height > 0) {
            // A positive height is the cell height, which includes the leading.
            const QFontMetricsF fm(font);
            const double cell = fm.ascent() + fm.descent();
            if (cell > 0)
                font.setPixelSize(int(std::lround(std::clamp(px * px / cell, 1.0, 4096.0))));
        }
        font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeout);
        *pixelSize = px;
        return font;
    }

    void Text(QPointF ref, QString text, int options, const QRectF* rect) {
        if (inPath_) return;
        if (text.size() > kMaxTextChars) text.truncate(kMaxTextChars);
        const QTransform full = Full();
        if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
            QPainterPath rp;
            rp.addRect(*rect);
            const QPainterPath dev = full.map(rp);
            if (Sane(dev) && (options & ETO_OPAQUE)) painter_.fillPath(dev, dc.bkColor);
        }
        if (text.isEmpty()) return;
        if (dc.textAlign & TA_UPDATECP) ref = dc.cur;
        const QPointF at = full.map(ref);
        if (!Finite(at.x()) || !Finite(at.y()) || std::fabs(at.x()) > kCoordLimit ||
            std::fabs(at.y()) > kCoordLimit)
            return;
        double px = 0;
        const QFont font = MakeFont(&px);
        const QFontMetricsF fm(font);
        const double width = fm.horizontalAdvance(text);
        double x = 0, y = 0;
        const int h = dc.textAlign & 6;
        if (h == TA_CENTER)
            x = -width / 2;
        else if (h == TA_RIGHT)
            x = -width;
        const int v = dc.textAlign & 24;
        if (v == TA_BASELINE)
            y = 0;
        else if (v == TA_BOTTOM)
            y = -fm.descent();
        else
            y = fm.ascent();

        if (!Spend(QRectF(at.x() - width, at.y() - px * 2, width * 2, px * 4))) return;
        painter_.save();
        if (rect && (options & ETO_CLIPPED)) {
            QPainterPath rp;
            rp.addRect(*rect);
            const QPainterPath dev = full.map(rp);
            if (Sane(dev)) painter_.setClipPath(dev, Qt::IntersectClip);
        }
        painter_.translate(at);
        if (dc.font.escapement) painter_.rotate(-dc.font.escapement / 10.0);
        if (dc.bkMode == OPAQUE)
            painter_.fillRect(QRectF(x, y - fm.ascent(), width, fm.ascent() + fm.descent()),
                              dc.bkColor);
        painter_.setFont(font);
        painter_.setPen(dc.textColor);
        painter_.drawText(QPointF(x, y), text);
        painter_.restore();
        if (dc.textAlign & TA_UPDATECP) {
            bool ok = false;
            const QTransform inv = full.inverted(&ok);
            if (ok) dc.cur = inv.map(at + QPointF(width, 0));
        }
    }

    // --- bitmaps ---------------------------------------------------------

    // A DIB (info header, colour table, bits) made readable for Qt's BMP
    // reader by putting a file header in front.
    QImage DecodeDib(const QByteArray& info, const QByteArray& bits) const {
        if (info.size() < 12) return {};
        const Bytes b(reinterpret_cast<const uchar*>(info.constData()), info.size());
        const uint32_t hsize = b.u32(0);
        qint64 w = 0, h = 0;
        if (hsize == 12) {
            w = b.u16(4), h = b.u16(6);
        } else if (hsize >= 40 && b.has(0, 40)) {
            w = b.i32(4), h = b.i32(8);
            const uint32_t compression = b.u32(16);
            if (compression == 4 || compression == 5) return {};  // embedded JPEG/PNG
        } else {
            return {};
        }
        h = std::abs(h);
        if (w <= 0 || h <= 0 || w > limits_.maxSide || h > limits_.maxSide ||
            w * h > limits_.maxPixels)
            return {};
        QByteArray file;
        file.reserve(14 + info.size() + bits.size());
        file.append("BM");
        const auto put32 = [&file](quint32 v) {
            char buf[4];
            qToLittleEndian(v, buf);
            file.append(buf, 4);
        };
        put32(quint32(14 + info.size() + bits.size()));
        put32(0);
        put32(quint32(14 + info.size()));
        file.append(info);
        file.append(bits);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        QImage img = reader.read();
        return img;
    }

    // Colour table size of a packed DIB, so that the bits can be found.
    static qint64 DibInfoSize(const Bytes& dib) {
        const uint32_t hsize = dib.u32(0);
        if (hsize == 12) {
            const int bpp = dib.u16(10);
            return 12 + (bpp <= 8 ? (qint64(1) << bpp) * 3 : 0);
        }
        if (hsize < 40 || hsize > 1024) Fail(QStringLiteral("Unbekannter Bitmap-Kopf im Bild."));
        const int bpp = dib.u16(14);
        const uint32_t compression = dib.u32(16);
        const uint32_t used = dib.u32(32);
        qint64 colors = used ? qint64(used) : (bpp <= 8 ? (qint64(1) << bpp) : 0);
        if (colors > 256 && bpp <= 8) colors = 256;
        if (colors > 65536) FailShort();
        qint64 masks = 0;
        if (hsize == 40 && compression == 3) masks = 12;
        if (hsize == 40 && compression == 6) masks = 16;
        return hsize + masks + colors * 4;
    }

    enum : uint32_t {
        SRCCOPY = 0x00CC0020,
        SRCPAINT = 0x00EE0086,
        SRCAND = 0x008800C6,
        SRCINVERT = 0x00660046,
        PATCOPY = 0x00F00021,
        BLACKNESS = 0x00000042,
        WHITENESS = 0x00FF0062,
    };

    void Blit(const QImage& src, QRectF dest, QRectF from, uint32_t rop) {
        if (inPath_) return;
        if (src.isNull()) {
            // Raster operations without a source: fills with the brush.
            QPainterPath p;
            p.addRect(dest.normalized());
            QPainterPath dev = Full().map(p);
            if (!Sane(dev)) return;
            if (rop == BLACKNESS)
                painter_.fillPath(dev, Qt::black);
            else if (rop == WHITENESS)
                painter_.fillPath(dev, Qt::white);
            else if (rop == PATCOPY && dc.brush.style != BS_NULL)
                painter_.fillPath(dev, MakeBrush());
            return;
        }
        QImage img = src;
        if (from.width() < 0 || from.height() < 0) from = from.normalized();
        from = from.intersected(QRectF(img.rect()));
        if (from.isEmpty()) return;
        const bool flipX = dest.width() < 0, flipY = dest.height() < 0;
        if (flipX || flipY) {
            img = img.copy(from.toAlignedRect()).mirrored(flipX, flipY);
            from = QRectF(img.rect());
            dest = dest.normalized();
        }
        QPainterPath p;
        p.addRect(dest);
        if (!Sane(Full().map(p))) return;
        if (!Spend(Full().mapRect(dest))) return;
        painter_.save();
        painter_.setTransform(Full());
        switch (rop) {
            case SRCAND:
                painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                break;
            case SRCPAINT:
                painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                break;
            case SRCINVERT:
                painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                break;
            default:
                break;
        }
        painter_.drawImage(dest, img, from);
        painter_.restore();
    }

    // Source rectangle of a DIB given in GDI terms: a bottom-up DIB counts
    // the source row from its last line.
    static QRectF SourceRect(const QImage& img, double x, double y, double w, double h,
                             bool bottomUp) {
        if (bottomUp) y = img.height() - y - h;
        return QRectF(x, y, w, h);
    }
    static bool BottomUp(const QByteArray& info) {
        if (info.size() < 12) return true;
        const Bytes b(reinterpret_cast<const uchar*>(info.constData()), info.size());
        if (b.u32(0) == 12) return true;
        return info.size() >= 12 && b.i32(8) > 0;
    }

    // --- clipping --------------------------------------------------------

    QRegion DeviceRegion(const QRectF& logical) const {
        QPainterPath p;
        p.addRect(logical);
        const QPainterPath dev = Full().map(p);
        if (!Sane(dev)) return QRegion(image_.rect());
        return QRegion(dev.boundingRect().toAlignedRect());
    }
    void SetClip(const QRegion& r) {
        if (r.rectCount() > kMaxClipRects) return;  // keep the previous clip
        dc.clip = r;
        dc.clipped = true;
        ApplyClip();
    }
    void IntersectClip(const QRectF& logical) {
        const QRegion r = DeviceRegion(logical);
        SetClip(dc.clipped ? dc.clip.intersected(r) : r);
    }
    void ExcludeClip(const QRectF& logical) {
        const QRegion base = dc.clipped ? dc.clip : QRegion(image_.rect());
        SetClip(base.subtracted(DeviceRegion(logical)));
    }
    void OffsetClip(QPointF delta) {
        if (!dc.clipped) return;
        const QPointF d = Map(delta) - Map(QPointF(0, 0));
        if (!Finite(d.x()) || !Finite(d.y()) || std::fabs(d.x()) > kCoordLimit ||
            std::fabs(d.y()) > kCoordLimit)
            return;
        // Parts moved off the canvas no longer matter; dropping them keeps
        // repeated offsets from running the coordinates out of range.
        dc.clip.translate(int(std::lround(d.x())), int(std::lround(d.y())));
        dc.clip &= QRegion(image_.rect());
        ApplyClip();
    }
    void ResetClip() {
        dc.clipped = false;
        dc.clip = QRegion();
        ApplyClip();
    }
    // Region given in the reference device's pixels (EMF region data).
    void CombineClip(const QRegion& deviceUnits, int mode) {
        QRegion r;
        for (const QRect& rect : deviceUnits) {
            const QRectF m = base_.mapRect(QRectF(rect));
            if (!Finite(m.left()) || std::fabs(m.left()) > kCoordLimit ||
                std::fabs(m.right()) > kCoordLimit || std::fabs(m.top()) > kCoordLimit ||
                std::fabs(m.bottom()) > kCoordLimit)
                continue;
            r += m.toAlignedRect();
            if (r.rectCount() > kMaxClipRects) return;
        }
        const QRegion cur = dc.clipped ? dc.clip : QRegion(image_.rect());
        switch (mode) {
            case 1:
                SetClip(cur.intersected(r));
                break;  // RGN_AND
            case 2:
                SetClip(cur.united(r));
                break;  // RGN_OR
            case 3:
                SetClip(cur.xored(r));
                break;  // RGN_XOR
            case 4:
                SetClip(cur.subtracted(r));
                break;  // RGN_DIFF
            case 5:
                SetClip(r);
                break;  // RGN_COPY
            default:
                break;
        }
    }

    // --- saved states and paths -----------------------------------------

    void Save() {
        if (saved_.size() >= kMaxSavedStates)
            Fail(QStringLiteral("Zu viele gesicherte Zeichenzustände im Bild."));
        saved_.push_back(dc);
    }
    void Restore(int n) {
        // Negative: relative to the newest state; positive: absolute index.
        qint64 target = n < 0 ? qint64(saved_.size()) + n : qint64(n) - 1;
        if (target < 0 || target >= qint64(saved_.size())) return;
        dc = saved_[size_t(target)];
        saved_.resize(size_t(target));
        ApplyClip();
    }

    void BeginPath() {
        inPath_ = true;
        path_ = QPainterPath();
    }
    void EndPath() { inPath_ = false; }
    void AbortPath() {
        inPath_ = false;
        path_ = QPainterPath();
    }
    void CloseFigure() {
        if (inPath_) path_.closeSubpath();
    }
    void UsePath(bool fill, bool stroke) {
        if (inPath_) return;
        QPainterPath p = path_;
        path_ = QPainterPath();
        if (p.isEmpty() || !Sane(p)) return;
        p.setFillRule(dc.fillRule);
        FillStroke(p, fill, stroke);
    }
    void ClipToPath(int mode) {
        if (inPath_ || path_.isEmpty() || !Sane(path_)) return;
        QPainterPath p = path_;
        path_ = QPainterPath();
        // Regions are rectangles; a polygonal path clips by its outline
        // scan-converted to a mask.
        const QRect bounds = p.boundingRect().toAlignedRect().intersected(image_.rect());
        if (bounds.isEmpty()) {
            if (mode == 1 || mode == 5) SetClip(QRegion());
            return;
        }
        QImage mask(bounds.size(), QImage::Format_Mono);
        mask.fill(0);
        {
            QPainter mp(&mask);
            mp.translate(-bounds.topLeft());
            p.setFillRule(dc.fillRule);
            mp.fillPath(p, Qt::color1);
        }
        QRegion r(QBitmap::fromImage(mask));
        r.translate(bounds.topLeft());
        const QRegion cur = dc.clipped ? dc.clip : QRegion(image_.rect());
        switch (mode) {
            case 1:
                SetClip(cur.intersected(r));
                break;
            case 2:
                SetClip(cur.united(r));
                break;
            case 3:
                SetClip(cur.xored(r));
                break;
            case 4:
                SetClip(cur.subtracted(r));
                break;
            case 5:
                SetClip(r);
                break;
            default:
                break;
        }
    }

    void Finish() { painter_.end(); }

  private:
    QImage& image_;
    QTransform base_;
    PictureLimits limits_;
    QPainter painter_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    QPainterPath path_;
    // Some seconds of filling; far beyond what real drawings need.
    double budget_ = 4e9;
};

// Stock objects of GDI, addressed by index | 0x80000000 in EMF.
bool StockObject(uint32_t index, DcState& dc) {
    switch (index & 0x7FFFFFFF) {
        case 0:
            dc.brush = Brush{BS_SOLID, Qt::white, 0, {}};
            return true;
        case 1:
            dc.brush = Brush{BS_SOLID, QColor(192, 192, 192), 0, {}};
            return true;
        case 2:
            dc.brush = Brush{BS_SOLID, QColor(128, 128, 128), 0, {}};
            return true;
        case 3:
            dc.brush = Brush{BS_SOLID, QColor(64, 64, 64), 0, {}};
            return true;
        case 4:
            dc.brush = Brush{BS_SOLID, Qt::black, 0, {}};
            return true;
        case 5:
            dc.brush = Brush{BS_NULL, Qt::white, 0, {}};
            return true;
        case 6:
            dc.pen = Pen{PS_SOLID, 0, Qt::white, 0};
            return true;
        case 7:
            dc.pen = Pen{PS_SOLID, 0, Qt::black, 0};
            return true;
        case 8:
            dc.pen = Pen{PS_NULL, 0, Qt::black, 0};
            return true;
        case 10:
        case 11:
        case 16:
            dc.font = Font{};
            dc.font.face = QStringLiteral("Courier New");
            return true;
        case 12:
        case 13:
        case 14:
        case 17:
            dc.font = Font{};
            return true;
        default:
            return false;
    }
}

void SelectObject(const GdiObject& o, DcState& dc) {
    switch (o.kind) {
        case GdiObject::PenObj:
            dc.pen = o.pen;
            break;
        case GdiObject::BrushObj:
            dc.brush = o.brush;
            break;
        case GdiObject::FontObj:
            dc.font = o.font;
            break;
        default:
            break;
    }
}

QImage MakeCanvas(double w, double h, const PictureLimits& limits) {
    if (!Finite(w) || !Finite(h)) Fail(QStringLiteral("Die Bildgröße ist ungültig."));
    const qint64 iw = std::max<qint64>(1, std::llround(std::min(w, 1e9)));
    const qint64 ih = std::max<qint64>(1, std::llround(std::min(h, 1e9)));
    if (iw > limits.maxSide || ih > limits.maxSide || iw * ih > limits.maxPixels)
        Fail(QStringLiteral("Das Bild ist zu groß (%1 × %2 Punkte).").arg(iw).arg(ih));
    QImage img(int(iw), int(ih), QImage::Format_RGB32);
    if (img.isNull()) Fail(QStringLiteral("Für das Bild ist nicht genug Speicher frei."));
    img.fill(Qt::white);
    return img;
}

Font ReadFont16(const Bytes& r, qint64 off) {
    Font f;
    f.height = r.i16(off);
    f.escapement = r.i16(off + 4);
    f.weight = r.i16(off + 8);
    f.italic = r.has(off + 10, 1) && r.u8(off + 10);
    f.underline = r.has(off + 11, 1) && r.u8(off + 11);
    f.strikeout = r.has(off + 12, 1) && r.u8(off + 12);
    const qint64 faceAt = off + 18;
    if (r.size() > faceAt) {
        const qint64 n = std::min<qint64>(32, r.size() - faceAt);
        const uchar* s = r.at(faceAt, n);
        qint64 len = 0;
        while (len < n && s[len]) ++len;
        f.face = FromCp1252(s, len);
    }
    return f;
}

// ===========================================================================
// WMF

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

struct WmfLayout {
    qint64 recordsAt = 0;
    qint64 declaredEnd = 0;
    bool placeable = false;
    QRectF bbox;
    double inch = 1440;
};

WmfLayout ReadWmfHeader(const Bytes& f) {
    WmfLayout l;
    qint64 off = 0;
    if (f.has(0, 4) && f.u32(0) == kPlaceableKey) {
        if (!f.has(0, 22)) Fail(QStringLiteral("Der Metafile-Kopf ist unvollständig."));
        l.placeable = true;
        const double left = f.i16(6), top = f.i16(8), right = f.i16(10), bottom = f.i16(12);
        l.bbox = QRectF(QPointF(left, top), QPointF(right, bottom));
        l.inch = f.u16(14) ? f.u16(14) : 1440;
        off = 22;
    }
    if (!f.has(off, 18)) Fail(QStringLiteral("Der Metafile-Kopf ist unvollständig."));
    const uint16_t type = f.u16(off), headerWords = f.u16(off + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        Fail(QStringLiteral("Keine gültige WMF-Datei (Kopf unbekannt)."));
    const qint64 sizeWords = f.u32(off + 6);
    l.recordsAt = off + 18;
    l.declaredEnd = off + sizeWords * 2;
    if (l.declaredEnd > f.size())
        Fail(QStringLiteral("Die WMF-Datei ist unvollständig (abgeschnitten)."));
    if (l.declaredEnd < l.recordsAt) l.declaredEnd = f.size();
    return l;
}

// Walks the records; calls fn(function, params) for each until META_EOF.
template <typename Fn>
void ForEachWmfRecord(const Bytes& f, const WmfLayout& l, Fn&& fn) {
    qint64 pos = l.recordsAt;
    const qint64 end = std::max(l.declaredEnd, l.recordsAt);
    while (pos + 6 <= end) {
        const qint64 words = f.u32(pos);
        const uint16_t func = f.u16(pos + 4);
        if (func == 0) return;  // META_EOF
        if (words < 3 || words * 2 > end - pos)
            Fail(QStringLiteral("Ein WMF-Datensatz reicht über das Dateiende hinaus."));
        if (!fn(func, f.slice(pos + 6, words * 2 - 6), words)) return;
        pos += words * 2;
    }
}

QPolygonF WmfPoints(const Bytes& r, qint64 off, qint64 count) {
    if (count < 0 || !r.has(off, count * 4)) FailShort();
    QPolygonF pts;
    pts.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        pts.append(QPointF(r.i16(off + i * 4), r.i16(off + i * 4 + 2)));
    return pts;
}

class WmfObjects {
  public:
    void Add(GdiObject o) {
        int slot;
        if (!free_.empty()) {
            slot = *free_.begin();
            free_.erase(free_.begin());
        } else {
            if (objects_.size() >= 65536) return;
            slot = int(objects_.size());
            objects_.emplace_back();
        }
        objects_[size_t(slot)] = std::move(o);
    }
    const GdiObject* Get(int i) const {
        if (i < 0 || size_t(i) >= objects_.size() || objects_[size_t(i)].kind == GdiObject::Empty)
            return nullptr;
        return &objects_[size_t(i)];
    }
    void Delete(int i) {
        if (!Get(i)) return;
        objects_[size_t(i)] = GdiObject{};
        free_.insert(i);
    }

  private:
    std::vector<GdiObject> objects_;
    std::set<int> free_;
};

QImage PlayWmf(const QByteArray& data, const PictureLimits& limits) {
    const Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    const WmfLayout l = ReadWmfHeader(f);

    // The picture's frame: the placeable header's box, or else the window
    // that the records set up.
    QRectF window = l.bbox;
    double pxW = 0, pxH = 0;
    if (l.placeable) {
        pxW = std::fabs(l.bbox.width()) * 96.0 / l.inch;
        pxH = std::fabs(l.bbox.height()) * 96.0 / l.inch;
    } else {
        bool haveExt = false;
        QPointF org(0, 0);
        ForEachWmfRecord(f, l, [&](uint16_t func, const Bytes& r, qint64) {
            if (func == 0x020B) org = QPointF(r.i16(2), r.i16(0));
            if (func == 0x020C) {
                window = QRectF(org, QSizeF(r.i16(2), r.i16(0)));
                haveExt = true;
                return false;
            }
            return true;
        });
        if (!haveExt) Fail(QStringLiteral("Die WMF-Datei nennt keine Bildgröße."));
        pxW = std::fabs(window.width());
        pxH = std::fabs(window.height());
    }
    if (pxW < 1 || pxH < 1) Fail(QStringLiteral("Die WMF-Datei hat eine leere Bildgröße."));
    QImage image = MakeCanvas(pxW, pxH, limits);

    Player p(image, QTransform(), limits);
    p.dc.mapMode = MM_ANISOTROPIC;
    p.dc.winOrg = window.topLeft();
    // A negative extent (y pointing up) keeps its sign: the logical frame
    // still maps onto the whole canvas, only mirrored.
    p.dc.winExt =
        QPointF(window.width() ? window.width() : 1, window.height() ? window.height() : 1);
    p.dc.vpOrg = QPointF(0, 0);
    p.dc.vpExt = QPointF(image.width(), image.height());
    WmfObjects objects;

    ForEachWmfRecord(f, l, [&](uint16_t func, const Bytes& r, qint64 words) {
        switch (func) {
            case 0x0103: {  // SETMAPMODE
                const int m = r.u16(0);
                if (m >= MM_TEXT && m <= MM_ANISOTROPIC) p.dc.mapMode = m;
                break;
            }
            case 0x0102:
                p.dc.bkMode = r.u16(0);
                break;
            case 0x0201:
                p.dc.bkColor = ColorRef(r.u32(0));
                break;
            case 0x0209:
                p.dc.textColor = ColorRef(r.u32(0));
                break;
            case 0x0106:
                p.dc.fillRule = r.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
                break;
            case 0x012E:
                p.dc.textAlign = r.u16(0);
                break;
            case 0x020B:
                p.dc.winOrg = QPointF(r.i16(2), r.i16(0));
                break;
            case 0x020C:
                p.dc.winExt = QPointF(r.i16(2), r.i16(0));
                break;
            case 0x020D:
                p.dc.vpOrg = QPointF(r.i16(2), r.i16(0));
                break;
            case 0x020E:
                p.dc.vpExt = QPointF(r.i16(2), r.i16(0));
                break;
            case 0x020F:
                p.dc.winOrg += QPointF(r.i16(2), r.i16(0));
                break;
            case 0x0211:
                p.dc.vpOrg += QPointF(r.i16(2), r.i16(0));
                break;
            case 0x0410:    // SCALEWINDOWEXT
            case 0x0412: {  // SCALEVIEWPORTEXT
                const double yDen = r.i16(0), yNum = r.i16(2), xDen = r.i16(4), xNum = r.i16(6);
                if (xDen == 0 || yDen == 0) break;
                QPointF& e = func == 0x0410 ? p.dc.winExt : p.dc.vpExt;
                e = QPointF(e.x() * xNum / xDen, e.y() * yNum / yDen);
                break;
            }
            case 0x001E:
                p.Save();
                break;
            case 0x0127:
                p.Restore(r.i16(0));
                break;
            case 0x012D: {  // SELECTOBJECT
                if (const GdiObject* o = objects.Get(r.u16(0))) SelectObject(*o, p.dc);
                break;
            }
            case 0x01F0:
                objects.Delete(r.u16(0));
                break;
            case 0x02FA: {  // CREATEPENINDIRECT
                GdiObject o;
                o.kind = GdiObject::PenObj;
                const uint16_t style = r.u16(0);
                o.pen.style = style & 0x0F;
                o.pen.flags = style & 0xFF00;
                o.pen.width = r.i16(2);
                o.pen.color = ColorRef(r.u32(6));
                objects.Add(o);
                break;
            }
            case 0x02FC: {  // CREATEBRUSHINDIRECT
                GdiObject o;
                o.kind = GdiObject::BrushObj;
                o.brush.style = r.u16(0);
                o.brush.color = ColorRef(r.u32(2));
                o.brush.hatch = r.has(6, 2) ? r.u16(6) : 0;
                objects.Add(o);
                break;
            }
            case 0x0142: {  // DIBCREATEPATTERNBRUSH
                GdiObject o;
                o.kind = GdiObject::BrushObj;
                o.brush.style = BS_DIBPATTERN;
                const Bytes dib = r.slice(4, r.size() - 4);
                if (dib.size() >= 12) {
                    const qint64 infoSize = Player::DibInfoSize(dib);
                    if (infoSize <= dib.size())
                        o.brush.pattern = p.DecodeDib(dib.copy(0, infoSize),
                                                      dib.copy(infoSize, dib.size() - infoSize));
                }
                o.brush.color = Qt::black;
                objects.Add(o);
                break;
            }
            case 0x02FB: {  // CREATEFONTINDIRECT
                GdiObject o;
                o.kind = GdiObject::FontObj;
                o.font = ReadFont16(r, 0);
                objects.Add(o);
                break;
            }
            case 0x00F7:    // CREATEPALETTE
            case 0x01F9:    // CREATEPATTERNBRUSH
            case 0x06FF: {  // CREATEREGION
                GdiObject o;
                o.kind = GdiObject::Other;
                objects.Add(o);
                break;
            }
            case 0x0214:
                p.MoveTo(QPointF(r.i16(2), r.i16(0)));
                break;
            case 0x0213:
                p.LineTo(QPointF(r.i16(2), r.i16(0)));
                break;
            case 0x0325:
                p.Polyline(WmfPoints(r, 2, r.i16(0)));
                break;
            case 0x0324:
                p.Polygon(WmfPoints(r, 2, r.i16(0)));
                break;
            case 0x0538: {  // POLYPOLYGON
                const int n = r.u16(0);
                qint64 at = 2 + qint64(n) * 2;
                std::vector<QPolygonF> polys;
                polys.reserve(size_t(n));
                for (int i = 0; i < n; ++i) {
                    const int count = r.u16(2 + i * 2);
                    polys.push_back(WmfPoints(r, at, count));
                    at += qint64(count) * 4;
                }
                p.PolyPolygon(polys);
                break;
            }
            case 0x041B:
                p.Rectangle(Player::Rect(r.i16(6), r.i16(4), r.i16(2), r.i16(0)));
                break;
            case 0x0418:
                p.Ellipse(Player::Rect(r.i16(6), r.i16(4), r.i16(2), r.i16(0)));
                break;
            case 0x061C:
                p.RoundRect(Player::Rect(r.i16(10), r.i16(8), r.i16(6), r.i16(4)), r.i16(2),
                            r.i16(0));
                break;
            case 0x0817:
            case 0x0830:
            case 0x081A: {
                const Player::ArcKind kind = func == 0x0817   ? Player::Arc
                                             : func == 0x0830 ? Player::Chord
                                                              : Player::Pie;
                p.ArcShape(kind, Player::Rect(r.i16(14), r.i16(12), r.i16(10), r.i16(8)),
                           QPointF(r.i16(6), r.i16(4)), QPointF(r.i16(2), r.i16(0)));
                break;
            }
            case 0x041F:
                p.Pixel(QPointF(r.i16(6), r.i16(4)), ColorRef(r.u32(0)));
                break;
            case 0x0521: {  // TEXTOUT
                const qint64 len = r.i16(0);
                if (len < 0) FailShort();
                const qint64 padded = (len + 1) & ~qint64(1);
                const QString text = FromCp1252(r.at(2, len), len);
                const qint64 at = 2 + padded;
                p.Text(QPointF(r.i16(at + 2), r.i16(at)), text, 0, nullptr);
                break;
            }
            case 0x0A32: {  // EXTTEXTOUT
                const double y = r.i16(0), x = r.i16(2);
                const qint64 len = r.i16(4);
                const int options = r.u16(6);
                if (len < 0) FailShort();
                qint64 at = 8;
                QRectF rect;
                const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
                if (hasRect) {
                    rect = Player::Rect(r.i16(8), r.i16(10), r.i16(12), r.i16(14));
                    at += 8;
                }
                const QString text = FromCp1252(r.at(at, len), len);
                p.Text(QPointF(x, y), text, options, hasRect ? &rect : nullptr);
                break;
            }
            case 0x0416:
                p.IntersectClip(Player::Rect(r.i16(6), r.i16(4), r.i16(2), r.i16(0)));
                break;
            case 0x0415:
                p.ExcludeClip(Player::Rect(r.i16(6), r.i16(4), r.i16(2), r.i16(0)));
                break;
            case 0x0220:
                p.OffsetClip(QPointF(r.i16(2), r.i16(0)));
                break;
            case 0x012C:
                p.ResetClip();
                break;      // SELECTCLIPREGION: regions are not kept
            case 0x061D: {  // PATBLT
                const uint32_t rop = r.u32(0);
                const double h = r.i16(4), w = r.i16(6), y = r.i16(8), x = r.i16(10);
                p.Blit(QImage(), QRectF(x, y, w, h), QRectF(), rop);
                break;
            }
            case 0x0940:    // DIBBITBLT
            case 0x0B41: {  // DIBSTRETCHBLT
                const bool stretch = func == 0x0B41;
                const bool noBitmap = words == qint64(func >> 8) + 3;
                const uint32_t rop = r.u32(0);
                qint64 at = 4;
                double sh = 0, sw = 0;
                if (stretch) sh = r.i16(at), sw = r.i16(at + 2), at += 4;
                const double sy = r.i16(at), sx = r.i16(at + 2);
                at += 4;
                if (noBitmap) at += 2;
                const double dh = r.i16(at), dw = r.i16(at + 2), dy = r.i16(at + 4),
                             dx = r.i16(at + 6);
                at += 8;
                if (!stretch) sw = dw, sh = dh;
                if (noBitmap) {
                    p.Blit(QImage(), QRectF(dx, dy, dw, dh), QRectF(), rop);
                    break;
                }
                const Bytes dib = r.slice(at, r.size() - at);
                if (dib.size() < 12) FailShort();
                const qint64 infoSize = Player::DibInfoSize(dib);
                if (infoSize > dib.size()) FailShort();
                const QByteArray info = dib.copy(0, infoSize);
                const QImage img = p.DecodeDib(info, dib.copy(infoSize, dib.size() - infoSize));
                if (img.isNull()) break;
                p.Blit(img, QRectF(dx, dy, dw, dh),
                       Player::SourceRect(img, sx, sy, sw, sh, Player::BottomUp(info)), rop);
                break;
            }
            case 0x0F43: {  // STRETCHDIB
                const uint32_t rop = r.u32(0);
                const double sh = r.i16(6), sw = r.i16(8), sy = r.i16(10), sx = r.i16(12);
                const double dh = r.i16(14), dw = r.i16(16), dy = r.i16(18), dx = r.i16(20);
                const Bytes dib = r.slice(22, r.size() - 22);
                if (dib.size() < 12) FailShort();
                const qint64 infoSize = Player::DibInfoSize(dib);
                if (infoSize > dib.size()) FailShort();
                const QByteArray info = dib.copy(0, infoSize);
                const QImage img = p.DecodeDib(info, dib.copy(infoSize, dib.size() - infoSize));
                if (img.isNull()) break;
                p.Blit(img, QRectF(dx, dy, dw, dh),
                       Player::SourceRect(img, sx, sy, sw, sh, Player::BottomUp(info)), rop);
                break;
            }
            default:
                break;  // records without a visible effect here
        }
        return true;
    });
    p.Finish();
    return image;
}

// ===========================================================================
// EMF

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

QPolygonF EmfPoints(const Bytes& r, qint64 off, qint64 count, bool small) {
    const qint64 each = small ? 4 : 8;
    if (count < 0 || count > r.size() / each || !r.has(off, count * each)) FailShort();
    QPolygonF pts;
    pts.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        if (small)
            pts.append(QPointF(r.i16(off + i * 4), r.i16(off + i * 4 + 2)));
        else
            pts.append(QPointF(r.i32(off + i * 8), r.i32(off + i * 8 + 4)));
    }
    return pts;
}

QRectF EmfRect(const Bytes& r, qint64 off) {
    return Player::Rect(r.i32(off), r.i32(off + 4), r.i32(off + 8), r.i32(off + 12));
}

QImage EmfDib(Player& p, const Bytes& r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits,
              QByteArray* info) {
    if (cbBmi == 0) return {};
    *info = r.copy(offBmi, cbBmi);
    return p.DecodeDib(*info, r.copy(offBits, cbBits));
}

QImage PlayEmf(const QByteArray& data, const PictureLimits& limits) {
    const Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    if (!f.has(0, 88) || f.u32(0) != 1 || f.u32(40) != kEmfSignature)
        Fail(QStringLiteral("Keine gültige EMF-Datei (Kopf unbekannt)."));
    const qint64 headerSize = f.u32(4);
    if (headerSize < 88 || headerSize > f.size())
        Fail(QStringLiteral("Der EMF-Kopf ist unvollständig."));
    const qint64 declared = f.u32(48);
    if (declared > f.size())
        Fail(QStringLiteral("Die EMF-Datei ist unvollständig (abgeschnitten)."));
    const qint64 end = declared >= headerSize ? declared : f.size();

    const QRectF bounds = QRectF(QPointF(f.i32(8), f.i32(12)), QPointF(f.i32(16), f.i32(20)));
    const QRectF frame = QRectF(QPointF(f.i32(24), f.i32(28)), QPointF(f.i32(32), f.i32(36)));
    const double devX = f.i32(72), devY = f.i32(76), mmX = f.i32(80), mmY = f.i32(84);

    // Reference-device pixels per 0.01 mm; 96 dpi when the header is odd.
    double refX = 96.0 / 2540, refY = 96.0 / 2540;
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0)
        refX = devX / (mmX * 100), refY = devY / (mmY * 100);

    double w, h;
    QTransform base;
    if (frame.width() > 0 && frame.height() > 0) {
        w = frame.width() * 96.0 / 2540;
        h = frame.height() * 96.0 / 2540;
        const double fx = frame.left() * refX, fy = frame.top() * refY;
        const double fw = frame.width() * refX, fh = frame.height() * refY;
        if (!(fw > 0) || !(fh > 0))
            Fail(QStringLiteral("Die EMF-Datei hat einen ungültigen Rahmen."));
        base = QTransform::fromTranslate(-fx, -fy) * QTransform::fromScale(w / fw, h / fh);
    } else if (bounds.width() >= 0 && bounds.height() >= 0) {
        w = bounds.width() + 1;
        h = bounds.height() + 1;
        base = QTransform::fromTranslate(-bounds.left(), -bounds.top());
    } else {
        Fail(QStringLiteral("Die EMF-Datei nennt keine Bildgröße."));
    }
    QImage image = MakeCanvas(w, h, limits);
    Player p(image, base, limits);
    std::unordered_map<uint32_t, GdiObject> objects;

    qint64 pos = 0;
    bool sawEof = false;
    while (pos + 8 <= end) {
        const uint32_t type = f.u32(pos);
        const qint64 size = f.u32(pos + 4);
        if (size < 8 || size % 4 != 0 || size > end - pos)
            Fail(QStringLiteral("Ein EMF-Datensatz reicht über das Dateiende hinaus."));
        const Bytes r = f.slice(pos, size);
        pos += size;
        switch (type) {
            case 1:
                break;  // header
            case 14:
                sawEof = true;
                break;
            case 9:
                p.dc.winExt = QPointF(r.i32(8), r.i32(12));
                break;
            case 10:
                p.dc.winOrg = QPointF(r.i32(8), r.i32(12));
                break;
            case 11:
                p.dc.vpExt = QPointF(r.i32(8), r.i32(12));
                break;
            case 12:
                p.dc.vpOrg = QPointF(r.i32(8), r.i32(12));
                break;
            case 31:    // SCALEVIEWPORTEXTEX
            case 32: {  // SCALEWINDOWEXTEX
                const double xNum = r.i32(8), xDen = r.i32(12), yNum = r.i32(16), yDen = r.i32(20);
                if (xDen == 0 || yDen == 0) break;
                QPointF& e = type == 32 ? p.dc.winExt : p.dc.vpExt;
                e = QPointF(e.x() * xNum / xDen, e.y() * yNum / yDen);
                break;
            }
            case 17: {
                const uint32_t m = r.u32(8);
                if (m >= MM_TEXT && m <= MM_ANISOTROPIC) p.dc.mapMode = int(m);
                break;
            }
            case 18:
                p.dc.bkMode = int(r.u32(8));
                break;
            case 19:
                p.dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
                break;
            case 22:
                p.dc.textAlign = int(r.u32(8));
                break;
            case 24:
                p.dc.textColor = ColorRef(r.u32(8));
                break;
            case 25:
                p.dc.bkColor = ColorRef(r.u32(8));
                break;
            case 57:
                p.dc.clockwise = r.u32(8) == 2;
                break;  // SETARCDIRECTION
            case 27:
                p.MoveTo(QPointF(r.i32(8), r.i32(12)));
                break;
            case 54:
                p.LineTo(QPointF(r.i32(8), r.i32(12)));
                break;
            case 33:
                p.Save();
                break;
            case 34:
                p.Restore(r.i32(8));
                break;
            case 35:    // SETWORLDTRANSFORM
            case 36: {  // MODIFYWORLDTRANSFORM
                const double m[6] = {r.f32(8),  r.f32(12), r.f32(16),
                                     r.f32(20), r.f32(24), r.f32(28)};
                bool ok = true;
                for (double v : m) ok = ok && Finite(v) && std::fabs(v) < 1e9;
                const QTransform x(m[0], m[1], m[2], m[3], m[4], m[5]);
                const uint32_t mode = type == 35 ? 4 : r.u32(32);
                if (mode == 1)
                    p.dc.world = QTransform();
                else if (!ok)
                    break;
                else if (mode == 2)
                    p.dc.world = x * p.dc.world;
                else if (mode == 3)
                    p.dc.world = p.dc.world * x;
                else if (mode == 4)
                    p.dc.world = x;
                break;
            }
            case 37: {  // SELECTOBJECT
                const uint32_t ih = r.u32(8);
                if (ih & 0x80000000u) {
                    StockObject(ih, p.dc);
                } else if (auto it = objects.find(ih); it != objects.end()) {
                    SelectObject(it->second, p.dc);
                }
                break;
            }
            case 40:
                objects.erase(r.u32(8));
                break;
            case 38: {  // CREATEPEN
                GdiObject o;
                o.kind = GdiObject::PenObj;
                const uint32_t style = r.u32(12);
                o.pen.style = int(style & 0x0F);
                o.pen.flags = int(style & 0xFF00);
                o.pen.width = r.i32(16);
                o.pen.color = ColorRef(r.u32(24));
                objects[r.u32(8)] = o;
                break;
            }
            case 95: {  // EXTCREATEPEN
                GdiObject o;
                o.kind = GdiObject::PenObj;
                const uint32_t style = r.u32(28);
                o.pen.style = int(style & 0x0F);
                o.pen.flags = int(style & 0xFF00);
                // Cosmetic pens are one pixel whatever their width says.
                o.pen.width = (style & 0x10000) ? double(r.u32(32)) : 0;
                if (r.u32(36) == BS_NULL) o.pen.style = PS_NULL;
                o.pen.color = ColorRef(r.u32(40));
                objects[r.u32(8)] = o;
                break;
            }
            case 39: {  // CREATEBRUSHINDIRECT
                GdiObject o;
                o.kind = GdiObject::BrushObj;
                o.brush.style = int(r.u32(12));
                o.brush.color = ColorRef(r.u32(16));
                o.brush.hatch = int(r.u32(20));
                objects[r.u32(8)] = o;
                break;
            }
            case 93:    // CREATEMONOBRUSH
            case 94: {  // CREATEDIBPATTERNBRUSHPT
                GdiObject o;
                o.kind = GdiObject::BrushObj;
                o.brush.style = BS_DIBPATTERNPT;
                o.brush.color = Qt::black;
                QByteArray info;
                o.brush.pattern = EmfDib(p, r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), &info);
                objects[r.u32(8)] = o;
                break;
            }
            case 82: {  // EXTCREATEFONTINDIRECTW
                GdiObject o;
                o.kind = GdiObject::FontObj;
                o.font.height = r.i32(12);
                o.font.escapement = r.i32(20);
                o.font.weight = r.i32(28);
                o.font.italic = r.u8(32);
                o.font.underline = r.u8(33);
                o.font.strikeout = r.u8(34);
                if (r.has(40, 64)) {
                    QString face;
                    for (int i = 0; i < 32; ++i) {
                        const char16_t c = r.u16(40 + i * 2);
                        if (!c) break;
                        face.append(QChar(c));
                    }
                    o.font.face = face;
                }
                objects[r.u32(8)] = o;
                break;
            }
            case 48:    // SELECTPALETTE
            case 49:    // CREATEPALETTE
            case 50: {  // SETPALETTEENTRIES
                if (type == 49) objects[r.u32(8)] = GdiObject{GdiObject::Other, {}, {}, {}};
                break;
            }
            case 2:
            case 85:
                p.PolyBezier(EmfPoints(r, 28, r.u32(24), type == 85), false);
                break;
            case 3:
            case 86:
                p.Polygon(EmfPoints(r, 28, r.u32(24), type == 86));
                break;
            case 4:
            case 87:
                p.Polyline(EmfPoints(r, 28, r.u32(24), type == 87));
                break;
            case 5:
            case 88:
                p.PolyBezier(EmfPoints(r, 28, r.u32(24), type == 88), true);
                break;
            case 6:
            case 89:
                p.PolylineTo(EmfPoints(r, 28, r.u32(24), type == 89));
                break;
            case 7:
            case 8:
            case 90:
            case 91: {  // POLYPOLYLINE, POLYPOLYGON (32 and 16 bit)
                const bool small = type >= 90;
                const qint64 n = r.u32(24), total = r.u32(28);
                if (n > r.size() / 4 || !r.has(32, n * 4)) FailShort();
                qint64 at = 32 + n * 4;
                const QPolygonF all = EmfPoints(r, at, total, small);
                std::vector<QPolygonF> polys;
                qint64 used = 0;
                for (qint64 i = 0; i < n; ++i) {
                    const qint64 count = r.u32(32 + i * 4);
                    if (count > total - used) FailShort();
                    polys.push_back(all.mid(used, count));
                    used += count;
                }
                if (type == 8 || type == 91) {
                    p.PolyPolygon(polys);
                } else {
                    for (const QPolygonF& poly : polys) p.Polyline(poly);
                }
                break;
            }
            case 42:
                p.Ellipse(EmfRect(r, 8));
                break;
            case 43:
                p.Rectangle(EmfRect(r, 8));
                break;
            case 44:
                p.RoundRect(EmfRect(r, 8), r.i32(24), r.i32(28));
                break;
            case 45:
            case 46:
            case 47:
            case 55: {
                const Player::ArcKind kind = type == 45   ? Player::Arc
                                             : type == 46 ? Player::Chord
                                             : type == 47 ? Player::Pie
                                                          : Player::ArcTo;
                p.ArcShape(kind, EmfRect(r, 8), QPointF(r.i32(24), r.i32(28)),
                           QPointF(r.i32(32), r.i32(36)));
                break;
            }
            case 15:
                p.Pixel(QPointF(r.i32(8), r.i32(12)), ColorRef(r.u32(16)));
                break;
            case 83:    // EXTTEXTOUTA
            case 84: {  // EXTTEXTOUTW
                const QPointF ref(r.i32(36), r.i32(40));
                const qint64 n = r.u32(44), off = r.u32(48);
                const int options = int(r.u32(52));
                const QRectF rect = EmfRect(r, 56);
                QString text;
                if (n > 0) {
                    if (type == 84) {
                        if (n > r.size() / 2) FailShort();
                        const uchar* s = r.at(off, n * 2);
                        text.resize(n);
                        for (qint64 i = 0; i < n; ++i)
                            text[i] = QChar(qFromLittleEndian<quint16>(s + i * 2));
                    } else {
                        text = FromCp1252(r.at(off, n), n);
                    }
                }
                p.Text(ref, text, options, &rect);
                break;
            }
            case 30:
                p.IntersectClip(EmfRect(r, 8));
                break;
            case 29:
                p.ExcludeClip(EmfRect(r, 8));
                break;
            case 26:
                p.OffsetClip(QPointF(r.i32(8), r.i32(12)));
                break;
            case 75: {  // EXTSELECTCLIPRGN
                const qint64 cb = r.u32(8);
                const int mode = int(r.u32(12));
                if (cb == 0) {
                    if (mode == 5) p.ResetClip();
                    break;
                }
                const Bytes rgn = r.slice(16, cb);
                const qint64 count = rgn.u32(8);
                if (count > rgn.size() / 16 || !rgn.has(32, count * 16)) FailShort();
                QRegion region;
                for (qint64 i = 0; i < count && i < kMaxClipRects; ++i) {
                    const qint64 at = 32 + i * 16;
                    // Far-out coordinates are clamped so that widths fit in an int.
                    const auto c = [&](qint64 off, int adjust) {
                        return int(std::clamp<qint64>(qint64(rgn.i32(off)) + adjust, -kClampCoord,
                                                      kClampCoord));
                    };
                    const QRect rc(QPoint(c(at, 0), c(at + 4, 0)),
                                   QPoint(c(at + 8, -1), c(at + 12, -1)));
                    if (rc.isValid()) region += rc;
                }
                p.CombineClip(region, mode);
                break;
            }
            case 59:
                p.BeginPath();
                break;
            case 60:
                p.EndPath();
                break;
            case 61:
                p.CloseFigure();
                break;
            case 62:
                p.UsePath(true, false);
                break;
            case 63:
                p.UsePath(true, true);
                break;
            case 64:
                p.UsePath(false, true);
                break;
            case 67:
                p.ClipToPath(int(r.u32(8)));
                break;
            case 68:
                p.AbortPath();
                break;
            case 76:    // BITBLT
            case 77: {  // STRETCHBLT
                const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
                const uint32_t rop = r.u32(40);
                const double sx = r.i32(44), sy = r.i32(48);
                const qint64 offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92),
                             cbBits = r.u32(96);
                QByteArray info;
                const QImage img = EmfDib(p, r, offBmi, cbBmi, offBits, cbBits, &info);
                if (cbBmi == 0) {
                    p.Blit(QImage(), dest, QRectF(), rop);
                    break;
                }
                if (img.isNull()) break;
                const double sw = type == 77 ? r.i32(100) : dest.width();
                const double sh = type == 77 ? r.i32(104) : dest.height();
                p.Blit(img, dest, Player::SourceRect(img, sx, sy, sw, sh, Player::BottomUp(info)),
                       rop);
                break;
            }
            case 80:    // SETDIBITSTODEVICE
            case 81: {  // STRETCHDIBITS
                const double dx = r.i32(24), dy = r.i32(28), sx = r.i32(32), sy = r.i32(36),
                             sw = r.i32(40), sh = r.i32(44);
                const qint64 offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56),
                             cbBits = r.u32(60);
                const uint32_t rop = type == 81 ? r.u32(68) : uint32_t(Player::SRCCOPY);
                const double dw = type == 81 ? r.i32(72) : sw;
                const double dh = type == 81 ? r.i32(76) : sh;
                QByteArray info;
                const QImage img = EmfDib(p, r, offBmi, cbBmi, offBits, cbBits, &info);
                if (img.isNull()) break;
                p.Blit(img, QRectF(dx, dy, dw, dh),
                       Player::SourceRect(img, sx, sy, sw, sh, Player::BottomUp(info)), rop);
                break;
            }
            default:
                break;
        }
        if (sawEof) break;
    }
    p.Finish();
    return image;
}

}  // namespace

bool LooksLikeEmf(const QByteArray& data) {
    const Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    return f.has(0, 44) && f.u32(0) == 1 && f.u32(40) == kEmfSignature;
}

bool LooksLikeWmf(const QByteArray& data) {
    const Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    if (f.has(0, 4) && f.u32(0) == kPlaceableKey) return true;
    return f.has(0, 4) && (f.u16(0) == 1 || f.u16(0) == 2) && f.u16(2) == 9;
}

QImage RenderWmf(const QByteArray& data, const PictureLimits& limits) {
    return PlayWmf(data, limits);
}

QImage RenderEmf(const QByteArray& data, const PictureLimits& limits) {
    return PlayEmf(data, limits);
}

QImage RenderMetafile(const QByteArray& data, const PictureLimits& limits) {
    if (LooksLikeEmf(data)) return PlayEmf(data, limits);
    if (LooksLikeWmf(data)) return PlayWmf(data, limits);
    throw PictureFormatError(QStringLiteral("Weder eine WMF- noch eine EMF-Datei."));
}

}  // namespace platform
