// The drawing context shared by the WMF and EMF records: the device context state, the GDI
// objects and the player that draws onto a QImage. Internal to the metafile player.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/metafile_records.h"

namespace platform::metafile {

inline QColor ColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline bool Finite(double v) {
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

// A pen from a GDI pen style word: dashes in its low four bits, end caps and
// joins in its second byte.
inline GdiObject PenObject(uint32_t style, double width, const QColor& color) {
    GdiObject o;
    o.kind = GdiObject::PenObj;
    o.pen.style = int(style & 0x0F);
    o.pen.flags = int(style & 0xFF00);
    o.pen.width = width;
    o.pen.color = color;
    return o;
}

inline GdiObject BrushObject(int style, const QColor& color, int hatch = 0,
                             const QImage& pattern = QImage()) {
    GdiObject o;
    o.kind = GdiObject::BrushObj;
    o.brush.style = style;
    o.brush.color = color;
    o.brush.hatch = hatch;
    o.brush.pattern = pattern;
    return o;
}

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

    QTransform Page() const;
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

    QPen MakePen() const;

    QBrush MakeBrush() const;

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
    void Draw(QPainterPath path, bool fill, bool stroke);

    // Every drawing record costs the pixels it may touch. A hostile file of
    // millions of full-picture fills would otherwise keep the player busy
    // for hours; once the budget is spent the rest is skipped.
    bool Spend(const QRectF& deviceBounds, double factor = 1);

    void FillStroke(const QPainterPath& dev, bool fill, bool stroke);

    void Polyline(const QPolygonF& pts) {
        if (pts.size() < 2) return;
        QPainterPath p;
        p.addPolygon(pts);
        Draw(p, false, true);
    }
    void Polygon(const QPolygonF& pts);
    void PolyPolygon(const std::vector<QPolygonF>& polys);
    // Bézier runs: start point followed by triples of control points.
    void PolyBezier(const QPolygonF& pts, bool fromCurrent);
    void PolylineTo(const QPolygonF& pts);
    void MoveTo(QPointF p) {
        dc.cur = p;
        if (inPath_) path_.moveTo(Map(p));
    }
    void LineTo(QPointF p);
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
    void ArcShape(ArcKind kind, const QRectF& r, QPointF start, QPointF end);

    void Pixel(QPointF p, QColor color);

    // --- text ------------------------------------------------------------

    QFont MakeFont(double* pixelSize) const;

    void Text(QPointF ref, QString text, int options, const QRectF* rect);

    // --- bitmaps ---------------------------------------------------------

    // A DIB (info header, colour table, bits) made readable for Qt's BMP
    // reader by putting a file header in front.
    QImage DecodeDib(const QByteArray& info, const QByteArray& bits) const;

    // Colour table size of a packed DIB, so that the bits can be found.
    static qint64 DibInfoSize(const Bytes& dib);

    enum : uint32_t {
        SRCCOPY = 0x00CC0020,
        SRCPAINT = 0x00EE0086,
        SRCAND = 0x008800C6,
        SRCINVERT = 0x00660046,
        PATCOPY = 0x00F00021,
        BLACKNESS = 0x00000042,
        WHITENESS = 0x00FF0062,
    };

    void Blit(const QImage& src, QRectF dest, QRectF from, uint32_t rop);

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

    QRegion DeviceRegion(const QRectF& logical) const;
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
    void OffsetClip(QPointF delta);
    void ResetClip() {
        dc.clipped = false;
        dc.clip = QRegion();
        ApplyClip();
    }
    // Region given in the reference device's pixels (EMF region data).
    void CombineClip(const QRegion& deviceUnits, int mode);

    // --- saved states and paths -----------------------------------------

    void Save() {
        if (saved_.size() >= kMaxSavedStates)
            Fail(QStringLiteral("Zu viele gesicherte Zeichenzustände im Bild."));
        saved_.push_back(dc);
    }
    void Restore(int n);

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
    void UsePath(bool fill, bool stroke);
    void ClipToPath(int mode);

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

// Stock objects of GDI, addressed by index | 0x80000000 in EMF; false for unknown ones.
bool StockObject(uint32_t index, DcState& dc);
void SelectObject(const GdiObject& o, DcState& dc);
// A white canvas of the picture's size; too large or odd sizes are errors.
QImage MakeCanvas(double w, double h, const PictureLimits& limits);
// A LOGFONT with 16-bit fields (WMF) at off.
Font ReadFont16(const Bytes& r, qint64 off);

}  // namespace platform::metafile
