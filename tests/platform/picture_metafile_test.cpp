#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <span>

#include "metafile_builder.h"
#include "platform/metafile.h"

using mfbuild::Emf;
using mfbuild::Rgb;
using mfbuild::Wmf;
using platform::PictureFormatError;
using platform::RenderEmf;
using platform::RenderMetafile;
using platform::RenderWmf;

namespace {

// Colours are compared with a little slack for antialiased edges nearby.
bool Near(QRgb a, QColor b, int tol = 40) {
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

#define EXPECT_PIXEL(img, x, y, color)                                     \
    EXPECT_TRUE(Near((img).pixel(x, y), color))                            \
        << "pixel (" << (x) << "," << (y) << ") is "                       \
        << QColor((img).pixel(x, y)).name().toStdString() << ", expected " \
        << QColor(color).name().toStdString()

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255), kGreen(0, 128, 0),
    kBlack(0, 0, 0);

// Files that a renderer must refuse with PictureFormatError, each named for the message.
struct Malformed {
    const char* name;
    QByteArray bytes;
};
void ExpectRefused(QImage (*render)(const QByteArray&, const platform::PictureLimits&),
                   std::span<const Malformed> cases) {
    for (const Malformed& c : cases) {
        EXPECT_THROW(render(c.bytes, {}), PictureFormatError) << c.name;
    }
}

// A WMF whose logical window is 0..200 x 0..100 and which is shown at 100 x 50
// pixels: the placeable box says 200 x 100 units at 192 units per inch.
Wmf Base() {
    Wmf w;
    w.rec(0x0103, {8});         // MM_ANISOTROPIC
    w.rec(0x020B, {0, 0});      // window origin
    w.rec(0x020C, {100, 200});  // window extent (y, x)
    w.rec(0x0102, {1});         // transparent background
    w.rec(0x012D, {0});         // nothing selected yet: ignored
    return w;
}
QByteArray Placeable(const Wmf& w) {
    return w.file(true, 0, 0, 200, 100, 192);
}

TEST(WmfTest, PlaceableHeaderGivesNaturalSizeAndFilledRectangle) {
    Wmf w = Base();
    w.brush(0, Rgb(255, 0, 0)).select(0);
    w.pen(5, 0, 0).select(1);           // PS_NULL
    w.rec(0x041B, {100, 200, 0, 100});  // right half: bottom, right, top, left
    const QImage img = RenderWmf(Placeable(w));
    ASSERT_EQ(img.size(), QSize(100, 50));
    EXPECT_PIXEL(img, 75, 25, kRed);
    EXPECT_PIXEL(img, 25, 25, kWhite);
}

TEST(WmfTest, WithoutPlaceableHeaderTheWindowGivesTheSize) {
    Wmf w;
    w.rec(0x020B, {0, 0}).rec(0x020C, {40, 80});
    w.brush(0, Rgb(0, 0, 255)).select(0);
    w.rec(0x0418, {40, 80, 0, 0});  // ellipse over the whole window
    const QImage img = RenderWmf(w.file(false));
    ASSERT_EQ(img.size(), QSize(80, 40));
    EXPECT_PIXEL(img, 40, 20, kBlue);
    EXPECT_PIXEL(img, 1, 1, kWhite);
}

TEST(WmfTest, WindowOriginAndViewportMoveTheDrawing) {
    // The window now starts at x = 100: the rectangle at 100..150 lands at the left edge.
    Wmf w = Base();
    w.rec(0x020B, {0, 100});
    w.brush(0, Rgb(255, 0, 0)).select(0);
    w.rec(0x041B, {100, 150, 0, 100});
    const QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 10, 25, kRed);
    EXPECT_PIXEL(img, 40, 25, kWhite);
}

TEST(WmfTest, FixedMapModeTurnsTheYAxisUp) {
    // MM_LOMETRIC: 0.1 mm, y grows upward; viewport origin at the bottom left.
    Wmf w;
    w.rec(0x020B, {0, 0}).rec(0x020C, {100, 100});
    w.rec(0x0103, {2});
    w.rec(0x020D, {100, 0});  // viewport origin (y, x) = bottom left pixel row
    w.brush(0, Rgb(0, 0, 255)).select(0);
    w.rec(0x041B, {0, 100, 50, 0});  // 0..10 mm wide, 0..5 mm above the origin
    const QImage img = RenderWmf(w.file(false));
    ASSERT_EQ(img.size(), QSize(100, 100));
    // 5 mm is about 19 pixels: the blue band sits at the bottom, not the top.
    EXPECT_PIXEL(img, 10, 95, kBlue);
    EXPECT_PIXEL(img, 10, 5, kWhite);
}

TEST(WmfTest, SaveAndRestoreBringBackTheBrush) {
    Wmf w = Base();
    w.brush(0, Rgb(255, 0, 0)).brush(0, Rgb(0, 0, 255));
    w.select(0);
    w.rec(0x001E, {});  // SaveDC
    w.select(1);
    w.rec(0x0127, {-1});  // RestoreDC
    w.rec(0x041B, {100, 200, 0, 0});
    const QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 50, 25, kRed);
}

TEST(WmfTest, DeletedObjectSlotIsReused) {
    Wmf w = Base();
    w.brush(0, Rgb(255, 0, 0));  // slot 0
    w.brush(0, Rgb(0, 128, 0));  // slot 1
    w.rec(0x01F0, {0});          // delete slot 0
    w.brush(0, Rgb(0, 0, 255));  // goes into slot 0
    w.select(0).rec(0x041B, {100, 200, 0, 0});
    const QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 50, 25, kBlue);
}

TEST(WmfTest, ClipRectanglesLimitDrawing) {
    Wmf w = Base();
    w.brush(0, Rgb(255, 0, 0)).select(0);
    w.rec(0x001E, {});
    w.rec(0x0416, {100, 100, 0, 0});  // intersect: left half only
    w.rec(0x041B, {100, 200, 0, 0});
    w.rec(0x0127, {-1});  // clip gone again
    w.brush(0, Rgb(0, 0, 255)).select(1);
    w.rec(0x0415, {60, 200, 40, 0});  // exclude a band in the middle
    w.rec(0x041B, {100, 200, 0, 100});
    const QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 25, 10, kRed);
    EXPECT_PIXEL(img, 75, 5, kBlue);
    EXPECT_PIXEL(img, 75, 25, kWhite);  // excluded band
}

TEST(WmfTest, PolyFillModeDecidesAboutTheInnerRing) {
    // Two squares, the inner one wound the same way: alternate leaves a hole,
    // winding fills it.
    struct Case {
        int mode;
        QColor centre;
    } cases[] = {{1, kWhite}, {2, kBlue}};
    for (const Case& c : cases) {
        Wmf w = Base();
        w.brush(0, Rgb(0, 0, 255)).select(0);
        w.rec(0x0106, {c.mode});
        QByteArray p;
        mfbuild::Put16(p, 2), mfbuild::Put16(p, 4), mfbuild::Put16(p, 4);
        for (int v : {0, 0, 200, 0, 200, 100, 0, 100}) mfbuild::Put16(p, v);
        for (int v : {60, 30, 140, 30, 140, 70, 60, 70}) mfbuild::Put16(p, v);
        w.raw(0x0538, p);
        const QImage img = RenderWmf(Placeable(w));
        EXPECT_PIXEL(img, 50, 25, c.centre) << "mode " << c.mode;
        EXPECT_PIXEL(img, 5, 5, kBlue) << "mode " << c.mode;
    }
}

TEST(WmfTest, PolygonAndPolylineDraw) {
    Wmf w = Base();
    w.brush(0, Rgb(0, 128, 0)).select(0);
    w.pen(0, 4, Rgb(255, 0, 0)).select(1);
    w.polygon(0x0324, {0, 0, 100, 0, 0, 100});  // triangle top left
    w.polygon(0x0325, {120, 90, 190, 90});      // red line at the bottom right
    const QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 10, 10, kGreen);
    EXPECT_PIXEL(img, 40, 40, kWhite);
    EXPECT_PIXEL(img, 77, 45, kRed);
}

TEST(WmfTest, PieChordAndArcFollowTheRadialPoints) {
    // Quarter pie from the 3 o'clock ray to the 12 o'clock ray (counter-clockwise):
    // the top right quarter is filled, the bottom left not.
    Wmf w = Base();
    w.brush(0, Rgb(255, 0, 0)).select(0);
    w.rec(0x081A, {0, 100, 50, 200, 100, 200, 0, 0});  // yEnd,xEnd,yStart,xStart,b,r,t,l
    QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 65, 15, kRed);
    EXPECT_PIXEL(img, 35, 35, kWhite);
    EXPECT_PIXEL(img, 35, 15, kWhite);

    // A chord over the same points fills only the segment beyond the chord.
    Wmf c = Base();
    c.brush(0, Rgb(0, 0, 255)).select(0);
    c.rec(0x0830, {0, 100, 50, 200, 100, 200, 0, 0});
    img = RenderWmf(Placeable(c));
    EXPECT_PIXEL(img, 85, 8, kBlue);
    EXPECT_PIXEL(img, 55, 20, kWhite);

    // An arc is only an outline: its inside stays white.
    Wmf a = Base();
    a.pen(0, 6, Rgb(0, 0, 0)).select(0);
    a.rec(0x0817, {0, 100, 50, 200, 100, 200, 0, 0});
    img = RenderWmf(Placeable(a));
    EXPECT_TRUE(Near(img.pixel(99, 25), kBlack, 100));
    EXPECT_PIXEL(img, 70, 20, kWhite);
}

TEST(WmfTest, RoundRectangleLeavesCornersOpen) {
    Wmf w = Base();
    w.brush(0, Rgb(0, 0, 255)).select(0);
    w.pen(5, 0, 0).select(1);
    w.rec(0x061C, {80, 80, 100, 200, 0, 0});  // corner height, width, b, r, t, l
    const QImage img = RenderWmf(Placeable(w));
    EXPECT_PIXEL(img, 1, 1, kWhite);
    EXPECT_PIXEL(img, 50, 25, kBlue);
}

TEST(WmfTest, TextIsDrawnInTheTextColour) {
    Wmf w = Base();
    w.font(-60, "Liberation Sans").select(0);
    w.color(0x0209, Rgb(255, 0, 0));
    w.textOut(10, 10, "HHHH");
    const QImage img = RenderWmf(Placeable(w));
    int reddish = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 80) ++reddish;
        }
    EXPECT_GT(reddish, 30);
}

// A 2 x 2 DIB stretched over the whole picture by one StretchDIB record.
QImage RenderStretchedDib(const QByteArray& dib) {
    Wmf w = Base();
    QByteArray p;
    mfbuild::Put32(p, 0x00CC0020);
    for (int v : {2, 2, 0, 0, 100, 200, 0, 0}) mfbuild::Put16(p, v);  // sh sw sy sx dh dw dy dx
    p.append(dib);
    w.raw(0x0B41, p);
    return RenderWmf(Placeable(w));
}

TEST(WmfTest, StretchedDibKeepsRowOrderAndColours) {
    // Red blue over green white.
    const QImage img =
        RenderStretchedDib(mfbuild::Dib24(2, 2, {0xFF0000, 0x0000FF, 0x008000, 0xFFFFFF}));
    EXPECT_PIXEL(img, 10, 5, kRed);
    EXPECT_PIXEL(img, 90, 5, kBlue);
    EXPECT_PIXEL(img, 10, 45, kGreen);
}

TEST(WmfTest, DibWithMissingBitsDrawsTheMissingRowsBlack) {
    // 2 x 2 DIB (bottom-up) with the bits of its lower row only: the upper row is drawn
    // black, the same on every run, instead of from whatever memory held.
    QByteArray dib = mfbuild::Dib24(2, 2, {0xFF0000, 0x0000FF, 0x008000, 0xFFFFFF});
    dib.chop(8);  // the second row: 6 bytes and 2 of padding
    const QImage img = RenderStretchedDib(dib);
    EXPECT_PIXEL(img, 10, 5, kBlack);
    EXPECT_PIXEL(img, 90, 5, kBlack);
    EXPECT_PIXEL(img, 10, 45, kGreen);
    EXPECT_PIXEL(img, 90, 45, kWhite);
}

TEST(WmfTest, MalformedFilesAreErrors) {
    Wmf good = Base();
    good.brush(0, Rgb(255, 0, 0)).select(0).rec(0x041B, {100, 200, 0, 0});
    const QByteArray file = Placeable(good);

    QByteArray huge = file;  // a record claiming more words than the file holds
    huge[22 + 18] = char(0xFF), huge[22 + 19] = char(0xFF);

    QByteArray tooSmallRecord = file;
    tooSmallRecord[22 + 18] = 2, tooSmallRecord[22 + 19] = 0;

    QByteArray badHeader = file;
    badHeader[22 + 2] = 7;  // header size must be 9 words

    Wmf shortPoly = Base();
    shortPoly.rec(0x0324, {50, 0, 0});  // 50 points announced, one given

    Wmf noSize;
    noSize.rec(0x041B, {1, 1, 0, 0});

    const Malformed cases[] = {
        {"empty", QByteArray()},
        {"only placeable header", file.left(22)},
        {"cut inside header", file.left(30)},
        {"cut inside records", file.left(file.size() - 12)},
        {"record beyond end", huge},
        {"record below minimum size", tooSmallRecord},
        {"unknown header", badHeader},
        {"point count beyond record", Placeable(shortPoly)},
        {"no size without placeable header", noSize.file(false)},
        {"empty placeable box", good.file(true, 0, 0, 0, 0)},
        {"absurd size", good.file(true, 0, 0, 32000, 32000, 1)},
    };
    ExpectRefused(RenderWmf, cases);
}

TEST(WmfTest, UnknownRecordsAreSkipped) {
    Wmf w = Base();
    w.rec(0x0626, {1, 2, 3, 4});  // escape
    w.rec(0x7777, {});
    w.brush(0, Rgb(255, 0, 0)).select(0).rec(0x041B, {100, 200, 0, 0});
    EXPECT_PIXEL(RenderWmf(Placeable(w)), 50, 25, kRed);
}

// --- EMF -------------------------------------------------------------------

Emf EmfBase() {
    Emf e;
    e.rec(18, {1});  // transparent background
    return e;
}
// 96 x 48 pixels.
QByteArray EmfFile(const Emf& e) {
    return e.file(2540, 1270);
}

TEST(EmfTest, FrameGivesSizeAndRectangleIsFilled) {
    Emf e = EmfBase();
    e.rec(39, {1, 0, Rgb(0, 0, 255), 0}).rec(37, {1});
    e.rec(37, {0x80000008});  // NULL_PEN
    e.rec(43, {48, 0, 96, 48});
    const QImage img = RenderEmf(EmfFile(e));
    ASSERT_EQ(img.size(), QSize(96, 48));
    EXPECT_PIXEL(img, 70, 24, kBlue);
    EXPECT_PIXEL(img, 20, 24, kWhite);
}

TEST(EmfTest, StockObjectsAndAnisotropicMapping) {
    // Logical 0..1000 maps onto 96 pixels through window and viewport extents.
    Emf e = EmfBase();
    e.rec(17, {8});
    e.rec(9, {1000, 500}).rec(11, {96, 48});
    e.rec(37, {0x80000004});  // BLACK_BRUSH
    e.rec(43, {0, 0, 500, 500});
    const QImage img = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(img, 20, 24, kBlack);
    EXPECT_PIXEL(img, 70, 24, kWhite);
}

TEST(EmfTest, WorldTransformShiftsDrawing) {
    Emf e = EmfBase();
    QByteArray x;
    for (float v : {1.f, 0.f, 0.f, 1.f, 48.f, 0.f}) mfbuild::PutF(x, v);
    e.raw(35, x);
    e.rec(37, {0x80000004});
    e.rec(43, {0, 0, 40, 48});
    const QImage img = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(img, 20, 24, kWhite);
    EXPECT_PIXEL(img, 68, 24, kBlack);
}

TEST(EmfTest, SaveRestoreAndClipRegion) {
    Emf e = EmfBase();
    e.rec(39, {1, 0, Rgb(255, 0, 0), 0}).rec(37, {1});
    e.rec(33, {});
    e.rec(30, {0, 0, 48, 48});  // intersect: left half
    e.rec(43, {0, 0, 96, 24});
    e.rec(34, {-1});
    e.rec(43, {0, 30, 96, 48});  // unclipped again
    const QImage img = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(img, 20, 10, kRed);
    EXPECT_PIXEL(img, 70, 10, kWhite);
    EXPECT_PIXEL(img, 70, 40, kRed);
}

TEST(EmfTest, PathIsFilledAtFillPath) {
    Emf e = EmfBase();
    e.rec(39, {1, 0, Rgb(0, 128, 0), 0}).rec(37, {1});
    e.rec(59, {});
    e.rec(3, {0, 0, 0, 0, 3, 0, 0, 96, 0, 0, 48});  // polygon: bounds, count, points
    e.rec(60, {});
    const QImage before = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(before, 10, 5, kWhite);  // nothing drawn yet inside the bracket
    e.rec(62, {0, 0, 0, 0});
    const QImage img = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(img, 10, 5, kGreen);
    EXPECT_PIXEL(img, 90, 44, kWhite);
}

TEST(EmfTest, PolyPolygon16AndPolyline16) {
    Emf e = EmfBase();
    e.rec(37, {0x80000004});
    QByteArray p;
    for (int i = 0; i < 4; ++i) mfbuild::Put32(p, 0);
    mfbuild::Put32(p, 2), mfbuild::Put32(p, 6), mfbuild::Put32(p, 3), mfbuild::Put32(p, 3);
    for (int v : {0, 0, 40, 0, 0, 40, 56, 8, 96, 8, 96, 48}) mfbuild::Put16(p, v);
    e.raw(91, p);
    const QImage img = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(img, 5, 5, kBlack);
    EXPECT_PIXEL(img, 90, 30, kBlack);
    EXPECT_PIXEL(img, 60, 40, kWhite);
}

TEST(EmfTest, TextAndBitmap) {
    Emf e = EmfBase();
    QByteArray font;
    mfbuild::Put32(font, 1);
    mfbuild::Put32(font, -30), mfbuild::Put32(font, 0), mfbuild::Put32(font, 0),
        mfbuild::Put32(font, 0), mfbuild::Put32(font, 700);
    font.append(QByteArray(8, '\0'));
    for (QChar c : QStringLiteral("Liberation Sans")) mfbuild::Put16(font, c.unicode());
    font.append(QByteArray(64 - 30, '\0'));
    e.raw(82, font).rec(37, {1});
    e.rec(24, {Rgb(0, 0, 255)});
    e.textW(2, 2, QStringLiteral("WWW"));
    e.stretchDib(48, 24, 48, 24, mfbuild::Dib24(1, 1, {0xFF0000}), 1, 1);
    const QImage img = RenderEmf(EmfFile(e));
    int blue = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x)
            if (qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 80) ++blue;
    EXPECT_GT(blue, 20);
    EXPECT_PIXEL(img, 72, 36, kRed);
}

TEST(EmfTest, ExtremeCoordinatesAreHarmless) {
    // A clip region reaching far beyond the int range of widths, a pixel far
    // outside, clip offsets piling up: all must stay well-defined.
    Emf e = EmfBase();
    e.rec(75, {48, 5, 32, 1, 1, 16, 0, 0, 0, 0,  //
               -2000000000, -2000000000, 2000000000, 2000000000});
    for (int i = 0; i < 300; ++i) e.rec(26, {9000000, 9000000});
    e.rec(75, {0, 5});  // back to no clip
    e.rec(15, {2000000000, 2000000000, Rgb(255, 0, 0)});
    e.rec(37, {0x80000004}).rec(43, {0, 0, 96, 48});
    const QImage img = RenderEmf(EmfFile(e));
    EXPECT_PIXEL(img, 48, 24, kBlack);
}

TEST(EmfTest, MalformedFilesAreErrors) {
    Emf e = EmfBase();
    e.rec(37, {0x80000004}).rec(43, {0, 0, 10, 10});
    const QByteArray file = EmfFile(e);

    QByteArray oversized = file;  // first drawing record claims to be huge
    oversized[108 + 4] = char(0xF0), oversized[108 + 5] = char(0x7F);

    QByteArray unaligned = file;
    unaligned[108 + 4] = 13;

    QByteArray noSignature = file;
    noSignature[40] = 'X';

    Emf shortPoly = EmfBase();
    shortPoly.rec(3, {0, 0, 0, 0, 1000, 1, 1});

    Emf badRegion = EmfBase();
    badRegion.rec(75, {32, 5, 32, 1, 9999, 48, 0, 0, 0, 0});

    const Malformed cases[] = {
        {"empty", QByteArray()},
        {"cut in header", file.left(60)},
        {"cut in records", file.left(file.size() - 8)},
        {"record beyond end", oversized},
        {"record size not a multiple of four", unaligned},
        {"no signature", noSignature},
        {"point count beyond record", EmfFile(shortPoly)},
        {"region count beyond record", EmfFile(badRegion)},
        {"absurd frame", e.file(2000000000, 2000000000)},
    };
    ExpectRefused(RenderEmf, cases);
}

TEST(MetafileTest, KindIsTakenFromTheBytes) {
    Emf e = EmfBase();
    e.rec(37, {0x80000004}).rec(43, {0, 0, 96, 48});
    Wmf w = Base();
    w.brush(0, Rgb(255, 0, 0)).select(0).rec(0x041B, {100, 200, 0, 0});
    EXPECT_PIXEL(RenderMetafile(EmfFile(e)), 50, 20, kBlack);
    EXPECT_PIXEL(RenderMetafile(Placeable(w)), 50, 20, kRed);
    EXPECT_THROW(RenderMetafile(QByteArray("GIF89a........................")), PictureFormatError);
}

}  // namespace
