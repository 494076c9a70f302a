#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace platform {
namespace {

// Progressive files may hold any number of scans; a few hundred is already far
// beyond what an encoder writes, and more only serves to make decoding crawl.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings that mean the picture is incomplete are errors for us: a cut-off
// file must not show up as a half-grey picture without a word.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
        code == JWRN_MUST_RESYNC) {
        OnError(cinfo);
    }
    cinfo->err->num_warnings++;
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "too many scans");
            std::longjmp(err->jump, 1);
        }
    }
}

// Everything between setjmp and a possible longjmp lives here, with only
// trivially destructible locals, so that the jump skips no destructor.
// Returns false with err.message filled on failure.
bool Decode(jpeg_decompress_struct& cinfo, ErrorManager& err, const QByteArray& data,
            const PictureLimits& limits, QImage* out, int* failKind) {
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    if (setjmp(err.jump)) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        *failKind = 1;
        return false;
    }
    const qint64 w = cinfo.image_width;
    const qint64 h = cinfo.image_height;
    if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide || w * h > limits.maxPixels) {
        *failKind = 2;
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != w || cinfo.output_height != h) {
        *failKind = 3;
        return false;
    }
    // Allocated before any further jump can happen; a jump leaves it alive in
    // the caller, which owns it.
    *out = QImage(int(w), int(h), QImage::Format_RGB32);
    if (out->isNull()) {
        *failKind = 2;
        return false;
    }
    const bool adobeInverted = cmyk && cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // CMYK to RGB in place; Adobe writes the four channels inverted.
            unsigned char* p = row;
            for (qint64 x = 0; x < w; ++x, p += 4) {
                int c = p[0], m = p[1], y = p[2], k = p[3];
                if (!adobeInverted) {
                    c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
                }
                const unsigned char r = static_cast<unsigned char>(c * k / 255);
                const unsigned char g = static_cast<unsigned char>(m * k / 255);
                const unsigned char b = static_cast<unsigned char>(y * k / 255);
                p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data, const PictureLimits& limits) {
    if (data.size() < 4 || static_cast<unsigned char>(data[0]) != 0xFF ||
        static_cast<unsigned char>(data[1]) != 0xD8) {
        throw PictureFormatError(QStringLiteral("Keine JPEG-Datei (Kennung fehlt)."));
    }
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = OnOutput;

    QImage image;
    int failKind = 0;
    const bool ok = Decode(cinfo, err, data, limits, &image, &failKind);
    jpeg_destroy_decompress(&cinfo);
    if (ok) return image;
    switch (failKind) {
        case 1:
            throw PictureFormatError(QStringLiteral("Die JPEG-Datei hat keinen Bildkopf."));
        case 2:
            throw PictureFormatError(QStringLiteral("Das JPEG-Bild ist zu groß oder leer."));
        case 3:
            throw PictureFormatError(
                QStringLiteral("Das Farbformat des JPEG-Bildes wird nicht unterstützt."));
        default:
            throw PictureFormatError(
                QStringLiteral("Die JPEG-Datei ist beschädigt oder unvollständig (%1).")
                    .arg(QString::fromLocal8Bit(err.message)));
    }
}

}  // namespace platform
