#pragma once

// TForm1, the program's one window.
//
// The names here are the window's designer names and stay as they are: the
// class TForm1 and its global Form1, the controls Label3 ... Image1 in their
// declaration order, and the handlers FormCreate, Button1Click and
// Button2Click. The control numbers do not follow the screen: Edit3 holds the
// interval start a, Edit1 the end b, Edit2 the step h and Edit4 the number of
// terms n; Button1 is «Вычислить» and Button2 «Выход».
//
// The road of one click on «Вычислить»:
//   1. Button1Click (ui/Unit1.cpp) reads the four field texts and turns them
//      into a, b, h and n with ReadWalkFields (tabulation/walkfields.*),
//      which reads them by StrToFloat, RoundToSingle and StrToInt
//      (tabulation/texts.*) and refuses a step that cannot move x, its
//      errors carrying the texts of tabulation/messages.*;
//   2. it cuts the table to two rows, frees the old rows and starts
//      TableWalk (ui/tablewalk.*), then returns: the walk engine
//      (tabulation/walkengine.*) computes each row's x, Y, S and |Y - S| on
//      worker threads, which write the rows into SeriesTable
//      (table/seriestable.h, by table/rowstore.*, 8 bytes a row) within the
//      room TableWalk maps for them, every chunk first asked of the memory
//      budget (ui/forms/memorybudget.*);
//   3. as the event loop runs, TableWalk counts the finished rows in order
//      (and, on the CPU the workers leave it, computes blocks of rows
//      between events), and raises the row count of the grid StringGrid1
//      (ui/forms/stringgrid.*); TaskProgress (ui/progress.*) offers «Отмена»
//      on a long walk, and WalkEnded() tells when it is over;
//   4. when it ends, ShowWalkState writes the walk's rows and how it ended
//      in the line under «Выход»;
//   5. when the view paints a cell, the grid asks TableGridSource
//      (ui/tablegridsource.*) for its text, which CellText
//      (tabulation/rowtexts.*) writes with FloatToStrF.
// An error on the way travels as an exception to TForm::Handle
// (ui/forms/form.*), which shows it in a message box; the window's own texts
// are in ui/uitexts.h.
//
// The way out of the table: Ctrl+C (CopyCells) and Ctrl+S (SaveTable) take
// the cells the grid names for a copy (CopiedRange, WholeRange), and
// LinesTask (ui/linestask.*) makes their lines (table/tablelines.*) on a
// thread of its own, on every core, into a file (table/tablefile.*) or a
// text for the clipboard; the line under «Выход» then says how many rows
// went where. The command line (app/commandline.*) writes the same lines
// for a whole walk as the engine computes it (table/walkfile.*). The plot
// (ui/plot/plotwindow.*) reads the numbers of SeriesTable.
//
// The window opens at its designed client size of 446 x 411, which is also
// its smallest; larger, resizeEvent lets the table grow right and down and
// keeps the picture at the bottom across the width, where it widens only
// until it has its own proportions (ui/forms/image.h).

#include "table/seriestable.h"
#include "ui/forms/form.h"
#include "ui/forms/image.h"
#include "ui/forms/stringgrid.h"
#include "ui/plotlibrary.h"
#include "ui/savedialog.h"
#include "ui/tablegridsource.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HelpWindow;
class LinesTask;
class TableLines;
class TableWalk;
struct LineStyle;

class TForm1 : public TForm {
  Q_OBJECT

public:
  QLabel *Label3;
  QLineEdit *Edit3;
  QPushButton *Button1;
  QPushButton *Button2;
  QLabel *Label5;
  QLineEdit *Edit1;
  QLabel *Label6;
  QLineEdit *Edit2;
  QLabel *Label1;
  QLineEdit *Edit4;
  TStringGrid *StringGrid1;
  TImage *Image1;

  explicit TForm1(QWidget *parent = nullptr);
  ~TForm1() override;

  void FormCreate(TObject *Sender = nullptr);
  void Button1Click(TObject *Sender = nullptr);
  void Button2Click(TObject *Sender = nullptr);

  // How long a walk or a save runs before its progress dialog shows.
  void SetProgressDelay(int ms);
  // The walk's worker threads; 0 (the default) for the CPUs (ui/tablewalk.h).
  void SetWalkThreads(int threads);
  // Whether a walk started by Button1Click is still going on.
  bool Walking() const;

  // Opens (or brings forward) the plot of the rows in the table: F2, or
  // «График» in the table's context menu. An open plot redraws by itself
  // when a walk ends.
  void ShowPlot();
  // «Полные значения»: the grid shows the shortest full values, or the
  // specified texts again; copies and saves are as before.
  void ShowFullValues(bool full);
  // F1: the help window, made at the first call.
  void ShowHelp();
  HelpWindow *Help() const { return help_; }

  // Saves the selection when it holds more than one cell, else the whole
  // table, to a file the user names (ui/savedialog.h), as the cells' texts
  // or their full values: Ctrl+S, or «Сохранить…» in the table's menu. A
  // single cell is what a click or the menu's right-click selects, not a
  // choice worth a file. Returns once the file is named: the file is
  // written meanwhile, and SaveEnded() tells when it is. While it is
  // written no walk starts, and closing the window waits for it.
  void SaveTable();
  bool Saving() const;
  // Copies the selected cells to the clipboard as tab-separated lines,
  // the header line first when whole columns are selected: Ctrl+C, or
  // «Копировать» in the table's menu. Returns at once: the text is made
  // meanwhile and reaches the clipboard whole when CopyEnded() tells; a
  // long copy shows its progress and can be cancelled. While it is made no
  // walk starts; closing the window cancels it.
  void CopyCells();
  bool Copying() const;
  // The window's save and copy, for tests.
  LinesTask &Save() const { return *save_; }
  LinesTask &Copy() const { return *copy_; }
  // Where SaveTable() gets the file; by default the save dialog. An empty
  // name saves nothing.
  void SetFileNameQuestion(std::function<SaveChoice()> ask) {
    askFileName_ = std::move(ask);
  }
  // The plot window, once made; those that link the plot's library (tests,
  // tools) cast it to its class there.
  PlotView *Plot() const { return plot_; }
  // The line under «Выход»: the rows of the last walk and how it ended.
  QLabel *WalkState() const { return walkState_; }
  // The walk's rows behind the table.
  const SeriesTable &Table() const { return table_; }
  // Whether the table holds rows of the last walk: not while it shows only
  // row 1 of the walk before (a walk without rows, or failing at its first).
  bool HoldsLastWalk() const { return table_.WalkRows() > 0; }

signals:
  // A walk has ended: completed, stopped, or cut short by an error (whose
  // message shows after this).
  void WalkEnded();
  // A save has ended: written, cancelled or failed (its message shows after
  // this).
  void SaveEnded();
  // A copy has ended: its text on the clipboard, cancelled or refused.
  void CopyEnded();

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // The steps of the constructor, in order.
  void SetIdentity();
  void BuildFields();
  void BuildButtons();
  void BuildGrid();
  void BuildStateLine();
  void BuildWalkAndSave();
  void BuildPicture();
  void SetFocusOrder();
  void ConnectCommands();
  void AddGridActions();

  void ShowWalkState();
  // Whether `range` is a part of the table, not the whole of it.
  bool IsPart(const GridCopyRange &range) const;
  // The rows of the last walk and how it ended; of a walk that completed
  // with rows, its rows alone unless `sayCompleted`.
  QString WalkNote(bool sayCompleted = true) const;
  QString SaveNote() const;  // the last save, since that walk
  QString CopyNote() const;  // the last copy, since that walk
  QString ActionTip() const; // the last save or copy in full
  // The lines of `range` of the grid, with `style`'s texts.
  std::unique_ptr<TableLines> LinesOf(const GridCopyRange &range,
                                      const LineStyle &style) const;
  // Shows the table's rows in the plot window, made if need be.
  void PlotRows();

  std::string separator_;           // the regional decimal separator, UTF-8
  SeriesTable table_;               // the rows StringGrid1 shows
  TableGridSource gridRows_;        // through this
  std::unique_ptr<TableWalk> walk_; // fills table_; goes before it
  QString copiedText_; // made off the GUI thread by copy_, for the clipboard
  std::unique_ptr<LinesTask> save_; // reads table_; goes before it
  std::unique_ptr<LinesTask> copy_; // likewise, and writes copiedText_
  bool closeAfterSave_ = false;     // a close waits for the save
  PlotView *plot_ = nullptr;
  QLabel *walkState_;
  // What the line under «Выход» tells of after the walk: the last save or
  // copy begun since it.
  enum class Action { None, Save, Copy } lastAction_ = Action::None;
  std::int64_t savedRows_ = 0, copiedRows_ = 0; // of the last save and copy
  std::int64_t csvLines_ = 0; // the lines of that save, if it is CSV
  std::int64_t copiedLines_ = 0;
  // Whether the last save and copy took a part of the table, selected.
  bool savedSelection_ = false, copiedSelection_ = false;
  QString savedFile_;
  std::function<SaveChoice()> askFileName_;
  HelpWindow *help_ = nullptr;
  QStringList headerTexts_; // as FormCreate wrote them, once full values show
  SaveMemory saveMemory_ = RememberedSave(); // of the last save, in any run
};

extern TForm1 *Form1;
