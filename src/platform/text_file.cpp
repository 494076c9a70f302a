#include "platform/text_file.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

QByteArray ReadWholeFile(const QString& path) {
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
    QByteArray data;
    try {
        data.reserve(S_ISREG(st.st_mode) ? static_cast<qsizetype>(st.st_size) + 1 : 65536);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        ThrowRead(path, ENOMEM);
    }
    // Read until end of file, not only st_size bytes: the file may grow, or be a pipe.
    for (;;) {
        // A regular file fits its reservation exactly (the extra byte sees the end).
        if (data.capacity() == data.size()) data.reserve(data.capacity() * 2 + 65536);
        const qsizetype room = data.capacity() - data.size();
        const qsizetype old = data.size();
        data.resize(old + room);
        const ssize_t n = ::read(fd, data.data() + old, static_cast<size_t>(room));
        if (n < 0) {
            data.resize(old);
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ThrowRead(path, err);
        }
        data.resize(old + n);
        if (n == 0) break;
    }
    ::close(fd);
    return data;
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
