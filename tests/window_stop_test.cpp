// The window under a full-stop locale (LC_ALL=en_US.UTF-8).

#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QLocale>

// Each case builds its own window and drives it through its fields and button: one walks the
// untouched defaults to the end, the other has a field refused before a walk starts.
const char *const kSuiteLocale = "en_US.UTF-8";

namespace {

TEST(FullStopLocale, DefaultsUseTheRegionalSeparatorAndTheFirstClickWorks) {
  ASSERT_EQ(QLocale::system().decimalPoint(), ".")
      << "run with LC_ALL=en_US.UTF-8";
  DialogWatch watch;
  TForm1 form;
  EXPECT_EQ(form.Edit3->text(), "0.1");
  EXPECT_EQ(form.Edit1->text(), "1.0");
  EXPECT_EQ(form.Edit2->text(), "0.1");
  EXPECT_EQ(form.Edit4->text(), "10");
  form.Button1->click();
  // The click only starts the walk; its rows arrive while the event loop runs.
  ASSERT_TRUE(WaitForWalk(form));
  ASSERT_EQ(form.StringGrid1->RowCount(), 11);
  EXPECT_EQ(form.StringGrid1->Cells(0, 10), "1.0");
  EXPECT_EQ(form.StringGrid1->Cells(1, 10), "0.438825");
  // The gap between columns 1 and 2: 0.438825 - 0.437643 = 0.001182.
  EXPECT_EQ(form.StringGrid1->Cells(3, 10), "0.001182");
}

TEST(FullStopLocale, CommaTextIsAConversionError) {
  DialogWatch watch;
  TForm1 form;
  form.Edit3->setText("0,1");
  const auto boxes = watch.Expecting([&] { form.Button1->click(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Поле a: «0,1»"))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("«.»"));
  // Still the starting size, a header and ten empty rows; a started walk would have cut it to two.
  EXPECT_EQ(form.StringGrid1->RowCount(), 11);
}

} // namespace
