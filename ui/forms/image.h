#pragma once

// The image control of the form layer: shows its picture at its own size or,
// with Stretch, scaled to fill the control without keeping the aspect ratio.
//
// A stretched picture fills the control at the control's designed size
// (SetDesignedSize), whatever its proportions; a larger control stretches a
// side of it further only while that brings it nearer its own proportions,
// so that a maximised window does not draw it ever wider, but at its own
// proportions from the top left.
//
// On a screen of a device pixel ratio of 1.5 and more the picture is drawn
// from a sharper one at twice its size, when one is given: made by its
// source at the first paint that needs it, never at a lower ratio.

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>

class TImage : public QWidget {
  Q_OBJECT

public:
  explicit TImage(QWidget *parent = nullptr);

  const QImage &Picture() const { return picture_; }
  void SetPicture(QImage picture);

  // The same picture at twice the size, or a null image when it cannot be
  // had (the picture above is then drawn). Called on the GUI thread during
  // a paint, so it must not throw.
  using DoubleSizeSource = std::function<QImage()>;
  void SetDoubleSizeSource(DoubleSizeSource source);
  // Null until a paint has needed it.
  const QImage &DoubleSizePicture() const { return doubleSize_; }

  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

  // The size at which Stretch fills the control whatever the proportions;
  // none by default (it always fills).
  void SetDesignedSize(QSize size);

  // Where the picture is drawn, in the control's coordinates.
  QRect PictureRect() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage picture_;
  QImage doubleSize_;
  DoubleSizeSource doubleSizeSource_;
  bool doubleSizeAsked_ = false;
  bool stretch_ = false;
  QSize designed_;
};
