// Saving the table under a comma locale: what the file holds next to what a
// copy gives, CSV quoting, and saves that fail.

#include "tests/support/guimain.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/tablefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TableFile, CsvQuotesWhatWouldSplitAField) {
  struct Case {
    QStringList cells;
    QChar delimiter;
    QString line;
  };
  const Case cases[] = {
      {{"0,1", "0,004992"}, ';', "0,1;0,004992\r\n"},
      {{"a;b", "say \"hi\"", "two\nlines", "cr\r"},
       ';',
       "\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";\"cr\r\"\r\n"},
      {{"0.1", "1,5", " | Y(x)-S(x) |"}, ',', "0.1,\"1,5\", | Y(x)-S(x) |\r\n"},
      {{"", ""}, ';', ";\r\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FileLine(c.cells, TableFileFormat::Csv, c.delimiter), c.line);
  EXPECT_EQ(FileLine({"a", "b;c"}, TableFileFormat::TabSeparated, ';'),
            "a\tb;c\n");
  EXPECT_EQ(CsvDelimiter(","), ';');
  EXPECT_EQ(CsvDelimiter("."), ',');
  EXPECT_EQ(FormatForName("/tmp/t.CSV"), TableFileFormat::Csv);
  EXPECT_EQ(FormatForName("/tmp/t.tsv"), TableFileFormat::TabSeparated);
  EXPECT_EQ(FormatForName("/tmp/csv"), TableFileFormat::TabSeparated);
}

class Saving : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    form = std::make_unique<TForm1>();
    form->show();
    form->Button1->click();
    WaitForWalk(*form);
  }

  // Ctrl+S in the window, the dialog answered with `path`.
  std::vector<SeenBox> SaveWithKeys(const QString &path) {
    form->SetFileNameQuestion([path] { return path; });
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return watch.Expecting([&] {
      QTest::keyClick(form->StringGrid1, Qt::Key_S, Qt::ControlModifier);
    });
  }

  QString Copied() {
    QTest::keyClick(form->StringGrid1, Qt::Key_A, Qt::ControlModifier);
    const QString text = form->StringGrid1->SelectedText();
    form->StringGrid1->clearSelection();
    return text;
  }

  QTemporaryDir folder;
  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

TEST_F(Saving, AFileHoldsWhatTheCopyGives) {
  const QString everything = Copied(); // header and ten rows
  const QString tsv = folder.filePath("table.tsv");
  EXPECT_TRUE(SaveWithKeys(tsv).empty());
  EXPECT_EQ(QString::fromUtf8(ReadAll(tsv)), everything);

  const QString csv = folder.filePath("table.csv");
  EXPECT_TRUE(SaveWithKeys(csv).empty());
  QStringList expected;
  for (const QString &line : everything.split('\n', Qt::SkipEmptyParts))
    expected << line.split('\t').join(';');
  EXPECT_EQ(QString::fromUtf8(ReadAll(csv)), expected.join("\r\n") + "\r\n");
  EXPECT_TRUE(ReadAll(csv).startsWith(
      "      x;     Y(x);     S(x); | Y(x)-S(x) |\r\n"));

  // With a selection, the selection alone, as Ctrl+C takes it.
  form->StringGrid1->Select(QPoint(1, 2), QPoint(2, 3)); // grid rows 2 and 3
  EXPECT_TRUE(SaveWithKeys(tsv).empty());
  EXPECT_EQ(QString::fromUtf8(ReadAll(tsv)), form->StringGrid1->SelectedText());
  EXPECT_EQ(ReadAll(tsv), "0,019869\t0,019869\n0,044348\t0,044348\n");
}

TEST_F(Saving, TheMenuOffersSavingAfterCopying) {
  QStringList texts;
  for (const QAction *action : form->StringGrid1->actions())
    texts << action->text();
  EXPECT_TRUE(texts.contains("Сохранить…")) << texts.join(", ").toStdString();
}

TEST_F(Saving, AFailedSaveSaysWhyAndLeavesNothingBehind) {
  const QString missing = folder.filePath("no such folder/table.csv");
  const auto boxes = SaveWithKeys(missing);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Не удалось сохранить файл «" +
                                       QDir::toNativeSeparators(missing) + "»"))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("папки")) << boxes[0].text.toStdString();
  EXPECT_FALSE(QFile::exists(missing));

  // A write that fails half way (here at a file size limit, as on a full
  // disk) leaves the file that was there as it was, and no temporary file.
  form->Edit2->setText("0,00001"); // 90001 rows, a few megabytes
  form->Button1->click();
  WaitForWalk(*form);
  const QString kept = folder.filePath("kept.tsv");
  {
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the old table\n");
  }
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 256 * 1024;
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const auto failed = SaveWithKeys(kept);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].text.contains("kept.tsv"))
      << failed[0].text.toStdString();
  EXPECT_TRUE(failed[0].text.contains("запись прервалась"))
      << failed[0].text.toStdString();
  EXPECT_EQ(ReadAll(kept), "the old table\n");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
            QStringList{"kept.tsv"});
}

} // namespace
