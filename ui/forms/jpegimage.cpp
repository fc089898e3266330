/*
 * Decodes a JPEG from memory straight into the pixels of a QImage. Both loaders give Decode a
 * local image through an allocation callback and move it into the object only on success, so a
 * failed load leaves the earlier bitmap and component count in place. A libjpeg error jumps back
 * into Decode, which returns a Failure; one loader throws it with a message, the other returns
 * false.
 */
#include "ui/forms/jpegimage.h"

#include "ui/forms/formtexts.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace {

constexpr JDIMENSION kMaxSide = 1 << 14;

// `base` must stay the first member: libjpeg holds only a pointer to it, which Fail casts back to
// the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr info) {
  auto *errors = reinterpret_cast<ErrorManager *>(info->err);
  (*info->err->format_message)(info, errors->message);
  // libjpeg does not expect its error_exit to return, so control goes back to the setjmp in
  // Decode.
  std::longjmp(errors->jump, 1);
}

// libjpeg calls this for warnings (level -1) and trace messages (level 0 and
// up); a warning means damaged data and ends the decoding like an error.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0)
    Fail(info);
}

struct Target {
  unsigned char *(*allocate)(void *context, int width, int height,
                             std::size_t *stride);
  void *context;
};

enum class Failure { None, Damaged, TooLarge, OutOfMemory };

// Everything between setjmp and the end is plain C data: a longjmp out of
// libjpeg skips no destructor. On a failure, libjpeg's own words, if any,
// are in `detail`.
Failure Decode(const unsigned char *data, std::size_t size, Target target,
               int *components, char *detail) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = Fail;
  errors.base.emit_message = OnMessage;
  errors.message[0] = '\0';
  detail[0] = '\0';
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    // Copied out because `errors` ends with this call.
    std::snprintf(detail, JMSG_LENGTH_MAX, "%s", errors.message);
    return Failure::Damaged;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Tested once the header gives the size and before any pixels are allocated: a side of 16384
  // passes, 16385 does not. The largest bitmap is thus 16384 x 16384 x 3 bytes, 768 MiB.
  if (info.image_width > kMaxSide || info.image_height > kMaxSide) {
    jpeg_destroy_decompress(&info);
    return Failure::TooLarge;
  }
  // Set after jpeg_read_header, which fills in the defaults, and before decompression starts;
  // three bytes per pixel match the image's Format_RGB888.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *components = info.num_components;
  std::size_t stride = 0;
  unsigned char *pixels =
      target.allocate(target.context, static_cast<int>(info.output_width),
                      static_cast<int>(info.output_height), &stride);
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&info);
    return Failure::OutOfMemory;
  }
  while (info.output_scanline < info.output_height) {
    // Rows lie `stride` bytes apart, not width x 3, since QImage pads each line to four bytes: at
    // width 5 a row has 15 bytes and the next starts at 16.
    JSAMPROW row = pixels + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Failure::None;
}

std::string Message(Failure failure, const char *detail) {
  switch (failure) {
  case Failure::TooLarge:
    return formtext::kJpegTooLarge;
  case Failure::OutOfMemory:
    return formtext::kJpegNoMemory;
  default:
    return std::string(formtext::kJpegDamaged) +
           (*detail != '\0' ? std::string(" (libjpeg: ") + detail + ")" : "");
  }
}

unsigned char *AllocateBitmap(void *context, int width, int height,
                              std::size_t *stride) {
  auto &bitmap = *static_cast<QImage *>(context);
  bitmap = QImage(width, height, QImage::Format_RGB888);
  if (bitmap.isNull())
    return nullptr;
  *stride = static_cast<std::size_t>(bitmap.bytesPerLine());
  return bitmap.bits();
}

} // namespace

void TJPEGImage::LoadFromMemory(const unsigned char *data, std::size_t size) {
  QImage bitmap;
  int components = 0;
  char detail[JMSG_LENGTH_MAX];
  const Failure failure =
      Decode(data, size, {AllocateBitmap, &bitmap}, &components, detail);
  if (failure != Failure::None)
    throw EInvalidGraphic(Message(failure, detail));
  bitmap_ = std::move(bitmap);
  components_ = components;
}

bool TJPEGImage::TryLoadFromMemory(const unsigned char *data,
                                   std::size_t size) noexcept {
  QImage bitmap;
  int components = 0;
  char detail[JMSG_LENGTH_MAX];
  // The detail goes unused here, as building a message string may throw.
  if (Decode(data, size, {AllocateBitmap, &bitmap}, &components, detail) !=
      Failure::None)
    return false;
  bitmap_ = std::move(bitmap);
  components_ = components;
  return true;
}
