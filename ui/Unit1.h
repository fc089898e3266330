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
// Who does what: the handlers read the fields and hand the texts to the
// conversions in tabulation/texts.h, walk tabulation/series.h, and store
// each row in StringGrid1, which writes the cell texts when they are shown.
// Errors travel as exceptions to TForm::Handle, which shows them. Copying
// cells and the plot window only read what the grid holds.

#include "ui/form.h"
#include "ui/image.h"
#include "ui/stringgrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

class PlotWindow;
class WalkProgress;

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

  // How long a walk runs before its progress dialog shows.
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

  // Opens (or brings forward) the plot of the rows in the table: F2, or
  // «График» in the table's context menu.
  void ShowPlot();
  PlotWindow *Plot() const { return plot_; }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  std::string separator_;            // the regional decimal separator, UTF-8
  WalkProgress *progress_ = nullptr; // while a walk runs
  PlotWindow *plot_ = nullptr;
  bool closePending_ = false;
  int progressDelayMs_ = 500;
};

extern TForm1 *Form1;
