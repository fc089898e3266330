#pragma once

// The image control of the form layer: shows its picture at its own size or,
// with Stretch, scaled to fill the control without keeping the aspect ratio.

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
  Q_OBJECT

public:
  explicit TImage(QWidget *parent = nullptr);

  const QImage &Picture() const { return picture_; }
  void SetPicture(QImage picture);

  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage picture_;
  bool stretch_ = false;
};
