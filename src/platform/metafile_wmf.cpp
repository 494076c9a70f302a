// Windows metafiles: the header, the record walk, and each record's effect on the player.
#include <QPointF>
#include <QRectF>
#include <set>
#include <vector>

#include "platform/metafile_player.h"

namespace platform::metafile {
namespace {

// Byte positions count from the start of the file: recordsAt is the first record, declaredEnd the
// byte after the last one. bbox and inch hold values from the file only when placeable is set;
// otherwise PlayWmf takes its frame from the records.
struct WmfLayout {
    qint64 recordsAt = 0;
    qint64 declaredEnd = 0;
    bool placeable = false;
    QRectF bbox;
    double inch = 1440;
};

// Takes an optional 22-byte placeable header followed by the 18-byte standard header. The length
// is tested before each of the two is read, since the reads go to fixed offsets.
WmfLayout ReadWmfHeader(const Bytes& f) {
    WmfLayout l;
    qint64 off = 0;
    if (f.has(0, 4) && f.u32(0) == wmf::kPlaceableKey) {
        if (!f.has(0, 22)) Fail(QStringLiteral("Der Metafile-Kopf ist unvollständig."));
        l.placeable = true;
        const double left = f.i16(6), top = f.i16(8), right = f.i16(10), bottom = f.i16(12);
        l.bbox = QRectF(QPointF(left, top), QPointF(right, bottom));
        // PlayWmf divides by inch, so a stored zero is replaced by 1440 units per inch.
        l.inch = f.u16(14) ? f.u16(14) : 1440;
        off = 22;
    }
    if (!f.has(off, 18)) Fail(QStringLiteral("Der Metafile-Kopf ist unvollständig."));
    const uint16_t type = f.u16(off), headerWords = f.u16(off + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        Fail(QStringLiteral("Keine gültige WMF-Datei (Kopf unbekannt)."));
    // The size counts 16-bit words from the standard header on, without the placeable one. With
    // off = 22 and 100 words the end is 22 + 200 = 222.
    const qint64 sizeWords = f.u32(off + 6);
    l.recordsAt = off + 18;
    l.declaredEnd = off + sizeWords * 2;
    if (l.declaredEnd > f.size())
        Fail(QStringLiteral("Die WMF-Datei ist unvollständig (abgeschnitten)."));
    // A size too small to cover the header itself, zero for instance, says nothing about the
    // records. The walk then runs to the end of the file.
    if (l.declaredEnd < l.recordsAt) l.declaredEnd = f.size();
    return l;
}

// Walks the records; calls fn(function, params) for each until META_EOF.
template <typename Fn>
void ForEachWmfRecord(const Bytes& f, const WmfLayout& l, Fn&& fn) {
    qint64 pos = l.recordsAt;
    const qint64 end = std::max(l.declaredEnd, l.recordsAt);
    // Six bytes are the smallest record: a 32-bit size in words and a 16-bit function. A shorter
    // remainder ends the walk quietly, so a file without META_EOF still plays.
    while (pos + 6 <= end) {
        const qint64 words = f.u32(pos);
        const uint16_t func = f.u16(pos + 4);
        // Tested before the size, so an end record with a wrong size still ends the walk normally.
        if (func == wmf::kEof) return;
        // A size below 3 words does not cover the record's own head, and a size of 0 would leave
        // pos where it is forever. The arithmetic is 64-bit, so doubling a 32-bit size cannot
        // overflow.
        if (words < 3 || words * 2 > end - pos)
            Fail(QStringLiteral("Ein WMF-Datensatz reicht über das Dateiende hinaus."));
        // The callback gets the parameters without the 6-byte head: 5 words give 4 bytes. It also
        // gets the full size in words, which the DIB blits need, and stops the walk by returning
        // false.
        if (!fn(func, f.slice(pos + 6, words * 2 - 6), words)) return;
        pos += words * 2;
    }
}

// Reads count points of 4 bytes each, x before y, unlike the single coordinates in the records,
// which are stored y first. The range is tested before the reserve, so a count larger than the
// record allocates nothing.
QPolygonF WmfPoints(const Bytes& r, qint64 off, qint64 count) {
    if (count < 0 || !r.has(off, count * 4)) FailShort();
    QPolygonF pts;
    pts.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        pts.append(QPointF(r.i16(off + i * 4), r.i16(off + i * 4 + 2)));
    return pts;
}

// The object table of the metafile. Records name an object by its slot, and a new object takes the
// lowest free slot: after creating three objects (0, 1, 2) and deleting 1, the next one becomes 1.
// Each creating record must therefore add an entry, even for an object that draws nothing, or
// later numbers would point to the wrong objects.
class WmfObjects {
  public:
    void Add(GdiObject o) {
        int slot;
        if (!free_.empty()) {
            slot = *free_.begin();
            free_.erase(free_.begin());
        } else {
            // Slots are selected and deleted through 16-bit numbers, so a 65537th object could not
            // be addressed and is dropped.
            if (objects_.size() >= 65536) return;
            slot = int(objects_.size());
            objects_.emplace_back();
        }
        objects_[size_t(slot)] = std::move(o);
    }
    // Gives null for an index outside the table or a slot marked Empty. The pointer goes straight
    // into the vector, so it must not be kept across an Add, which may move the entries.
    const GdiObject* Get(int i) const {
        if (i < 0 || size_t(i) >= objects_.size() || objects_[size_t(i)].kind == GdiObject::Empty)
            return nullptr;
        return &objects_[size_t(i)];
    }
    void Delete(int i) {
        // Keeps indices outside the table out of free_; Add would otherwise use them as slots and
        // write past the vector.
        if (!Get(i)) return;
        objects_[size_t(i)] = GdiObject{};
        free_.insert(i);
    }

  private:
    std::vector<GdiObject> objects_;
    // Ordered, so that begin() is the lowest free slot, the one Add has to reuse.
    std::set<int> free_;
};

// A rectangle stored as bottom, right, top, left: the order of WMF parameters.
QRectF WmfRect(const Bytes& r, qint64 off) {
    return Player::Rect(r.i16(off + 6), r.i16(off + 4), r.i16(off + 2), r.i16(off));
}

// Draws a packed DIB (info header, colours, bits); the source rectangle is in GDI terms.
void BlitDib(Player& p, const Bytes& dib, const QRectF& dest, double sx, double sy, double sw,
             double sh, uint32_t rop) {
    // The smallest DIB header has 12 bytes; DibInfoSize is asked only when at least that much is
    // there.
    if (dib.size() < 12) FailShort();
    const qint64 infoSize = Player::DibInfoSize(dib);
    if (infoSize > dib.size()) FailShort();
    const QByteArray info = dib.copy(0, infoSize);
    const QImage img = p.DecodeDib(info, dib.copy(infoSize, dib.size() - infoSize));
    // A bitmap that decodes to nothing is skipped, and the rest of the picture is still drawn.
    if (img.isNull()) return;
    // Source coordinates depend on the row order of the DIB, so SourceRect is told whether the
    // rows are stored bottom-up.
    p.Blit(img, dest, Player::SourceRect(img, sx, sy, sw, sh, Player::BottomUp(info)), rop);
}

}  // namespace

// Plays the file onto a new canvas. The canvas size must be known before the Player exists, so a
// file without a placeable header is walked twice: first up to its window extent, then from the
// start to draw.
QImage PlayWmf(const QByteArray& data, const PictureLimits& limits) {
    const Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    const WmfLayout l = ReadWmfHeader(f);

    // The picture's frame: the placeable header's box, or else the window
    // that the records set up.
    QRectF window = l.bbox;
    double pxW = 0, pxH = 0;
    if (l.placeable) {
        // Converts to pixels at 96 per inch: a box 2880 units wide at 1440 units per inch gives
        // 192 pixels. The box may be stored mirrored, hence the absolute values.
        pxW = std::fabs(l.bbox.width()) * 96.0 / l.inch;
        pxH = std::fabs(l.bbox.height()) * 96.0 / l.inch;
    } else {
        bool haveExt = false;
        QPointF org(0, 0);
        // Stops at the first window extent and pairs it with the origin set before it, or (0, 0)
        // if there was none. Later extents do not change the canvas. Parameters are stored last
        // argument first, so y is at 0 and x at 2.
        ForEachWmfRecord(f, l, [&](uint16_t func, const Bytes& r, qint64) {
            if (func == wmf::kSetWindowOrg) org = QPointF(r.i16(2), r.i16(0));
            if (func == wmf::kSetWindowExt) {
                window = QRectF(org, QSizeF(r.i16(2), r.i16(0)));
                haveExt = true;
                return false;
            }
            return true;
        });
        if (!haveExt) Fail(QStringLiteral("Die WMF-Datei nennt keine Bildgröße."));
        // Without a placeable header no physical size is known, so one logical unit becomes one
        // pixel.
        pxW = std::fabs(window.width());
        pxH = std::fabs(window.height());
    }
    // Catches zero extents as well as boxes that shrink below one pixel in the conversion.
    if (pxW < 1 || pxH < 1) Fail(QStringLiteral("Die WMF-Datei hat eine leere Bildgröße."));
    QImage image = MakeCanvas(pxW, pxH, limits);

    Player p(image, QTransform(), limits);
    // Anisotropic mapping scales x and y independently by window and viewport extents. These are
    // starting values; records in the file may replace them during the walk.
    p.dc.mapMode = MM_ANISOTROPIC;
    p.dc.winOrg = window.topLeft();
    // A negative extent (y pointing up) keeps its sign: the logical frame
    // still maps onto the whole canvas, only mirrored.
    p.dc.winExt =
        QPointF(window.width() ? window.width() : 1, window.height() ? window.height() : 1);
    p.dc.vpOrg = QPointF(0, 0);
    // Uses the size the canvas really has rather than pxW and pxH, so the window fills it whatever
    // MakeCanvas did with fractions.
    p.dc.vpExt = QPointF(image.width(), image.height());
    WmfObjects objects;

    ForEachWmfRecord(f, l, [&](uint16_t func, const Bytes& r, qint64 words) {
        switch (func) {
            case wmf::kSetMapMode: {
                const int m = r.u16(0);
                // A mode outside the GDI range is ignored and the previous one stays in force.
                if (m >= MM_TEXT && m <= MM_ANISOTROPIC) p.dc.mapMode = m;
                break;
            }
            case wmf::kSetBkMode:
                p.dc.bkMode = r.u16(0);
                break;
            case wmf::kSetBkColor:
                p.dc.bkColor = ColorRef(r.u32(0));
                break;
            case wmf::kSetTextColor:
                p.dc.textColor = ColorRef(r.u32(0));
                break;
            case wmf::kSetPolyFillMode:
                p.dc.fillRule = r.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
                break;
            case wmf::kSetTextAlign:
                p.dc.textAlign = r.u16(0);
                break;
            case wmf::kSetWindowOrg:
                p.dc.winOrg = QPointF(r.i16(2), r.i16(0));
                break;
            case wmf::kSetWindowExt:
                p.dc.winExt = QPointF(r.i16(2), r.i16(0));
                break;
            case wmf::kSetViewportOrg:
                p.dc.vpOrg = QPointF(r.i16(2), r.i16(0));
                break;
            case wmf::kSetViewportExt:
                p.dc.vpExt = QPointF(r.i16(2), r.i16(0));
                break;
            case wmf::kOffsetWindowOrg:
                p.dc.winOrg += QPointF(r.i16(2), r.i16(0));
                break;
            case wmf::kOffsetViewportOrg:
                p.dc.vpOrg += QPointF(r.i16(2), r.i16(0));
                break;
            case wmf::kScaleWindowExt:
            case wmf::kScaleViewportExt: {
                // Stored as y denominator, y numerator, x denominator, x numerator. An x extent of
                // 1000 with numerator 1 and denominator 2 becomes 500. If either denominator is
                // zero, both extents stay as they are.
                const double yDen = r.i16(0), yNum = r.i16(2), xDen = r.i16(4), xNum = r.i16(6);
                if (xDen == 0 || yDen == 0) break;
                QPointF& e = func == wmf::kScaleWindowExt ? p.dc.winExt : p.dc.vpExt;
                e = QPointF(e.x() * xNum / xDen, e.y() * yNum / yDen);
                break;
            }
            case wmf::kSaveDc:
                p.Save();
                break;
            case wmf::kRestoreDc:
                // Read as signed, since RestoreDC counts negative values back from the latest
                // save.
                p.Restore(r.i16(0));
                break;
            case wmf::kSelectObject: {
                // An empty or unknown slot leaves the current selection alone.
                if (const GdiObject* o = objects.Get(r.u16(0))) SelectObject(*o, p.dc);
                break;
            }
            case wmf::kDeleteObject:
                objects.Delete(r.u16(0));
                break;
            case wmf::kCreatePenIndirect:
                // The pen width is a point in the record: x at 2 is the width, y at 4 is skipped,
                // and the colour follows at 6.
                objects.Add(PenObject(r.u16(0), r.i16(2), ColorRef(r.u32(6))));
                break;
            case wmf::kCreateBrushIndirect:
                // The hatch at 6 is optional; a record that ends before it gets hatch 0.
                objects.Add(BrushObject(r.u16(0), ColorRef(r.u32(2)), r.has(6, 2) ? r.u16(6) : 0));
                break;
            case wmf::kDibCreatePatternBrush: {
                QImage pattern;
                // Two words, style and colour usage, precede the DIB.
                const Bytes dib = r.slice(4, r.size() - 4);
                if (dib.size() >= 12) {
                    const qint64 infoSize = Player::DibInfoSize(dib);
                    if (infoSize <= dib.size())
                        pattern = p.DecodeDib(dib.copy(0, infoSize),
                                              dib.copy(infoSize, dib.size() - infoSize));
                }
                // Added even when the DIB was too short to decode. The brush then has a null
                // pattern, but its slot is taken and later numbers stay right.
                objects.Add(BrushObject(BS_DIBPATTERN, Qt::black, 0, pattern));
                break;
            }
            case wmf::kCreateFontIndirect: {
                GdiObject o;
                o.kind = GdiObject::FontObj;
                o.font = ReadFont16(r, 0);
                objects.Add(o);
                break;
            }
            case wmf::kCreatePalette:
            case wmf::kCreatePatternBrush:
            case wmf::kCreateRegion: {
                GdiObject o;
                // These objects are not drawn with, but they must occupy a slot like the others.
                o.kind = GdiObject::Other;
                objects.Add(o);
                break;
            }
            case wmf::kMoveTo:
                p.MoveTo(QPointF(r.i16(2), r.i16(0)));
                break;
            case wmf::kLineTo:
                p.LineTo(QPointF(r.i16(2), r.i16(0)));
                break;
            case wmf::kPolyline:
                p.Polyline(WmfPoints(r, 2, r.i16(0)));
                break;
            case wmf::kPolygon:
                p.Polygon(WmfPoints(r, 2, r.i16(0)));
                break;
            case wmf::kPolyPolygon: {
                const int n = r.u16(0);
                // The points begin after n and the n counts. With n = 2 they start at 6; if the
                // first polygon has 3 points, the second starts at 6 + 12 = 18.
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
            case wmf::kRectangle:
                p.Rectangle(WmfRect(r, 0));
                break;
            case wmf::kEllipse:
                p.Ellipse(WmfRect(r, 0));
                break;
            case wmf::kRoundRect:
                // The corner height at 0 and width at 2 come before the rectangle.
                p.RoundRect(WmfRect(r, 4), r.i16(2), r.i16(0));
                break;
            case wmf::kArc:
            case wmf::kChord:
            case wmf::kPie: {
                const Player::ArcKind kind = func == wmf::kArc     ? Player::Arc
                                             : func == wmf::kChord ? Player::Chord
                                                                   : Player::Pie;
                // The end point is at 0, the start point at 4 and the rectangle at 8, the reverse
                // of the GDI argument order.
                p.ArcShape(kind, WmfRect(r, 8), QPointF(r.i16(6), r.i16(4)),
                           QPointF(r.i16(2), r.i16(0)));
                break;
            }
            case wmf::kSetPixel:
                p.Pixel(QPointF(r.i16(6), r.i16(4)), ColorRef(r.u32(0)));
                break;
            case wmf::kTextOut: {
                const qint64 len = r.i16(0);
                if (len < 0) FailShort();
                // The string is padded to an even length and the position follows it. Five
                // characters occupy 6 bytes, so y is at 8 and x at 10.
                const qint64 padded = (len + 1) & ~qint64(1);
                const QString text = FromCp1252(r.at(2, len), len);
                const qint64 at = 2 + padded;
                p.Text(QPointF(r.i16(at + 2), r.i16(at)), text, 0, nullptr);
                break;
            }
            case wmf::kExtTextOut: {
                const double y = r.i16(0), x = r.i16(2);
                const qint64 len = r.i16(4);
                const int options = r.u16(6);
                if (len < 0) FailShort();
                qint64 at = 8;
                QRectF rect;
                // The rectangle is in the record only if one of these options is set, and it moves
                // the text from 8 to 16. It is stored left, top, right, bottom, so WmfRect does
                // not fit here.
                const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
                if (hasRect) {
                    rect = Player::Rect(r.i16(8), r.i16(10), r.i16(12), r.i16(14));
                    at += 8;
                }
                const QString text = FromCp1252(r.at(at, len), len);
                p.Text(QPointF(x, y), text, options, hasRect ? &rect : nullptr);
                break;
            }
            case wmf::kIntersectClipRect:
                p.IntersectClip(WmfRect(r, 0));
                break;
            case wmf::kExcludeClipRect:
                p.ExcludeClip(WmfRect(r, 0));
                break;
            case wmf::kOffsetClipRgn:
                p.OffsetClip(QPointF(r.i16(2), r.i16(0)));
                break;
            case wmf::kSelectClipRegion:
                p.ResetClip();
                break;  // SELECTCLIPREGION: regions are not kept
            case wmf::kPatBlt: {
                const uint32_t rop = r.u32(0);
                const double h = r.i16(4), w = r.i16(6), y = r.i16(8), x = r.i16(10);
                // A pattern blit has no source, which the null image and empty source rectangle
                // express.
                p.Blit(QImage(), QRectF(x, y, w, h), QRectF(), rop);
                break;
            }
            case wmf::kDibBitBlt:
            case wmf::kDibStretchBlt: {
                const bool stretch = func == wmf::kDibStretchBlt;
                // The high byte of the function is its parameter count in words, and 3 more words
                // are the record head. DIBBITBLT, 0x0940, without a bitmap thus has 9 + 3 = 12
                // words; a record carrying a bitmap is longer.
                const bool noBitmap = words == qint64(func >> 8) + 3;
                const uint32_t rop = r.u32(0);
                qint64 at = 4;
                double sh = 0, sw = 0;
                if (stretch) sh = r.i16(at), sw = r.i16(at + 2), at += 4;
                const double sy = r.i16(at), sx = r.i16(at + 2);
                at += 4;
                // Without a bitmap, a reserved word lies between the source and destination
                // coordinates.
                if (noBitmap) at += 2;
                const double dh = r.i16(at), dw = r.i16(at + 2), dy = r.i16(at + 4),
                             dx = r.i16(at + 6);
                at += 8;
                // A plain BitBlt stores no source size because it does not scale; the source is as
                // large as the destination.
                if (!stretch) sw = dw, sh = dh;
                if (noBitmap) {
                    p.Blit(QImage(), QRectF(dx, dy, dw, dh), QRectF(), rop);
                    break;
                }
                BlitDib(p, r.slice(at, r.size() - at), QRectF(dx, dy, dw, dh), sx, sy, sw, sh, rop);
                break;
            }
            case wmf::kStretchDib: {
                const uint32_t rop = r.u32(0);
                // The word at 4 is the colour usage and is skipped. The DIB itself begins at 22,
                // after the destination.
                const double sh = r.i16(6), sw = r.i16(8), sy = r.i16(10), sx = r.i16(12);
                const double dh = r.i16(14), dw = r.i16(16), dy = r.i16(18), dx = r.i16(20);
                BlitDib(p, r.slice(22, r.size() - 22), QRectF(dx, dy, dw, dh), sx, sy, sw, sh, rop);
                break;
            }
            default:
                break;  // records without a visible effect here
        }
        return true;
    });
    // Must come before the return: p has been drawing into image.
    p.Finish();
    return image;
}

}  // namespace platform::metafile
