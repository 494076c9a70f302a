// Reading the records of Windows metafiles (WMF) and enhanced metafiles (EMF): a bounds-checked
// view of the bytes and the record numbers of both formats. Internal to the metafile player.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>

#include "platform/picture_error.h"
#include "text/cp1252.h"

namespace platform::metafile {

// Reports damage by throwing, so nothing after a call runs and callers need no error return to
// pass on.
[[noreturn]] inline void Fail(const QString& why) {
    throw PictureFormatError(why);
}

// Shared by the bounds check in Bytes, so each read past the end of a slice ends with the same
// message.
[[noreturn]] inline void FailShort() {
    Fail(QStringLiteral("Ein Datensatz ist kürzer als seine Felder (Datei beschädigt)."));
}

// Bounds-checked little-endian access to one slice of the file.
class Bytes {
  public:
    // Keeps only the pointer, not the data: the buffer must outlive this view and every slice made
    // from it. The size is taken as given, so it must match the readable bytes.
    Bytes(const uchar* data, qint64 size) : d_(data), n_(size) {}
    qint64 size() const { return n_; }
    // Gives a pointer to len readable bytes at off or throws. A length of 0 at off == size()
    // passes and yields the end pointer, which must not be read.
    const uchar* at(qint64 off, qint64 len) const {
        // Comparing len with n_ - off avoids the sum off + len, which could overflow for huge
        // values from a file. Testing off > n_ first keeps that difference from going negative.
        // With n_ = 10, off = 8 and len = 4, the test 4 > 2 fails the read.
        if (off < 0 || len < 0 || off > n_ || len > n_ - off) FailShort();
        return d_ + off;
    }
    // The same test as at(), but answering instead of throwing, for data that may be absent. Both
    // must change together.
    bool has(qint64 off, qint64 len) const {
        return off >= 0 && len >= 0 && off <= n_ && len <= n_ - off;
    }
    uint8_t u8(qint64 off) const { return *at(off, 1); }
    // Reading through a byte pointer works at odd offsets and on any host byte order: the bytes 34
    // 12 give 0x1234.
    uint16_t u16(qint64 off) const { return qFromLittleEndian<quint16>(at(off, 2)); }
    // Keeps the sign: the bytes FF FF give -1, where u16 gives 65535.
    int16_t i16(qint64 off) const { return qFromLittleEndian<qint16>(at(off, 2)); }
    uint32_t u32(qint64 off) const { return qFromLittleEndian<quint32>(at(off, 4)); }
    int32_t i32(qint64 off) const { return qFromLittleEndian<qint32>(at(off, 4)); }
    // Copies the bits instead of casting the pointer, which would break the aliasing rules. Any
    // bit pattern passes, so NaN and infinity can come out and need a check before use.
    float f32(qint64 off) const {
        const uint32_t bits = u32(off);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Offsets in the result count from its own start, and its reads stop at len even where the
    // outer data goes on.
    Bytes slice(qint64 off, qint64 len) const { return Bytes(at(off, len), len); }
    // Unlike slice(), the result owns its bytes and may outlive the buffer.
    QByteArray copy(qint64 off, qint64 len) const {
        return QByteArray(reinterpret_cast<const char*>(at(off, len)), len);
    }

  private:
    const uchar* d_;
    qint64 n_;
};

// The 8-bit strings of text records and font names are code page 1252.
inline QString FromCp1252(const uchar* s, qint64 n) {
    QString out;
    out.reserve(n);
    // Each byte becomes one QChar. A zero byte does not end the string, so padding within n is
    // kept, and s must have n readable bytes.
    for (qint64 i = 0; i < n; ++i) out.append(QChar(text::Cp1252ToUnicode(s[i])));
    return out;
}

// Record numbers of Windows metafiles (the record's function field).
namespace wmf {
// The fixed 16-bit type can hold any function number read from a file, so converting an unlisted
// one is well defined.
enum Record : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kStretchDib = 0x0F43,
};
// Read as a little-endian u32, so the file holds the bytes D7 CD C6 9A.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;  // first field of the placeable header
}  // namespace wmf

// Record types of enhanced metafiles.
namespace emf {
enum Record : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kOffsetClipRgn = 26,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kSelectPalette = 48,
    kCreatePalette = 49,
    kSetPaletteEntries = 50,
    kLineTo = 54,
    kArcTo = 55,
    kSetArcDirection = 57,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    // The seven 16-bit point records follow the order of types 2 to 8, shifted by 83: kPolygon = 3
    // becomes 86.
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
};
constexpr uint32_t kSignature = 0x464D4520;  // " EMF" in the header
}  // namespace emf

// Plays the records of one format onto a new canvas (metafile_wmf.cpp, metafile_emf.cpp).
QImage PlayWmf(const QByteArray& data, const PictureLimits& limits);
QImage PlayEmf(const QByteArray& data, const PictureLimits& limits);

}  // namespace platform::metafile
