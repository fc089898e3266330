// The picture of the formulas: the asset built into the program, its
// decoding, and where the window shows it.

#include "tests/support/childcase.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "ui/Unit1.h"
#include "ui/forms/form.h"
#include "ui/forms/jpegimage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <random>

// Checks the formulas picture from its bytes to the screen: first that the JPEG assets decode, or
// fail with the expected error, then that TImage and TForm1 paint them as intended. The painting
// tests grab the window, cut out the control's area and compare it with a reference made by Drawn,
// or compare the extents of dark pixels found by Ink. Qt reads QT_SCALE_FACTOR when the
// application object is created, so the checks at other scales are plain functions registered by
// name, which the tests start through RunChildCase with that variable set.
const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

QByteArray Asset(const char *name = ":/formulas.jpg") {
  // A resource that cannot be opened is recorded as a failure, but the function still returns,
  // with empty bytes. ASSERT_TRUE cannot be used here, because it returns no value from a function
  // that must return one.
  QFile file(name);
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
  // The fixed seed gives the same bytes on each run, so a failure can be repeated. The garbled
  // case below draws from the same generator, so changing the 4096 bytes drawn here changes that
  // case too.
  std::mt19937 generator(2026);
  for (char &c : random)
    c = static_cast<char>(generator());
  QByteArray garbled = asset;
  // Overwrites 400 bytes and keeps the length, so this case differs from the truncated ones. The
  // asset must hold at least 2400 bytes for these indexes to exist.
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
    // Only EInvalidGraphic counts as the right answer; another exception type leaves the test body
    // and fails it. ADD_FAILURE does not return, so the bitmap is checked after a wrongly
    // successful load as well.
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

QImage Decoded(const char *name) {
  TJPEGImage jpeg;
  Load(jpeg, Asset(name));
  return jpeg.Bitmap();
}

// `picture` drawn smoothly into `target` (logical pixels) of an image of
// `size` at device pixel ratio `ratio`, on white: what the control paints.
QImage Drawn(const QImage &picture, QSize size, QRect target, qreal ratio) {
  // The image is allocated in device pixels, 433 x 89 at ratio 2 being 866 x 178. The ratio has to
  // be set before the painter is opened, so that `target` can stay in logical pixels.
  QImage image(size * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  return image;
}

// The control's area of a picture of the window, in device pixels.
QImage ControlArea(const TForm1 &form, const QImage &shot) {
  const qreal ratio = shot.devicePixelRatio();
  const QRect area = form.Image1->geometry();
  // The widget's geometry is logical while copy() counts device pixels, hence the scaling. QImage
  // equality also compares the format, so the result takes the RGB32 that Drawn uses.
  return shot.copy(QRect(area.topLeft() * ratio, area.size() * ratio))
      .convertToFormat(QImage::Format_RGB32);
}

// Mean grey difference per pixel, from 0 for equal images to 255. Only the size of `a` is walked,
// so callers must bring both images to one size first.
double MeanDifference(const QImage &a, const QImage &b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
  return sum / (a.width() * a.height());
}

// The bounding box of the dark pixels.
QRect Ink(const QImage &image) {
  // Starts as a null rectangle, which the first dark pixel replaces. An image without dark pixels
  // gives a null rectangle of height 0, which a caller must not divide by.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128)
        box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Picture, TheDoubleSizeAssetIsTheSamePictureAtTwiceTheSize) {
  const QImage single = Decoded(":/formulas.jpg");
  const QImage twice = Decoded(":/formulas@2x.jpg");
  ASSERT_EQ(twice.size(), single.size() * 2);
  // Its ink where the designed one's is, at twice the coordinates.
  const QRect ink = Ink(single), inkTwice = Ink(twice);
  // The slack of 4 is in pixels of the double-size image. Some is needed even for exact doubling:
  // right() is the last column inside, so ink ending at column 700 would end at 1401, not 1400.
  EXPECT_NEAR(inkTwice.left(), 2 * ink.left(), 4);
  EXPECT_NEAR(inkTwice.right(), 2 * ink.right(), 4);
  EXPECT_NEAR(inkTwice.top(), 2 * ink.top(), 4);
  EXPECT_NEAR(inkTwice.bottom(), 2 * ink.bottom(), 4);
  // Scaled down, it looks like the designed one.
  EXPECT_LT(MeanDifference(twice
                               .scaled(single.size(), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32),
                           single.convertToFormat(QImage::Format_RGB32)),
            6);
}

TEST(Picture, AtTheDesignedSizeTheWindowPaintsTheDesignedPictureStretched) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage painted = ControlArea(form, form.grab().toImage());
  const QSize size(433, 89);
  ASSERT_EQ(form.Image1->size(), size);
  EXPECT_EQ(painted,
            Drawn(Decoded(":/formulas.jpg"), size, QRect({}, size), 1));
  EXPECT_TRUE(form.Image1->DoubleSizePicture().isNull())
      << "decoded at scale 1";
}

TEST(Picture, ALargerControlStretchesOnlyTowardThePicturesProportions) {
  TImage image;
  image.SetStretch(true);
  image.SetDesignedSize({433, 89});
  image.SetPicture(Decoded(":/formulas.jpg")); // 738 x 101
  struct Case {
    const char *name;
    QSize control, drawn;
  };
  // At height 89 the picture's own width is 89 * 738 / 101 = 650, so a control 500 wide is filled
  // and one 1267 wide is not. At 1267 x 300 the width is the limit: 1267 * 101 / 738 = 173. At 433
  // x 300 the proportions would give a height of 59, yet the designed 89 is kept.
  const Case cases[] = {
      {"the designed size: filled, squeezed as designed", {433, 89}, {433, 89}},
      {"a little wider: widened with the control", {500, 89}, {500, 89}},
      {"maximised: its own proportions, no wider", {1267, 89}, {650, 89}},
      {"taller only: no taller than designed", {433, 300}, {433, 89}},
      {"larger both ways: its own proportions", {1267, 300}, {1267, 173}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    image.resize(c.control);
    EXPECT_EQ(image.PictureRect(), QRect({}, c.drawn));
  }
}

TEST(Picture, AMaximisedWindowKeepsThePicturesProportions) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.resize(1280, 800);
  // Lets the event loop run, so that the resize is handled before the window is grabbed.
  QTest::qWait(10);
  const QImage painted = ControlArea(form, form.grab().toImage());
  const QRect ink = Ink(painted), sourceInk = Ink(Decoded(":/formulas.jpg"));
  const double aspect = double(ink.width()) / ink.height();
  const double sourceAspect = double(sourceInk.width()) / sourceInk.height();
  // Dividing the two aspects makes the tolerance relative, 3%. A picture still squeezed into 433 x
  // 89 would give about 0.67 here.
  EXPECT_NEAR(aspect / sourceAspect, 1.0, 0.03)
      << ink.width() << "x" << ink.height();
  EXPECT_EQ(ink.height(), Ink(Drawn(Decoded(":/formulas.jpg"), {433, 89},
                                    QRect(0, 0, 433, 89), 1))
                              .height())
      << "as tall as at the designed size";
}

// At a device pixel ratio of 1.5 and more, the window draws the double-size
// picture: its pixels are those of the 2x asset drawn into the control, not
// the designed one's scaled up.
void DrawnFromTheDoubleSizePicture() {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage shot = form.grab().toImage();
  // Stops the case if the scale factor did not take effect; the comparisons below would then say
  // nothing about the double-size picture.
  ASSERT_GE(shot.devicePixelRatio(), 1.5);
  ASSERT_FALSE(form.Image1->DoubleSizePicture().isNull());
  const QImage painted = ControlArea(form, shot);
  const QSize size = form.Image1->size();
  const qreal ratio = shot.devicePixelRatio();
  const QImage fromTwice =
      Drawn(Decoded(":/formulas@2x.jpg"), size, QRect({}, size), ratio);
  const QImage fromSingle =
      Drawn(Decoded(":/formulas.jpg"), size, QRect({}, size), ratio);
  ASSERT_EQ(painted.size(), fromTwice.size());
  EXPECT_LT(MeanDifference(painted, fromTwice), 0.5);
  // The lower bound shows that the two references can be told apart, so the match above is not one
  // that either asset would give.
  EXPECT_GT(MeanDifference(painted, fromSingle), 2.0);
}
// Initialising this constant registers the case before main() runs. The string must be the one
// passed to RunChildCase.
const bool kDrawnFromTheDoubleSize = RegisterChildCase(
    "DrawnFromTheDoubleSizePicture", DrawnFromTheDoubleSizePicture);

// Below that, the designed picture, and the double size never decoded.
void DrawnFromTheDesignedPicture() {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The grab makes the window paint, so a double-size picture decoded only on painting would be
  // present by the next line.
  form.grab();
  EXPECT_TRUE(form.Image1->DoubleSizePicture().isNull());
}
const bool kDrawnFromTheDesigned = RegisterChildCase(
    "DrawnFromTheDesignedPicture", DrawnFromTheDesignedPicture);

TEST(Picture, FromADevicePixelRatioOf1_5ItIsDrawnFromTheDoubleSizePicture) {
  // 1.5 is the threshold itself and 2 lies above it; the 1.25 below covers the other side.
  for (const char *scale : {"1.5", "2"}) {
    SCOPED_TRACE(scale);
    RunChildCase("DrawnFromTheDoubleSizePicture", 90000,
                 {{"QT_SCALE_FACTOR", scale}});
  }
  RunChildCase("DrawnFromTheDesignedPicture", 90000,
               {{"QT_SCALE_FACTOR", "1.25"}});
}

// The message box's icon is drawn at the screen's pixels: twice its size at
// scale 2, not the style's small image stretched.
void MessageBoxIconAtTheScreensPixels() {
  const qreal ratio = qApp->devicePixelRatio();
  QPixmap shown;
  // Queued before ShowException, which does not return until the box is closed: the timer fires in
  // the box's own event loop, copies the icon and closes it. The captured locals outlive the call.
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // A failed assertion leaves only the lambda. `shown` then stays null, and the check after
    // ShowException ends the case.
    ASSERT_NE(box, nullptr);
    if (auto *icon = box->findChild<QLabel *>("qt_msgboxex_icon_label"))
      shown = icon->pixmap();
    box->close();
  });
  ShowException(nullptr, "Ошибка");
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.devicePixelRatio(), ratio);
  // A pixmap's size is in device pixels: 64 x 64 at scale 2.
  EXPECT_EQ(shown.size(), QSize(32, 32) * ratio);
  // Its pixels: a red disc with a white cross, not the style's image.
  const QImage pixels = shown.toImage();
  const QColor middle =
      pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
  EXPECT_EQ(middle, QColor(Qt::white));
  // A fifth of the way down the middle column, (32, 12) in a 64-pixel icon, should lie on the
  // disc, above the arms of the cross.
  const QColor side =
      pixels.pixelColor(pixels.width() / 2, pixels.height() / 5);
  EXPECT_GT(side.red(), 150);
  EXPECT_LT(side.green(), 90);
}
const bool kMessageBoxIcon = RegisterChildCase(
    "MessageBoxIconAtTheScreensPixels", MessageBoxIconAtTheScreensPixels);

TEST(Picture, TheMessageBoxIconIsSharpAtScale2) {
  for (const char *scale : {"1", "2"}) {
    SCOPED_TRACE(scale);
    RunChildCase("MessageBoxIconAtTheScreensPixels", 90000,
                 {{"QT_SCALE_FACTOR", scale}});
  }
}

TEST(Picture, WindowShowsItStretchedBelowTheTable) {
  DialogWatch watch;
  TForm1 form;
  form.show();
  const QImage shot = form.grab().toImage();
  // Logical coordinates, used below directly as pixel positions in the grab, which holds at device
  // pixel ratio 1.
  const QRect area(8, 312, 433, 89);
  ASSERT_EQ(form.Image1->geometry(), area);
  // Ink in the upper part (the picture's rows 6 to 78, scaled by 89/101),
  // white at the bottom.
  int ink = 0;
  // Picture rows 6 and 78 land at 5.3 and 68.7 after scaling, hence the offsets 5 to 68. The white
  // check starts at 72, leaving three rows for the blur of smooth scaling.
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
