// What a screen reader hears of both windows, through QAccessible, under a
// comma locale: each field named by its label, the table, the picture (its
// formulas in words), the state line and the plot's controls named or
// described; and the keyboard alone reaching every control and action.

#include "tests/support/dialogwatch.h"
#include "tests/support/guimain.h"
#include "tests/support/probes.h"
#include "tests/support/walkwait.h"
#include "ui/Unit1.h"
#include "ui/plot/plotwindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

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

class ScreenReader : public ::testing::Test {
protected:
  void SetUp() override {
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

  // The state line: its text is its name, and it says what it is.
  form->Button1->click();
  ASSERT_TRUE(WaitForWalk(*form));
  EXPECT_EQ(Said(form->WalkState(), QAccessible::Name),
            form->WalkState()->text());
  EXPECT_TRUE(
      Said(form->WalkState(), QAccessible::Name).startsWith("Строк: 10"));
  EXPECT_FALSE(Said(form->WalkState(), QAccessible::Description).isEmpty());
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
  EXPECT_EQ(KeyboardMenu(form->StringGrid1),
            QStringList({"Копировать", "График", "Сохранить…"}));
}

} // namespace
