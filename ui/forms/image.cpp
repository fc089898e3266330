#include "ui/forms/image.h"

#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent) {}

void TImage::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::paintEvent(QPaintEvent *) {
  if (picture_.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (stretch_)
    painter.drawImage(rect(), picture_);
  else
    painter.drawImage(0, 0, picture_);
}
