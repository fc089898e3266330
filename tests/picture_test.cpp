// The picture of the formulas: the asset built into the program, its
// decoding, and where the window shows it.

#include "tests/support/guimain.h"
#include "tests/support/dialogwatch.h"
#include "ui/Unit1.h"
#include "ui/forms/jpegimage.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

QByteArray Asset() {
  QFile file(":/formulas.jpg");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

void Load(TJPEGImage &jpeg, const QByteArray &bytes) {
  jpeg.LoadFromMemory(
      reinterpret_cast<const unsigned char *>(bytes.constData()),
      static_cast<std::size_t>(bytes.size()));
}

TEST(Picture, BuiltInAssetDecodesToTheDesignedSize) {
  TJPEGImage jpeg;
  Load(jpeg, Asset());
  EXPECT_EQ(jpeg.Width(), 738);
  EXPECT_EQ(jpeg.Height(), 101);
  EXPECT_EQ(jpeg.Components(), 3);
  EXPECT_EQ(jpeg.Bitmap().format(), QImage::Format_RGB888);
}

TEST(Picture, DamagedDataIsAnErrorNotACrash) {
  const QByteArray asset = Asset();
  QByteArray random(4096, '\0');
  std::mt19937 generator(2026);
  for (char &c : random)
    c = static_cast<char>(generator());
  QByteArray garbled = asset;
  for (int i = 2000; i < 2400; ++i)
    garbled[i] = static_cast<char>(generator());
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"truncated to half", asset.left(asset.size() / 2)},
      {"truncated before the end marker", asset.left(asset.size() - 2)},
      {"header only", asset.left(600)},
      {"empty", QByteArray()},
      {"random bytes", random},
      {"random bytes after a start marker", QByteArray("\xff\xd8", 2) + random},
      {"garbled scan data", garbled},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGImage jpeg;
    try {
      Load(jpeg, c.bytes);
      ADD_FAILURE() << "decoded without an error";
    } catch (const EInvalidGraphic &e) {
      EXPECT_TRUE(
          QString::fromUtf8(e.what()).startsWith("Рисунок JPEG повреждён"))
          << e.what();
    }
    EXPECT_TRUE(jpeg.Bitmap().isNull()) << "a failed load leaves no picture";
  }
}

TEST(Picture, WindowShowsItStretchedBelowTheTable) {
  DialogWatch watch;
  TForm1 form;
  form.show();
  const QImage shot = form.grab().toImage();
  const QRect area(8, 312, 433, 89);
  ASSERT_EQ(form.Image1->geometry(), area);
  // Ink in the upper part (the picture's rows 6 to 78, scaled by 89/101),
  // white at the bottom.
  int ink = 0;
  for (int y = area.top() + 5; y < area.top() + 69; ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      ink += qGray(shot.pixel(x, y)) < 96 ? 1 : 0;
  EXPECT_GT(ink, 500);
  for (int y = area.top() + 72; y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      ASSERT_GT(qGray(shot.pixel(x, y)), 240) << x << "," << y;
  // Stretched to fill: ink reaches both ends of the control.
  const auto columnHasInk = [&](int x) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      if (qGray(shot.pixel(x, y)) < 128)
        return true;
    return false;
  };
  EXPECT_TRUE(columnHasInk(area.left() + 16));
  EXPECT_TRUE(columnHasInk(area.right() - 8));
}

} // namespace
