#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>

// Windows code page 1252, the 8-bit character set of documents, highlighters
// and the expression engine. The five bytes 1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so every byte
// sequence decodes and encodes back to itself.
namespace platform {

// The Unicode character of a 1252 byte.
char16_t Cp1252ToUnicode(unsigned char byte);

// The 1252 byte of a Unicode character; false when 1252 cannot hold it.
bool UnicodeToCp1252(char32_t ch, unsigned char& byte);

// Upper and lower case of a 1252 byte; bytes without a case partner come back
// unchanged (ß, µ and ÿ's partner Ÿ are handled as Windows does).
unsigned char Cp1252Upper(unsigned char byte);
unsigned char Cp1252Lower(unsigned char byte);

// True when no byte has its high bit set. Fast: reads eight bytes at a time.
bool IsAscii(const char* data, std::size_t size);
inline bool IsAscii(QByteArrayView bytes) {
    return IsAscii(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

QString DecodeCp1252(QByteArrayView bytes);
// A character 1252 cannot hold becomes `substitute` (a surrogate pair is one
// character, so it becomes one byte).
QByteArray EncodeCp1252(QStringView text, char substitute = '?');

// Byte-level conversions between 1252 and UTF-8 without a UTF-16 detour, for
// whole documents. Pure ASCII input is returned as is (no copy of the data).
QByteArray Cp1252ToUtf8(const QByteArray& bytes);
// Invalid UTF-8 bytes are taken as 1252 bytes of their own value.
QByteArray Utf8ToCp1252(const QByteArray& utf8, char substitute = '?');

// One UTF-8 line into 1252, one byte per character, for the highlighters.
// `out` must hold `size` bytes; returns the number of bytes written (= the
// number of characters). Invalid bytes pass through unchanged.
// With `byteOffsets` (size + 1 entries), entry i receives the byte offset in
// `utf8` where output character i starts, and the entry after the last one
// receives `size`.
std::size_t Utf8ToCp1252(const char* utf8, std::size_t size, char* out, char substitute = '?',
                         int* byteOffsets = nullptr);

// The byte offset in `utf8` of the first character that 1252 cannot hold, or
// -1 when every character fits. Invalid UTF-8 bytes fit: Utf8ToCp1252 keeps
// them as 1252 bytes of their own value.
qsizetype FirstCharacterNotInCp1252(QByteArrayView utf8);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsValidUtf8(const char* data, std::size_t size);
inline bool IsValidUtf8(QByteArrayView bytes) {
    return IsValidUtf8(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace platform
