// Random and mutated picture bytes through the JPEG decoder and the WMF/EMF
// player: every input must end in an image or a PictureFormatError.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "platform/jpeg_decoder.h"
#include "platform/metafile.h"

namespace {
QGuiApplication* app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Small limits keep each run quick; the code paths are the same.
    platform::PictureLimits limits;
    limits.maxSide = 2048;
    limits.maxPixels = 1 << 20;
    try {
        if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
            (void)platform::DecodeJpeg(bytes, limits);
        } else {
            (void)platform::RenderMetafile(bytes, limits);
        }
    } catch (const platform::PictureFormatError&) {
    }
    return 0;
}
