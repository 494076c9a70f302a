/*
 * Checks that JPEG bytes decode to the right size and colours, that damaged or oversized ones
 * throw PictureFormatError, that the end of a file name picks the picture kind, and that pictures
 * load from disk or fail with a FileError naming the path. The JPEG, BMP and ICO samples are read
 * from the source tree given by QP_SOURCE_DIR, so that variable has to be set for the run.
 * Metafile samples are built in memory instead. The disk tests write their bytes into a temporary
 * directory and hand the loader the path.
 */
#include "platform/picture_loader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "../support/files.h"
#include "metafile_builder.h"
#include "platform/jpeg_decoder.h"
#include "platform/text_file.h"

using platform::DecodeJpeg;
using platform::FileError;
using platform::LoadPicture;
using platform::PictureFormatError;
using platform::PictureKind;
using platform::PictureKindOf;

namespace {

QString Fixture(const QString& name) {
    return qEnvironmentVariable("QP_SOURCE_DIR") + QStringLiteral("/tests/platform/fixtures/") +
           name;
}

QByteArray ReadFixture(const QString& name) {
    QFile f(Fixture(name));
    // A missing fixture is recorded as a failure but does not stop the test: reading the unopened
    // file yields an empty array and the caller goes on with that.
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing fixture " << name.toStdString();
    return f.readAll();
}

// Compares each channel on its own, because JPEG is lossy: with the default of 40, a red of 215
// still passes for 255 and 214 does not. Alpha is ignored.
bool Near(QRgb a, QColor b, int tol = 40) {
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

// --- JPEG through libjpeg --------------------------------------------------

TEST(JpegTest, DecodesEveryColourLayout) {
    // Each fixture is 32 x 16: left half one colour, right half another.
    const struct {
        const char* file;
        QColor left, right;
    } cases[] = {
        {"halves.jpg", QColor(255, 0, 0), QColor(0, 0, 255)},
        {"progressive.jpg", QColor(255, 0, 0), QColor(0, 0, 255)},
        {"gray.jpg", QColor(64, 64, 64), QColor(224, 224, 224)},
        {"cmyk.jpg", QColor(255, 0, 0), QColor(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage img = DecodeJpeg(ReadFixture(QString::fromLatin1(c.file)));
        // This has to be fatal, since the pixel reads below need an image at least 29 wide and 9
        // high.
        ASSERT_EQ(img.size(), QSize(32, 16));
        // x = 4 and x = 28 both lie 12 pixels from the colour border at x = 16, so colours smeared
        // across the edge do not count.
        EXPECT_TRUE(Near(img.pixel(4, 8), c.left)) << QColor(img.pixel(4, 8)).name().toStdString();
        EXPECT_TRUE(Near(img.pixel(28, 8), c.right))
            << QColor(img.pixel(28, 8)).name().toStdString();
    }
}

// libjpeg by itself only warns about a truncated or corrupt scan and fills in the rest, so these
// cases demand that DecodeJpeg turns such damage into an exception.
TEST(JpegTest, BrokenDataIsAnErrorNotAGreyPicture) {
    const QByteArray good = ReadFixture(QStringLiteral("halves.jpg"));
    const QByteArray progressive = ReadFixture(QStringLiteral("progressive.jpg"));
    QByteArray garbledScan = good;
    // Overwrites 58 bytes, from size - 60 to size - 3. The last two stay, as a JPEG normally
    // closes with its end marker there, so the file still looks complete.
    for (qsizetype i = good.size() - 60; i < good.size() - 2; ++i) garbledScan[i] = char(0xFF);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a jpeg", QByteArray("BM this is a bitmap header")},
        {"only the start marker", good.left(2)},
        {"cut in the header", good.left(40)},
        {"cut in the scan", good.left(good.size() - 40)},
        {"progressive cut in the scans", progressive.left(progressive.size() / 2)},
        {"scan overwritten", garbledScan},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(DecodeJpeg(c.bytes), PictureFormatError) << c.name;
    }
}

TEST(JpegTest, RefusesPicturesBeyondTheLimits) {
    platform::PictureLimits tiny;
    // The fixture's width of 32 is over this limit while its height of 16 just meets it: one side
    // too long is enough to refuse.
    tiny.maxSide = 16;
    EXPECT_THROW(DecodeJpeg(ReadFixture(QStringLiteral("halves.jpg")), tiny), PictureFormatError);
}

// --- choosing the decoder ------------------------------------------------

TEST(PictureLoaderTest, KindComesFromTheLastThreeCharacters) {
    // No dot is needed, so bmp and xbmp match. photo.jpeg ends in peg and gives None, as do names
    // shorter than three characters.
    const struct {
        const char* name;
        PictureKind kind;
    } cases[] = {
        {"a.bmp", PictureKind::Bmp},       {"A.BMP", PictureKind::Bmp}, {"x.Ico", PictureKind::Ico},
        {"p.jpg", PictureKind::Jpg},       {"d.wmf", PictureKind::Wmf}, {"d.EMF", PictureKind::Emf},
        {"photo.jpeg", PictureKind::None}, {"bmp", PictureKind::Bmp},   {"xbmp", PictureKind::Bmp},
        {"a.txt", PictureKind::None},      {"", PictureKind::None},     {"jp", PictureKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
    }
}

class PictureFilesTest : public ::testing::Test {
  protected:
    // A failed write is reported with EXPECT because a fatal assertion returns without a value,
    // which a function returning QString can't do.
    QString Put(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(testsupport::WriteAll(path, bytes));
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(PictureFilesTest, LoadsEveryKind) {
    mfbuild::Wmf w;
    // The window extent is given as y, x: 20 wide and 10 high, which becomes the picture size as
    // there is no placeable header.
    w.rec(0x020B, {0, 0}).rec(0x020C, {10, 20}).brush(0, mfbuild::Rgb(255, 0, 0)).select(0);
    w.rec(0x041B, {10, 20, 0, 0});
    mfbuild::Emf e;
    e.rec(37, {0x80000004}).rec(43, {0, 0, 96, 48});

    const struct {
        QString name;
        QByteArray bytes;
        QSize size;
        QColor sample;  // at (1, 1)
    } cases[] = {
        {"quads.bmp", ReadFixture("quads.bmp"), QSize(8, 6), QColor(255, 0, 0)},
        {"icon.ico", ReadFixture("icon.ico"), QSize(16, 16), QColor(0, 255, 0)},
        {"halves.JPG", ReadFixture("halves.jpg"), QSize(32, 16), QColor(255, 0, 0)},
        {"plain.wmf", w.file(false), QSize(20, 10), QColor(255, 0, 0)},
        {"drawing.emf", e.file(2540, 1270), QSize(96, 48), QColor(0, 0, 0)},
        // The bytes decide between the two metafile kinds.
        {"really-emf.wmf", e.file(2540, 1270), QSize(96, 48), QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QImage img = LoadPicture(Put(c.name, c.bytes));
        ASSERT_EQ(img.size(), c.size);
        EXPECT_TRUE(Near(img.pixel(1, 1), c.sample))
            << QColor(img.pixel(1, 1)).name().toStdString();
    }
}

TEST_F(PictureFilesTest, FailuresNameTheFile) {
    const QByteArray bmp = ReadFixture("quads.bmp");
    const QByteArray ico = ReadFixture("icon.ico");
    const struct {
        QString name;
        QByteArray bytes;
        bool create;
    } cases[] = {
        {"missing.bmp", {}, false},
        {"empty.jpg", {}, true},
        {"cut.bmp", bmp.left(30), true},
        {"cut.ico", ico.left(10), true},
        {"text.bmp", QByteArray("hello world, not a bitmap at all"), true},
        {"cut.jpg", ReadFixture("halves.jpg").left(100), true},
        {"garbage.wmf", QByteArray(64, 'x'), true},
        {"garbage.emf", QByteArray(200, '\x01'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // missing.bmp is the only case not written, so it fails on opening; the others exist and
        // fail on their content.
        const QString path = c.create ? Put(c.name, c.bytes) : dir_.filePath(c.name);
        // Catching by hand gives access to the message. An exception that is not a FileError
        // leaves the loop and fails the test.
        try {
            LoadPicture(path);
            ADD_FAILURE() << "no error";
        } catch (const FileError& err) {
            EXPECT_TRUE(err.message().contains(path)) << err.message().toStdString();
        }
    }
}

}  // namespace
