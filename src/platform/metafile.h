#pragma once

#include <QByteArray>
#include <QImage>

#include "platform/picture_error.h"

namespace platform {

// Our own player for Windows metafiles. It draws the records that real files
// use onto a white QImage of the picture's natural size (96 dots per inch).
// Every record is bounds-checked; anything malformed raises
// PictureFormatError. Records we do not draw are skipped.

// True when the bytes start like an enhanced metafile / a Windows metafile
// (with or without the placeable header).
bool LooksLikeEmf(const QByteArray& data);
bool LooksLikeWmf(const QByteArray& data);

QImage RenderWmf(const QByteArray& data, const PictureLimits& limits = {});
QImage RenderEmf(const QByteArray& data, const PictureLimits& limits = {});

// Chooses WMF or EMF by the bytes, not by the name.
QImage RenderMetafile(const QByteArray& data, const PictureLimits& limits = {});

}  // namespace platform
