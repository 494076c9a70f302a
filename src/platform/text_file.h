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

// Which file a path held when it was read or written, and in what state:
// enough to notice that another program replaced or changed it since.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // modification time, nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
// The file a path names now (through symbolic links); exists is false when
// there is none or it cannot be looked at.
FileStamp FileStampOf(const QString& path);

// A text document as read from disk. `utf8` holds the text exactly as in the
// file (every line break, a final line break, NUL bytes), converted to UTF-8
// when the file is in code page 1252, without a byte order mark.
struct TextFile {
    QByteArray utf8;
    TextEncoding encoding = TextEncoding::Cp1252;
    bool byteOrderMark = false;
    LineBreak lineBreak = LineBreak::CrLf;  // the most frequent style; for new lines typed
    FileStamp stamp;                        // the file it was read from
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

// Throws FileError. Only regular files are read: a pipe, a device, a socket
// or a folder is refused at once, without waiting on it or reading from it.
// `stamp` receives the state of the file that was read.
QByteArray ReadWholeFile(const QString& path, FileStamp* stamp = nullptr);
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

// Replaces a file's contents so that no failure and no kill leaves it half
// written: the new contents go into an unnamed temporary file beside the
// target (a hidden ".<name>.quillpad-XXXXXX" where the file system has no
// unnamed files), which is synced and renamed over the target; the folder is
// synced as well. A symbolic link is followed to its target; the target keeps
// its permissions and, where allowed, its owner. A target the user may not
// write is refused ("Zugriff verweigert").
//
// When the folder takes no new file but the target is writable, the old
// contents are first copied to SaveCopyFolder() and the space for the new
// contents is reserved; only then is the target overwritten in place. The
// copy is removed once the new contents are on disk; on failure the old
// contents are put back, or the error names the copy.
//
// Returns the stamp of the written file. Throws FileError; the target then
// holds its old contents, unless the message names the copy.
FileStamp WriteFileAtomically(const QString& path, QByteArrayView bytes);
inline FileStamp WriteTextFile(const QString& path, const TextFile& file) {
    return WriteFileAtomically(path, EncodeTextFile(file));
}

// The reason of a failed system call in German, as the file messages give it.
QString SystemErrorReason(int err);

// Where the in-place save keeps its copy of the old contents:
// $XDG_CACHE_HOME/quillpad, else ~/.cache/quillpad.
QString SaveCopyFolder();

// Parts of the save that tests replace to make faults they cannot make for real.
struct SaveSeams {
    // Writes file data at an offset; returns the bytes written, or -1 and errno.
    std::function<long(int fd, const char* data, unsigned long size, long long offset)> write;
    // False: behave as on a file system without unnamed temporary files.
    bool unnamedTemporaryFiles = true;
    // False: behave as in a folder that takes no new file.
    bool folderTakesNewFiles = true;
};
SaveSeams& SaveSeamsForTests();

}  // namespace platform
