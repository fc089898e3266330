// Saving the table under a comma locale: what the file holds next to what a
// copy gives, CSV quoting, and saves that fail.

#include "table/tablefile.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/taskgate.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/linestask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <QProgressDialog>
#include <QPushButton>

#include <csignal>
#include <memory>
#include <sys/resource.h>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A line's fields: tab-separated, or CSV whose delimiter is the one the
// decimal separator leaves free, and which quotes a field that would split
// (here only a separator as odd as a quote or a delimiter can make one).
TEST(TableFile, LinesKeepTheirFieldsApart) {
  const TSeriesRow row{0.5f, -0.25f, 2.0f, 2.25};
  struct Case {
    LineFormat format;
    CellValues values;
    const char *separator;
    const char *header, *line;
  };
  const Case cases[] = {
      {LineFormat::TabSeparated, CellValues::Texts, ",",
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n",
       "0,5\t-0,250000\t2,000000\t2,250000\n"},
      {LineFormat::Csv, CellValues::Texts, ",", "x;Y(x);S(x);| Y(x)-S(x) |\r\n",
       "0,5;-0,250000;2,000000;2,250000\r\n"},
      {LineFormat::Csv, CellValues::FullValues, ".",
       "x,Y(x),S(x),| Y(x)-S(x) |\r\n", "0.5,-0.25,2,2.25\r\n"},
      {LineFormat::Csv, CellValues::FullValues, "\"",
       "x,Y(x),S(x),| Y(x)-S(x) |\r\n",
       "\"0\"\"5\",\"-0\"\"25\",2,\"2\"\"25\"\r\n"},
      {LineFormat::Csv, CellValues::FullValues, ",;",
       "x,Y(x),S(x),| Y(x)-S(x) |\r\n", "\"0,;5\",\"-0,;25\",2,\"2,;25\"\r\n"},
      {LineFormat::TabSeparated, CellValues::FullValues, "\xd9\xab",
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n",
       "0\xd9\xab"
       "5\t-0\xd9\xab"
       "25\t2\t2\xd9\xab"
       "25\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const LineWriter writer({c.format, c.values, c.separator});
    std::string bytes;
    writer.Header(bytes);
    writer.Row(row, LineWriter::kAllCells, bytes);
    EXPECT_EQ(bytes, std::string(c.header) + c.line);
    // The same line as a copy's UTF-16 text.
    std::u16string text;
    writer.Row(row, LineWriter::kAllCells, text);
    EXPECT_EQ(QString::fromStdU16String(text), QString::fromUtf8(c.line));
  }
  // A scattered selection leaves the cells outside it empty.
  const LineWriter two({LineFormat::Csv, CellValues::Texts, ","}, 1, 2);
  std::string line;
  two.Row(row, 0b10, line);
  two.Row(row, 0, line);
  EXPECT_EQ(line, ";2,000000\r\n;\r\n");
  EXPECT_EQ(CsvDelimiter(","), ';');
  EXPECT_EQ(CsvDelimiter("."), ',');
  EXPECT_EQ(FormatForName("/tmp/t.CSV"), LineFormat::Csv);
  EXPECT_EQ(FormatForName("/tmp/t.tsv"), LineFormat::TabSeparated);
  EXPECT_EQ(FormatForName("/tmp/csv"), LineFormat::TabSeparated);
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
      WaitForSave(*form);
    });
  }

  QString Copied() {
    QTest::keyClick(form->StringGrid1, Qt::Key_A, Qt::ControlModifier);
    const QString text = CopyWithKeys(*form);
    form->StringGrid1->clearSelection();
    return text;
  }

  QTemporaryDir folder;
  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

// Ctrl+A, Ctrl+C and Ctrl+S: the copy and the file hold the same lines,
// the header line the same too.
TEST_F(Saving, AFileHoldsWhatTheCopyGives) {
  const QString everything = Copied(); // header and ten rows
  const QStringList lines = everything.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 11);
  const QString tsv = folder.filePath("table.tsv");
  EXPECT_TRUE(SaveWithKeys(tsv).empty());
  EXPECT_EQ(QString::fromUtf8(ReadAll(tsv)), everything);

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
  EXPECT_EQ(QString::fromUtf8(ReadAll(tsv)), CopyWithKeys(*form));
  EXPECT_EQ(ReadAll(tsv), "0,019869\t0,019869\n0,044348\t0,044348\n");
}

// A selection belongs to the table it was made on: Ctrl+A, then a walk
// for another table, then Ctrl+S saves the new table whole; cells selected
// after that walk still save alone.
TEST_F(Saving, ASelectionEndsWithItsTable) {
  QTest::keyClick(form->StringGrid1, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(form->StringGrid1->SelectsSeveralCells());
  form->Edit4->setText("3");
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_TRUE(form->StringGrid1->Selection().empty());

  const QString path = folder.filePath("after.csv");
  EXPECT_TRUE(SaveWithKeys(path).empty());
  const QList<QByteArray> lines = ReadAll(path).split('\n');
  ASSERT_EQ(lines.size(), 12); // header, ten rows, the end
  EXPECT_EQ(lines[0], "x;Y(x);S(x);| Y(x)-S(x) |\r");
  EXPECT_EQ(lines[10], "1,0;0,438825;0,450000;0,011175\r");

  form->StringGrid1->Select(QPoint(0, 10), QPoint(3, 10));
  EXPECT_TRUE(SaveWithKeys(path).empty());
  EXPECT_EQ(ReadAll(path), "1,0;0,438825;0,450000;0,011175\r\n");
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
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    save->trigger();
                    WaitForSave(*form);
                  })
                  .empty());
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
    EXPECT_TRUE(watch
                    .Expecting([&] {
                      form->SaveTable();
                      WaitForSave(*form);
                    })
                    .empty());
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], c.line0);
    EXPECT_EQ(lines[1], c.line1) << lines[1].toStdString();
    EXPECT_EQ(lines[10], c.line10) << lines[10].toStdString();
    // Every number reads back as the row's own.
    const QLocale here;
    for (int i = 0; i < 10; ++i) {
      const QStringList cells = QString::fromUtf8(lines[i + 1])
                                    .trimmed()
                                    .split(QRegularExpression("[\t;]"));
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
// the documents folder and then where the last file went, with the kind of
// file chosen there, its columns as wide as their texts, offering full
// values.
TEST_F(Saving, TheDialogStartsInDocumentsAndRemembersTheFolder) {
  QString documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!QFileInfo(documents).isDir())
    documents = QDir::homePath();
  ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
  std::vector<QString> started, kinds, names;
  const auto answer = [&](const QString &filter, const QString &name) {
    AnswerFileDialog(filter, name, [&](QFileDialog &dialog) {
      started.push_back(dialog.directory().absolutePath());
      kinds.push_back(dialog.selectedNameFilter());
      if (auto *typed = dialog.findChild<QLineEdit *>("fileNameEdit"))
        names.push_back(typed->text());
      EXPECT_EQ(dialog.windowTitle(), "Сохранить таблицу");
      dialog.setDirectory(folder.path());
      EXPECT_EQ(CutColumns(dialog), QStringList());
      auto *view = dialog.findChild<QTreeView *>();
      ASSERT_NE(view, nullptr);
      QAbstractItemModel *model = view->model();
      const QModelIndex sub = model->index(0, 2, view->rootIndex());
      EXPECT_EQ(sub.data().toString(), "Папка");
      const QStringList labels = {
          model->headerData(0, Qt::Horizontal).toString(),
          model->headerData(2, Qt::Horizontal).toString()};
      EXPECT_FALSE(labels.contains("Name")) << labels.join(", ").toStdString();
    });
  };
  form->SetFileNameQuestion(nullptr);
  answer("CSV, полные значения (*.csv)", "full.csv");
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    form->SaveTable();
                    WaitForSave(*form);
                  })
                  .empty());
  EXPECT_TRUE(
      ReadAll(folder.filePath("full.csv")).contains("\r\n0,1;0,0049917;"));
  answer("Текст с табуляциями, как в таблице (*.tsv *.txt)", "shown");
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    form->SaveTable();
                    WaitForSave(*form);
                  })
                  .empty());
  EXPECT_TRUE(
      ReadAll(folder.filePath("shown.tsv")).contains("\n0,1\t0,004992\t"))
      << "the suffix of the kind chosen";
  // A third time: it starts with the kind of file chosen the second time,
  // and a name of that type.
  answer("CSV, как в таблице (*.csv)", "again.csv");
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    form->SaveTable();
                    WaitForSave(*form);
                  })
                  .empty());
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0], QDir(documents).absolutePath());
  EXPECT_EQ(started[1], QDir(folder.path()).absolutePath());
  EXPECT_EQ(started[2], QDir(folder.path()).absolutePath());
  const std::vector<QString> remembered = {
      "CSV, как в таблице (*.csv)", "CSV, полные значения (*.csv)",
      "Текст с табуляциями, как в таблице (*.tsv *.txt)"};
  EXPECT_EQ(kinds, remembered);
  EXPECT_EQ(names, (std::vector<QString>{"таблица.csv", "таблица.csv",
                                         "таблица.tsv"}));
}

// The next run's dialog starts where this run's last save went, with its
// kind of file (full values or the cells' texts); the fields, though, show
// the exercise's values again. The plot's dialog starts in the table's
// folder until a plot is saved elsewhere.
TEST_F(Saving, TheNextRunStartsWhereTheLastSaveWent) {
  std::vector<QString> started, kinds;
  const auto answer = [&](const QString &filter, const QString &name,
                          const QString &into) {
    AnswerFileDialog(filter, name, [&, into](QFileDialog &dialog) {
      started.push_back(dialog.directory().absolutePath());
      kinds.push_back(dialog.selectedNameFilter());
      dialog.setDirectory(into);
    });
  };
  form->SetFileNameQuestion(nullptr);
  form->Edit4->setText("7");
  answer("Текст с табуляциями, полные значения (*.tsv *.txt)", "first",
         folder.path());
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    form->SaveTable();
                    WaitForSave(*form);
                  })
                  .empty());
  ASSERT_TRUE(QFileInfo(folder.filePath("first.tsv")).isFile());
  form.reset(); // the program ends, and starts again

  form = std::make_unique<TForm1>();
  form->show();
  EXPECT_EQ(form->Edit4->text(), "10");
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  form->SetFileNameQuestion(nullptr);
  answer("CSV, как в таблице (*.csv)", "second.csv", folder.path());
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    form->SaveTable();
                    WaitForSave(*form);
                  })
                  .empty());
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1], QDir(folder.path()).absolutePath());
  EXPECT_EQ(kinds[1], "Текст с табуляциями, полные значения (*.tsv *.txt)");
}

// A CSV of more lines than a spreadsheet's sheet has is written whole, and
// the line under «Выход» says that a sheet holds only 1 048 576 of them
// (its tooltip in full words); a CSV that fits, or the same lines as text,
// gets no such line.
TEST_F(Saving, ACsvLongerThanASheetSaysSo) {
  form->Edit3->setText("1");
  form->Edit1->setText("1048577");
  form->Edit2->setText("1");
  form->Edit4->setText("1");
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  ASSERT_EQ(form->Table().Size(), 1048577);
  struct Case {
    const char *what, *file;
    int selectedRows; // 0: the whole table, with its header
    qsizetype lines;
    bool noted;
  };
  const Case cases[] = {
      {"a CSV of 1 048 578 lines", "all.csv", 0, 1048578, true},
      {"a CSV of 1 048 576 lines", "sheet.csv", 1048576, 1048576, false},
      {"text of 1 048 578 lines", "all.tsv", 0, 1048578, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    form->StringGrid1->clearSelection();
    if (c.selectedRows > 0)
      form->StringGrid1->Select(QPoint(0, 1), QPoint(3, c.selectedRows));
    const QString path = folder.filePath(c.file);
    EXPECT_TRUE(SaveWithKeys(path).empty());
    EXPECT_EQ(ReadAll(path).count('\n'), c.lines);
    const QStringList state =
        form->WalkState()->text().replace(QChar(0xA0), ' ').split('\n');
    ASSERT_GE(state.size(), 2);
    const qsizetype rows = c.selectedRows > 0 ? c.selectedRows : c.lines - 1;
    QStringList lines = {
        "Строк: 1 048 577",
        "в файле: " + QLocale().toString(rows).replace(QChar(0xA0), ' ') +
            (c.selectedRows > 0 ? " (выделение)" : "")};
    if (c.noted)
      lines << "лист вмещает лишь 1 048 576 строк";
    EXPECT_EQ(state, lines);
    // Every line in sight.
    const QLabel *line = form->WalkState();
    EXPECT_LE(line->fontMetrics()
                  .boundingRect(QRect(0, 0, line->width(), 1000),
                                Qt::TextWordWrap, line->text())
                  .height(),
              line->height());
    EXPECT_EQ(form->WalkState()->toolTip().contains("записан целиком"),
              c.noted);
  }
  // A copy of the whole table says the same of a sheet.
  form->StringGrid1->selectAll();
  EXPECT_EQ(CopyWithKeys(*form).count('\n'), 1048578);
  EXPECT_EQ(form->WalkState()->text().replace(QChar(0xA0), ' ').split('\n'),
            QStringList({"Строк: 1 048 577", "в буфере: 1 048 577",
                         "лист вмещает лишь 1 048 576 строк"}));
  EXPECT_TRUE(form->WalkState()->toolTip().contains("в буфере обмена — все"));
}

// A save or a copy of the cells selected, a part of the table, says so: the
// dialog's title, the line under «Выход» and its tooltip; of the whole
// table (nothing selected, or Ctrl+A), nothing of the kind.
TEST_F(Saving, ASaveOrACopyOfASelectionSaysSo) {
  form->SetFileNameQuestion(nullptr);
  const struct {
    const char *what;
    QPoint from, to; // none: nothing selected
    const char *title;
    bool part;
  } cases[] = {
      {"three rows of two columns",
       {0, 2},
       {1, 4},
       "Сохранить выделенные ячейки",
       true},
      {"nothing selected", {-1, -1}, {-1, -1}, "Сохранить таблицу", false},
      {"every cell", {0, 1}, {3, 10}, "Сохранить таблицу", false},
  };
  int saved = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    form->StringGrid1->clearSelection();
    if (c.from.x() >= 0)
      form->StringGrid1->Select(c.from, c.to);
    QString title;
    const QString name = QString("part%1.csv").arg(++saved);
    AnswerFileDialog("CSV, как в таблице (*.csv)", name,
                     [&](QFileDialog &dialog) {
                       title = dialog.windowTitle();
                       dialog.setDirectory(folder.path());
                     });
    EXPECT_TRUE(watch
                    .Expecting([&] {
                      form->SaveTable();
                      WaitForSave(*form);
                    })
                    .empty());
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(form->WalkState()->text().contains("(выделение)"), c.part);
    EXPECT_EQ(form->WalkState()->toolTip().contains("Только выделенные"),
              c.part);
    if (c.from.x() >= 0) {
      EXPECT_FALSE(CopyWithKeys(*form).isEmpty());
      EXPECT_EQ(form->WalkState()->text().contains("в буфере"), true);
      EXPECT_EQ(form->WalkState()->text().contains("(выделение)"), c.part);
    }
  }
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
  EXPECT_TRUE(form->WalkState()->text().contains("файл не записан"))
      << form->WalkState()->text().toStdString();
  EXPECT_EQ(ReadAll(kept), "the old table\n");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
            QStringList{"kept.tsv"});
}

// Before any walk the grid's blank rows are no data: the save and the copy
// hold the header alone, as the line under «Выход» says.
TEST(SavingFirst, AWindowWithoutRowsSavesAndCopiesItsHeaderAlone) {
  QTemporaryDir folder;
  DialogWatch watch;
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const QString path = folder.filePath("t.csv");
  form.SetFileNameQuestion([path] { return path; });
  EXPECT_TRUE(watch
                  .Expecting([&] {
                    QTest::keyClick(form.StringGrid1, Qt::Key_S,
                                    Qt::ControlModifier);
                    WaitForSave(form);
                  })
                  .empty());
  EXPECT_EQ(ReadAll(path), "x;Y(x);S(x);| Y(x)-S(x) |\r\n");
  EXPECT_TRUE(form.WalkState()->text().contains("в файле: 0"))
      << form.WalkState()->text().toStdString();
  QTest::keyClick(form.StringGrid1, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(CopyWithKeys(form), "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n");
}

// The save of a table of some 90 000 rows, into `path`, held after its
// first batch of lines with its progress dialog up.
class HeldSave : public Saving {
protected:
  void SetUp() override {
    Saving::SetUp();
    form->Edit2->setText("0,00001");
    form->Button1->click();
    WaitForWalk(*form);
    rows = form->Table().Size();
    ASSERT_GT(rows, 80000);
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("the old table\n");
    }
    form->SetProgressDelay(0);
    form->SetFileNameQuestion([this] { return path; });
    gate = std::make_unique<TaskGate>(form->Save(), 1);
    form->SaveTable(); // returns with the file on its way
    ASSERT_TRUE(gate->Reached());
    ASSERT_TRUE(form->Saving());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Progress() != nullptr; }, 10000));
  }

  QProgressDialog *Progress() const {
    for (auto *dialog : form->findChildren<QProgressDialog *>())
      if (dialog->isVisible())
        return dialog;
    return nullptr;
  }

  const QString path = folder.filePath("t.tsv");
  int rows = 0;
  std::unique_ptr<TaskGate> gate;
};

TEST_F(HeldSave, TheWindowAnswersAndItsCancelKeepsTheOldFile) {
  QProgressDialog *progress = Progress();
  EXPECT_EQ(progress->windowTitle(), "Запись файла");
  // The rows written so far (the lines less the header), of all of them,
  // as the line under «Выход» counts them.
  const QString written = "Строк: " + QLocale().toString(gate->HeldAt() - 1) +
                          " из " + QLocale().toString(rows) + '\n';
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return progress->labelText().startsWith(written); }, 10000))
      << progress->labelText().toStdString();
  EXPECT_TRUE(form->WalkState()->text().endsWith("\nидёт запись файла…"))
      << form->WalkState()->text().toStdString();
  // The dialog is not modal, and stands clear of the buttons: a click on
  // «Вычислить», through the window as a user clicks, says why no walk
  // starts (the file is written from the rows there are).
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(progress->frameGeometry().intersects(
      QRect(form->mapToGlobal(form->Button1->pos()), form->Button1->size())));
  const auto boxes = watch.Expecting([&] {
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                      form->Button1->geometry().center());
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Таблица ещё записывается в файл"))
      << boxes[0].text.toStdString();
  EXPECT_FALSE(form->Walking());
  EXPECT_EQ(form->Table().Size(), rows);
  // A second Ctrl+S asks for no file: the first is on its way.
  form->SetFileNameQuestion([]() -> SaveChoice {
    ADD_FAILURE() << "asked for a second file";
    return {};
  });
  form->SaveTable();

  // «Отмена»: the file is not written, and the one there stays.
  const auto buttons = Progress()->findChildren<QPushButton *>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "Отмена");
  buttons[0]->click();
  gate->Open();
  ASSERT_TRUE(WaitForSave(*form));
  EXPECT_EQ(form->Save().LastOutcome(), LinesTask::Outcome::Cancelled);
  EXPECT_EQ(ReadAll(path), "the old table\n");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"t.tsv"});
  EXPECT_TRUE(form->WalkState()->text().endsWith("\nзапись файла отменена"));
  EXPECT_EQ(Progress(), nullptr);

  // Again, to the end: the file whole, and the line under «Выход» says so
  // until the next walk.
  gate.reset();
  form->SetFileNameQuestion([this] { return path; });
  form->SaveTable();
  ASSERT_TRUE(WaitForSave(*form));
  EXPECT_EQ(ReadAll(path).count('\n'), rows + 1);
  EXPECT_TRUE(form->WalkState()->text().endsWith("\nв файле: " +
                                                 QLocale().toString(rows)))
      << form->WalkState()->text().toStdString();
  EXPECT_EQ(form->WalkState()->toolTip(),
            "В файл записано строк: " + QLocale().toString(rows) + '\n' +
                QDir::toNativeSeparators(path));
  form->Button1->click();
  WaitForWalk(*form);
  EXPECT_EQ(form->WalkState()->text(),
            "Строк: " + QLocale().toString(rows) + ", вычисление завершено");
}

TEST_F(HeldSave, ClosingTheWindowWaitsForTheFile) {
  form->close();
  EXPECT_TRUE(form->isVisible()) << "the close waits for the file";
  gate->Open();
  ASSERT_TRUE(WaitForSave(*form));
  EXPECT_EQ(form->Save().LastOutcome(), LinesTask::Outcome::Done);
  const QByteArray file = ReadAll(path);
  EXPECT_EQ(file.count('\n'), rows + 1);
  QStringList last;
  for (int col = 0; col < 4; ++col)
    last << form->StringGrid1->Cells(col, rows);
  EXPECT_TRUE(file.endsWith('\n' + last.join('\t').toUtf8() + '\n'))
      << file.right(60).toStdString();
  EXPECT_FALSE(form->isVisible()) << "and then goes on";
}

// While rows are still coming, a save would take some of them: it waits.
TEST_F(Saving, ASaveWaitsForTheWalk) {
  form->Edit3->setText("0");
  form->Edit1->setText("1");
  form->Edit2->setText("0,0000001");
  form->Edit4->setText("100000"); // rows keep coming for minutes
  form->SetFileNameQuestion([]() -> SaveChoice {
    ADD_FAILURE() << "asked for a file";
    return {};
  });
  form->SetProgressDelay(60000);
  form->Button1->click();
  ASSERT_TRUE(form->Walking());
  const auto boxes =
      watch.Expecting([&] { form->Handle([&] { form->SaveTable(); }); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Таблица ещё вычисляется"))
      << boxes[0].text.toStdString();
  EXPECT_FALSE(form->Saving());
  form->Handle([&] { form->close(); });
  EXPECT_FALSE(form->Walking());

  // A walk started while the file is being named: the name that comes
  // back waits too.
  form->show();
  const QString path = folder.filePath("late.tsv");
  form->SetFileNameQuestion([&]() -> SaveChoice {
    form->Button1->click();
    return path;
  });
  const auto late =
      watch.Expecting([&] { form->Handle([&] { form->SaveTable(); }); });
  ASSERT_EQ(late.size(), 1u);
  EXPECT_TRUE(late[0].text.startsWith("Таблица ещё вычисляется"))
      << late[0].text.toStdString();
  EXPECT_TRUE(form->Walking());
  EXPECT_FALSE(form->Saving());
  EXPECT_FALSE(QFile::exists(path));
  form->Handle([&] { form->close(); });
  EXPECT_FALSE(form->Walking());
}

} // namespace
