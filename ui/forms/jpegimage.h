#pragma once

// The JPEG graphic of the form layer: decodes a JPEG held in memory, through
// libjpeg's IJG interface, into a 24-bit RGB bitmap.
//
// A damaged file is an error, never a crash or an exit: libjpeg's fatal
// errors and its warnings (a truncated file decodes "successfully" with only
// the warning "Premature end of JPEG file") both raise EInvalidGraphic.

#include <QImage>

#include <cstddef>
#include <stdexcept>

class EInvalidGraphic : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TJPEGImage {
public:
  void LoadFromMemory(const unsigned char *data, std::size_t size);
  // The same for where no exception may pass (a paint): false, and the
  // bitmap as it was, on any failure.
  bool TryLoadFromMemory(const unsigned char *data, std::size_t size) noexcept;

  int Width() const { return bitmap_.width(); }
  int Height() const { return bitmap_.height(); }
  // Colour components in the file (3 for YCbCr, 1 for greyscale).
  int Components() const { return components_; }
  // Always 24-bit RGB, whatever the file holds.
  const QImage &Bitmap() const { return bitmap_; }

private:
  QImage bitmap_;
  int components_ = 0;
};
