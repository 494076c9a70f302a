#include "platform/text_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
};

}  // namespace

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
        {"cp1252", "gr\xFC\xDF \x80", TextEncoding::Cp1252, false, "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
        {"bom only ascii", "\xEF\xBB\xBFx", TextEncoding::Utf8, true, "x"},
        {"bom but broken", "\xEF\xBB\xBF\xFC", TextEncoding::Cp1252, false, "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xBC"},
        {"nul bytes", QByteArray("a\0b\r\n\0", 6), TextEncoding::Cp1252, false, QByteArray("a\0b\r\n\0", 6)},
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
    const auto at = [](qsizetype offset, const QByteArray& bytes) { return QByteArray(offset, 'x') + bytes; };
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
        {"bom then 1252", "\xEF\xBB\xBF" "a\xE4", 2},
        {"utf8 then 1252", "\xC3\xA4 and \xE4", 2},
        {"ascii then 1252 in the next piece", mib + "\xE4\xF6", 1},
        {"two-byte character across the border", at((1 << 20) - 1, "\xC3\xA4 end"), 1},
        {"four-byte character across the border", at((1 << 20) - 2, "\xF0\x9F\x98\x80!"), 1},
        {"broken sequence across the border", at((1 << 20) - 1, "\xE2\x82" "a"), 1},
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
    TextSink silent{[](qsizetype) { ADD_FAILURE(); }, [](const char*, qsizetype) { ADD_FAILURE(); }};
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
            const char pool[] = {'\r', '\n', '\0', 'a', '\xC3', '\xA4', '\x81', '\xEF', '\xBB', '\xBF', '\xF0'};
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
        {"", LineBreak::CrLf},           {"no breaks", LineBreak::CrLf},   {"a\nb\n", LineBreak::Lf},
        {"a\rb\r", LineBreak::Cr},       {"a\r\nb\r\n", LineBreak::CrLf},  {"a\nb\nc\r\n", LineBreak::Lf},
        {"a\r\nb\nc\rd\r", LineBreak::Cr}, {"a\r\nb\n", LineBreak::CrLf},  // tie: the Windows default
        {"\r", LineBreak::Cr},           {"\n\r", LineBreak::CrLf},        // LF then CR: one each, a tie
    };
    for (const Case& c : cases) EXPECT_EQ(DominantLineBreak(c.text), c.expected) << c.text.toHex().constData();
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

TEST_F(TextFileOnDisk, ReadOnlyTargetInReadOnlyFolderIsUntouched) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    Put("locked.txt", "keep me");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("locked.txt")).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    EXPECT_THROW(WriteFileAtomically(Path("locked.txt"), "lost"), FileError);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(Get("locked.txt"), "keep me");
}
