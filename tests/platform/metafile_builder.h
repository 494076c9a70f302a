/*
 * Two builders collect drawing records in a private byte buffer and turn them into a complete
 * metafile in memory. The typed methods assemble a parameter block with the little-endian Put
 * helpers and hand it to raw(), which pads it, writes the record head and returns the builder so
 * that calls can be chained. file() comes last: it copies the buffer, adds the end record and puts
 * the header in front, because the header holds totals known only then. Records play back in call
 * order, so an object has to be created before it is selected.
 */
#pragma once

// Builds small Windows metafiles byte by byte for tests and fuzz seeds.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mfbuild {

// Keeps the low 16 bits, so negative coordinates come out in two's complement: -1 becomes FF FF.
inline void Put16(QByteArray& b, int v) {
    char c[2];
    qToLittleEndian<quint16>(quint16(v), c);
    b.append(c, 2);
}
// The 64-bit parameter takes negative coordinates as well as unsigned values above the int range,
// such as 0x9AC6CDD7; the low 32 bits are written.
inline void Put32(QByteArray& b, qint64 v) {
    char c[4];
    qToLittleEndian<quint32>(quint32(v), c);
    b.append(c, 4);
}
inline void PutF(QByteArray& b, float f) {
    quint32 u;
    std::memcpy(&u, &f, 4);
    Put32(b, u);
}
// Red ends up in the lowest byte, the reverse of the 0xRRGGBB pixels Dib24 takes. Parts must lie
// in 0 to 255, or they spill into the neighbouring one.
inline uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// A packed bottom-up 24-bit DIB, rows given top to bottom as 0xRRGGBB.
inline QByteArray Dib24(int w, int h, const std::vector<uint32_t>& topDownPixels) {
    QByteArray b;
    // Rows are rounded up to a multiple of four bytes: two pixels take 6 bytes and are stored as
    // 8.
    const int stride = (w * 3 + 3) & ~3;
    Put32(b, 40), Put32(b, w), Put32(b, h), Put16(b, 1), Put16(b, 24);
    Put32(b, 0), Put32(b, stride * h), Put32(b, 2835), Put32(b, 2835), Put32(b, 0), Put32(b, 0);
    // The positive height in the header means bottom-up storage, so the last row given is written
    // first.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = topDownPixels[size_t(y * w + x)];
            row.append(char(p & 0xFF)).append(char((p >> 8) & 0xFF)).append(char((p >> 16) & 0xFF));
        }
        while (row.size() < stride) row.append('\0');
        b.append(row);
    }
    return b;
}

// Windows metafile: records of 16-bit words.
class Wmf {
  public:
    // Record with 16-bit parameters.
    Wmf& rec(int func, std::initializer_list<int> words) {
        QByteArray p;
        for (int w : words) Put16(p, w);
        return raw(func, p);
    }
    // Record with a prepared parameter block (padded to whole words).
    Wmf& raw(int func, QByteArray params) {
        if (params.size() % 2) params.append('\0');
        // The size counts 16-bit words and includes the head: two for the size itself and one for
        // the function. Padding must come before it, or an odd block would be counted short.
        Put32(body_, 3 + params.size() / 2);
        Put16(body_, func);
        body_.append(params);
        return *this;
    }
    Wmf& color(int func, uint32_t c) {
        QByteArray p;
        Put32(p, c);
        return raw(func, p);
    }
    Wmf& brush(int style, uint32_t c, int hatch = 0) {
        QByteArray p;
        Put16(p, style), Put32(p, c), Put16(p, hatch);
        return raw(0x02FC, p);
    }
    Wmf& pen(int style, int width, uint32_t c) {
        QByteArray p;
        Put16(p, style), Put16(p, width), Put16(p, 0), Put32(p, c);
        return raw(0x02FA, p);
    }
    // The face name follows 18 fixed bytes and needs its terminating NUL; raw() evens out the
    // length.
    Wmf& font(int height, const char* face, int escapement = 0) {
        QByteArray p;
        Put16(p, height), Put16(p, 0), Put16(p, escapement), Put16(p, 0), Put16(p, 400);
        p.append(QByteArray(8, '\0'));
        p.append(face).append('\0');
        return raw(0x02FB, p);
    }
    // Creation records carry no index: a player gives a new object the lowest free slot, so i
    // follows from the order of the creating calls.
    Wmf& select(int i) { return rec(0x012D, {i}); }
    Wmf& textOut(int x, int y, const QByteArray& s) {
        QByteArray p;
        // The count excludes the padding byte, which only keeps the coordinates behind the text on
        // a word boundary. They are stored y first.
        Put16(p, int(s.size()));
        p.append(s);
        if (s.size() % 2) p.append('\0');
        Put16(p, y), Put16(p, x);
        return raw(0x0521, p);
    }
    Wmf& polygon(int func, std::initializer_list<int> xy) {
        QByteArray p;
        Put16(p, int(xy.size() / 2));
        for (int v : xy) Put16(p, v);
        return raw(func, p);
    }

    // The finished file; placeable adds the 22-byte header with the box.
    QByteArray file(bool placeable, int left = 0, int top = 0, int right = 0, int bottom = 0,
                    int inch = 1440, int objects = 16) const {
        QByteArray records = body_;
        Put32(records, 3), Put16(records, 0);  // META_EOF
        QByteArray out;
        if (placeable) {
            Put32(out, 0x9AC6CDD7), Put16(out, 0);
            Put16(out, left), Put16(out, top), Put16(out, right), Put16(out, bottom);
            Put16(out, inch), Put32(out, 0);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten words before it, so it must be taken once those
            // 20 bytes are complete.
            for (int i = 0; i < 20; i += 2) sum ^= qFromLittleEndian<quint16>(out.constData() + i);
            Put16(out, sum);
        }
        Put16(out, 1), Put16(out, 9), Put16(out, 0x0300);
        // Total size in words, without the placeable header: with no records, 9 for the header and
        // 3 for the end record give 12.
        Put32(out, 9 + records.size() / 2);
        Put16(out, objects), Put32(out, 0), Put16(out, 0);
        out.append(records);
        return out;
    }

  private:
    QByteArray body_;
};

// Enhanced metafile: records of 32-bit values.
class Emf {
  public:
    Emf& rec(int type, std::initializer_list<qint64> values) {
        QByteArray p;
        for (qint64 v : values) Put32(p, v);
        return raw(type, p);
    }
    Emf& raw(int type, QByteArray params) {
        while (params.size() % 4) params.append('\0');
        Put32(body_, type);
        // Unlike in Wmf, the size is in bytes and follows the type; it covers the 8-byte head and
        // the padding.
        Put32(body_, 8 + params.size());
        body_.append(params);
        ++count_;
        return *this;
    }
    Emf& textW(int x, int y, const QString& s, uint32_t options = 0) {
        QByteArray p;
        for (int i = 0; i < 4; ++i) Put32(p, 0);  // bounds
        Put32(p, 1), PutF(p, 1), PutF(p, 1);      // graphics mode, scales
        Put32(p, x), Put32(p, y), Put32(p, s.size());
        // The offset counts from the record start, head included, so it must change with any field
        // added before the text.
        Put32(p, 76);  // string right after the fixed part
        Put32(p, options);
        for (int i = 0; i < 4; ++i) Put32(p, 0);  // rectangle
        Put32(p, 0);                              // no spacing array
        for (QChar c : s) Put16(p, c.unicode());
        return raw(84, p);
    }
    Emf& stretchDib(int dx, int dy, int dw, int dh, const QByteArray& dib, int sw, int sh) {
        const int infoSize = 40;
        QByteArray p;
        for (int i = 0; i < 4; ++i) Put32(p, 0);
        Put32(p, dx), Put32(p, dy), Put32(p, 0), Put32(p, 0), Put32(p, sw), Put32(p, sh);
        // The fixed part ends at byte 80, where the bitmap header starts; the pixels follow at
        // 120. This fits a DIB without a colour table, as Dib24 returns it.
        Put32(p, 80), Put32(p, infoSize), Put32(p, 80 + infoSize), Put32(p, dib.size() - infoSize);
        Put32(p, 0), Put32(p, 0x00CC0020), Put32(p, dw), Put32(p, dh);
        p.append(dib);
        return raw(81, p);
    }

    // Frame in 0.01 mm; reference device 96 dpi so that units are pixels.
    QByteArray file(int frameRight, int frameBottom) const {
        QByteArray records = body_;
        Put32(records, 14), Put32(records, 20), Put32(records, 0), Put32(records, 16),
            Put32(records, 20);
        QByteArray out;
        Put32(out, 1), Put32(out, 108);
        Put32(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);                     // bounds
        Put32(out, 0), Put32(out, 0), Put32(out, frameRight), Put32(out, frameBottom);  // frame
        Put32(out, 0x464D4520), Put32(out, 0x10000);
        // The byte total includes the 108-byte header, and the count adds the header and the end
        // record to those in the buffer.
        Put32(out, 108 + records.size()), Put32(out, count_ + 2);
        Put16(out, 8), Put16(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);
        // Reference device: 96 pixels per 25.4 mm.
        Put32(out, 960), Put32(out, 960), Put32(out, 254), Put32(out, 254);
        Put32(out, 0), Put32(out, 0), Put32(out, 0);
        Put32(out, 254000), Put32(out, 254000);
        out.append(records);
        return out;
    }

  private:
    QByteArray body_;
    int count_ = 0;
};

}  // namespace mfbuild
