/*
 * Carries out drawing calls on one QImage, using the pens, brushes, fonts, mapping and clip held
 * in dc. Shapes arrive in logical coordinates and are mapped to canvas pixels by Full(); while a
 * path is open they are collected in path_, otherwise they are checked for sane coordinates and
 * painted. Shapes, text and image blits are charged to a common budget by Spend and dropped once
 * it is used up. A path has to be closed for recording before UsePath or ClipToPath will consume
 * it. The free functions at the end create the canvas and change or fill the objects that dc
 * holds.
 */
#include "platform/metafile_player.h"

#include <QBitmap>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <algorithm>

namespace platform::metafile {
namespace {

// The entry of `table` at `index`; `fallback` for an index outside it.
template <typename T, size_t N>
T Pick(const T (&table)[N], int index, T fallback) {
    return index >= 0 && size_t(index) < N ? table[index] : fallback;
}

}  // namespace

// Builds the logical-to-page mapping for the current map mode at 96 dpi. The metric and English
// modes have fixed scales with y pointing up, hence the negative sy: 254 units of MM_LOMETRIC are
// 25.4 mm, or 96 pixels. They ignore the extents but still use the origins. Other modes keep a
// scale of 1.
QTransform Player::Page() const {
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
            // A window extent of 0 counts as 1 to avoid dividing by zero.
            const double wx = dc.winExt.x() ? dc.winExt.x() : 1;
            const double wy = dc.winExt.y() ? dc.winExt.y() : 1;
            sx = dc.vpExt.x() / wx;
            sy = dc.vpExt.y() / wy;
            if (dc.mapMode == MM_ISOTROPIC) {
                // Both axes take the smaller scale but keep their own sign. A 1000 by 1000 window
                // on a 200 by -100 viewport gives 0.2 and -0.1, which become 0.1 and -0.1.
                const double m = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            // A zero scale would flatten the drawing to a line and make the transform impossible
            // to invert, which Text needs for the current position.
            if (sx == 0) sx = 1;
            if (sy == 0) sy = 1;
            break;
        }
        default:
            break;
    }
    // The translation puts the window origin on the viewport origin: with window origin 100, scale
    // 0.5 and viewport origin 10 it is -40, and 100 * 0.5 - 40 is 10 again.
    return QTransform(sx, 0, 0, sy, dc.vpOrg.x() - dc.winOrg.x() * sx,
                      dc.vpOrg.y() - dc.winOrg.y() * sy);
}

// Paths are stroked after mapping to pixels, so the width has to be scaled here as well.
QPen Player::MakePen() const {
    const Pen& p = dc.pen;
    if (p.style == PS_NULL) return QPen(Qt::NoPen);
    double w = p.width * Scale();
    if (!(w >= 1)) w = 1;  // also catches NaN
    // Twice the longer side of the canvas is the limit, 1600 for 800 by 600; it keeps absurd
    // widths away from the stroker.
    w = std::min(w, double(std::max(image_.width(), image_.height())) * 2);
    QPen pen(p.color, w);
    // Dashes by the pen style; end caps and joins by the extended pen's flags.
    static constexpr Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                               Qt::DashDotLine, Qt::DashDotDotLine};
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin};
    pen.setStyle(Pick(kDashes, p.style, Qt::SolidLine));
    // Bits 8 to 11 of the flags choose the cap and bits 12 to 15 the join: 0x2200 gives a flat cap
    // and a miter join. Values outside the tables fall back to round.
    pen.setCapStyle(Pick(kCaps, (p.flags >> 8) & 0xF, Qt::RoundCap));
    pen.setJoinStyle(Pick(kJoins, (p.flags >> 12) & 0xF, Qt::RoundJoin));
    return pen;
}

QBrush Player::MakeBrush() const {
    const Brush& b = dc.brush;
    switch (b.style) {
        case BS_SOLID:
            return QBrush(b.color);
        case BS_HATCHED: {
            static const Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                    Qt::FDiagPattern, Qt::BDiagPattern,
                                                    Qt::CrossPattern, Qt::DiagCrossPattern};
            return QBrush(b.color, Pick(kHatch, b.hatch, Qt::SolidPattern));
        }
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            // A pattern that could not be decoded is null, and the brush then paints its plain
            // colour.
            if (!b.pattern.isNull()) return QBrush(b.pattern);
            return QBrush(b.color);
        default:
            return QBrush(Qt::NoBrush);
    }
}

// Maps the path at the time of the call, so changing the transform later does not move parts
// already recorded. While a path is open, fill and stroke are ignored; UsePath decides about them
// later.
void Player::Draw(QPainterPath path, bool fill, bool stroke) {
    QPainterPath dev = Full().map(path);
    if (inPath_) {
        path_.addPath(dev);
        return;
    }
    if (!Sane(dev)) return;
    dev.setFillRule(dc.fillRule);
    FillStroke(dev, fill, stroke);
}

// Charges a flat 64 plus the visible area times factor: a 100 by 50 box on the canvas with factor
// 2 costs 10064. The flat part makes off-canvas shapes count too. A refusal takes nothing from the
// budget, so a cheaper call may still succeed.
bool Player::Spend(const QRectF& deviceBounds, double factor) {
    const QRectF hit = deviceBounds.intersected(QRectF(image_.rect()));
    const double cost = 64 + (hit.isValid() ? hit.width() * hit.height() : 0) * factor;
    if (budget_ < cost) return false;
    budget_ -= cost;
    return true;
}

// Expects a path already in canvas pixels. The control point rectangle is cheap to get and
// encloses the curves, which is enough for the charge.
void Player::FillStroke(const QPainterPath& dev, bool fill, bool stroke) {
    if (!Spend(dev.controlPointRect(), 2)) return;
    if (fill && dc.brush.style != BS_NULL) {
        // A hatch brush leaves the gaps between its lines unpainted, so in opaque mode the
        // background colour goes down first.
        if (dc.brush.style == BS_HATCHED && dc.bkMode == OPAQUE) painter_.fillPath(dev, dc.bkColor);
        painter_.fillPath(dev, MakeBrush());
    }
    // The outline comes after the fill so that it stays on top of it.
    if (stroke && dc.pen.style != PS_NULL) painter_.strokePath(dev, MakePen());
}

void Player::Polygon(const QPolygonF& pts) {
    if (pts.size() < 2) return;
    QPainterPath p;
    p.addPolygon(pts);
    // Closes the outline even when the last point differs from the first.
    p.closeSubpath();
    Draw(p, true, true);
}

void Player::PolyPolygon(const std::vector<QPolygonF>& polys) {
    // One common path lets the fill rule work across the polygons; with odd-even filling an inner
    // ring becomes a hole.
    QPainterPath p;
    for (const QPolygonF& poly : polys) {
        if (poly.size() < 2) continue;
        p.addPolygon(poly);
        p.closeSubpath();
    }
    Draw(p, true, true);
}

// Consumes points in threes: two control points and an end point. Without the current position the
// first point is the start, so 7 points make two curves.
void Player::PolyBezier(const QPolygonF& pts, bool fromCurrent) {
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
        // Draw would add this as a separate subpath; PathContinue is used for pieces that carry on
        // from the current position, so that a figure can later be closed and filled as a whole.
        PathContinue(p);
        return;
    }
    Draw(p, false, true);
}

void Player::PolylineTo(const QPolygonF& pts) {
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

void Player::LineTo(QPointF p) {
    if (inPath_) {
        // An empty path has no starting point yet, so the current position supplies it. path_ is
        // kept in canvas pixels and dc.cur in logical units, hence the mapping here but not two
        // lines further on.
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

void Player::ArcShape(ArcKind kind, const QRectF& r, QPointF start, QPointF end) {
    // Also protects the divisions by the radii below.
    if (r.width() <= 0 || r.height() <= 0) return;
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    auto angle = [&](QPointF p) {
        // Dividing by the radii turns the ellipse into a circle, which gives the angle that arcTo
        // expects. Qt counts counter-clockwise while y grows downwards, hence the minus: in a 200
        // by 100 box the middle of the right edge is 0 degrees and the middle of the top edge 90.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double a1 = angle(start), a2 = angle(end);
    // Arcs run counter-clockwise on the finished picture unless the file
    // asks otherwise; a mirrored mapping reverses the logical direction.
    bool ccw = !dc.clockwise;
    // A map mode with y pointing up, such as MM_LOMETRIC, has a negative determinant unless
    // another transform flips it back.
    if (Full().determinant() < 0) ccw = !ccw;
    double sweep;
    if (ccw) {
        // Adding 720 keeps the argument of fmod positive: from 90 to -90 gives 540 and so a sweep
        // of 180. Equal angles give 0, which stands for the full ellipse. The clockwise branch
        // does the same with a negative sweep.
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
        // Starts at the arc's first point; a bare arcTo would draw a line to it from the path's
        // origin. For ArcTo such a line is wanted, but from the current position.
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
    // The current position moves to the end of the arc, still in logical units because the path is
    // not mapped yet.
    if (kind == ArcTo) dc.cur = p.currentPosition();
    Draw(p, kind == Chord || kind == Pie, true);
}

// Paints one canvas pixel whatever the scale, directly and without joining an open path.
void Player::Pixel(QPointF p, QColor color) {
    const QPointF d = Map(p);
    if (!(d.x() >= 0 && d.y() >= 0 && d.x() < image_.width() && d.y() < image_.height()))
        return;  // also NaN
    const int x = int(std::floor(d.x())), y = int(std::floor(d.y()));
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        painter_.fillRect(QRect(x, y, 1, 1), color);
}

// Scales the logical height to pixels. The height before the cell correction is returned through
// pixelSize, which Text uses to estimate its cost.
QFont Player::MakeFont(double* pixelSize) const {
    const Font& f = dc.font;
    QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
    double px = std::fabs(f.height * ScaleY());
    // A height of 0 asks for a default, taken as 16 logical units; other heights that are not
    // finite or come out below one pixel become 1.
    if (!Finite(px) || px < 1) px = f.height == 0 ? 16 * ScaleY() : 1;
    const double cap = std::min(4096.0, double(std::max(image_.width(), image_.height())) * 2);
    px = std::clamp(px, 1.0, std::max(1.0, cap));
    font.setPixelSize(std::max(1, int(std::lround(px))));
    if (f.height > 0) {
        // A positive height is the cell height, which includes the leading.
        const QFontMetricsF fm(font);
        const double cell = fm.ascent() + fm.descent();
        // The font set at px has the cell height just measured, so the size is corrected by the
        // ratio: 20 wanted and 23 measured gives 400 / 23, rounded to 17.
        if (cell > 0) font.setPixelSize(int(std::lround(std::clamp(px * px / cell, 1.0, 4096.0))));
    }
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    *pixelSize = px;
    return font;
}

// Order matters here: the opaque box is filled first, then the text is placed, charged, clipped,
// rotated and drawn, and last the current position moves on. Text is not recorded in an open path.
void Player::Text(QPointF ref, QString text, int options, const QRectF* rect) {
    if (inPath_) return;
    if (text.size() > kMaxTextChars) text.truncate(kMaxTextChars);
    const QTransform full = Full();
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        QPainterPath rp;
        rp.addRect(*rect);
        const QPainterPath dev = full.map(rp);
        // Done before the test for empty text, because a record without characters can still ask
        // for its box to be filled.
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
    // Alignment is a field of several bits, so it is masked and compared as a whole; TA_CENTER
    // contains the bit of TA_RIGHT. A width of 80 shifts centred text by -40.
    const int h = dc.textAlign & 6;
    if (h == TA_CENTER)
        x = -width / 2;
    else if (h == TA_RIGHT)
        x = -width;
    // drawText positions the baseline, so top alignment moves down by the ascent and bottom
    // alignment up by the descent.
    const int v = dc.textAlign & 24;
    if (v == TA_BASELINE)
        y = 0;
    else if (v == TA_BOTTOM)
        y = -fm.descent();
    else
        y = fm.ascent();

    // The charged box reaches one width to either side of the reference point, which covers the
    // three horizontal alignments.
    if (!Spend(QRectF(at.x() - width, at.y() - px * 2, width * 2, px * 4))) return;
    painter_.save();
    if (rect && (options & ETO_CLIPPED)) {
        QPainterPath rp;
        rp.addRect(*rect);
        const QPainterPath dev = full.map(rp);
        // Intersecting keeps the file's own clip in force; the restore below removes this extra
        // one.
        if (Sane(dev)) painter_.setClipPath(dev, Qt::IntersectClip);
    }
    painter_.translate(at);
    // Escapement is in tenths of a degree counter-clockwise and QPainter rotates clockwise, so 900
    // becomes -90 and the text runs upwards. After the translation the rotation turns about the
    // reference point.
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
        // The new position is known in pixels but dc.cur is logical, so it is mapped back; if the
        // transform cannot be inverted, the position stays.
        const QTransform inv = full.inverted(&ok);
        if (ok) dc.cur = inv.map(at + QPointF(width, 0));
    }
}

// Puts a 14-byte BMP file header in front of the DIB and lets Qt's reader decode it. info must
// hold the header with its masks and colour table, since the pixel offset is computed from its
// size. Unsupported or oversized pictures give a null image.
QImage Player::DecodeDib(const QByteArray& info, const QByteArray& bits) const {
    if (info.size() < 12) return {};
    const Bytes b(reinterpret_cast<const uchar*>(info.constData()), info.size());
    const uint32_t hsize = b.u32(0);
    qint64 w = 0, h = 0;
    int bpp = 0;
    uint32_t compression = 0;
    if (hsize == 12) {
        w = b.u16(4), h = b.u16(6), bpp = b.u16(10);
    } else if (hsize >= 40 && b.has(0, 40)) {
        w = b.i32(4), h = b.i32(8), bpp = b.u16(14);
        compression = b.u32(16);
        if (compression == 4 || compression == 5) return {};  // embedded JPEG/PNG
    } else {
        return {};
    }
    // A negative height marks rows stored top down; the checks need the magnitude alone.
    h = std::abs(h);
    if (w <= 0 || h <= 0 || w > limits_.maxSide || h > limits_.maxSide || w * h > limits_.maxPixels)
        return {};
    // Qt's reader leaves the rows it finds no bits for uninitialised: bits missing from an
    // uncompressed DIB are zero instead.
    qint64 missing = 0;
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && bpp > 0 && bpp <= 32)
        missing = std::max<qint64>(0, (w * bpp + 31) / 32 * 4 * h - bits.size());
    // Rows are padded to 32 bits: 10 pixels of 24 bits need 240 bits, so 8 words or 32 bytes. Five
    // rows need 160 bytes, and with 100 present 60 are missing. Run-length data has no size that
    // follows from the dimensions and is left out.
    QByteArray file;
    file.reserve(14 + info.size() + bits.size() + missing);
    file.append("BM");
    const auto put32 = [&file](quint32 v) {
        char buf[4];
        qToLittleEndian(v, buf);
        file.append(buf, 4);
    };
    put32(quint32(14 + info.size() + bits.size() + missing));
    put32(0);
    // Offset of the pixels from the start of the file; a bare 40-byte header gives 54.
    put32(quint32(14 + info.size()));
    file.append(info);
    file.append(bits);
    file.append(missing, '\0');
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage img = reader.read();
    return img;
}

// Computes how many bytes precede the pixels: header, colour masks and colour table. A 40-byte
// header with 8 bits per pixel and no stated colour count gives 40 + 256 * 4 = 1064. The older
// 12-byte header has 3-byte table entries.
qint64 Player::DibInfoSize(const Bytes& dib) {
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
    // The masks follow a 40-byte header separately, 4 bytes apiece; larger headers already contain
    // them.
    if (hsize == 40 && compression == 3) masks = 12;
    if (hsize == 40 && compression == 6) masks = 16;
    return hsize + masks + colors * 4;
}

// A null source means a fill by raster operation, limited to black, white and the brush; other
// operations draw nothing then. With a source, the part named by from is drawn into dest. Neither
// is recorded in an open path.
void Player::Blit(const QImage& src, QRectF dest, QRectF from, uint32_t rop) {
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
        // A negative destination size asks for mirroring. The part is cut out first because from
        // refers to the unmirrored image; afterwards it is the whole of the new one. A destination
        // at 100 with width -50 becomes 50 to 100.
        img = img.copy(from.toAlignedRect()).mirrored(flipX, flipY);
        from = QRectF(img.rect());
        dest = dest.normalized();
    }
    QPainterPath p;
    p.addRect(dest);
    if (!Sane(Full().map(p))) return;
    if (!Spend(Full().mapRect(dest))) return;
    painter_.save();
    // The image is drawn in logical coordinates, unlike paths, which are mapped beforehand; save
    // and restore confine the transform and the composition mode to this call.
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

// The clip is made of pixel rectangles, so a rotated rectangle is represented by its bounding box.
// Unusable coordinates give the whole canvas.
QRegion Player::DeviceRegion(const QRectF& logical) const {
    QPainterPath p;
    p.addRect(logical);
    const QPainterPath dev = Full().map(p);
    if (!Sane(dev)) return QRegion(image_.rect());
    return QRegion(dev.boundingRect().toAlignedRect());
}

void Player::OffsetClip(QPointF delta) {
    if (!dc.clipped) return;
    // Subtracting the mapped origin removes the translation, so that the delta is scaled and
    // rotated but not shifted.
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

void Player::CombineClip(const QRegion& deviceUnits, int mode) {
    QRegion r;
    for (const QRect& rect : deviceUnits) {
        const QRectF m = base_.mapRect(QRectF(rect));
        if (!Finite(m.left()) || std::fabs(m.left()) > kCoordLimit ||
            std::fabs(m.right()) > kCoordLimit || std::fabs(m.top()) > kCoordLimit ||
            std::fabs(m.bottom()) > kCoordLimit)
            continue;
        r += m.toAlignedRect();
        // Too many rectangles abandon the whole operation, and the previous clip stays.
        if (r.rectCount() > kMaxClipRects) return;
    }
    // Without a clip the whole canvas is the region to combine with, so that subtracting from it
    // works as expected.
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

void Player::Restore(int n) {
    // Negative: relative to the newest state; positive: absolute index.
    qint64 target = n < 0 ? qint64(saved_.size()) + n : qint64(n) - 1;
    // With three saved states, -1 gives index 2, the newest, and 1 gives index 0. A request of 0
    // or one out of range changes nothing.
    if (target < 0 || target >= qint64(saved_.size())) return;
    dc = saved_[size_t(target)];
    // The restored state and those saved after it are removed from the stack. The painter keeps
    // its own clip, so it has to be set again from dc.
    saved_.resize(size_t(target));
    ApplyClip();
}

void Player::UsePath(bool fill, bool stroke) {
    if (inPath_) return;
    QPainterPath p = path_;
    // The path is used up even when nothing gets drawn. It is already in canvas pixels, which is
    // why it goes to FillStroke and not to Draw, where it would be mapped a second time.
    path_ = QPainterPath();
    if (p.isEmpty() || !Sane(p)) return;
    p.setFillRule(dc.fillRule);
    FillStroke(p, fill, stroke);
}

void Player::ClipToPath(int mode) {
    if (inPath_ || path_.isEmpty() || !Sane(path_)) return;
    QPainterPath p = path_;
    path_ = QPainterPath();
    // Regions are rectangles; a polygonal path clips by its outline
    // scan-converted to a mask.
    const QRect bounds = p.boundingRect().toAlignedRect().intersected(image_.rect());
    if (bounds.isEmpty()) {
        // A path without visible area is an empty region: intersecting or copying leaves nothing
        // visible, while the other modes would not change the clip.
        if (mode == 1 || mode == 5) SetClip(QRegion());
        return;
    }
    QImage mask(bounds.size(), QImage::Format_Mono);
    mask.fill(0);
    {
        // The painter is confined to a block so that it has finished with the mask before the
        // region is made from it. The mask covers just the visible bounds, so the path is shifted
        // to its corner here and the region shifted back later.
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

// Stock objects of GDI, addressed by index | 0x80000000 in EMF.
bool StockObject(uint32_t index, DcState& dc) {
    // Masking the top bit lets a plain index work as well as an EMF handle. An unknown index
    // returns false and leaves the context untouched.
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
            // Width 0 is raised to one pixel by MakePen, whatever the scale.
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

// Copies the object by value, so the table entry may be deleted or replaced while the selection
// lives on. Kinds that are not drawn with, such as palettes, are ignored.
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
    // Non-finite sizes are out by now, and the cap of 1e9 keeps the rounding and the later product
    // within 64 bits. A size of 0.3 still gives one pixel.
    const qint64 iw = std::max<qint64>(1, std::llround(std::min(w, 1e9)));
    const qint64 ih = std::max<qint64>(1, std::llround(std::min(h, 1e9)));
    if (iw > limits.maxSide || ih > limits.maxSide || iw * ih > limits.maxPixels)
        Fail(QStringLiteral("Das Bild ist zu groß (%1 × %2 Punkte).").arg(iw).arg(ih));
    QImage img(int(iw), int(ih), QImage::Format_RGB32);
    if (img.isNull()) Fail(QStringLiteral("Für das Bild ist nicht genug Speicher frei."));
    img.fill(Qt::white);
    return img;
}

// Reads a font description with 16-bit fields. The style bytes and the face name may be cut off at
// the end of the record: missing flags count as off, and a missing name leaves the default.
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
        // The name ends at a zero byte or where the available bytes end, so it needs no
        // terminator.
        qint64 len = 0;
        while (len < n && s[len]) ++len;
        f.face = FromCp1252(s, len);
    }
    return f;
}

}  // namespace platform::metafile
