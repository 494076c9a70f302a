#pragma once

#include <QByteArray>
#include <QImage>

#include "platform/picture_error.h"

namespace platform {

// Decodes a JPEG held in memory with libjpeg. Truncated or corrupt data and
// pictures beyond the limits raise PictureFormatError; libjpeg never gets to
// end the process.
QImage DecodeJpeg(const QByteArray& data, const PictureLimits& limits = {});

}  // namespace platform
