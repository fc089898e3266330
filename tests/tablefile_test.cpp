// Saving the table under a comma locale: what the file holds next to what a
// copy gives, CSV quoting, and saves that fail.

#include "tests/support/guimain.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/tablefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QLocale>
#include <QRegularExpression>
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
  // The copy's lines, the header's cells without their padding spaces.
  const QString everything = Copied(); // header and ten rows
  QStringList lines = everything.split('\n', Qt::SkipEmptyParts);
  QStringList header = lines[0].split('\t');
  for (QString &cell : header)
    cell = cell.trimmed();
  lines[0] = header.join('\t');
  const QString tsv = folder.filePath("table.tsv");
  EXPECT_TRUE(SaveWithKeys(tsv).empty());
  EXPECT_EQ(QString::fromUtf8(ReadAll(tsv)), lines.join('\n') + '\n');

  const QString csv = folder.filePath("table.csv");
  EXPECT_TRUE(SaveWithKeys(csv).empty());
  QStringList expected;
  for (const QString &line : lines)
    expected << line.split('\t').join(';');
  EXPECT_EQ(QString::fromUtf8(ReadAll(csv)), expected.join("\r\n") + "\r\n");
  EXPECT_TRUE(ReadAll(csv).startsWith("x;Y(x);S(x);| Y(x)-S(x) |\r\n"));

  // With several cells selected, the selection alone, as Ctrl+C takes it.
  form->StringGrid1->Select(QPoint(1, 2), QPoint(2, 3)); // grid rows 2 and 3
  EXPECT_TRUE(SaveWithKeys(tsv).empty());
  EXPECT_EQ(QString::fromUtf8(ReadAll(tsv)), form->StringGrid1->SelectedText());
  EXPECT_EQ(ReadAll(tsv), "0,019869\t0,019869\n0,044348\t0,044348\n");
}

// One selected cell is what a click, or the right-click that opens the
// menu, selects: the file then takes the whole table, from the menu too.
TEST_F(Saving, OneSelectedCellSavesTheWholeTable) {
  const QString path = folder.filePath("one.tsv");
  form->SetFileNameQuestion([path] { return path; });
  QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {},
                    form->StringGrid1->CellRect(1, 3).center());
  ASSERT_EQ(form->StringGrid1->Selection().size(), 1u);
  QAction *save = nullptr;
  for (QAction *action : form->StringGrid1->actions())
    if (action->text() == "Сохранить…")
      save = action;
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(watch.Expecting([&] { save->trigger(); }).empty());
  const QList<QByteArray> lines = ReadAll(path).split('\n');
  ASSERT_EQ(lines.size(), 12); // header, ten rows, the end
  EXPECT_EQ(lines[0], "x\tY(x)\tS(x)\t| Y(x)-S(x) |");
  EXPECT_EQ(lines[10], "1,0\t0,438825\t0,437643\t0,001182");
}

// Full values: each number the shortest text that reads back as the stored
// value, as its tooltip shows it, with the regional separator; the copy
// keeps the cells' texts.
TEST_F(Saving, FullValuesReadBackAsTheStoredNumbers) {
  const QString copied = Copied();
  struct Case {
    const char *name;
    const char *line0, *line1, *line10;
  };
  const Case cases[] = {
      {"full.tsv", "x\tY(x)\tS(x)\t| Y(x)-S(x) |",
       "0,1\t0,0049917\t0,0049917004\t4,656612873077393e-10",
       "1,0000001\t0,43882465\t0,4376425\t0,0011821389198303223"},
      {"full.csv", "x;Y(x);S(x);| Y(x)-S(x) |\r",
       "0,1;0,0049917;0,0049917004;4,656612873077393e-10\r",
       "1,0000001;0,43882465;0,4376425;0,0011821389198303223\r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath(c.name);
    form->SetFileNameQuestion([path] { return SaveChoice(path, true); });
    EXPECT_TRUE(watch.Expecting([&] { form->SaveTable(); }).empty());
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], c.line0);
    EXPECT_EQ(lines[1], c.line1) << lines[1].toStdString();
    EXPECT_EQ(lines[10], c.line10) << lines[10].toStdString();
    // Every number reads back as the row's own.
    const QLocale here;
    for (int i = 0; i < 10; ++i) {
      const QStringList cells =
          QString::fromUtf8(lines[i + 1]).trimmed().split(QRegularExpression("[\t;]"));
      ASSERT_EQ(cells.size(), 4);
      const TSeriesRow row = form->Table().Row(i);
      EXPECT_EQ(here.toFloat(cells[0]), row.x) << i;
      EXPECT_EQ(here.toFloat(cells[1]), row.y) << i;
      EXPECT_EQ(here.toFloat(cells[2]), row.s) << i;
      EXPECT_EQ(here.toDouble(cells[3]), double(row.diff)) << i;
    }
  }
  EXPECT_EQ(Copied(), copied);
}

// The save dialog itself (Qt's own, as offscreen): in Russian, starting in
// the documents folder and then where the last file went, its columns as
// wide as their texts, offering full values.
TEST_F(Saving, TheDialogStartsInDocumentsAndRemembersTheFolder) {
  QString documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!QFileInfo(documents).isDir())
    documents = QDir::homePath();
  ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
  std::vector<QString> started;
  const auto answer = [&](const QString &filter, const QString &name) {
    QTimer::singleShot(0, [&, filter, name] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      started.push_back(dialog->directory().absolutePath());
      EXPECT_EQ(dialog->windowTitle(), "Сохранить таблицу");
      dialog->setDirectory(folder.path());
      auto *view = dialog->findChild<QTreeView *>();
      ASSERT_NE(view, nullptr);
      QAbstractItemModel *model = view->model();
      ASSERT_TRUE(QTest::qWaitFor([&] {
        return model->rowCount(view->rootIndex()) > 0;
      }, 10000));
      QTest::qWait(50); // the sizes and types come in after the names
      const QModelIndex sub = model->index(0, 2, view->rootIndex());
      EXPECT_EQ(sub.data().toString(), "Папка");
      for (int col = 1; col < model->columnCount(view->rootIndex()); ++col) {
        const QString text = model->index(0, col, view->rootIndex()).data().toString();
        EXPECT_GT(view->header()->sectionSize(col),
                  view->fontMetrics().horizontalAdvance(text))
            << "column " << col << ": " << text.toStdString();
        EXPECT_GE(view->header()->sectionSize(col),
                  view->header()->sectionSizeHint(col))
            << "column " << col;
      }
      const QStringList labels = {model->headerData(0, Qt::Horizontal).toString(),
                                  model->headerData(2, Qt::Horizontal).toString()};
      EXPECT_FALSE(labels.contains("Name")) << labels.join(", ").toStdString();
      // The kind picked as a user picks it, in the list.
      auto *kinds = dialog->findChild<QComboBox *>("fileTypeCombo");
      ASSERT_NE(kinds, nullptr);
      const int kind = kinds->findText(filter);
      ASSERT_GE(kind, 0) << filter.toStdString();
      kinds->setCurrentIndex(kind);
      emit kinds->activated(kind);
      emit kinds->textActivated(filter);
      auto *fileName = dialog->findChild<QLineEdit *>("fileNameEdit");
      ASSERT_NE(fileName, nullptr);
      fileName->setText(name); // as typed
      static_cast<QDialog *>(dialog)->accept();
    });
  };
  form->SetFileNameQuestion(nullptr);
  answer("CSV, полные значения (*.csv)", "full.csv");
  EXPECT_TRUE(watch.Expecting([&] { form->SaveTable(); }).empty());
  EXPECT_TRUE(ReadAll(folder.filePath("full.csv")).contains("\r\n0,1;0,0049917;"));
  answer("Текст с табуляциями, как в таблице (*.tsv *.txt)", "shown");
  EXPECT_TRUE(watch.Expecting([&] { form->SaveTable(); }).empty());
  EXPECT_TRUE(ReadAll(folder.filePath("shown.tsv")).contains("\n0,1\t0,004992\t"))
      << "the suffix of the kind chosen";
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], QDir(documents).absolutePath());
  EXPECT_EQ(started[1], QDir(folder.path()).absolutePath());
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
