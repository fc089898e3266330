#include "ui/forms/image.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// From this device pixel ratio up, the double-size picture is the sharper
// source: below it, the designed one is scaled down less.
constexpr qreal kDoubleSizeRatio = 1.5;

// A side of a stretched picture: the control's up to the designed length,
// beyond it only as far as the picture's own proportions ask (`natural`).
int StretchedSide(int control, int designed, double natural) {
  if (control <= designed)
    return control;
  return std::max(designed,
                  std::min(control, static_cast<int>(std::lround(natural))));
}

} // namespace

namespace {

// A screen reader hears the image as a graphic, by its name and
// description.
QAccessibleInterface *ImageAccessible(const QString &key, QObject *object) {
  if (key == QLatin1String(TImage::staticMetaObject.className()) &&
      object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget *>(object),
                                 QAccessible::Graphic);
  return nullptr;
}

} // namespace

TImage::TImage(QWidget *parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(ImageAccessible);
    return true;
  }();
  (void)installed;
}

void TImage::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void TImage::SetDoubleSizeSource(DoubleSizeSource source) {
  doubleSizeSource_ = std::move(source);
  doubleSize_ = QImage();
  doubleSizeAsked_ = false;
  update();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  update();
}

void TImage::SetDesignedSize(QSize size) {
  designed_ = size;
  update();
}

QRect TImage::PictureRect() const {
  if (!stretch_)
    return QRect(QPoint(0, 0), picture_.size());
  if (!designed_.isValid() || picture_.isNull())
    return rect();
  const double aspect = double(picture_.width()) / picture_.height();
  return QRect(0, 0,
               StretchedSide(width(), designed_.width(), height() * aspect),
               StretchedSide(height(), designed_.height(), width() / aspect));
}

void TImage::paintEvent(QPaintEvent *) {
  if (picture_.isNull())
    return;
  if (devicePixelRatioF() >= kDoubleSizeRatio && doubleSizeSource_ &&
      !doubleSizeAsked_) {
    doubleSizeAsked_ = true;
    doubleSize_ = doubleSizeSource_();
  }
  const bool sharper =
      devicePixelRatioF() >= kDoubleSizeRatio && !doubleSize_.isNull();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(), sharper ? doubleSize_ : picture_);
}
