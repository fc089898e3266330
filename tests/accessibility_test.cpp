// What a screen reader hears of both windows, through QAccessible, under a
// comma locale: each field named by its label, the table, the picture (its
// formulas in words), the state line and the plot's controls named or
// described; the table read cell by cell, its headers and selection, and
// the current cell's focus event as the keys move it; and the keyboard alone
// reaching every control and action.

#include "tests/support/childcase.h"
#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/forms/contrast.h"
#include "ui/helpwindow.h"
#include "ui/identity.h"
#include "ui/plot/plotwindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <iostream>
#include <memory>
#include <vector>

const char *const kSuiteLocale = "ru_RU.UTF-8";

namespace {

QString Said(QObject *object, QAccessible::Text what) {
  QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(what).trimmed() : QString();
}

// Every interface below `face` that the keyboard reaches (Tab) or that has
// actions of its own.
void Reachable(QAccessibleInterface *face, QList<QAccessibleInterface *> &out) {
  for (int i = 0; i < face->childCount(); ++i) {
    QAccessibleInterface *child = face->child(i);
    if (child == nullptr || child->state().invisible)
      continue;
    const auto *widget = qobject_cast<const QWidget *>(child->object());
    const QAccessibleActionInterface *actions = child->actionInterface();
    QStringList acts = actions ? actions->actionNames() : QStringList();
    acts.removeAll(QAccessibleActionInterface::setFocusAction());
    if ((widget && (widget->focusPolicy() & Qt::TabFocus)) || !acts.isEmpty())
      out << child;
    Reachable(child, out);
  }
}

// What a screen reader is told of focus, as QAccessible's update handler
// gets it: the focused object's name, role and, for a table's cell, its
// column's header and its row.
struct Focused {
  QString name;
  QAccessible::Role role;
  QString header;
  int row = -1;
};
std::vector<Focused> focusEvents;

void RecordFocus(QAccessibleEvent *event) {
  if (event->type() != QAccessible::Focus)
    return;
  QAccessibleInterface *face = event->accessibleInterface();
  if (face == nullptr)
    return;
  Focused focused{face->text(QAccessible::Name), face->role(), {}, -1};
  if (QAccessibleTableCellInterface *cell = face->tableCellInterface()) {
    const QList<QAccessibleInterface *> headers = cell->columnHeaderCells();
    if (!headers.isEmpty())
      focused.header = headers[0]->text(QAccessible::Name);
    focused.row = cell->rowIndex();
  }
  focusEvents.push_back(focused);
}

// The names a screen reader is told of as they change.
std::vector<QString> names;

void RecordNames(QAccessibleEvent *event) {
  if (event->type() == QAccessible::NameChanged)
    if (QAccessibleInterface *face = event->accessibleInterface())
      names.push_back(face->text(QAccessible::Name));
}

class ScreenReader : public ::testing::Test {
protected:
  void SetUp() override {
    // As a screen reader's bridge turns it on: events are sent and heard.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(
        true);
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  PlotWindow *OpenPlot() {
    form->Button1->click();
    EXPECT_TRUE(WaitForWalk(*form));
    form->ShowPlot();
    PlotWindow *plot = PlotOf(*form);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(plot));
    return plot;
  }

  // The widgets that take the focus, in the order Tab visits them from
  // `first`, once round.
  QList<QWidget *> TabRound(QWidget *first) {
    first->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(first->window()));
    first->setFocus();
    QList<QWidget *> seen;
    for (QWidget *at = first; seen.size() < 20;) {
      seen << at;
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
      if (at == nullptr || at == first)
        break;
    }
    return seen;
  }

  // The texts of the menu that the menu key opens on `widget`.
  static QStringList KeyboardMenu(QWidget *widget) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
      if (auto *menu =
              qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (const QAction *action : menu->actions())
          texts << action->text();
        menu->close();
      }
    });
    QWidget *target = widget;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
      target = area->viewport();
    const QPoint at = target->rect().center();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at,
                          target->mapToGlobal(at));
    QApplication::sendEvent(target, &key);
    return texts;
  }

  DialogWatch watch;
  std::unique_ptr<TForm1> form;
};

TEST_F(ScreenReader, EachFieldIsAnnouncedByItsLabel) {
  const std::pair<QLineEdit *, const char *> fields[] = {{form->Edit3, "a ="},
                                                         {form->Edit1, "b ="},
                                                         {form->Edit2, "h ="},
                                                         {form->Edit4, "n ="}};
  for (const auto &[edit, name] : fields) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Said(edit, QAccessible::Name), name);
    EXPECT_FALSE(Said(edit, QAccessible::Description).isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->role(),
              QAccessible::EditableText);
  }
}

TEST_F(ScreenReader, TheTableThePictureAndTheStateLineSayWhatTheyAre) {
  EXPECT_EQ(Said(form->StringGrid1, QAccessible::Name), "Таблица значений");
  EXPECT_TRUE(Said(form->StringGrid1, QAccessible::Description).contains("F2"));

  // The picture: a graphic whose description reads the two formulas.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Image1)->role(),
            QAccessible::Graphic);
  EXPECT_EQ(Said(form->Image1, QAccessible::Name), "Формулы задания");
  const QString formulas = Said(form->Image1, QAccessible::Description);
  for (const char *words : {"S от x равно сумме по k от 1 до n", "арктангенс x",
                            "квадратного корня"})
    EXPECT_TRUE(formulas.contains(words)) << words;

  // The state line: the window's status bar, its text its name, and it
  // says what it is; a screen reader hears of its new text when a walk, a
  // save or a copy ends.
  ASSERT_EQ(QAccessible::queryAccessibleInterface(form->WalkState())->role(),
            QAccessible::StatusBar);
  names.clear();
  QAccessible::installUpdateHandler(&RecordNames);
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_EQ(Said(form->WalkState(), QAccessible::Name),
            form->WalkState()->text());
  EXPECT_TRUE(
      Said(form->WalkState(), QAccessible::Name).startsWith("Строк: 10"));
  EXPECT_FALSE(Said(form->WalkState(), QAccessible::Description).isEmpty());
  QAccessible::installUpdateHandler(nullptr);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), form->WalkState()->text());
}

TEST_F(ScreenReader, TheTableIsReadCellByCellWithItsHeaders) {
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  QAccessibleInterface *grid =
      QAccessible::queryAccessibleInterface(form->StringGrid1);
  ASSERT_EQ(grid->role(), QAccessible::Table);
  QAccessibleTableInterface *table = grid->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 10);
  EXPECT_EQ(table->columnCount(), 4);
  EXPECT_EQ(grid->childCount(), 44); // the header row's cells first
  const QStringList headers = {"x", "Y(x)", "S(x)", "| Y(x)-S(x) |"};
  for (int col = 0; col < 4; ++col) {
    EXPECT_EQ(table->columnDescription(col), headers[col]);
    QAccessibleInterface *header = grid->child(col);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->text(QAccessible::Name), headers[col]);
  }
  // Every cell as the grid shows it, with its place and its column's
  // header; the child of the same place is the same interface.
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 4; ++col) {
      SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
      QAccessibleInterface *cell = table->cellAt(row, col);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
      EXPECT_EQ(cell->text(QAccessible::Name),
                form->StringGrid1->Cells(col, row + 1));
      EXPECT_EQ(cell->parent(), grid);
      EXPECT_EQ(grid->child((row + 1) * 4 + col), cell);
      EXPECT_EQ(grid->indexOfChild(cell), (row + 1) * 4 + col);
      QAccessibleTableCellInterface *place = cell->tableCellInterface();
      ASSERT_NE(place, nullptr);
      EXPECT_EQ(place->rowIndex(), row);
      EXPECT_EQ(place->columnIndex(), col);
      ASSERT_EQ(place->columnHeaderCells().size(), 1);
      EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name),
                headers[col]);
    }
  EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), "0,1");
  EXPECT_EQ(table->cellAt(10, 0), nullptr);
  EXPECT_EQ(table->cellAt(0, 4), nullptr);
  // A cell in sight has its place on the screen, and is found there.
  const QRect first = table->cellAt(0, 1)->rect();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(grid->childAt(first.center().x(), first.center().y()),
            table->cellAt(0, 1));
}

TEST_F(ScreenReader, FarCellsOfALongWalkAreMadeWhenAskedAndForgottenLater) {
  form->Edit3->setText("-1,0");
  form->Edit1->setText("1,0");
  form->Edit2->setText("0,00001");
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  QAccessibleInterface *grid =
      QAccessible::queryAccessibleInterface(form->StringGrid1);
  QAccessibleTableInterface *table = grid->tableInterface();
  const int rows = form->StringGrid1->RowCount() - 1;
  ASSERT_GT(rows, 100000);
  ASSERT_EQ(table->rowCount(), rows);
  // The last row, far out of sight: its texts, and no place on the screen.
  QAccessibleInterface *last = table->cellAt(rows - 1, 2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text(QAccessible::Name), form->StringGrid1->Cells(2, rows));
  EXPECT_TRUE(last->state().invisible);
  EXPECT_TRUE(last->rect().isEmpty());
  // Asked for more cells than the cache keeps, the first one asked goes;
  // asked for again, it is made anew with the same text.
  const QAccessible::Id firstId = QAccessible::uniqueId(table->cellAt(5, 0));
  for (int row = 1000; row < 1000 + 2000; ++row)
    for (int col = 0; col < 3; ++col)
      ASSERT_NE(table->cellAt(row, col), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(firstId), nullptr);
  EXPECT_EQ(table->cellAt(5, 0)->text(QAccessible::Name),
            form->StringGrid1->Cells(0, 6));
}

TEST_F(ScreenReader, TheSelectionIsReadAsTheGridShowsIt) {
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  TStringGrid *grid = form->StringGrid1;
  QAccessibleTableInterface *table =
      QAccessible::queryAccessibleInterface(grid)->tableInterface();
  EXPECT_EQ(table->selectedCellCount(), 0);
  // Two rows whole, and an overlapping block counted once.
  grid->Select(QPoint(0, 2), QPoint(3, 3));
  grid->Select(QPoint(1, 3), QPoint(2, 5), true);
  EXPECT_EQ(table->selectedCellCount(), 8 + 4);
  EXPECT_EQ(table->selectedRows(), (QList<int>{1, 2}));
  EXPECT_EQ(table->selectedRowCount(), 2);
  EXPECT_TRUE(table->isRowSelected(1));
  EXPECT_FALSE(table->isRowSelected(3));
  EXPECT_TRUE(table->selectedColumns().isEmpty());
  EXPECT_TRUE(table->cellAt(4, 2)->state().selected);
  EXPECT_FALSE(table->cellAt(4, 3)->state().selected);
  const QList<QAccessibleInterface *> cells = table->selectedCells();
  ASSERT_EQ(cells.size(), 12);
  EXPECT_EQ(cells.front(), table->cellAt(1, 0));
  EXPECT_EQ(cells.back(), table->cellAt(4, 2));
  // Ctrl+A: every column and every row.
  grid->selectAll();
  EXPECT_EQ(table->selectedColumns(), (QList<int>{0, 1, 2, 3}));
  EXPECT_EQ(table->selectedRowCount(), 10);
  // Selecting through the table selects in the grid.
  grid->clearSelection();
  EXPECT_TRUE(table->selectColumn(3));
  EXPECT_TRUE(table->isColumnSelected(3));
  EXPECT_TRUE(grid->IsSelected(3, 10));
  EXPECT_FALSE(grid->IsSelected(2, 10));
}

TEST_F(ScreenReader, AnArrowKeyTellsTheNewCellWithItsColumn) {
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  focusEvents.clear();
  QAccessible::installUpdateHandler(&RecordFocus);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->StringGrid1->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(form->StringGrid1->hasFocus());
  QCoreApplication::processEvents(); // the cell's focus, after the grid's
  ASSERT_FALSE(focusEvents.empty());
  EXPECT_EQ(focusEvents.back().role, QAccessible::Cell);
  EXPECT_EQ(focusEvents.back().name, "0,1");
  EXPECT_EQ(focusEvents.back().header, "x");
  const struct {
    Qt::Key key;
    QString name;
    const char *header;
    int row;
  } moves[] = {
      {Qt::Key_Down, "0,2", "x", 1},
      {Qt::Key_Right, form->StringGrid1->Cells(1, 2), "Y(x)", 1},
      {Qt::Key_End, form->StringGrid1->Cells(3, 2), "| Y(x)-S(x) |", 1}};
  for (const auto &move : moves) {
    SCOPED_TRACE(move.header);
    focusEvents.clear();
    QTest::keyClick(form->StringGrid1, move.key);
    ASSERT_EQ(focusEvents.size(), 1u);
    EXPECT_EQ(focusEvents[0].role, QAccessible::Cell);
    EXPECT_EQ(focusEvents[0].name, move.name);
    EXPECT_EQ(focusEvents[0].header, move.header);
    EXPECT_EQ(focusEvents[0].row, move.row);
    QAccessibleInterface *focused =
        QAccessible::queryAccessibleInterface(form->StringGrid1)->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->state().focused);
    EXPECT_EQ(focused->text(QAccessible::Name), move.name);
  }
  QAccessible::installUpdateHandler(nullptr);
}

TEST_F(ScreenReader, EveryControlOfBothWindowsHasAName) {
  PlotWindow *plot = OpenPlot();
  for (QWidget *window :
       {static_cast<QWidget *>(form.get()), static_cast<QWidget *>(plot)}) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    EXPECT_FALSE(Said(window, QAccessible::Name).isEmpty());
    QList<QAccessibleInterface *> controls;
    Reachable(QAccessible::queryAccessibleInterface(window), controls);
    EXPECT_GE(controls.size(), window == plot ? 2 : 7);
    for (QAccessibleInterface *control : controls)
      EXPECT_FALSE(control->text(QAccessible::Name).trimmed().isEmpty())
          << control->object()->metaObject()->className() << " "
          << control->role();
  }
  // The plot's own: n by its label, the slider, both charts.
  EXPECT_EQ(Said(plot->TermsField(), QAccessible::Name), "Членов ряда n =");
  EXPECT_EQ(Said(plot->TermsSlider(), QAccessible::Name), "Членов ряда n =");
  const QList<QChartView *> charts = plot->findChildren<QChartView *>();
  ASSERT_EQ(charts.size(), 2);
  for (QChartView *chart : charts) {
    EXPECT_TRUE(Said(chart, QAccessible::Name).startsWith("График"));
    EXPECT_TRUE(Said(chart, QAccessible::Description).contains("Ctrl+S"));
  }
  EXPECT_FALSE(Said(plot->Note(), QAccessible::Description).isEmpty());
}

TEST_F(ScreenReader, TheKeyboardAloneReachesEveryControlAndAction) {
  // Tab goes round the main window's controls in their designed order.
  const QList<QWidget *> round = TabRound(form->Edit3);
  EXPECT_EQ(round, (QList<QWidget *>{form->Edit3, form->Button1, form->Button2,
                                     form->Edit1, form->Edit2, form->Edit4,
                                     form->StringGrid1}));
  // Every action of both windows has a key: F2, Ctrl+S, Ctrl+C, Esc.
  PlotWindow *plot = OpenPlot();
  QStringList keys;
  for (QWidget *window :
       {static_cast<QWidget *>(form.get()), static_cast<QWidget *>(plot)})
    for (const QAction *action : window->findChildren<QAction *>()) {
      EXPECT_FALSE(action->shortcut().isEmpty())
          << action->text().toStdString();
      keys << action->shortcut().toString();
    }
  for (const char *key : {"F2", "Ctrl+S", "Ctrl+C", "Esc"})
    EXPECT_TRUE(keys.contains(key)) << key;
  // In the plot window Tab goes from n to the slider and back: the charts,
  // which show no focus, take none (their menu's actions have their keys).
  EXPECT_EQ(TabRound(plot->TermsField()),
            (QList<QWidget *>{plot->TermsField(), plot->TermsSlider()}));
  // The menu key opens the table's menu: the copy and the window's
  // actions.
  EXPECT_EQ(
      KeyboardMenu(form->StringGrid1),
      QStringList({"Копировать", "График", "Сохранить…", "Полные значения"}));
}

} // namespace

namespace {

// F1 anywhere in the window opens the help, in Russian, on what the
// program computes, its fields' rules, the keys, the plot and the command
// line; Esc closes it, and F1 brings the same window back.
TEST_F(ScreenReader, F1OpensTheHelpAndEscClosesIt) {
  for (QWidget *from : {static_cast<QWidget *>(form->Edit2),
                        static_cast<QWidget *>(form->StringGrid1)}) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    from->setFocus();
    QTest::keyClick(from, Qt::Key_F1);
    HelpWindow *help = form->Help();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_EQ(help->windowTitle(), "Справка — таблица ряда");
    const QString page = help->Page()->toPlainText();
    for (const char *words :
         {"x·arctg x", "x < b + h", "n ≤ 0", "разделителем", "Ctrl+C", "Ctrl+S",
          "F2", "SVG", "--plot", "--full", "Esc"})
      EXPECT_TRUE(page.contains(QString::fromUtf8(words))) << words;
    EXPECT_EQ(Said(help->Page(), QAccessible::Name), help->windowTitle());
    QTest::keyClick(help->Page(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
  }
}

} // namespace

namespace {

// The slider for n shows its focus: a frame round it that stands out from
// the window's background at 3 : 1 at least, gone when n has the focus.
TEST_F(ScreenReader, TheSliderShowsItsFocus) {
  PlotWindow *plot = OpenPlot();
  plot->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(plot));
  QSlider *slider = plot->TermsSlider();
  const QColor window = slider->palette().color(QPalette::Window);
  const auto edge = [&] {
    const QImage shot = slider->grab().toImage();
    return shot.pixelColor(shot.width() / 2,
                           int(shot.devicePixelRatio())); // its top edge
  };
  slider->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(slider->hasFocus());
  EXPECT_GE(ContrastRatio(edge(), window), 3.0);
  plot->TermsField()->setFocus(Qt::TabFocusReason);
  EXPECT_LT(ContrastRatio(edge(), window), 1.2);
}

} // namespace

namespace {

// Once through AT-SPI itself, as a screen reader gets the table: the
// program on X11 (Xvfb) with Qt's bridge on a session bus of the test's
// own, the reader a script over pyatspi (tests/atspi_reader.py). The
// program's side runs in a child; the two meet through files in a folder.
void TableThroughAtSpi() {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const QDir folder(qEnvironmentVariable("ATSPI_TEST_FOLDER"));
  const auto exists = [&](const char *name) {
    return QFileInfo::exists(folder.filePath(name));
  };
  SetProgramIdentity();
  DialogWatch watch;
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Button1->click();
  ASSERT_TRUE(WaitForWalk(form));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.StringGrid1->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QFile(folder.filePath("ready")).open(QIODevice::WriteOnly));
  // The event loop runs while waiting: it answers the reader's questions.
  ASSERT_TRUE(QTest::qWaitFor([&] { return exists("listening"); }, 60000));
  QTest::keyClick(form.StringGrid1, Qt::Key_Down);
  QTest::keyClick(form.StringGrid1, Qt::Key_Right);
  EXPECT_TRUE(QTest::qWaitFor([&] { return exists("done"); }, 40000));
}
const bool kThroughAtSpi =
    RegisterChildCase("TableThroughAtSpi", TableThroughAtSpi);

// What is missing for the case, if anything.
QString MissingForAtSpi() {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty())
    return "Xvfb is not installed (Debian's xvfb)";
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
    return "dbus-daemon is not installed";
  if (!QFileInfo::exists("/usr/libexec/at-spi-bus-launcher"))
    return "the AT-SPI bus is not installed (Debian's at-spi2-core)";
  if (QProcess::execute("/usr/bin/python3", {"-c", "import pyatspi"}) != 0)
    return "pyatspi is not installed (Debian's python3-pyatspi)";
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         "/platforms/libqxcb.so"))
    return "Qt's X11 plugin is not installed";
  return {};
}

// Starts `program` and returns the first line it prints, or "" when it
// prints none.
QString FirstLine(QProcess &process, const QString &program,
                  const QStringList &arguments) {
  process.start(program, arguments);
  if (!QTest::qWaitFor([&] { return process.canReadLine(); }, 20000))
    return {};
  return QString::fromUtf8(process.readLine()).trimmed();
}

TEST(AtSpi, AScreenReaderReadsTheCellsAndHearsTheCurrentOne) {
  if (const QString missing = MissingForAtSpi(); !missing.isEmpty())
    GTEST_SKIP() << missing.toStdString();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess display, bus, reader;
  const QString number = FirstLine(
      display, "Xvfb",
      {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
  ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
  const QString address = FirstLine(
      bus, "dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  ASSERT_FALSE(address.isEmpty()) << "the session bus did not start";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DBUS_SESSION_BUS_ADDRESS", address);
  env.insert("DISPLAY", ":" + number);
  env.remove("WAYLAND_DISPLAY");
  // The accessibility bus, started by the session bus when first asked for.
  QProcess probe;
  probe.setProcessEnvironment(env);
  probe.start("/usr/bin/python3",
              {"-c", "import pyatspi; pyatspi.Registry.getDesktop(0)"});
  if (!probe.waitForFinished(30000) ||
      probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    for (QProcess *process : {&display, &bus})
      process->terminate();
    GTEST_SKIP() << "the AT-SPI bus could not be started";
  }
  reader.setProcessEnvironment(env);
  reader.setProcessChannelMode(QProcess::MergedChannels);
  reader.start("/usr/bin/python3", {ATSPI_READER, folder.path(), "2"});
  RunChildCase("TableThroughAtSpi", 90000,
               {{"DISPLAY", (":" + number).toStdString()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DBUS_SESSION_BUS_ADDRESS", address.toStdString()},
                {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                {"ATSPI_TEST_FOLDER", folder.path().toStdString()}});
  EXPECT_TRUE(reader.waitForFinished(60000));
  const QString heard = QString::fromUtf8(reader.readAll());
  std::cout << heard.toStdString(); // what the reader got, for the record
  EXPECT_TRUE(heard.contains(
      "table: «Таблица значений» table, rows 10, columns 4, children 44"))
      << heard.toStdString();
  EXPECT_TRUE(heard.contains("cell 0 0: table cell «0,1», place (0, 0), "
                             "header «x»"))
      << heard.toStdString();
  EXPECT_TRUE(heard.contains("table cell «0,2», row 1, column 0, header «x»"))
      << heard.toStdString();
  EXPECT_TRUE(heard.contains(", row 1, column 1, header «Y(x)»"))
      << heard.toStdString();
  for (QProcess *process : {&display, &bus}) {
    process->terminate();
    process->waitForFinished(10000);
  }
}

} // namespace
