// Enhanced metafiles: the header, the record walk, and each record's effect on the player.
#include <QPointF>
#include <QRectF>
#include <unordered_map>
#include <vector>

#include "platform/metafile_player.h"

namespace platform::metafile {
namespace {

// Reads count points starting at off, stored as 16-bit pairs (4 bytes a point) or 32-bit pairs (8
// bytes), and hands them on in logical units; the player does the mapping.
QPolygonF EmfPoints(const Bytes& r, qint64 off, qint64 count, bool small) {
    const qint64 each = small ? 4 : 8;
    // The count comes from the file, so it is compared with the record size by division before it
    // is multiplied or used to reserve memory. A 40-byte record of 16-bit points passes the first
    // test with up to 10 points, but behind offset 28 there is room for 3.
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

// Takes four consecutive signed 32-bit values from off, so the record must hold 16 bytes there.
QRectF EmfRect(const Bytes& r, qint64 off) {
    return Player::Rect(r.i32(off), r.i32(off + 4), r.i32(off + 8), r.i32(off + 12));
}

// Decodes the DIB that a record carries; both offsets count from the start of the record. The copy
// of the header goes out through info because the blit cases need it afterwards to find the row
// order. The result is null when the record has no DIB or when DecodeDib cannot read it, and
// callers that must tell these apart test cbBmi.
QImage EmfDib(Player& p, const Bytes& r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits,
              QByteArray* info) {
    if (cbBmi == 0) return {};
    *info = r.copy(offBmi, cbBmi);
    return p.DecodeDib(*info, r.copy(offBits, cbBits));
}

}  // namespace

// Works in two stages: the header gives the canvas size and the base transform, then the records
// are walked in file order and change the player's state or draw through it. Object handles live
// in a table local to this call.
QImage PlayEmf(const QByteArray& data, const PictureLimits& limits) {
    const Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    // The header fields read below end at byte 88, so this one test covers them. LooksLikeEmf is
    // content with 44 bytes, which means that data it accepts can still be refused here.
    if (!f.has(0, 88) || f.u32(0) != emf::kHeader || f.u32(40) != emf::kSignature)
        Fail(QStringLiteral("Keine gültige EMF-Datei (Kopf unbekannt)."));
    const qint64 headerSize = f.u32(4);
    if (headerSize < 88 || headerSize > f.size())
        Fail(QStringLiteral("Der EMF-Kopf ist unvollständig."));
    // A declared length beyond the data means a truncated file. One smaller than the header, such
    // as 0, is ignored and the walk runs to the end of the data; otherwise bytes behind the
    // declared length are left alone.
    const qint64 declared = f.u32(48);
    if (declared > f.size())
        Fail(QStringLiteral("Die EMF-Datei ist unvollständig (abgeschnitten)."));
    const qint64 end = declared >= headerSize ? declared : f.size();

    // The bounds are in pixels of the reference device, the frame in 0.01 mm.
    const QRectF bounds = QRectF(QPointF(f.i32(8), f.i32(12)), QPointF(f.i32(16), f.i32(20)));
    const QRectF frame = QRectF(QPointF(f.i32(24), f.i32(28)), QPointF(f.i32(32), f.i32(36)));
    const double devX = f.i32(72), devY = f.i32(76), mmX = f.i32(80), mmY = f.i32(84);

    // Reference-device pixels per 0.01 mm; 96 dpi when the header is odd.
    double refX = 96.0 / 2540, refY = 96.0 / 2540;
    // A device 1024 pixels and 320 mm wide gives 1024 / 32000 = 0.032 pixels per 0.01 mm. All four
    // values must be positive, or the 96 dpi default stays for both axes.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0)
        refX = devX / (mmX * 100), refY = devY / (mmY * 100);

    double w, h;
    QTransform base;
    // The frame is preferred because it states a physical size: 2540 units are 25.4 mm and become
    // 96 pixels, whatever the reference device was.
    if (frame.width() > 0 && frame.height() > 0) {
        w = frame.width() * 96.0 / 2540;
        h = frame.height() * 96.0 / 2540;
        const double fx = frame.left() * refX, fy = frame.top() * refY;
        const double fw = frame.width() * refX, fh = frame.height() * refY;
        if (!(fw > 0) || !(fh > 0))
            Fail(QStringLiteral("Die EMF-Datei hat einen ungültigen Rahmen."));
        // QTransform products apply the left factor first, so the frame's corner moves to the
        // origin before scaling. With 0.032 pixels per unit, a frame 2540 wide covers 81.28 device
        // pixels and is scaled by 96 / 81.28, about 1.18, to fill the canvas.
        base = QTransform::fromTranslate(-fx, -fy) * QTransform::fromScale(w / fw, h / fh);
    } else if (bounds.width() >= 0 && bounds.height() >= 0) {
        // The bounds include their last pixel: 0 to 99 is 100 pixels wide. That is why a width of
        // 0 is accepted above and 1 is added here.
        w = bounds.width() + 1;
        h = bounds.height() + 1;
        base = QTransform::fromTranslate(-bounds.left(), -bounds.top());
    } else {
        Fail(QStringLiteral("Die EMF-Datei nennt keine Bildgröße."));
    }
    // MakeCanvas refuses sizes beyond the limits, so this comes before any record is played.
    QImage image = MakeCanvas(w, h, limits);
    Player p(image, base, limits);
    // Keyed by the handle stored in the records. Creating an object under a handle already in use
    // replaces the old entry.
    std::unordered_map<uint32_t, GdiObject> objects;

    // The walk starts at the header record itself, so its size passes the same checks as the
    // others; the switch then skips it.
    qint64 pos = 0;
    bool sawEof = false;
    while (pos + 8 <= end) {
        const uint32_t type = f.u32(pos);
        const qint64 size = f.u32(pos + 4);
        // A size of at least 8 guarantees that the loop advances; a size of 0 would repeat the
        // same record forever. Comparing with end - pos avoids adding an unchecked size to the
        // position.
        if (size < 8 || size % 4 != 0 || size > end - pos)
            Fail(QStringLiteral("Ein EMF-Datensatz reicht über das Dateiende hinaus."));
        // Offsets in the cases below count from the start of the record, including its type and
        // size, so the first parameter is at 8. Reads are checked against this slice, not against
        // the whole file.
        const Bytes r = f.slice(pos, size);
        // Advancing before the switch lets a case leave early with break and still go on to the
        // next record.
        pos += size;
        switch (type) {
            case emf::kHeader:
                break;  // header
            case emf::kEof:
                sawEof = true;
                break;
            case emf::kSetWindowExtEx:
                p.dc.winExt = QPointF(r.i32(8), r.i32(12));
                break;
            case emf::kSetWindowOrgEx:
                p.dc.winOrg = QPointF(r.i32(8), r.i32(12));
                break;
            case emf::kSetViewportExtEx:
                p.dc.vpExt = QPointF(r.i32(8), r.i32(12));
                break;
            case emf::kSetViewportOrgEx:
                p.dc.vpOrg = QPointF(r.i32(8), r.i32(12));
                break;
            case emf::kScaleViewportExtEx:
            case emf::kScaleWindowExtEx: {
                const double xNum = r.i32(8), xDen = r.i32(12), yNum = r.i32(16), yDen = r.i32(20);
                // A zero denominator leaves the extent as it was. Otherwise the arithmetic is in
                // doubles, so an extent of 5 scaled by 1/2 becomes 2.5 and not 2.
                if (xDen == 0 || yDen == 0) break;
                QPointF& e = type == emf::kScaleWindowExtEx ? p.dc.winExt : p.dc.vpExt;
                e = QPointF(e.x() * xNum / xDen, e.y() * yNum / yDen);
                break;
            }
            case emf::kSetMapMode: {
                const uint32_t m = r.u32(8);
                // An unknown mode keeps the previous one.
                if (m >= MM_TEXT && m <= MM_ANISOTROPIC) p.dc.mapMode = int(m);
                break;
            }
            case emf::kSetBkMode:
                p.dc.bkMode = int(r.u32(8));
                break;
            case emf::kSetPolyFillMode:
                p.dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
                break;
            case emf::kSetTextAlign:
                p.dc.textAlign = int(r.u32(8));
                break;
            case emf::kSetTextColor:
                p.dc.textColor = ColorRef(r.u32(8));
                break;
            case emf::kSetBkColor:
                p.dc.bkColor = ColorRef(r.u32(8));
                break;
            case emf::kSetArcDirection:
                // The direction is meant for the finished picture; ArcShape turns it round when
                // the mapping mirrors.
                p.dc.clockwise = r.u32(8) == 2;
                break;  // SETARCDIRECTION
            case emf::kMoveToEx:
                p.MoveTo(QPointF(r.i32(8), r.i32(12)));
                break;
            case emf::kLineTo:
                p.LineTo(QPointF(r.i32(8), r.i32(12)));
                break;
            case emf::kSaveDc:
                p.Save();
                break;
            case emf::kRestoreDc:
                p.Restore(r.i32(8));
                break;
            case emf::kSetWorldTransform:
            case emf::kModifyWorldTransform: {
                // The six floats are stored in the order of QTransform's constructor: the four
                // matrix elements row by row, then the translation. They can go in unchanged
                // because both sides multiply row vectors.
                const double m[6] = {r.f32(8),  r.f32(12), r.f32(16),
                                     r.f32(20), r.f32(24), r.f32(28)};
                bool ok = true;
                for (double v : m) ok = ok && Finite(v) && std::fabs(v) < 1e9;
                const QTransform x(m[0], m[1], m[2], m[3], m[4], m[5]);
                // A set record has no mode field, so reading offset 32 is limited to the modify
                // record; setting equals mode 4, replace.
                const uint32_t mode = type == emf::kSetWorldTransform ? 4 : r.u32(32);
                // Resetting to identity comes first because it does not use the matrix and must
                // work even when that is unusable. For the other modes a matrix with non-finite or
                // huge elements leaves the world transform alone. Mode 2 applies the new matrix
                // before the current one, mode 3 after it.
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
            case emf::kSelectObject: {
                const uint32_t ih = r.u32(8);
                // The top bit marks a stock object, which is not in the table. A handle that is
                // not found leaves the current selection in place.
                if (ih & 0x80000000u) {
                    StockObject(ih, p.dc);
                } else if (auto it = objects.find(ih); it != objects.end()) {
                    SelectObject(it->second, p.dc);
                }
                break;
            }
            case emf::kDeleteObject:
                // Deleting an object that is still selected does no harm to the drawing state,
                // because SelectObject copied it into the context.
                objects.erase(r.u32(8));
                break;
            case emf::kCreatePen:
                objects[r.u32(8)] = PenObject(r.u32(12), r.i32(16), ColorRef(r.u32(24)));
                break;
            case emf::kExtCreatePen: {
                const uint32_t style = r.u32(28);
                // Cosmetic pens are one pixel whatever their width says.
                GdiObject o = PenObject(style, (style & 0x10000) ? double(r.u32(32)) : 0,
                                        ColorRef(r.u32(40)));
                // A pen drawn with a null brush is invisible, so it becomes a null pen, which
                // MakePen and FillStroke already handle.
                if (r.u32(36) == BS_NULL) o.pen.style = PS_NULL;
                objects[r.u32(8)] = o;
                break;
            }
            case emf::kCreateBrushIndirect:
                objects[r.u32(8)] =
                    BrushObject(int(r.u32(12)), ColorRef(r.u32(16)), int(r.u32(20)));
                break;
            case emf::kCreateMonoBrush:
            case emf::kCreateDibPatternBrushPt: {
                QByteArray info;
                // Black is the fallback colour: MakeBrush uses it when the pattern could not be
                // decoded. The header copy in info is not needed afterwards.
                objects[r.u32(8)] =
                    BrushObject(BS_DIBPATTERNPT, Qt::black, 0,
                                EmfDib(p, r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), &info));
                break;
            }
            case emf::kExtCreateFontIndirectW: {
                GdiObject o;
                o.kind = GdiObject::FontObj;
                o.font.height = r.i32(12);
                o.font.escapement = r.i32(20);
                o.font.weight = r.i32(28);
                o.font.italic = r.u8(32);
                o.font.underline = r.u8(33);
                o.font.strikeout = r.u8(34);
                // The face name is 32 UTF-16 units, 64 bytes, and ends at the first zero or after
                // the last unit. In a shorter record the face keeps its default; MakeFont turns an
                // empty one into Arial.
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
            case emf::kSelectPalette:
            case emf::kCreatePalette:
            case emf::kSetPaletteEntries: {
                // Palettes are not applied, but a created one still takes its handle. Otherwise an
                // older pen or brush under that handle could be selected by mistake; SelectObject
                // ignores the kind Other.
                if (type == emf::kCreatePalette)
                    objects[r.u32(8)] = GdiObject{GdiObject::Other, {}, {}, {}};
                break;
            }
            case emf::kPolyBezier:
            case emf::kPolyBezier16:
                // The point records share one layout: bounds at 8, the count at 24, the points
                // from 28.
                p.PolyBezier(EmfPoints(r, 28, r.u32(24), type == emf::kPolyBezier16), false);
                break;
            case emf::kPolygon:
            case emf::kPolygon16:
                p.Polygon(EmfPoints(r, 28, r.u32(24), type == emf::kPolygon16));
                break;
            case emf::kPolyline:
            case emf::kPolyline16:
                p.Polyline(EmfPoints(r, 28, r.u32(24), type == emf::kPolyline16));
                break;
            case emf::kPolyBezierTo:
            case emf::kPolyBezierTo16:
                p.PolyBezier(EmfPoints(r, 28, r.u32(24), type == emf::kPolyBezierTo16), true);
                break;
            case emf::kPolylineTo:
            case emf::kPolylineTo16:
                p.PolylineTo(EmfPoints(r, 28, r.u32(24), type == emf::kPolylineTo16));
                break;
            case emf::kPolyPolyline:
            case emf::kPolyPolygon:
            case emf::kPolyPolyline16:
            case emf::kPolyPolygon16: {
                const bool small = type == emf::kPolyPolyline16 || type == emf::kPolyPolygon16;
                const qint64 n = r.u32(24), total = r.u32(28);
                // The number of polygons is bounded by the record size before the table of counts
                // at 32 is located. With two polygons the table takes 8 bytes and the points start
                // at 40.
                if (n > r.size() / 4 || !r.has(32, n * 4)) FailShort();
                qint64 at = 32 + n * 4;
                const QPolygonF all = EmfPoints(r, at, total, small);
                std::vector<QPolygonF> polys;
                qint64 used = 0;
                for (qint64 i = 0; i < n; ++i) {
                    const qint64 count = r.u32(32 + i * 4);
                    // Keeps used from passing total, so that mid stays inside the points read.
                    // Counts of 3 and 4 with a total of 7 take points 0 to 2 and 3 to 6.
                    if (count > total - used) FailShort();
                    polys.push_back(all.mid(used, count));
                    used += count;
                }
                // Polygons go to the player together because the fill rule has to see their
                // overlaps; polylines have no fill and can be drawn singly.
                if (type == emf::kPolyPolygon || type == emf::kPolyPolygon16) {
                    p.PolyPolygon(polys);
                } else {
                    for (const QPolygonF& poly : polys) p.Polyline(poly);
                }
                break;
            }
            case emf::kEllipse:
                p.Ellipse(EmfRect(r, 8));
                break;
            case emf::kRectangle:
                p.Rectangle(EmfRect(r, 8));
                break;
            case emf::kRoundRect:
                p.RoundRect(EmfRect(r, 8), r.i32(24), r.i32(28));
                break;
            case emf::kArc:
            case emf::kChord:
            case emf::kPie:
            case emf::kArcTo: {
                const Player::ArcKind kind = type == emf::kArc     ? Player::Arc
                                             : type == emf::kChord ? Player::Chord
                                             : type == emf::kPie   ? Player::Pie
                                                                   : Player::ArcTo;
                p.ArcShape(kind, EmfRect(r, 8), QPointF(r.i32(24), r.i32(28)),
                           QPointF(r.i32(32), r.i32(36)));
                break;
            }
            case emf::kSetPixelV:
                p.Pixel(QPointF(r.i32(8), r.i32(12)), ColorRef(r.u32(16)));
                break;
            case emf::kExtTextOutA:
            case emf::kExtTextOutW: {
                const QPointF ref(r.i32(36), r.i32(40));
                const qint64 n = r.u32(44), off = r.u32(48);
                const int options = int(r.u32(52));
                const QRectF rect = EmfRect(r, 56);
                QString text;
                if (n > 0) {
                    if (type == emf::kExtTextOutW) {
                        // Bounds the count before it is doubled. The string offset counts from the
                        // start of the record, and at checks the range.
                        if (n > r.size() / 2) FailShort();
                        const uchar* s = r.at(off, n * 2);
                        text.resize(n);
                        for (qint64 i = 0; i < n; ++i)
                            text[i] = QChar(qFromLittleEndian<quint16>(s + i * 2));
                    } else {
                        text = FromCp1252(r.at(off, n), n);
                    }
                }
                // The rectangle is passed even when the record does not use it; Text looks at it
                // only if the options ask for an opaque or clipped box.
                p.Text(ref, text, options, &rect);
                break;
            }
            case emf::kIntersectClipRect:
                p.IntersectClip(EmfRect(r, 8));
                break;
            case emf::kExcludeClipRect:
                p.ExcludeClip(EmfRect(r, 8));
                break;
            case emf::kOffsetClipRgn:
                p.OffsetClip(QPointF(r.i32(8), r.i32(12)));
                break;
            case emf::kExtSelectClipRgn: {
                const qint64 cb = r.u32(8);
                const int mode = int(r.u32(12));
                // Without region data, mode 5 (copy) removes the clip; other modes have nothing to
                // combine and are ignored.
                if (cb == 0) {
                    if (mode == 5) p.ResetClip();
                    break;
                }
                const Bytes rgn = r.slice(16, cb);
                const qint64 count = rgn.u32(8);
                // The region has a 32-byte header with the count at 8, then 16 bytes per
                // rectangle. The count is checked by division before it is multiplied.
                if (count > rgn.size() / 16 || !rgn.has(32, count * 16)) FailShort();
                QRegion region;
                for (qint64 i = 0; i < count && i < kMaxClipRects; ++i) {
                    const qint64 at = 32 + i * 16;
                    // Far-out coordinates are clamped so that widths fit in an int.
                    const auto c = [&](qint64 off, int adjust) {
                        // QRect includes its right and bottom edge while the file excludes them,
                        // hence the adjustment of -1: edges 0 and 10 become 0 to 9, a width of 10.
                        // Adding in 64 bits keeps the smallest int from overflowing.
                        return int(std::clamp<qint64>(qint64(rgn.i32(off)) + adjust, -kClampCoord,
                                                      kClampCoord));
                    };
                    const QRect rc(QPoint(c(at, 0), c(at + 4, 0)),
                                   QPoint(c(at + 8, -1), c(at + 12, -1)));
                    if (rc.isValid()) region += rc;
                }
                // These rectangles are in device units, so CombineClip maps them by the base
                // transform alone and not by window, viewport or world.
                p.CombineClip(region, mode);
                break;
            }
            case emf::kBeginPath:
                p.BeginPath();
                break;
            case emf::kEndPath:
                p.EndPath();
                break;
            case emf::kCloseFigure:
                p.CloseFigure();
                break;
            case emf::kFillPath:
                p.UsePath(true, false);
                break;
            case emf::kStrokeAndFillPath:
                p.UsePath(true, true);
                break;
            case emf::kStrokePath:
                p.UsePath(false, true);
                break;
            case emf::kSelectClipPath:
                p.ClipToPath(int(r.u32(8)));
                break;
            case emf::kAbortPath:
                p.AbortPath();
                break;
            case emf::kBitBlt:
            case emf::kStretchBlt: {
                const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
                const uint32_t rop = r.u32(40);
                const double sx = r.i32(44), sy = r.i32(48);
                const qint64 offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92),
                             cbBits = r.u32(96);
                QByteArray info;
                const QImage img = EmfDib(p, r, offBmi, cbBmi, offBits, cbBits, &info);
                // No DIB at all means a raster operation that fills with the brush or a fixed
                // colour. A DIB that is present but unreadable is skipped below instead, so that
                // it does not turn into a fill.
                if (cbBmi == 0) {
                    p.Blit(QImage(), dest, QRectF(), rop);
                    break;
                }
                if (img.isNull()) break;
                // A plain bit block transfer has no source size of its own and copies one to one,
                // so the destination size serves for both.
                const double sw = type == emf::kStretchBlt ? r.i32(100) : dest.width();
                const double sh = type == emf::kStretchBlt ? r.i32(104) : dest.height();
                p.Blit(img, dest, Player::SourceRect(img, sx, sy, sw, sh, Player::BottomUp(info)),
                       rop);
                break;
            }
            case emf::kSetDiBitsToDevice:
            case emf::kStretchDiBits: {
                const double dx = r.i32(24), dy = r.i32(28), sx = r.i32(32), sy = r.i32(36),
                             sw = r.i32(40), sh = r.i32(44);
                const qint64 offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56),
                             cbBits = r.u32(60);
                // The set-to-device record ends before these fields: it has neither a raster
                // operation nor a destination size, so it copies plainly at the source size.
                const uint32_t rop =
                    type == emf::kStretchDiBits ? r.u32(68) : uint32_t(Player::SRCCOPY);
                const double dw = type == emf::kStretchDiBits ? r.i32(72) : sw;
                const double dh = type == emf::kStretchDiBits ? r.i32(76) : sh;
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
        // The break inside the switch leaves the switch alone, so the flag ends the walk. Data
        // without an end record simply stops when no 8 bytes are left.
        if (sawEof) break;
    }
    // The player paints on image, so its work is finished before the image is handed back.
    p.Finish();
    return image;
}

}  // namespace platform::metafile
