// The window's size under a comma locale: the designed layout is the
// smallest, and a larger window gives its room to the table and the
// picture; and the desktop identity the entry names.

#include "tests/support/guimain.h"
#include "ui/Unit1.h"
#include "ui/identity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <memory>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

class Geometry : public ::testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  std::unique_ptr<TForm1> form;
};

TEST_F(Geometry, ALargerWindowGrowsTheTableAndStretchesThePicture) {
  EXPECT_EQ(form->size(), QSize(446, 411));
  EXPECT_EQ(form->minimumSize(), QSize(446, 411));
  EXPECT_GT(form->maximumWidth(), 446) << "the window can be maximised";

  QList<QRect> fixed;
  const QList<QWidget *> fields = {
      form->Label3, form->Label5, form->Label6, form->Label1,  form->Edit3,
      form->Edit1,  form->Edit2,  form->Edit4,  form->Button1, form->Button2};
  for (QWidget *w : fields)
    fixed << w->geometry();
  // The line on the last walk sits in the free corner under «Выход».
  const QRect state = form->WalkState()->geometry();
  for (QWidget *w : fields + QList<QWidget *>{form->StringGrid1, form->Image1})
    EXPECT_FALSE(state.intersects(w->geometry()))
        << w->metaObject()->className();
  EXPECT_TRUE(form->rect().contains(state));

  form->resize(900, 700);
  QTest::qWait(10);
  EXPECT_EQ(form->size(), QSize(900, 700));
  for (qsizetype i = 0; i < fields.size(); ++i)
    EXPECT_EQ(fields[i]->geometry(), fixed[i]) << i;
  EXPECT_EQ(form->StringGrid1->geometry(), QRect(144, 8, 900 - 157, 700 - 122));
  EXPECT_EQ(form->Image1->geometry(), QRect(8, 700 - 99, 900 - 13, 89));

  // Smaller than designed is refused, and back at the designed size every
  // control is where it was.
  form->resize(300, 200);
  EXPECT_EQ(form->size(), QSize(446, 411));
  QTest::qWait(10);
  EXPECT_EQ(form->StringGrid1->geometry(), QRect(144, 8, 289, 289));
  EXPECT_EQ(form->Image1->geometry(), QRect(8, 312, 433, 89));
}

// The next run puts the window where the user left it, its size too; a
// place off the screen (a screen smaller since) comes back inside it.
TEST(Place, TheNextRunPutsTheWindowWhereItWasLeft) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  const auto leave = [](const QRect &place) {
    TForm1 form;
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.setGeometry(place);
    form.close();
  };
  QSize size;
  {
    const TForm1 form;
    size = form.minimumSize() + QSize(60, 40);
  }
  const QRect left(room.left() + 100, room.top() + 120, size.width(),
                   size.height());
  leave(left);
  {
    TForm1 again;
    EXPECT_EQ(again.geometry(), left);
  }
  leave(QRect(room.right() + 500, room.bottom() + 500, size.width(),
              size.height()));
  {
    TForm1 again;
    EXPECT_TRUE(room.contains(again.geometry()))
        << again.geometry().x() << "," << again.geometry().y();
    EXPECT_EQ(again.size(), size);
  }
}

TEST(Identity, TheDesktopEntryNamesTheWindowsClass) {
  SetProgramIdentity();
  QFile entry(DESKTOP_ENTRY);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  const auto wmClass = QRegularExpression("^StartupWMClass=(.*)$",
                                          QRegularExpression::MultilineOption)
                           .match(text);
  ASSERT_TRUE(wmClass.hasMatch());
  // On X11 the class of WM_CLASS is the application name.
  EXPECT_EQ(wmClass.captured(1), QCoreApplication::applicationName());
  EXPECT_TRUE(
      QString(DESKTOP_ENTRY)
          .endsWith("/" + QGuiApplication::desktopFileName() + ".desktop"));
}

// The window's icon is the one installed for the desktop, at both sizes,
// though the program builds it from XPM.
TEST(Identity, TheWindowsIconIsTheDesktopsIcon) {
  TForm1 form;
  const QIcon icon = form.windowIcon();
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{32, 32}, {48, 48}}));
  for (int size : {32, 48}) {
    SCOPED_TRACE(size);
    const QImage installed =
        QImage(QString(ICONS_DIR "/series-table-%1.png").arg(size))
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(installed.isNull());
    EXPECT_EQ(icon.pixmap(QSize(size, size))
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32),
              installed);
  }
  EXPECT_FALSE(QApplication::windowIcon().isNull()) << "for the dialogs";
}

} // namespace
