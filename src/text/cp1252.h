// Windows code page 1252, the 8-bit character set of documents, highlighters and the
// expression engine: Unicode mapping, case, and UTF-8 conversion. Plain C++, no Qt, no
// allocation. The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// C1 controls of the same value, so every byte sequence decodes and encodes back to itself.
#pragma once

#include <array>
#include <cstddef>

namespace text {

// The Unicode characters of 0x80..0x9F; every other byte is its Latin-1 character.
inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Unicode character of a 1252 byte.
constexpr char16_t Cp1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t(byte);
}

// The 1252 byte of one of the 27 characters 1252 puts at 0x80..0x9F; false for others.
bool SpecialToCp1252(char32_t ch, unsigned char& byte);

// The 1252 byte of a Unicode character; false when 1252 cannot hold it.
inline bool UnicodeToCp1252(char32_t ch, unsigned char& byte) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        byte = static_cast<unsigned char>(ch);
        return true;
    }
    return SpecialToCp1252(ch, byte);
}

// Upper and lower case of every byte. Bytes without a case partner map to themselves; ß and µ
// have none, and ÿ pairs with Ÿ (0x9F) as Windows does.
struct Cp1252CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    constexpr Cp1252CaseTables() {
        for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<unsigned char>(c);
        auto pair = [this](int up, int low) {
            lower[up] = static_cast<unsigned char>(low);
            upper[low] = static_cast<unsigned char>(up);
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) pair(c, c + 32);  // 0xD7 is ×, 0xF7 ÷
        pair(0x8A, 0x9A);                    // Š š
        pair(0x8C, 0x9C);                    // Œ œ
        pair(0x8E, 0x9E);                    // Ž ž
        pair(0x9F, 0xFF);                    // Ÿ ÿ
    }
};
inline constexpr Cp1252CaseTables kCp1252Case;

constexpr unsigned char Cp1252Upper(unsigned char byte) {
    return kCp1252Case.upper[byte];
}
constexpr unsigned char Cp1252Lower(unsigned char byte) {
    return kCp1252Case.lower[byte];
}
// The other case of a byte (itself when it has none).
constexpr unsigned char Cp1252FlipCase(unsigned char byte) {
    const unsigned char up = kCp1252Case.upper[byte];
    return up != byte ? up : kCp1252Case.lower[byte];
}

// Decodes one well-formed UTF-8 sequence at p (p < end): returns its length and sets ch, or
// returns 0 (overlong forms, surrogates, beyond U+10FFFF, cut or broken sequences).
int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& ch);

// Writes the UTF-8 form of a character of the Basic Multilingual Plane; returns its length.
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

// One UTF-8 text into 1252, one byte per character. `out` must hold `size` bytes; returns the
// number of bytes written. Invalid bytes pass through unchanged; characters 1252 cannot hold
// become `substitute`. With `byteOffsets` (size + 1 entries), entry i receives the offset in
// `utf8` where output character i starts, and the entry after the last one receives `size`.
std::size_t Utf8ToCp1252(const char* utf8, std::size_t size, char* out, char substitute = '?',
                         int* byteOffsets = nullptr);

// True when no byte has its high bit set. Reads eight bytes at a time.
bool IsAscii(const char* data, std::size_t size);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const char* data, std::size_t size);

}  // namespace text
