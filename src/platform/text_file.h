#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <stdexcept>

namespace platform {

// A file could not be read or written. what() is a German message in UTF-8
// that names the file and the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

enum class TextEncoding { Cp1252, Utf8 };
enum class LineBreak { CrLf, Lf, Cr };

// A text document as read from disk. `utf8` holds the text exactly as in the
// file (every line break, a final line break, NUL bytes), converted to UTF-8
// when the file is in code page 1252, without a byte order mark.
struct TextFile {
    QByteArray utf8;
    TextEncoding encoding = TextEncoding::Cp1252;
    bool byteOrderMark = false;
    LineBreak lineBreak = LineBreak::CrLf;  // the most frequent style; for new lines typed
};

// Valid UTF-8 with non-ASCII characters, or a UTF-8 byte order mark: UTF-8.
// Anything else: code page 1252.
TextFile DecodeTextFile(const QByteArray& bytes);
// The file bytes of a document: the reverse of DecodeTextFile, so that
// EncodeTextFile(DecodeTextFile(b)) == b for every b.
QByteArray EncodeTextFile(const QByteArray& utf8, TextEncoding encoding, bool byteOrderMark);
inline QByteArray EncodeTextFile(const TextFile& file) {
    return EncodeTextFile(file.utf8, file.encoding, file.byteOrderMark);
}

// The most frequent line break of a text; CR LF when it has none or when no
// style is more frequent than every other.
LineBreak DominantLineBreak(QByteArrayView bytes);
QByteArrayView LineBreakChars(LineBreak lineBreak);

// Throws FileError.
QByteArray ReadWholeFile(const QString& path);
TextFile ReadTextFile(const QString& path);

// Where ReadTextFileInPieces puts the text. `begin` comes first, with the
// expected size of the text (a hint: the file size); `append` then receives
// the decoded UTF-8 text in order. When a file turns out to be code page 1252
// only after UTF-8 text went out, `begin` comes again and the whole text
// follows anew.
struct TextSink {
    std::function<void(qsizetype expected)> begin;
    std::function<void(const char* utf8, qsizetype size)> append;
};
// Reads a text file piece by piece, decoding each piece on the way by the
// rules of DecodeTextFile, so that no copy of the whole file is held beside
// the sink's. Returns the encoding and byte order mark; `utf8` stays empty and
// `lineBreak` is left to the caller, who holds the text. Throws FileError.
TextFile ReadTextFileInPieces(const QString& path, const TextSink& sink);

// Writes a temporary file beside the target and renames it over the target,
// keeping the target's permissions; follows a symbolic link to its target.
// On error the target is untouched and FileError is thrown.
void WriteFileAtomically(const QString& path, QByteArrayView bytes);
inline void WriteTextFile(const QString& path, const TextFile& file) {
    WriteFileAtomically(path, EncodeTextFile(file));
}

}  // namespace platform
