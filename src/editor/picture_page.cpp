#include "editor/picture_page.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "platform/picture_loader.h"

TPicturePage::TPicturePage(QWidget* page) {
    auto* pictureLayout = new QVBoxLayout(page);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->setSpacing(0);
    imgView_ = new QLabel(page);
    imgView_->setObjectName(QStringLiteral("imgView"));
    imgView_->setAlignment(Qt::AlignCenter);
    pictureLayout->addWidget(imgView_, 1);
}

void TPicturePage::LoadPicture(const QString& fileName) {
    // Decoded completely before imgView changes, so a broken file leaves the
    // previous picture in place.
    const QImage image = platform::LoadPicture(fileName);
    imgView_->setPixmap(QPixmap::fromImage(image));
    imgView_->adjustSize();
}
