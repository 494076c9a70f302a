#pragma once

#include <QImage>
#include <QString>

namespace platform {

enum class PictureKind { None, Bmp, Ico, Jpg, Wmf, Emf };

// The picture kind named by the last three characters of a name, in any case
// ("bmp", "ico", "jpg", "wmf", "emf"); None for every other name.
PictureKind PictureKindOf(const QString& name);

// Reads and decodes a picture: BMP and ICO through Qt's image readers, JPG
// with libjpeg, WMF and EMF with our own player (whichever of the two the
// bytes hold). Throws platform::FileError (text_file.h) with a German message
// naming the file when it cannot be read or decoded.
QImage LoadPicture(const QString& path);

}  // namespace platform
