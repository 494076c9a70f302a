#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

[[noreturn]] void ThrowReadReason(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Die Datei \u201E%1\u201C kann nicht gelesen werden: %2.")
                        .arg(path, reason));
}

[[noreturn]] void ThrowRead(const QString& path, int err) {
    ThrowReadReason(path, SystemErrorReason(err));
}

[[noreturn]] void ThrowWriteReason(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Die Datei \u201E%1\u201C kann nicht gespeichert werden: %2.")
                        .arg(path, reason));
}

[[noreturn]] void ThrowWrite(const QString& path, int err) {
    ThrowWriteReason(path, SystemErrorReason(err));
}

QString NotARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return SystemErrorReason(EISDIR);
    if (S_ISFIFO(mode)) return QStringLiteral("Das ist eine Pipe (FIFO), keine gewöhnliche Datei");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Das ist ein Gerät, keine gewöhnliche Datei");
    if (S_ISSOCK(mode)) return QStringLiteral("Das ist ein Socket, keine gewöhnliche Datei");
    return QStringLiteral("Das ist keine gewöhnliche Datei");
}

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; the errno of a failed close, else 0.
    int Close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

  private:
    int fd_;
};

// Opens a file for reading, refusing anything but a regular file before it
// is opened: a FIFO would wait for a writer, a device like /dev/zero never
// ends. O_NONBLOCK guards against the path turning into a FIFO in between.
int OpenRegularFile(const QString& path, struct stat& st) {
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) ThrowRead(path, errno);
    if (!S_ISREG(st.st_mode)) ThrowReadReason(path, NotARegularFile(st.st_mode));
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowRead(path, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (err == 0 || S_ISREG(st.st_mode)) ThrowRead(path, err);
        ThrowReadReason(path, NotARegularFile(st.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// ---- Saving ------------------------------------------------------------------

constexpr int kStaleSeconds = 60;
const QByteArray kTempMarker = QByteArrayLiteral(".quillpad-");
constexpr int kTempRandom = 6;

// Writes everything at `offset` through the seam, or returns the errno of the
// failure (0 on success).
int WriteAllAt(int fd, const char* data, qint64 size, qint64 offset) {
    const auto& seam = SaveSeamsForTests().write;
    while (size > 0) {
        // Pieces of at most 8 MiB: the kernel caps one write at about 2 GiB anyway.
        const auto piece = static_cast<unsigned long>(std::min<qint64>(size, qint64(8) << 20));
        const long n =
            seam ? seam(fd, data, piece, offset) : long(::pwrite(fd, data, piece, offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

int SyncFile(int fd) {
    return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

// Reserves the blocks for `size` bytes, so that a full disk is found before
// anything is written. File systems that cannot reserve are let through.
int Reserve(int fd, qint64 size) {
    if (size <= 0) return 0;
    const int err = ::posix_fallocate(fd, 0, size);
    return err == EOPNOTSUPP || err == EINVAL ? 0 : err;
}

// ".<name>.quillpad-XXXXXX", short enough for the file system.
QByteArray TemporaryName(const QByteArray& name, bool withRandom) {
    const qsizetype room = NAME_MAX - 1 - kTempMarker.size() - kTempRandom;
    QByteArray temp = '.' + name.left(room) + kTempMarker;
    if (!withRandom) return temp + QByteArray(kTempRandom, 'X');
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < kTempRandom; ++i) temp += kChars[QRandomGenerator::global()->bounded(62)];
    return temp;
}

bool IsTemporaryName(const char* name) {
    const qsizetype len = qsizetype(std::strlen(name));
    const qsizetype tail = kTempMarker.size() + kTempRandom;
    if (name[0] != '.' || len <= tail + 1) return false;
    if (QByteArrayView(name + len - tail, kTempMarker.size()) != kTempMarker) return false;
    for (qsizetype i = len - kTempRandom; i < len; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Removes our own temporary files that a killed save left in the folder.
// Younger ones may belong to a save that is still running.
void RemoveStaleTemporaryFiles(int dir) {
    const int copy = ::dup(dir);
    if (copy < 0) return;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kStaleSeconds)
            ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(listing);
}

// The file a save writes: the end of a symbolic link, checked before
// anything is written.
struct Target {
    QString path;       // as the user named it, for messages
    QByteArray native;  // the file itself
    QByteArray folder;
    QByteArray name;
    bool exists = false;
    struct stat st {};
};

Target ResolveTarget(const QString& path) {
    Target t;
    t.path = path;
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    t.native = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    t.folder = QFile::encodeName(targetInfo.absolutePath());
    t.name = QFile::encodeName(targetInfo.fileName());
    t.exists = ::stat(t.native.constData(), &t.st) == 0;
    if (!t.exists && errno != ENOENT) ThrowWrite(path, errno);
    if (t.exists) {
        if (!S_ISREG(t.st.st_mode)) ThrowWriteReason(path, NotARegularFile(t.st.st_mode));
        // A read-only file stays as it is: a rename would replace it regardless.
        if (::faccessat(AT_FDCWD, t.native.constData(), W_OK, AT_EACCESS) != 0)
            ThrowWrite(path, errno);
    }
    return t;
}

// Gives the new file the target's owner (where allowed) and permissions.
int KeepOwnerAndMode(int fd, const Target& t) {
    if (!t.exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd, 0666 & ~mask) != 0 ? errno : 0;
    }
    // Only root can give a file away; failing here is harmless. Before the
    // mode: a change of owner clears the set-user-ID bits.
    if (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid())
        (void)!::fchown(fd, t.st.st_uid, t.st.st_gid);
    return ::fchmod(fd, t.st.st_mode & 07777) != 0 ? errno : 0;
}

// A new file for the contents in the target's folder: unnamed where the
// file system allows (`name` stays empty), else with a recognisable name.
// Returns the descriptor, or -1 with errno set.
int CreateTemporaryFile(int dir, const Target& t, QByteArray& name) {
    const SaveSeams& seams = SaveSeamsForTests();
    if (!seams.folderTakesNewFiles) {
        errno = EACCES;
        return -1;
    }
    // An unnamed file is named through /proc; without it, linking by
    // descriptor needs a capability that users lack.
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    if (seams.unnamedTemporaryFiles && canName) {
        const int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    }
    QByteArray path = t.folder + '/' + TemporaryName(t.name, false);
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) name = path.mid(t.folder.size() + 1);
    return fd;
}

// Links an unnamed file into the folder under a temporary name.
int NameTemporaryFile(int fd, int dir, const Target& t, QByteArray& name) {
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(t.name, true);
        if (::linkat(AT_FDCWD, proc.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == EEXIST) continue;
        // Without /proc: needs the capability to link by descriptor.
        if (errno == ENOENT && ::linkat(fd, "", dir, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        const int err = errno;
        name.clear();
        return err;
    }
    name.clear();
    return EEXIST;
}

// Copies `size` bytes from one descriptor to another, both from offset 0.
int CopyContents(int from, int to, qint64 size) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pread(from, buffer.data(),
                                  size_t(std::min<qint64>(buffer.size(), size - done)), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // the file shrank under us
        if (const int err = WriteAllAt(to, buffer.constData(), n, done)) return err;
        done += n;
    }
    return 0;
}

int SyncFolder(const QByteArray& folder) {
    const Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    return SyncFile(dir.get());
}

// A complete, synced copy of the old contents in SaveCopyFolder().
int MakeSaveCopy(const Target& t, QByteArray& copy) {
    const QByteArray folder = QFile::encodeName(SaveCopyFolder());
    if (!QDir().mkpath(SaveCopyFolder())) {
        // Qt does not say why; asking mkdir itself does.
        if (::mkdir(folder.constData(), 0700) == 0) ::rmdir(folder.constData());
        return errno && errno != EEXIST ? errno : EACCES;
    }
    ::chmod(folder.constData(), 0700);
    copy = folder + '/' + t.name.left(NAME_MAX - 24) + '.' +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1() +
           ".XXXXXX";
    Fd out(::mkostemp(copy.data(), O_CLOEXEC));
    if (out.get() < 0) {
        const int err = errno;
        copy.clear();
        return err;
    }
    const Fd in(::open(t.native.constData(), O_RDONLY | O_CLOEXEC));
    int err = in.get() < 0 ? errno : 0;
    if (!err) err = Reserve(out.get(), t.st.st_size);
    if (!err) err = CopyContents(in.get(), out.get(), t.st.st_size);
    if (!err) err = SyncFile(out.get());
    if (const int closeErr = out.Close(); !err) err = closeErr;
    if (!err) err = SyncFolder(folder);
    if (err) {
        ::unlink(copy.constData());
        copy.clear();
    }
    return err;
}

// The folder takes no new file: overwrite the target in place, but only
// with a copy of the old contents in hand and the space reserved.
FileStamp WriteInPlace(const Target& t, QByteArrayView bytes) {
    QByteArray copy;
    if (const int err = MakeSaveCopy(t, copy))
        ThrowWriteReason(
            t.path,
            QStringLiteral("Der Ordner nimmt keine neue Datei auf, und die Sicherungskopie in "
                           "\u201E%1\u201C kann nicht angelegt werden (%2)")
                .arg(SaveCopyFolder(), SystemErrorReason(err)));
    const QString copyName = QFile::decodeName(copy);
    Fd fd(::open(t.native.constData(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        ::unlink(copy.constData());
        ThrowWrite(t.path, err);
    }
    const qint64 oldSize = t.st.st_size;
    if (bytes.size() > oldSize) {
        if (const int err = Reserve(fd.get(), bytes.size())) {
            // Nothing was overwritten; a partial reservation may have grown the file.
            (void)!::ftruncate(fd.get(), oldSize);
            ::unlink(copy.constData());
            ThrowWrite(t.path, err);
        }
    }
    int err = WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0);
    if (!err && ::ftruncate(fd.get(), bytes.size()) != 0) err = errno;
    if (!err) err = SyncFile(fd.get());
    struct stat written {};
    if (!err && ::fstat(fd.get(), &written) != 0) err = errno;
    if (err) {
        // Put the old contents back from the copy.
        const Fd in(::open(copy.constData(), O_RDONLY | O_CLOEXEC));
        const bool restored = in.get() >= 0 && CopyContents(in.get(), fd.get(), oldSize) == 0 &&
                              ::ftruncate(fd.get(), oldSize) == 0 && SyncFile(fd.get()) == 0;
        if (!restored)
            ThrowWriteReason(
                t.path, QStringLiteral("%1. Die Datei ist unvollständig; ihr alter Inhalt liegt in "
                                       "\u201E%2\u201C")
                            .arg(SystemErrorReason(err), copyName));
        ::unlink(copy.constData());
        ThrowWriteReason(
            t.path, SystemErrorReason(err) + QStringLiteral(". Der alte Inhalt ist unverändert"));
    }
    fd.Close();
    ::unlink(copy.constData());
    return StampOf(written);
}

}  // namespace

LineBreak DominantLineBreak(QByteArrayView bytes) {
    if (bytes.isEmpty()) return LineBreak::CrLf;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    qsizetype lfTotal = 0, crTotal = 0, crlf = 0;
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++lfTotal;
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))); ++p) {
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
        case LineBreak::Lf:
            return "\n";
        case LineBreak::Cr:
            return "\r";
        case LineBreak::CrLf:
            break;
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
// `begin` gets the file size before the first piece; a
// `piece` returning false stops the reading early. Only regular files are
// read (OpenRegularFile); `stamp` receives the state of the file read.
void ReadFileInPieces(const QString& path, FileStamp* stamp,
                      const std::function<void(qsizetype)>& begin,
                      const std::function<bool(const char*, qsizetype)>& piece) {
    struct stat st {};
    const Fd fd(OpenRegularFile(path, st));
    if (stamp) *stamp = StampOf(st);
    std::unique_ptr<char[]> buffer;
    try {
        begin(static_cast<qsizetype>(st.st_size));
        buffer.reset(new char[kPieceSize]);
    } catch (const std::bad_alloc&) {
        ThrowRead(path, ENOMEM);
    }
    // Read until end of file, not only st_size bytes: the file may grow.
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.get(), static_cast<size_t>(kPieceSize));
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            ThrowRead(path, err);
        }
        if (n == 0) break;
        try {
            if (!piece(buffer.get(), n)) break;
        } catch (const std::bad_alloc&) {
            ThrowRead(path, ENOMEM);
        }
    }
}

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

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
        return !cp1252_ && (byteOrderMark_ || sentNonAscii_) ? TextEncoding::Utf8
                                                             : TextEncoding::Cp1252;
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

QByteArray ReadWholeFile(const QString& path, FileStamp* stamp) {
    QByteArray data;
    ReadFileInPieces(
        path, stamp,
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
        FileStamp stamp;
        ReadFileInPieces(path, &stamp, sink.begin, [&](const char* bytes, qsizetype size) {
            complete = decoder.Feed(bytes, size);
            return complete;
        });
        if (complete && decoder.Finish()) {
            TextFile file;
            file.encoding = decoder.encoding();
            file.byteOrderMark = decoder.byteOrderMark();
            file.stamp = stamp;
            return file;
        }
    }
    Q_UNREACHABLE();  // a decoder forced to 1252 takes every byte
}

TextFile ReadTextFile(const QString& path) {
    FileStamp stamp;
    QByteArray bytes = ReadWholeFile(path, &stamp);
    try {
        TextFile file = DecodeTextFile(bytes);
        file.stamp = stamp;
        return file;
    } catch (const std::bad_alloc&) {
        bytes = QByteArray();
        ThrowRead(path, ENOMEM);
    }
}

FileStamp FileStampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return FileStamp();
    return StampOf(st);
}

QString SaveCopyFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    // Relative values are invalid and ignored.
    if (xdg.startsWith(QLatin1Char('/'))) return xdg + QStringLiteral("/quillpad");
    return QDir::homePath() + QStringLiteral("/.cache/quillpad");
}

SaveSeams& SaveSeamsForTests() {
    static SaveSeams seams;
    return seams;
}

FileStamp WriteFileAtomically(const QString& path, QByteArrayView bytes) {
    const Target t = ResolveTarget(path);
    const Fd dir(::open(t.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) ThrowWrite(path, errno);
    RemoveStaleTemporaryFiles(dir.get());

    QByteArray name;
    Fd fd(CreateTemporaryFile(dir.get(), t, name));
    if (fd.get() < 0) {
        const int err = errno;
        if ((err == EACCES || err == EPERM) && t.exists) return WriteInPlace(t, bytes);
        ThrowWrite(path, err);
    }
    int err = KeepOwnerAndMode(fd.get(), t);
    if (!err) err = Reserve(fd.get(), bytes.size());
    if (!err) err = WriteAllAt(fd.get(), bytes.data(), bytes.size(), 0);
    if (!err) err = SyncFile(fd.get());
    struct stat written {};
    if (!err && ::fstat(fd.get(), &written) != 0) err = errno;
    // An unnamed file gets its name only now, just before the rename.
    if (!err && name.isEmpty()) err = NameTemporaryFile(fd.get(), dir.get(), t, name);
    if (const int closeErr = fd.Close(); !err) err = closeErr;
    if (!err && ::renameat(dir.get(), name.constData(), dir.get(), t.name.constData()) != 0)
        err = errno;
    if (err) {
        if (!name.isEmpty()) ::unlinkat(dir.get(), name.constData(), 0);
        ThrowWrite(path, err);
    }
    if (const int syncErr = SyncFile(dir.get())) ThrowWrite(path, syncErr);
    return StampOf(written);
}

QString SystemErrorReason(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return QStringLiteral("Zugriff verweigert");
        case ENOENT:
            return QStringLiteral("Datei oder Verzeichnis nicht gefunden");
        case ENOTDIR:
            return QStringLiteral("Ein Teil des Pfades ist kein Verzeichnis");
        case EISDIR:
            return QStringLiteral("Das ist ein Verzeichnis");
        case ENOSPC:
            return QStringLiteral("Kein Speicherplatz mehr auf dem Gerät");
        case EDQUOT:
            return QStringLiteral("Speicherkontingent überschritten");
        case EROFS:
            return QStringLiteral("Das Dateisystem ist schreibgeschützt");
        case ENAMETOOLONG:
            return QStringLiteral("Der Dateiname ist zu lang");
        case EFBIG:
            return QStringLiteral("Die Datei ist zu groß");
        case ENOMEM:
            return QStringLiteral("Nicht genügend Arbeitsspeicher");
        case EIO:
            return QStringLiteral("Ein-/Ausgabefehler");
        case ELOOP:
            return QStringLiteral("Zu viele Ebenen symbolischer Verknüpfungen");
        default:
            return QString::fromLocal8Bit(std::strerror(err));
    }
}

}  // namespace platform
