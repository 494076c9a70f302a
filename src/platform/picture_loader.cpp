/*
 * Turns a picture file into a QImage, choosing the decoder by the end of the name. The whole file
 * is read into memory first, then handed to Qt, the JPEG decoder or the metafile player. Decoders
 * report only the defect; LoadPicture catches that and throws a FileError that also names the
 * file, so callers see one kind of error for defects and lack of memory alike.
 */
#include "platform/picture_loader.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/jpeg_decoder.h"
#include "platform/metafile.h"
#include "platform/text_file.h"

namespace platform {

// The dot is not required: "photobmp" counts as a BMP too.
PictureKind PictureKindOf(const QString& name) {
    const QString end = name.right(3).toLower();
    if (end == QLatin1String("bmp")) return PictureKind::Bmp;
    if (end == QLatin1String("ico")) return PictureKind::Ico;
    if (end == QLatin1String("jpg")) return PictureKind::Jpg;
    if (end == QLatin1String("wmf")) return PictureKind::Wmf;
    if (end == QLatin1String("emf")) return PictureKind::Emf;
    return PictureKind::None;
}

namespace {

// Declared noreturn, so LoadPicture may end with this call instead of a return value.
[[noreturn]] void Unreadable(const QString& path, const QString& reason) {
    throw FileError(QStringLiteral("Das Bild \u201E%1\u201C kann nicht angezeigt werden: %2")
                        .arg(path, reason));
}

QImage ReadWithQt(const QByteArray& bytes, const char* format, const QString& path,
                  const QString& kindName) {
    // QBuffer wants a non-const array. The copy shares its data with bytes, so it costs next to
    // nothing.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The format given by the name decides; the reader does not look for another one in the bytes.
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        Unreadable(
            path,
            QStringLiteral("Die Datei ist keine gültige %1-Datei oder beschädigt.").arg(kindName));
    }
    return image;
}

}  // namespace

QImage LoadPicture(const QString& path) {
    const PictureKind kind = PictureKindOf(path);
    // Read before the kind is judged, so a missing file with an unknown ending is reported as
    // missing.
    const QByteArray bytes = ReadWholeFile(path);  // FileError names file and reason
    if (bytes.isEmpty()) Unreadable(path, QStringLiteral("Die Datei ist leer."));
    try {
        switch (kind) {
            case PictureKind::Bmp:
                return ReadWithQt(bytes, "bmp", path, QStringLiteral("BMP"));
            case PictureKind::Ico:
                return ReadWithQt(bytes, "ico", path, QStringLiteral("ICO"));
            case PictureKind::Jpg:
                return DecodeJpeg(bytes);
            case PictureKind::Wmf:
            case PictureKind::Emf:
                return RenderMetafile(bytes);
            case PictureKind::None:
                break;
        }
    } catch (const PictureFormatError& e) {
        Unreadable(path, e.reason());
    } catch (const std::bad_alloc&) {
        Unreadable(path, QStringLiteral("Nicht genügend Arbeitsspeicher."));
    }
    Unreadable(path, QStringLiteral("Unbekannte Bildart."));
}

}  // namespace platform
