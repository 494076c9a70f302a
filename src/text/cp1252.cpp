/*
 * Converts UTF-8 to code page 1252 and checks bytes for being ASCII or well-formed UTF-8.
 * DecodeUtf8 alone judges a multi-byte sequence; conversion and validation both advance by the
 * length it returns. On 0 the conversion copies one byte and carries on, while the validation
 * stops.
 */
#include "text/cp1252.h"

#include <cstdint>
#include <cstring>

namespace text {

bool SpecialToCp1252(char32_t ch, unsigned char& byte) {
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == ch) {
            // The table index is the distance from 0x80: U+2122 stands at index 25 and becomes
            // 0x99.
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& ch) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    int len;
    // The smallest character that needs this length; anything below it is an overlong form, such
    // as C0 80 for 0.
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
        // Each following byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        ch = (ch << 6) | (p[i] & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    return len;
}

std::size_t Utf8ToCp1252(const char* utf8, std::size_t size, char* out, char substitute,
                         int* byteOffsets) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8);
    const auto* p = begin;
    const auto* end = p + size;
    std::size_t n = 0;
    while (p < end) {
        // For the bytes 61 C3 A4 62 the offsets become 0, 1, 3 and finally 4.
        if (byteOffsets) byteOffsets[n] = static_cast<int>(p - begin);
        if (*p < 0x80) {
            out[n++] = static_cast<char>(*p++);
            continue;
        }
        char32_t ch;
        const int len = DecodeUtf8(p, end, ch);
        if (len == 0) {
            // Only one byte is skipped, so a valid sequence right behind a broken one is still
            // recognised.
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
        // The mask picks the high bit of each of the eight bytes, so byte order does not matter.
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
        // The word loop may have ended exactly at the end, where *p must not be read.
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

}  // namespace text
