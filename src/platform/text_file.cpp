#include "platform/text_file.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

QString Reason(int err) {
    switch (err) {
        case EACCES:
        case EPERM: return QStringLiteral("Zugriff verweigert");
        case ENOENT: return QStringLiteral("Datei oder Verzeichnis nicht gefunden");
        case ENOTDIR: return QStringLiteral("Ein Teil des Pfades ist kein Verzeichnis");
        case EISDIR: return QStringLiteral("Das ist ein Verzeichnis");
        case ENOSPC: return QStringLiteral("Kein Speicherplatz mehr auf dem Gerät");
        case EDQUOT: return QStringLiteral("Speicherkontingent überschritten");
        case EROFS: return QStringLiteral("Das Dateisystem ist schreibgeschützt");
        case ENAMETOOLONG: return QStringLiteral("Der Dateiname ist zu lang");
        case EFBIG: return QStringLiteral("Die Datei ist zu groß");
        case ENOMEM: return QStringLiteral("Nicht genügend Arbeitsspeicher");
        case EIO: return QStringLiteral("Ein-/Ausgabefehler");
        case ELOOP: return QStringLiteral("Zu viele Ebenen symbolischer Verknüpfungen");
        default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

[[noreturn]] void ThrowRead(const QString& path, int err) {
    throw FileError(QStringLiteral("Die Datei \u201E%1\u201C kann nicht gelesen werden: %2.").arg(path, Reason(err)));
}

[[noreturn]] void ThrowWrite(const QString& path, int err) {
    throw FileError(
        QStringLiteral("Die Datei \u201E%1\u201C kann nicht gespeichert werden: %2.").arg(path, Reason(err)));
}

// Writes everything or returns the errno of the failure (0 on success).
int WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

// Last resort when the folder does not let us create a file but the target
// itself is writable: overwrite in place rather than refuse to save.
void WriteInPlace(const QString& path, const QByteArray& native, QByteArrayView bytes) {
    const int fd = ::open(native.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) ThrowWrite(path, errno);
    int err = WriteAll(fd, bytes.data(), bytes.size());
    if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) ThrowWrite(path, err);
}

}  // namespace

LineBreak DominantLineBreak(QByteArrayView bytes) {
    if (bytes.isEmpty()) return LineBreak::CrLf;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    qsizetype lfTotal = 0, crTotal = 0, crlf = 0;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p) ++lfTotal;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))); ++p) {
        ++crTotal;
        if (p + 1 < end && p[1] == '\n') ++crlf;
    }
    const qsizetype lf = lfTotal - crlf, cr = crTotal - crlf;
    if (lf > crlf && lf > cr) return LineBreak::Lf;
    if (cr > crlf && cr > lf) return LineBreak::Cr;
    return LineBreak::CrLf;
}

QByteArrayView LineBreakChars(LineBreak lineBreak) {
    switch (lineBreak) {
        case LineBreak::Lf: return "\n";
        case LineBreak::Cr: return "\r";
        case LineBreak::CrLf: break;
    }
    return "\r\n";
}

TextFile DecodeTextFile(const QByteArray& bytes) {
    TextFile file;
    if (bytes.startsWith(kBom)) {
        file.encoding = TextEncoding::Utf8;
        file.byteOrderMark = true;
        file.utf8 = bytes.mid(3);
        if (!IsValidUtf8(file.utf8)) {
            // Not really UTF-8 after all: keep every byte in 1252.
            file.encoding = TextEncoding::Cp1252;
            file.byteOrderMark = false;
            file.utf8 = Cp1252ToUtf8(bytes);
        }
    } else if (IsAscii(bytes)) {
        file.utf8 = bytes;
    } else if (IsValidUtf8(bytes)) {
        file.encoding = TextEncoding::Utf8;
        file.utf8 = bytes;
    } else {
        file.utf8 = Cp1252ToUtf8(bytes);
    }
    file.lineBreak = DominantLineBreak(file.utf8);
    return file;
}

QByteArray EncodeTextFile(const QByteArray& utf8, TextEncoding encoding, bool byteOrderMark) {
    if (encoding == TextEncoding::Cp1252) return Utf8ToCp1252(utf8);
    if (byteOrderMark) return QByteArray(kBom) + utf8;
    return utf8;
}

namespace {

constexpr qsizetype kPieceSize = qsizetype(1) << 20;

// Reads a file in pieces of up to kPieceSize bytes into one reused buffer.
// `begin` gets the file size (0 when unknown) before the first piece; a
// `piece` returning false stops the reading early.
void ReadFileInPieces(const QString& path, const std::function<void(qsizetype)>& begin,
                      const std::function<bool(const char*, qsizetype)>& piece) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowRead(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowRead(path, err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowRead(path, EISDIR);
    }
    // The descriptor is closed however the reading ends, the sink's exceptions included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::unique_ptr<char[]> buffer;
    try {
        begin(S_ISREG(st.st_mode) ? static_cast<qsizetype>(st.st_size) : 0);
        buffer.reset(new char[kPieceSize]);
    } catch (const std::bad_alloc&) {
        ThrowRead(path, ENOMEM);
    }
    // Read until end of file, not only st_size bytes: the file may grow, or be a pipe.
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), static_cast<size_t>(kPieceSize));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowRead(path, errno);
        }
        if (n == 0) break;
        try {
            if (!piece(buffer.get(), n)) break;
        } catch (const std::bad_alloc&) {
            ThrowRead(path, ENOMEM);
        }
    }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

qsizetype SequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// How many bytes at the end of [data, data + size) start a UTF-8 sequence
// that the data does not complete (0 to 3).
qsizetype IncompleteTail(const char* data, qsizetype size) {
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto b = static_cast<unsigned char>(data[size - back]);
        if (IsContinuation(b)) continue;
        return SequenceLength(char(b)) > back ? back : 0;
    }
    return 0;
}

// Decodes a file's bytes piece by piece by the rules of DecodeTextFile. ASCII
// and UTF-8 pass through unchanged; once a byte shows that the file is code
// page 1252, the rest is converted. If UTF-8 text went out before that, the
// decoder asks for the whole file again in 1252 (Restart()).
class PieceDecoder {
public:
    PieceDecoder(const TextSink& sink, bool forceCp1252) : sink_(sink), cp1252_(forceCp1252) {}

    // False: the file must be read again with a decoder forced to 1252.
    bool Feed(const char* data, qsizetype size) {
        // Complete the carried bytes first: the start of a file still too
        // short to tell whether it has a BOM, or a sequence split between pieces.
        while (!cp1252_ && !carry_.isEmpty() && size > 0) {
            const qsizetype want = (atStart_ ? 3 : SequenceLength(carry_[0])) - carry_.size();
            const qsizetype take = std::min(size, want);
            carry_.append(data, take);
            data += take;
            size -= take;
            if (take < want) return true;
            const QByteArray head = std::exchange(carry_, QByteArray());
            if (!Take(head.constData(), head.size())) return false;
        }
        if (cp1252_) {
            AppendCp1252(data, size);
            return true;
        }
        return Take(data, size);
    }

    // End of file: a sequence left incomplete is not UTF-8.
    bool Finish() {
        if (cp1252_ || carry_.isEmpty()) return true;
        const QByteArray rest = std::exchange(carry_, QByteArray());
        if (atStart_) {  // too short for a BOM
            atStart_ = false;
            const bool ascii = IsAscii(rest);
            if (ascii || IsValidUtf8(rest)) {
                sentNonAscii_ = sentNonAscii_ || !ascii;
                sink_.append(rest.constData(), rest.size());
                return true;
            }
        }
        return Invalid(rest.constData(), rest.size());
    }

    TextEncoding encoding() const {
        return !cp1252_ && (byteOrderMark_ || sentNonAscii_) ? TextEncoding::Utf8 : TextEncoding::Cp1252;
    }
    bool byteOrderMark() const { return !cp1252_ && byteOrderMark_; }

private:
    bool Take(const char* data, qsizetype size) {
        if (atStart_) {
            if (size < 3) {
                carry_.append(data, size);
                return true;
            }
            atStart_ = false;
            if (std::memcmp(data, kBom, 3) == 0) {
                byteOrderMark_ = true;
                data += 3;
                size -= 3;
            }
        }
        const qsizetype tail = IncompleteTail(data, size);
        const qsizetype whole = size - tail;
        if (IsAscii(data, std::size_t(whole))) {
            sink_.append(data, whole);
        } else if (IsValidUtf8(data, std::size_t(whole))) {
            sentNonAscii_ = true;
            sink_.append(data, whole);
        } else {
            return Invalid(data, size);
        }
        carry_.append(data + whole, tail);
        return true;
    }

    // Bytes that are not UTF-8: from here on the file is 1252, which is
    // only possible without a restart while nothing but ASCII went out.
    bool Invalid(const char* data, qsizetype size) {
        if (sentNonAscii_ || byteOrderMark_) return false;
        cp1252_ = true;
        carry_.clear();
        AppendCp1252(data, size);
        return true;
    }

    void AppendCp1252(const char* data, qsizetype size) {
        const QByteArray utf8 = Cp1252ToUtf8(QByteArray::fromRawData(data, size));
        sink_.append(utf8.constData(), utf8.size());
    }

    const TextSink& sink_;
    bool cp1252_;
    bool atStart_ = true;
    bool byteOrderMark_ = false;
    bool sentNonAscii_ = false;
    QByteArray carry_;
};

}  // namespace

QByteArray ReadWholeFile(const QString& path) {
    QByteArray data;
    ReadFileInPieces(
        path,
        // A regular file fits its reservation exactly.
        [&](qsizetype size) { data.reserve(size > 0 ? size : 65536); },
        [&](const char* bytes, qsizetype size) {
            data.append(bytes, size);
            return true;
        });
    return data;
}

TextFile ReadTextFileInPieces(const QString& path, const TextSink& sink) {
    for (bool forceCp1252 : {false, true}) {
        PieceDecoder decoder(sink, forceCp1252);
        bool complete = true;
        ReadFileInPieces(path, sink.begin, [&](const char* bytes, qsizetype size) {
            complete = decoder.Feed(bytes, size);
            return complete;
        });
        if (complete && decoder.Finish()) {
            TextFile file;
            file.encoding = decoder.encoding();
            file.byteOrderMark = decoder.byteOrderMark();
            return file;
        }
    }
    Q_UNREACHABLE();  // a decoder forced to 1252 takes every byte
}

TextFile ReadTextFile(const QString& path) { return DecodeTextFile(ReadWholeFile(path)); }

void WriteFileAtomically(const QString& path, QByteArrayView bytes) {
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    const QByteArray native = QFile::encodeName(target);

    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) ThrowWrite(path, EISDIR);

    const QFileInfo targetInfo(target);
    QByteArray tmpl = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                                        QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if ((err == EACCES || err == EPERM) && exists && ::access(native.constData(), W_OK) == 0) {
            WriteInPlace(path, native, bytes);
            return;
        }
        ThrowWrite(path, err);
    }

    int err = 0;
    if (exists) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
        // Keeping the owner only works for root; failing here is harmless.
        if (!err && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
            (void)!::fchown(fd, st.st_uid, st.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0) err = errno;
    }
    if (!err) err = WriteAll(fd, bytes.data(), bytes.size());
    if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpl.constData(), native.constData()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.constData());
        ThrowWrite(path, err);
    }
}

}  // namespace platform
