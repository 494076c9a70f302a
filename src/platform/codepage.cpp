/*
 * Converts text between code page 1252, UTF-16 and UTF-8. The mapping, the checks and the raw
 * UTF-8 conversions are forwarded to the text library, while the functions that return Qt
 * containers are built here on top of those forwards. They size the result first, write into it
 * without bounds checks and, where the size was only an upper limit, cut it afterwards. ASCII
 * input leaves the two QByteArray conversions early, because its bytes are the same in both
 * encodings.
 */
#include "platform/codepage.h"

#include <algorithm>

#include "text/cp1252.h"

namespace platform {

using text::DecodeUtf8;

char16_t Cp1252ToUnicode(unsigned char byte) {
    return text::Cp1252ToUnicode(byte);
}

bool UnicodeToCp1252(char32_t ch, unsigned char& byte) {
    return text::UnicodeToCp1252(ch, byte);
}

unsigned char Cp1252Upper(unsigned char b) {
    return text::Cp1252Upper(b);
}

unsigned char Cp1252Lower(unsigned char b) {
    return text::Cp1252Lower(b);
}

bool IsAscii(const char* data, std::size_t size) {
    return text::IsAscii(data, size);
}

QString DecodeCp1252(QByteArrayView bytes) {
    // One byte gives exactly one UTF-16 unit, so the final length is known and the buffer need not
    // be cleared first.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) dst[i] = Cp1252ToUnicode(src[i]);
    return out;
}

QByteArray EncodeCp1252(QStringView text, char substitute) {
    // An upper limit: a UTF-16 unit writes at most one byte, and a surrogate pair writes one byte
    // for two units. The truncate at the end drops what pairs left over.
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        unsigned char b;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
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
    // Counts the bytes needed beyond one per character: 0xE4 (U+00E4) takes two in UTF-8 and adds
    // 1, 0x80 (U+20AC) takes three and adds 2. The sum has to match what EncodeUtf8 writes below,
    // since dst is not checked against the end.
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
            dst += text::EncodeUtf8(Cp1252ToUnicode(b), dst);
    }
    return out;
}

std::size_t Utf8ToCp1252(const char* utf8, std::size_t size, char* out, char substitute,
                         int* byteOffsets) {
    return text::Utf8ToCp1252(utf8, size, out, substitute, byteOffsets);
}

QByteArray Utf8ToCp1252(const QByteArray& utf8, char substitute) {
    if (IsAscii(utf8)) return utf8;
    // No character takes fewer bytes in UTF-8 than its single byte in 1252, so the input size is
    // enough room.
    QByteArray out(utf8.size(), Qt::Uninitialized);
    out.truncate(static_cast<qsizetype>(Utf8ToCp1252(
        utf8.constData(), static_cast<std::size_t>(utf8.size()), out.data(), substitute)));
    return out;
}

qsizetype FirstCharacterNotInCp1252(QByteArrayView utf8) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* p = begin;
    const auto* end = p + utf8.size();
    while (p < end) {
        // Skips plain ASCII in blocks of up to 64 bytes. A block with a high byte in it is walked
        // character by character, and the block test is tried again after each step.
        if (IsAscii(reinterpret_cast<const char*>(p),
                    std::size_t(std::min<qsizetype>(end - p, 64)))) {
            p += std::min<qsizetype>(end - p, 64);
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t ch;
        unsigned char byte;
        const int len = DecodeUtf8(p, end, ch);
        if (len != 0 && !UnicodeToCp1252(ch, byte)) return p - begin;
        // Length 0 means the bytes at p are not valid UTF-8. Such a byte counts as fitting, and
        // stepping over it alone keeps the loop moving.
        p += len != 0 ? len : 1;
    }
    return -1;
}

bool IsValidUtf8(const char* data, std::size_t size) {
    return text::IsValidUtf8(data, size);
}

}  // namespace platform
