#include "platform/codepage.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// 0x80..0x9F; everything else is Latin-1. Undefined bytes keep their C1 value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool SpecialToCp1252(char32_t ch, unsigned char& byte) {
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Decodes one UTF-8 sequence at p (p < end). Returns its length, or 0 when the
// bytes there are not a well-formed sequence.
inline int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& ch) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    int len;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        ch = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        ch = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        ch = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        ch = (ch << 6) | (p[i] & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    return len;
}

inline int EncodeUtf8(char16_t ch, char* out) {
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (ch >> 12));
    out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (ch & 0x3F));
    return 3;
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

bool UnicodeToCp1252(char32_t ch, unsigned char& byte) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        byte = static_cast<unsigned char>(ch);
        return true;
    }
    return SpecialToCp1252(ch, byte);
}

unsigned char Cp1252Upper(unsigned char b) {
    if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 32);
    switch (b) {
        case 0x9A: return 0x8A;  // š
        case 0x9C: return 0x8C;  // œ
        case 0x9E: return 0x8E;  // ž
        case 0xFF: return 0x9F;  // ÿ
        default: return b;
    }
}

unsigned char Cp1252Lower(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
    switch (b) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return b;
    }
}

bool IsAscii(const char* data, std::size_t size) {
    std::size_t i = 0;
    // 64 bytes ORed together per test: the compiler makes vector code of it.
    for (; i + 64 <= size; i += 64) {
        std::uint64_t any = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            std::uint64_t w;
            std::memcpy(&w, data + i + k, 8);
            any |= w;
        }
        if (any & 0x8080808080808080ULL) return false;
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) & 0x80) return false;
    }
    return true;
}

QString DecodeCp1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) dst[i] = Cp1252ToUnicode(src[i]);
    return out;
}

QByteArray EncodeCp1252(QStringView text, char substitute) {
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        unsigned char b;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            out[n++] = substitute;
        } else if (UnicodeToCp1252(c, b)) {
            out[n++] = static_cast<char>(b);
        } else {
            out[n++] = substitute;
        }
    }
    out.truncate(n);
    return out;
}

QByteArray Cp1252ToUtf8(const QByteArray& bytes) {
    if (IsAscii(bytes)) return bytes;
    qsizetype extra = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) extra += Cp1252ToUnicode(b) < 0x800 ? 1 : 2;
    }
    QByteArray out(bytes.size() + extra, Qt::Uninitialized);
    char* dst = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            *dst++ = c;
        else
            dst += EncodeUtf8(Cp1252ToUnicode(b), dst);
    }
    return out;
}

std::size_t Utf8ToCp1252(const char* utf8, std::size_t size, char* out, char substitute,
                         int* byteOffsets) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8);
    const auto* p = begin;
    const auto* end = p + size;
    std::size_t n = 0;
    while (p < end) {
        if (byteOffsets) byteOffsets[n] = static_cast<int>(p - begin);
        if (*p < 0x80) {
            out[n++] = static_cast<char>(*p++);
            continue;
        }
        char32_t ch;
        const int len = DecodeUtf8(p, end, ch);
        if (len == 0) {
            out[n++] = static_cast<char>(*p++);
            continue;
        }
        unsigned char b;
        out[n++] = UnicodeToCp1252(ch, b) ? static_cast<char>(b) : substitute;
        p += len;
    }
    if (byteOffsets) byteOffsets[n] = static_cast<int>(size);
    return n;
}

QByteArray Utf8ToCp1252(const QByteArray& utf8, char substitute) {
    if (IsAscii(utf8)) return utf8;
    QByteArray out(utf8.size(), Qt::Uninitialized);
    out.truncate(static_cast<qsizetype>(
        Utf8ToCp1252(utf8.constData(), static_cast<std::size_t>(utf8.size()), out.data(), substitute)));
    return out;
}

bool IsValidUtf8(const char* data, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        // Skip ASCII runs eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p >= end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t ch;
        const int len = DecodeUtf8(p, end, ch);
        if (len == 0) return false;
        p += len;
    }
    return true;
}

}  // namespace platform
