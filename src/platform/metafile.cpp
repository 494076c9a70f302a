// The metafile player's entry points: which format the bytes are, and playing them. The records
// of each format are read in metafile_wmf.cpp and metafile_emf.cpp; both drive the one drawing
// context of metafile_player.h.
#include "platform/metafile.h"

#include "platform/metafile_records.h"

namespace platform {

bool LooksLikeEmf(const QByteArray& data) {
    const metafile::Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    return f.has(0, 44) && f.u32(0) == metafile::emf::kHeader &&
           f.u32(40) == metafile::emf::kSignature;
}

bool LooksLikeWmf(const QByteArray& data) {
    const metafile::Bytes f(reinterpret_cast<const uchar*>(data.constData()), data.size());
    if (f.has(0, 4) && f.u32(0) == metafile::wmf::kPlaceableKey) return true;
    return f.has(0, 4) && (f.u16(0) == 1 || f.u16(0) == 2) && f.u16(2) == 9;
}

QImage RenderWmf(const QByteArray& data, const PictureLimits& limits) {
    return metafile::PlayWmf(data, limits);
}

QImage RenderEmf(const QByteArray& data, const PictureLimits& limits) {
    return metafile::PlayEmf(data, limits);
}

QImage RenderMetafile(const QByteArray& data, const PictureLimits& limits) {
    if (LooksLikeEmf(data)) return metafile::PlayEmf(data, limits);
    if (LooksLikeWmf(data)) return metafile::PlayWmf(data, limits);
    throw PictureFormatError(QStringLiteral("Weder eine WMF- noch eine EMF-Datei."));
}

}  // namespace platform
