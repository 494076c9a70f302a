#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// A picture whose bytes cannot be turned into an image (truncated, corrupt,
// absurd size). The text is German and names the defect, not the file; the
// loader adds the file name.
class PictureFormatError : public std::runtime_error {
  public:
    explicit PictureFormatError(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

  private:
    QString reason_;
};

// Upper bounds for decoded pictures, so that a hostile header cannot make us
// allocate gigabytes.
struct PictureLimits {
    int maxSide = 16384;
    qint64 maxPixels = qint64(64) * 1024 * 1024;
};

}  // namespace platform
