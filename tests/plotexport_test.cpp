// The plot out of its window under a comma locale: «Сохранить график…»
// (Ctrl+S, the charts' context menu) as PNG, SVG and PDF, Ctrl+C as an
// image, the PNG at a device pixel ratio of 2; and what a user may meet on
// the way: another ending, a missing folder, no memory for the picture.

#include "tests/failingcalls.h"
#include "tests/support/childcase.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/forms/memorybudget.h"
#include "ui/plot/plotexport.h"
#include "ui/plot/plotwindow.h"
#include "ui/uitexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

// The distinct points that an SVG's paths and polylines stroked in `color`
// pass through; `images` counts its raster images.
struct SvgContent {
  QSet<QString> points;
  int images = 0;
  QStringList texts;
};

SvgContent ReadSvg(const QString &file, const QColor &color) {
  QFile in(file);
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&in);
  SvgContent content;
  QStringList strokes; // of the open groups
  const QRegularExpression pair(R"((-?[\d.]+),(-?[\d.]+))");
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement() && xml.name() == u"g")
      strokes.removeLast();
    if (!xml.isStartElement())
      continue;
    const auto attributes = xml.attributes();
    if (xml.name() == u"g") {
      strokes << attributes.value("stroke").toString();
    } else if (xml.name() == u"image") {
      ++content.images;
    } else if (xml.name() == u"text") {
      content.texts << xml.readElementText(
          QXmlStreamReader::IncludeChildElements);
    } else if ((xml.name() == u"path" || xml.name() == u"polyline") &&
               !strokes.isEmpty() && strokes.back() == color.name()) {
      const QString coordinates = xml.name() == u"path"
                                      ? attributes.value("d").toString()
                                      : attributes.value("points").toString();
      for (const auto &match : pair.globalMatch(coordinates))
        content.points << match.captured(0);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return content;
}

class PlotFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Button1->click(); // the ten default rows
    ASSERT_TRUE(WaitForWalk(*form));
    form->ShowPlot();
    plot = PlotOf(*form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
    plot->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(plot));
    QTest::qWait(20); // the ticks follow the views' first sizes
    plot->SetFileQuestion([this] {
      ++asked;
      return answer;
    });
  }
  void TearDown() override { SetMemoryRoomSource(nullptr); }

  // Ctrl+S in the plot window, the dialog answered with `name` in the
  // test's folder; the message boxes it brought.
  std::vector<SeenBox> SaveAs(const QString &name) {
    answer = name.isEmpty() ? QString() : folder.filePath(name);
    return Keys(plot, Qt::Key_S);
  }

  // Ctrl+`key` on `widget` of the plot window, active again after a
  // message box; the message boxes it brought.
  std::vector<SeenBox> Keys(QWidget *widget, Qt::Key key) {
    plot->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(plot));
    return watch.Expecting(
        [&] { QTest::keyClick(widget, key, Qt::ControlModifier); });
  }

  QSize PixelSize() const {
    return ChartsSize(plot->Charts()) * plot->devicePixelRatioF();
  }

  QTemporaryDir folder;
  DialogWatch watch;
  std::unique_ptr<TForm1> form;
  PlotWindow *plot = nullptr;
  QString answer;
  int asked = 0;
};

TEST_F(PlotFile, CtrlSSavesTheChartsAsPngSvgOrPdf) {
  const QSize size = ChartsSize(plot->Charts());
  ASSERT_GT(size.width(), 300);
  ASSERT_GT(size.height(), 300);

  // The pixels the window shows.
  EXPECT_TRUE(SaveAs("график.png").empty());
  const QImage png(folder.filePath("график.png"));
  EXPECT_EQ(png.size(), PixelSize());

  // Vectors: each curve a path through its points, the texts as text.
  EXPECT_TRUE(SaveAs("график.svg").empty());
  const QString svg = folder.filePath("график.svg");
  EXPECT_TRUE(QSvgRenderer(svg).isValid());
  struct Curve {
    const char *name;
    QPen pen;
    qsizetype points;
  };
  const Curve curves[] = {
      {"Y", plot->FunctionSeries()->pen(), plot->FunctionSeries()->count()},
      {"S", plot->SeriesSeries()->pen(), plot->SeriesSeries()->count()},
      {"|Y - S|", plot->DifferenceSeries()->pen(),
       plot->DifferenceSeries()->count()},
  };
  for (const Curve &curve : curves) {
    SCOPED_TRACE(curve.name);
    ASSERT_GT(curve.points, 5);
    const SvgContent content = ReadSvg(svg, curve.pen.color());
    // The legend's sample adds its own two.
    EXPECT_GE(content.points.size(), curve.points);
    EXPECT_EQ(content.images, 0) << "no pixels in the vector picture";
    EXPECT_TRUE(content.texts.contains("S(x), n = 10"))
        << content.texts.join(" | ").toStdString();
    EXPECT_TRUE(content.texts.contains("0,5"));
  }

  // A PDF page of the charts' size, in points, drawn without pixels.
  EXPECT_TRUE(SaveAs("график.pdf").empty());
  QFile pdf(folder.filePath("график.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF-1.")) << bytes.left(16).toStdString();
  EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
  EXPECT_FALSE(bytes.contains("/Subtype /Image"));
  const auto box = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])")
                       .match(QString::fromLatin1(bytes));
  ASSERT_TRUE(box.hasMatch());
  const int dpi = plot->Charts().front()->logicalDpiY();
  EXPECT_NEAR(box.captured(1).toDouble(), size.width() * 72.0 / dpi, 1);
  EXPECT_NEAR(box.captured(2).toDouble(), size.height() * 72.0 / dpi, 1);

  // A dialog closed without a name saves nothing.
  EXPECT_TRUE(SaveAs("").empty());
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);
}

// The save dialog itself (Qt's own, as offscreen): titled for the plot,
// starting in the pictures folder with a PNG and then where the last plot
// went, its columns as wide as their texts; a name typed without an ending
// takes the ending of the kind chosen.
TEST_F(PlotFile, TheDialogStartsInPicturesAndRemembersTheFolder) {
  QString pictures = QDir::homePath();
  for (const auto where :
       {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation})
    if (const QString place = QStandardPaths::writableLocation(where);
        QFileInfo(place).isDir())
      pictures = place;
  ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
  plot->SetFileQuestion(nullptr);
  std::vector<QString> started, kinds, names;
  const auto answer = [&](const QString &filter, const QString &name) {
    AnswerFileDialog(filter, name, [&](QFileDialog &dialog) {
      started.push_back(dialog.directory().absolutePath());
      kinds.push_back(dialog.selectedNameFilter());
      if (auto *typed = dialog.findChild<QLineEdit *>("fileNameEdit"))
        names.push_back(typed->text());
      EXPECT_EQ(dialog.windowTitle(), "Сохранить график");
      dialog.setDirectory(folder.path());
      EXPECT_EQ(CutColumns(dialog), QStringList());
    });
  };
  answer("Векторный рисунок SVG (*.svg)", "plot");
  EXPECT_TRUE(watch.Expecting([&] { plot->SavePlot(); }).empty());
  EXPECT_TRUE(QSvgRenderer(folder.filePath("plot.svg")).isValid())
      << "the ending of the kind chosen";
  answer("Рисунок PNG (*.png)", "again.png");
  EXPECT_TRUE(watch.Expecting([&] { plot->SavePlot(); }).empty());
  EXPECT_FALSE(QImage(folder.filePath("again.png")).isNull());
  EXPECT_EQ(started,
            (std::vector<QString>{QDir(pictures).absolutePath(),
                                  QDir(folder.path()).absolutePath()}));
  EXPECT_EQ(kinds, std::vector<QString>(2, "Рисунок PNG (*.png)"));
  EXPECT_EQ(names, std::vector<QString>(2, "график.png"));
}

// Kept between runs: the plot's dialog starts in the table's folder until
// a plot is saved elsewhere, then in the plot's own.
TEST_F(PlotFile, TheDialogStartsInTheTablesFolderThenInItsOwn) {
  ASSERT_TRUE(QDir(folder.path()).mkdir("table"));
  ASSERT_TRUE(QDir(folder.path()).mkdir("plots"));
  QSettings().setValue("save/folder", folder.filePath("table"));
  plot->SetFileQuestion(nullptr);
  std::vector<QString> started;
  const auto answer = [&](const QString &name) {
    AnswerFileDialog("Рисунок PNG (*.png)", name, [&](QFileDialog &dialog) {
      started.push_back(dialog.directory().absolutePath());
      dialog.setDirectory(folder.filePath("plots"));
    });
  };
  answer("one.png");
  EXPECT_TRUE(watch.Expecting([&] { plot->SavePlot(); }).empty());
  form.reset(); // the program ends, and starts again
  form = std::make_unique<TForm1>();
  form->show();
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  form->ShowPlot();
  plot = PlotOf(*form);
  plot->SetFileQuestion(nullptr);
  answer("two.png");
  EXPECT_TRUE(watch.Expecting([&] { plot->SavePlot(); }).empty());
  EXPECT_EQ(started, (std::vector<QString>{
                         QDir(folder.filePath("table")).absolutePath(),
                         QDir(folder.filePath("plots")).absolutePath()}));
  EXPECT_TRUE(QFileInfo(folder.filePath("plots/two.png")).isFile());
}

TEST_F(PlotFile, TheChartsMenuSavesAndCopiesAndCtrlCCopiesThePicture) {
  for (QChartView *view : plot->findChildren<QChartView *>()) {
    EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (const QAction *action : view->actions())
      texts << action->text();
    EXPECT_EQ(texts,
              QStringList({uitext::kSavePlotAction, uitext::kCopyPlotAction}));
  }

  // Ctrl+C in the n field with nothing selected copies the plot.
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  QSpinBox *terms = plot->TermsField();
  terms->setFocus();
  terms->findChild<QLineEdit *>()->deselect();
  QTest::keyClick(terms, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = clipboard->image();
  EXPECT_EQ(copied.size(), PixelSize());

  // With its text selected by the user, the text.
  clipboard->clear();
  QTest::keyClick(terms, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(terms, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "10");
  EXPECT_TRUE(clipboard->image().isNull());
}

// Ctrl+C copies the picture after n was typed (the field keeps the focus
// and selects its text itself) and after a click on a chart, which takes
// the focus; only a selection the user made in n copies its text.
TEST_F(PlotFile, CtrlCCopiesThePictureAfterNWasTypedOrAChartClicked) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  QSpinBox *terms = plot->TermsField();
  QLineEdit *edit = terms->findChild<QLineEdit *>();
  const auto copied = [&](QWidget *on) {
    clipboard->clear();
    QTest::keyClick(on, Qt::Key_C, Qt::ControlModifier);
    return std::make_pair(clipboard->image().size(), clipboard->text());
  };
  terms->setFocus();
  edit->selectAll();
  QSignalSpy redrawn(plot, &PlotWindow::Redrawn);
  QTest::keyClicks(edit, "2");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(redrawn.wait(30000) || redrawn.count() > 0);
  EXPECT_EQ(copied(edit).first, PixelSize()) << "after n typed";
  // Up, as a step of the field, selects its text too.
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(copied(edit).first, PixelSize()) << "after a step";
  // The user's own selection: the text.
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
  ASSERT_TRUE(edit->hasSelectedText());
  EXPECT_EQ(copied(edit).second, edit->text());
  // A click on a chart takes the focus from n.
  for (QChartView *view : plot->findChildren<QChartView *>()) {
    terms->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->viewport()->rect().center());
    EXPECT_FALSE(terms->hasFocus());
    EXPECT_EQ(copied(QApplication::focusWidget()).first, PixelSize());
  }
}

// After «Сохранить график…» the window says where the file went, as the
// main window's line says of the table's.
TEST_F(PlotFile, ASavedPlotSaysWhereItWent) {
  EXPECT_TRUE(SaveAs("сказано.png").empty());
  ASSERT_TRUE(QFileInfo(folder.filePath("сказано.png")).isFile());
  EXPECT_TRUE(plot->Note()->text().contains(
      QDir::toNativeSeparators(folder.filePath("сказано.png"))))
      << plot->Note()->text().toStdString();
  // A save that fails leaves its message, not the note of a file.
  SaveAs(QString());
  EXPECT_TRUE(plot->Note()->text().contains("сказано.png"));
}

TEST_F(PlotFile, AFileThatCannotBeWrittenIsAMessageAndNothingElse) {
  struct Case {
    const char *what;
    QString name, message;
  };
  const Case cases[] = {
      {"another ending", "график.jpg", uitext::kPlotFileKinds},
      {"a folder that is not there", "нет/график.png", "папки «"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto boxes = SaveAs(c.name);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Не удалось сохранить график"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(c.message))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].parent, plot) << "over the plot window";
  }
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// A picture whose file fails on its way (each write, the sync, the close,
// the rename in turn) leaves the file that was there, is told in Russian,
// and no encoder's own words reach the user.
TEST_F(PlotFile, APictureThatFailsOnItsWayLeavesTheOldFile) {
  QStringList qtSaid;
  static QStringList *said = nullptr;
  said = &qtSaid;
  const QtMessageHandler before =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                const QString &text) { *said << text; });
  const QString path = folder.filePath("график");
  for (const char *ending : {".png", ".svg", ".pdf"}) {
    SCOPED_TRACE(ending);
    const QString name = path + ending;
    const std::string bytes = QFile::encodeName(name).toStdString();
    const auto putOld = [&] {
      QFile old(name);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old picture");
    };
    putOld();
    failing = {};
    SetFileCalls(&kFailing);
    WritePlotFile(bytes, plot->Charts(), 1.0, "no memory");
    const Injection counted = failing;
    EXPECT_GT(QFileInfo(name).size(), 1000);
    std::printf("%s: each of %d writes, the fsync, the close and the rename "
                "failed in turn\n",
                ending, counted.counts[kWrite]);
    for (const Call call : {kWrite, kSync, kClose, kRename})
      for (int at = 1; at <= counted.counts[call]; ++at) {
        SCOPED_TRACE(std::string(kCallNames[call]) + " #" + std::to_string(at));
        putOld();
        failing = {};
        failing.kind = call;
        failing.at = at;
        failing.error = call == kWrite ? ENOSPC : EIO;
        try {
          WritePlotFile(bytes, plot->Charts(), 1.0, "no memory");
          ADD_FAILURE() << "told as written";
        } catch (const EPlotFileError &e) {
          EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
              "Не удалось сохранить график в файл «" +
              QDir::toNativeSeparators(name) + "»"))
              << e.what();
          EXPECT_NE(std::string(e.what()).find(call == kWrite
                                                   ? "на диске нет места"
                                                   : "ошибка ввода-вывода"),
                    std::string::npos)
              << e.what();
        }
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old picture");
      }
    SetFileCalls(nullptr);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(name).fileName()});
    QFile::remove(name);
  }
  qInstallMessageHandler(before);
  EXPECT_TRUE(qtSaid.isEmpty()) << qtSaid.join('\n').toStdString();
}

std::int64_t NoRoomForPictures() { return WindowHeadroom() + (4 << 20); }

TEST_F(PlotFile, WithoutMemoryForThePictureNeitherSaveNorCopyStarts) {
  SetMemoryRoomSource(NoRoomForPictures);
  auto boxes = SaveAs("график.png");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, uitext::kNoMemoryForPlotPicture);
  EXPECT_EQ(asked, 0) << "no dialog without the memory for its picture";

  QGuiApplication::clipboard()->clear();
  plot->TermsField()->setFocus();
  boxes = Keys(plot->TermsField(), Qt::Key_C);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, uitext::kNoMemoryForPlotPicture);
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

  SetMemoryRoomSource(nullptr);
  EXPECT_TRUE(SaveAs("график.png").empty());
  EXPECT_EQ(asked, 1);
}

// At scale 2 the PNG has the pixels of the screen: twice the charts' size.
void PngAtScaleTwo() {
  DialogWatch watch;
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Button1->click();
  ASSERT_TRUE(WaitForWalk(form));
  form.ShowPlot();
  PlotWindow *plot = PlotOf(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plot));
  ASSERT_EQ(plot->devicePixelRatioF(), 2);
  QTemporaryDir folder;
  const QString file = folder.filePath("график.png");
  plot->SetFileQuestion([file] { return file; });
  EXPECT_TRUE(watch.Expecting([&] { plot->SavePlot(); }).empty());
  EXPECT_EQ(QImage(file).size(), ChartsSize(plot->Charts()) * 2);
}
const bool registered = RegisterChildCase("PngAtScaleTwo", PngAtScaleTwo);

TEST(PlotFileAtScaleTwo, ThePngHasTheScreensPixels) {
  RunChildCase("PngAtScaleTwo", 90000, {{"QT_SCALE_FACTOR", "2"}});
}

} // namespace
