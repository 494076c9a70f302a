#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>

#include "../support/unprivileged.h"
#include "platform/codepage.h"

using namespace platform;

namespace {

class TextFileOnDisk : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Put(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Get(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList Listing(const QString& folder) const {
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Puts the save's test seams back to normal when the test ends.
struct SeamsReset {
    ~SeamsReset() { SaveSeamsForTests() = SaveSeams(); }
};

// A seam write that fails with `err` once `budget` bytes have been written.
std::function<long(int, const char*, unsigned long, long long)> FailAfter(qint64* budget, int err) {
    return [budget, err](int fd, const char* data, unsigned long size, long long offset) -> long {
        if (*budget <= 0) {
            errno = err;
            return -1;
        }
        const auto n = static_cast<unsigned long>(std::min<qint64>(qint64(size), *budget));
        const ssize_t done = ::pwrite(fd, data, n, offset);
        if (done > 0) *budget -= done;
        return done;
    };
}

// A small file system that fills up: a tmpfs of its own, mounted when the
// test runs as root and may mount. Otherwise mounted() is false and the test
// makes the full disk at the write seam instead.
class SmallDisk {
  public:
    SmallDisk(const QString& folder, int kib) : folder_(folder) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(),
                                               "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Takes all the space that is left.
    void Fill() const {
        QFile filler(folder_ + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

  private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace

namespace {}  // namespace

TEST(TextFileDecode, ChoosesTheEncodingAndKeepsEveryByte) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        bool bom;
        QByteArray utf8;
    };
    const Case cases[] = {
        {"ascii", "a\r\nb", TextEncoding::Cp1252, false, "a\r\nb"},
        {"utf8", "gr\xC3\xBC\xC3\x9F", TextEncoding::Utf8, false, "gr\xC3\xBC\xC3\x9F"},
        {"cp1252", "gr\xFC\xDF \x80", TextEncoding::Cp1252, false,
         "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
        {"bom only ascii", "\xEF\xBB\xBFx", TextEncoding::Utf8, true, "x"},
        {"bom but broken", "\xEF\xBB\xBF\xFC", TextEncoding::Cp1252, false,
         "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xBC"},
        {"nul bytes", QByteArray("a\0b\r\n\0", 6), TextEncoding::Cp1252, false,
         QByteArray("a\0b\r\n\0", 6)},
        {"empty", "", TextEncoding::Cp1252, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFile file = DecodeTextFile(c.bytes);
        EXPECT_EQ(file.encoding, c.encoding);
        EXPECT_EQ(file.byteOrderMark, c.bom);
        EXPECT_EQ(file.utf8, c.utf8);
        EXPECT_EQ(EncodeTextFile(file), c.bytes);
    }
}

// Reading in pieces must decide and decode exactly as decoding the whole file
// does, also where a character, the byte order mark or the first non-ASCII
// byte sits on the border between two pieces (pieces are 1 MiB).
TEST_F(TextFileOnDisk, ReadingInPiecesDecodesLikeTheWholeFile) {
    const QByteArray mib(1 << 20, 'a');
    const auto at = [](qsizetype offset, const QByteArray& bytes) {
        return QByteArray(offset, 'x') + bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        int passes;  // 2: UTF-8 went out before the file proved to be 1252
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"one ascii byte", "a", 1},
        {"short utf8", "\xC3\xA4", 1},
        {"short broken", "\xC3", 1},
        {"half a bom", "\xEF\xBB", 1},
        {"bom only", "\xEF\xBB\xBF", 1},
        {"bom then 1252",
         "\xEF\xBB\xBF"
         "a\xE4",
         2},
        {"utf8 then 1252", "\xC3\xA4 and \xE4", 2},
        {"ascii then 1252 in the next piece", mib + "\xE4\xF6", 1},
        {"two-byte character across the border", at((1 << 20) - 1, "\xC3\xA4 end"), 1},
        {"four-byte character across the border", at((1 << 20) - 2, "\xF0\x9F\x98\x80!"), 1},
        {"broken sequence across the border",
         at((1 << 20) - 1,
            "\xE2\x82"
            "a"),
         1},
        {"utf8, then 1252 after the border", "\xC3\xA4" + mib + "\xFC", 2},
        {"incomplete at the end", mib + "\xE2\x82", 1},
        {"bom across nothing, big", "\xEF\xBB\xBF" + mib + "\xC3\xA4", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("f.txt", c.bytes);
        QByteArray text;
        int passes = 0;
        TextSink sink;
        sink.begin = [&](qsizetype expected) {
            EXPECT_EQ(expected, c.bytes.size());
            text.clear();
            ++passes;
        };
        sink.append = [&](const char* utf8, qsizetype size) { text.append(utf8, size); };
        const TextFile read = ReadTextFileInPieces(Path("f.txt"), sink);
        const TextFile whole = DecodeTextFile(c.bytes);
        EXPECT_EQ(text, whole.utf8);
        EXPECT_EQ(read.encoding, whole.encoding);
        EXPECT_EQ(read.byteOrderMark, whole.byteOrderMark);
        EXPECT_EQ(passes, c.passes);
    }
    // A missing file throws before the sink hears anything.
    TextSink silent{[](qsizetype) { ADD_FAILURE(); },
                    [](const char*, qsizetype) { ADD_FAILURE(); }};
    EXPECT_THROW(ReadTextFileInPieces(Path("missing.txt"), silent), FileError);
}

TEST(TextFileDecode, EveryByteSequenceRoundTrips) {
    // Deterministic pseudo-random bytes, biased towards line breaks and high bytes.
    quint32 seed = 12345;
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes;
        const int len = round % 40;
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            const char pool[] = {'\r',   '\n',   '\0',   'a',    '\xC3', '\xA4',
                                 '\x81', '\xEF', '\xBB', '\xBF', '\xF0'};
            bytes += (seed >> 16) % 3 ? pool[(seed >> 8) % sizeof pool] : char(seed >> 24);
        }
        EXPECT_EQ(EncodeTextFile(DecodeTextFile(bytes)), bytes) << bytes.toHex().constData();
    }
}

TEST(TextFileDecode, DominantLineBreak) {
    struct Case {
        QByteArray text;
        LineBreak expected;
    };
    const Case cases[] = {
        {"", LineBreak::CrLf},
        {"no breaks", LineBreak::CrLf},
        {"a\nb\n", LineBreak::Lf},
        {"a\rb\r", LineBreak::Cr},
        {"a\r\nb\r\n", LineBreak::CrLf},
        {"a\nb\nc\r\n", LineBreak::Lf},
        {"a\r\nb\nc\rd\r", LineBreak::Cr},
        {"a\r\nb\n", LineBreak::CrLf},  // tie: the Windows default
        {"\r", LineBreak::Cr},
        {"\n\r", LineBreak::CrLf},  // LF then CR: one each, a tie
    };
    for (const Case& c : cases)
        EXPECT_EQ(DominantLineBreak(c.text), c.expected) << c.text.toHex().constData();
    EXPECT_EQ(LineBreakChars(LineBreak::CrLf), QByteArrayView("\r\n"));
    EXPECT_EQ(LineBreakChars(LineBreak::Cr), QByteArrayView("\r"));
}

TEST_F(TextFileOnDisk, OpenAndSaveGivesIdenticalBytes) {
    const QByteArray bytes("line1\r\nline2\nline3\rumlaut \xE4\0nul\r\n", 34);
    Put("mixed.txt", bytes);
    const TextFile file = ReadTextFile(Path("mixed.txt"));
    EXPECT_EQ(file.encoding, TextEncoding::Cp1252);
    WriteTextFile(Path("mixed.txt"), file);
    EXPECT_EQ(Get("mixed.txt"), bytes);
}

TEST_F(TextFileOnDisk, SaveKeepsPermissionsAndLeavesNoTemporaryFile) {
    Put("script.sh", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("script.sh")).constData(), 0751), 0);
    WriteFileAtomically(Path("script.sh"), "new contents");
    EXPECT_EQ(Get("script.sh"), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("script.sh")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"script.sh"});
}

TEST_F(TextFileOnDisk, SaveThroughASymbolicLinkWritesTheTarget) {
    Put("real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(Path("link.txt")).constData()), 0);
    WriteFileAtomically(Path("link.txt"), "new");
    EXPECT_EQ(Get("real.txt"), "new");
    EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
}

TEST_F(TextFileOnDisk, ErrorsNameTheFileInGermanAndChangeNothing) {
    try {
        ReadTextFile(Path("missing.txt"));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains(Path("missing.txt")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("kann nicht gelesen werden")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("nicht gefunden")));
    }
    // The folder is a directory: cannot be written as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_THROW(WriteFileAtomically(Path("sub"), "x"), FileError);
    EXPECT_THROW(ReadWholeFile(Path("sub")), FileError);
    // A file in a folder that does not exist.
    try {
        WriteFileAtomically(Path("nowhere/a.txt"), "x");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("kann nicht gespeichert werden")));
    }
}

TEST(TextFileCodepage, FirstCharacterThatCp1252CannotHold) {
    struct Case {
        const char* name;
        QByteArray utf8;
        qsizetype expected;
    };
    const Case cases[] = {
        {"ascii", "plain text, long enough to pass the eight-byte steps", -1},
        {"latin and euro", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", -1},
        {"arrow", "ab\xC3\xBC\xE2\x86\x92x", 4},
        {"emoji after ascii run", QByteArray(70, 'a') + "\xF0\x9F\x98\x80", 70},
        {"invalid bytes pass", "\xFC\xFF\x81", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstCharacterNotInCp1252(c.utf8), c.expected) << c.name;
}

// Anything that is not a regular file is refused at once: no waiting on a
// FIFO without a writer, no endless reading of a device.
TEST_F(TextFileOnDisk, OpenRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(Path("sock"));
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const auto closeSocket = qScopeGuard([sock] { ::close(sock); });
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {Path("pipe"), "Pipe (FIFO)"},          {QStringLiteral("/dev/zero"), "Gerät"},
        {QStringLiteral("/dev/null"), "Gerät"}, {Path("sock"), "Socket"},
        {Path("folder"), "Verzeichnis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            ReadTextFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.message().contains(c.path)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
        }
        // Not written either: a save to a FIFO would wait for a reader.
        if (c.path != QStringLiteral("/dev/zero") && c.path != QStringLiteral("/dev/null")) {
            EXPECT_THROW(WriteFileAtomically(c.path, "x"), FileError);
        }
    }
}

TEST_F(TextFileOnDisk, ReadingRecordsTheFileAndSavingRenewsIt) {
    Put("a.txt", "one");
    const TextFile file = ReadTextFile(Path("a.txt"));
    EXPECT_EQ(file.stamp, FileStampOf(Path("a.txt")));
    EXPECT_TRUE(file.stamp.exists);
    const FileStamp saved = WriteFileAtomically(Path("a.txt"), "two!");
    EXPECT_EQ(saved, FileStampOf(Path("a.txt")));
    EXPECT_NE(saved, file.stamp);  // a new inode and size
    EXPECT_FALSE(FileStampOf(Path("missing")).exists);
}

// Faults of a disk that fills up, on a real small tmpfs where the test may
// mount one, else made at the write seam. Each row: the target keeps its old
// contents, and nothing is left behind, neither beside it nor in the cache.
TEST(TextFileSaveFaults, FullDisk) {
    QTemporaryDir base;
    const SeamsReset reset;
    struct Row {
        const char* name;
        bool inPlace;          // the folder takes no new file
        bool cacheOnFullDisk;  // the copy of the old contents cannot be made either
        const char* message;   // part of the error
    };
    const Row rows[] = {
        {"beside the file", false, false, "Kein Speicherplatz"},
        {"in place: space reserved first", true, false, "Kein Speicherplatz"},
        {"in place: no room for the copy", true, true, "Sicherungskopie"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder =
            base.filePath(QString::fromUtf8(row.name).replace(' ', '_').remove(':'));
        const SmallDisk disk(folder, 512);
        const QString target = folder + QStringLiteral("/doc.txt");
        const QByteArray old(100 * 1024, 'o');
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const QString cache =
            row.cacheOnFullDisk ? folder + QStringLiteral("/cache") : base.filePath("cache");
        ASSERT_TRUE(QDir().mkpath(cache));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const auto unsetCache = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
        qint64 budget = 0;
        if (disk.mounted())
            disk.Fill();
        else
            SaveSeamsForTests().write = FailAfter(&budget, ENOSPC);
        SaveSeamsForTests().folderTakesNewFiles = !row.inPlace;
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        try {
            WriteFileAtomically(target, QByteArray(300 * 1024, 'n'));
            ADD_FAILURE() << "saved on a full disk";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.message().contains(target)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.message))) << e.what();
        }
        SaveSeamsForTests() = SaveSeams();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == old);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  before);
        EXPECT_TRUE(QDir(cache + QStringLiteral("/quillpad")).isEmpty());
    }
}

// The in-place save when writing fails after the target was touched: the
// old contents come back from the copy, or the error names the copy.
TEST_F(TextFileOnDisk, InPlaceSaveRestoresOrNamesTheCopy) {
    const SeamsReset reset;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Path("cache")));
    const auto unsetCache = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
    const QByteArray old(64 * 1024, 'o');
    struct Row {
        const char* name;
        qint64 budget;  // bytes written before every write fails
        bool restored;
    };
    const Row rows[] = {
        // The copy (64 KiB) is written, then 1000 bytes of the new contents.
        {"restored", 64 * 1024 + 1000, true},
        {"restore fails too", 64 * 1024 + 1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put("doc.txt", old);
        qint64 budget = row.budget;
        bool failed = false;
        SaveSeamsForTests().folderTakesNewFiles = false;
        // Fails once, or from then on.
        SaveSeamsForTests().write = [&](int fd, const char* data, unsigned long size,
                                        long long offset) -> long {
            if (failed && row.restored) return long(::pwrite(fd, data, size, offset));
            const long n = FailAfter(&budget, EIO)(fd, data, size, offset);
            if (n < 0) failed = true;
            return n;
        };
        QString message;
        try {
            WriteFileAtomically(Path("doc.txt"), QByteArray(80 * 1024, 'n'));
        } catch (const FileError& e) {
            message = e.message();
        }
        SaveSeamsForTests() = SaveSeams();
        EXPECT_TRUE(message.contains(Path("doc.txt"))) << message.toStdString();
        const QStringList copies = QDir(SaveCopyFolder()).entryList(QDir::Files);
        if (row.restored) {
            EXPECT_TRUE(Get("doc.txt") == old);
            EXPECT_TRUE(copies.isEmpty()) << copies.join(' ').toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("unverändert"))) << message.toStdString();
        } else {
            ASSERT_EQ(copies.size(), 1);
            const QString copy = SaveCopyFolder() + '/' + copies[0];
            EXPECT_TRUE(message.contains(copy)) << message.toStdString();
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == old);
            QFile::remove(copy);
        }
    }
}

// Permissions bind only an unprivileged user; as root the test runs as nobody.
TEST_F(TextFileOnDisk, PermissionsAreRespected) {
    QP_GTEST_AS_UNPRIVILEGED_USER();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Path("cache")));
    const auto unsetCache = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
    struct Row {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        bool saved;
    };
    const Row rows[] = {
        {"read-only file", 0444, 0755, false},
        {"read-only file in a read-only folder", 0444, 0555, false},
        // In place, with the old contents copied to the cache first.
        {"writable file in a read-only folder", 0640, 0555, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = Path(QString::fromUtf8(row.name).replace(' ', '_'));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/doc.txt");
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), row.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), row.folderMode), 0);
        QString message;
        try {
            WriteFileAtomically(target, "new contents");
        } catch (const FileError& e) {
            message = e.message();
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), row.saved ? QByteArray("new contents") : QByteArray("keep me"));
        if (row.saved) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        } else {
            EXPECT_TRUE(message.contains(target)) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("Zugriff verweigert")))
                << message.toStdString();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.fileMode);
        EXPECT_EQ(Listing(folder), QStringList{"doc.txt"});
        EXPECT_TRUE(QDir(SaveCopyFolder()).isEmpty());
    }
}

// Where the file system has no unnamed files, the temporary file has a
// recognisable name, and a later save removes those a killed save left
// behind once they are older than a minute.
TEST_F(TextFileOnDisk, NamedTemporaryFilesAndTheirDebris) {
    const SeamsReset reset;
    SaveSeamsForTests().unnamedTemporaryFiles = false;
    Put("doc.txt", "old");
    const auto age = [this](const char* name, int seconds) {
        Put(name, "debris");
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(Path(name)).constData(), times, 0);
    };
    age(".doc.txt.quillpad-Ab12Cd", 120);    // ours, stale
    age(".other.txt.quillpad-Zz99Yy", 120);  // ours, for another file in the folder
    age(".doc.txt.quillpad-Xy34Zw", 5);      // ours, perhaps a save that is running
    age(".doc.txt.keep", 120);               // not ours
    age("notes.quillpad-Ab12Cd", 120);       // not hidden: not ours
    WriteFileAtomically(Path("doc.txt"), "new");
    EXPECT_EQ(Get("doc.txt"), "new");
    EXPECT_EQ(Listing(dir.path()), (QStringList{".doc.txt.keep", ".doc.txt.quillpad-Xy34Zw",
                                                "doc.txt", "notes.quillpad-Ab12Cd"}));
}

// kill -9 of a process in the middle of saving a large file, many times: the
// target is always complete (old or new contents) and, with unnamed
// temporary files, nothing is left beside it. In place, a cut target always
// has a complete copy in the cache folder.
TEST_F(TextFileOnDisk, KillDuringSaveNeverLeavesACutFile) {
    const qint64 size = 24 << 20;
    struct Row {
        const char* mode;
    };
    const Row rows[] = {{"unnamed"}, {"named"}, {"inplace"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const QString folder = Path(QString::fromLatin1(row.mode));
        const QString cache = Path(QStringLiteral("cache-") + row.mode);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/big.txt");
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'O'));
        }
        const auto complete = [size](const QString& path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray bytes = f.readAll();
            return bytes.size() == size && bytes.count(bytes.at(0)) == size;
        };
        for (int attempt = 0; attempt < 6; ++attempt) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
            child.setProcessEnvironment(env);
            child.start(QStringLiteral(QP_SAVE_CHILD),
                        {target, QString::number(size), QString::fromLatin1(row.mode)});
            ASSERT_TRUE(child.waitForStarted());
            // The child saves without pause; land the kill at varying points.
            QThread::msleep(150 + attempt * 137);
            ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().constData();
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
            if (complete(target)) {
                // Unnamed: nothing beside the file. Named: only our recognisable debris.
                for (const QString& name : Listing(folder)) {
                    if (name == QStringLiteral("big.txt")) continue;
                    EXPECT_STREQ(row.mode, "named") << name.toStdString();
                    EXPECT_TRUE(name.startsWith(QStringLiteral(".big.txt.quillpad-")))
                        << name.toStdString();
                }
            } else {
                ASSERT_STREQ(row.mode, "inplace") << "cut file at attempt " << attempt;
                // The newest copy holds the contents the cut file had.
                const QStringList copies =
                    QDir(cache + QStringLiteral("/quillpad")).entryList(QDir::Files, QDir::Time);
                ASSERT_FALSE(copies.isEmpty());
                EXPECT_TRUE(complete(cache + QStringLiteral("/quillpad/") + copies[0]));
                return;  // the target stays cut; the copy holds the text
            }
        }
    }
}
