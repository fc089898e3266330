#include "ui/Unit1.h"

#include "parallel/cpus.h"
#include "parallel/piecejoiner.h"
#include "table/linebatches.h"
#include "table/tablefile.h"
#include "tabulation/errors.h"
#include "tabulation/messages.h"
#include "tabulation/shortest.h"
#include "tabulation/walkfields.h"
#include "ui/forms/griderrors.h"
#include "ui/forms/jpegimage.h"
#include "ui/forms/memorybudget.h"
#include "ui/forms/outofmemory.h"
#include "ui/forms/statusline.h"
#include "ui/helpwindow.h"
#include "ui/linestask.h"
#include "ui/plotlibrary.h"
#include "ui/remembered.h"
#include "ui/tablewalk.h"
#include "ui/uitexts.h"
#include "ui/walknotes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QResizeEvent>

#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "resources/icons/series-table-32.xpm"
#include "resources/icons/series-table-48.xpm"

TForm1 *Form1 = nullptr;

namespace {

// A spreadsheet's sheet holds no more rows than this, its header's too.
constexpr std::int64_t kSheetRows = 1048576;

// A line more for the line under «Выход» when a file or a copy of `lines`
// is whole but a spreadsheet opens no more rows than a sheet has.
QString SheetNote(std::int64_t lines) {
  return lines > kSheetRows ? '\n' + QString::fromUtf8(uitext::kStateSheetRows)
                            : QString();
}

// An action that must wait for the walk or the save in flight.
class EWindowBusy : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What a late action takes at its peak, asked of the memory budget before
// it touches Qt, with a margin over bench/headroom_bench (a quarter or
// more): the plot of the longest walk maximised, its library loaded, its n
// moved to 10000 (28 MB, 24 MB of it staying while it is open); a save's
// file dialog (16 MB), its thread and the lines on their way to the file
// (10 MB). What rows leave for late actions holds the plot left open and
// then a save.
constexpr std::int64_t kPlotBytes = std::int64_t{36} << 20;
constexpr std::int64_t kSaveBytes = std::int64_t{32} << 20;
static_assert(kPlotBytes + kSaveBytes <= kLateActionBytes);

// The client area of the designed 454 x 445 window.
constexpr int kClientWidth = 446;
constexpr int kClientHeight = 411;
// What the table and the picture keep from the right and bottom edges.
constexpr int kGridRightMargin = kClientWidth - (144 + 289);
constexpr int kGridBottomMargin = kClientHeight - (8 + 289);
constexpr int kImageRightMargin = kClientWidth - (8 + 433);
constexpr int kImageBottomOffset = kClientHeight - 312;

template <typename Control>
Control *Place(Control *control, int left, int top, int width, int height) {
  control->setGeometry(left, top, width, height);
  return control;
}

QLabel *MakeLabel(QWidget *parent, const char *caption, int top) {
  auto *label =
      Place(new QLabel(QString::fromUtf8(caption), parent), 16, top, 31, 20);
  label->setFont(TForm::LargeBoldFont());
  return label;
}

QLineEdit *MakeEdit(QWidget *parent, const QString &text, int top) {
  auto *edit = Place(new QLineEdit(text, parent), 43, top, 86, 28);
  edit->setFont(TForm::LargeBoldFont());
  // As long a text as Qt keeps (32767 characters by default), so that a
  // paste is not cut; FieldText refuses one that fills even this.
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

// A field's text as typed. A field cuts a text longer than its maxLength()
// silently, so one that fills the field may have lost its end: refused
// rather than read as a different number, the field to mend it in.
std::string FieldText(TForm &form, QLineEdit *edit, const char *name) {
  const QString text = edit->text();
  if (text.size() >= edit->maxLength()) {
    form.FocusAfterMessage(edit);
    throw EConvertError(message::InField(
        name, message::FillsTheField(text.toStdString(), edit->maxLength())));
  }
  return text.toStdString();
}

// The threads a save makes its lines on, one to a CPU, and the one that
// writes them; a copy's, one to a CPU (table/linebatches.h).
int SaveThreads() { return ThreadsWithinBudget(UsableCpus() + 1); }
int CopyThreads() { return ThreadsWithinBudget(UsableCpus()); }

// The picture of the two formulas, built into the program.
QImage TaskPicture() {
  QFile file(":/formulas.jpg");
  if (!file.open(QIODevice::ReadOnly))
    throw EInvalidGraphic(uitext::kPictureMissing);
  const QByteArray bytes = file.readAll();
  TJPEGImage jpeg;
  jpeg.LoadFromMemory(
      reinterpret_cast<const unsigned char *>(bytes.constData()),
      static_cast<std::size_t>(bytes.size()));
  return jpeg.Bitmap();
}

// The picture at twice the size, for a device pixel ratio of 1.5 and more,
// asked at the first paint that needs it: decoded only when the memory
// budget has room for it, else the window keeps the designed one.
QImage DoubleSizeTaskPicture() noexcept {
  constexpr std::int64_t kBytes = std::int64_t{2} << 20; // 1476 x 202 x 3
  if (SpareMemory() < kBytes)
    return {};
  QFile file(":/formulas@2x.jpg");
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = file.readAll();
  TJPEGImage jpeg;
  if (!jpeg.TryLoadFromMemory(
          reinterpret_cast<const unsigned char *>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())))
    return {};
  return jpeg.Bitmap();
}

// The icon's two sizes, the pixels of resources/icons/*.png as XPM: an
// image file would have Qt look through its image plugins at start.
QIcon ProgramIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(QImage(series_table_32)));
  icon.addPixmap(QPixmap::fromImage(QImage(series_table_48)));
  return icon;
}

// The default texts are written for a comma; elsewhere they take the
// regional separator so that the first click works.
QString DefaultText(const char *text, const std::string &separator) {
  return QString::fromUtf8(text).replace(',',
                                         QString::fromStdString(separator));
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : TForm(parent), separator_(QLocale::system().decimalPoint().toStdString()),
      table_(SpareForRows), gridRows_(table_, separator_) {
  const MakingControls making;
  SetIdentity();
  BuildFields();
  BuildButtons();
  BuildGrid();
  BuildStateLine();
  BuildWalkAndSave();
  BuildPicture();
  // The designed size is the smallest; larger, resizeEvent lays out.
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);
  // Where the user left it in the last run, if anywhere.
  if (const QRect place =
          remembered::Place(remembered::kWindowPlace, minimumSize());
      place.isValid())
    setGeometry(place);
  SetFocusOrder();
  ConnectCommands();
  AddGridActions();
  Handle([this] { FormCreate(this); });
}

void TForm1::SetIdentity() {
  setWindowTitle(QString::fromUtf8(uitext::kWindowTitle));
  setWindowIcon(ProgramIcon());
  if (QApplication::windowIcon().isNull()) // for the dialogs and the plot
    QApplication::setWindowIcon(windowIcon());
}

void TForm1::BuildFields() {
  Label3 = MakeLabel(this, "a = ", 16);
  Edit3 = MakeEdit(this, DefaultText("0,1", separator_), 12);
  Label5 = MakeLabel(this, "b = ", 48);
  Edit1 = MakeEdit(this, DefaultText("1,0", separator_), 44);
  Label6 = MakeLabel(this, "h = ", 80);
  Edit2 = MakeEdit(this, DefaultText("0,1", separator_), 76);
  Label1 = MakeLabel(this, "n = ", 113);
  Edit4 = MakeEdit(this, "10", 109);
  // A screen reader names each field after its label.
  const std::tuple<QLabel *, QLineEdit *, const char *> named[] = {
      {Label3, Edit3, uitext::kFieldADescription},
      {Label5, Edit1, uitext::kFieldBDescription},
      {Label6, Edit2, uitext::kFieldHDescription},
      {Label1, Edit4, uitext::kFieldNDescription}};
  for (const auto &[label, edit, description] : named) {
    label->setBuddy(edit);
    edit->setAccessibleDescription(QString::fromUtf8(description));
  }
}

void TForm1::BuildButtons() {
  Button1 = Place(new QPushButton(QString::fromUtf8(uitext::kCompute), this),
                  32, 192, 75, 25);
  Button2 = Place(new QPushButton(QString::fromUtf8(uitext::kExit), this), 32,
                  232, 75, 25);
}

void TForm1::BuildGrid() {
  StringGrid1 = Place(new TStringGrid(this), 144, 8, 289, 289);
  StringGrid1->SetRowSource(&gridRows_);
  StringGrid1->SetRowCount(11);
  StringGrid1->setAccessibleName(QString::fromUtf8(uitext::kGridName));
  StringGrid1->setAccessibleDescription(
      QString::fromUtf8(uitext::kGridDescription));
  StringGrid1->SetCopyCommand([this] { CopyCells(); });
}

void TForm1::BuildStateLine() {
  // The free corner under «Выход», four short lines: no control moves for
  // it.
  walkState_ = Place(new TStatusLine(this), 8, 259, 128, 52);
  walkState_->setObjectName("walkState");
  walkState_->setWordWrap(true);
  walkState_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  walkState_->setAccessibleDescription(
      QString::fromUtf8(uitext::kStateDescription));
}

void TForm1::BuildWalkAndSave() {
  walk_ = std::make_unique<TableWalk>(this, table_, *StringGrid1);
  connect(walk_.get(), &TableWalk::Ended, this, &TForm1::ShowWalkState);
  connect(walk_.get(), &TableWalk::Ended, this, &TForm1::WalkEnded);
  // A step that does not move x is the h field's to mend.
  connect(walk_.get(), &TableWalk::Ended, this, [this] {
    if (walk_->LastError<EStepError>())
      FocusAfterMessage(Edit2);
  });
  // An open plot follows the table; a closed one waits for F2.
  connect(walk_.get(), &TableWalk::Ended, this, [this] {
    if (plot_ != nullptr && plot_->isVisible())
      Handle([this] { PlotRows(); });
  });
  // A save's progress, and a copy's, stand over the table: «Вычислить»
  // stays in reach, and says why it waits.
  save_ = std::make_unique<LinesTask>(this, uitext::kWritingFile, StringGrid1);
  connect(save_.get(), &LinesTask::Ended, this, [this] {
    ShowWalkState();
    emit SaveEnded();
    // A close that waited goes on, unless the file failed: its message
    // comes next, and the rows are still to be saved.
    if (std::exchange(closeAfterSave_, false) &&
        save_->LastOutcome() != LinesTask::Outcome::Failed)
      close();
  });
  copy_ = std::make_unique<LinesTask>(this, uitext::kCopyingCells, StringGrid1);
  connect(copy_.get(), &LinesTask::Ended, this, [this] {
    if (copy_->LastOutcome() == LinesTask::Outcome::Done)
      QGuiApplication::clipboard()->setText(std::exchange(copiedText_, {}));
    copiedText_ = QString();
    ShowWalkState();
    emit CopyEnded();
  });
}

void TForm1::BuildPicture() {
  Image1 = Place(new TImage(this), 8, 312, 433, 89);
  Image1->SetStretch(true);
  Image1->SetDesignedSize(Image1->size());
  Image1->SetPicture(TaskPicture());
  Image1->SetDoubleSizeSource(DoubleSizeTaskPicture);
  // The formulas in words, for a screen reader.
  Image1->setAccessibleName(QString::fromUtf8(uitext::kPictureName));
  Image1->setAccessibleDescription(
      QString::fromUtf8(uitext::kPictureDescription));
}

void TForm1::SetFocusOrder() {
  // a, the two buttons, b, h, n, the table.
  setTabOrder(Edit3, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Edit1);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit4);
  setTabOrder(Edit4, StringGrid1);
  Edit3->setFocus();
}

void TForm1::ConnectCommands() {
  connect(Button1, &QPushButton::clicked, this,
          [this] { Handle([this] { Button1Click(Button1); }); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { Handle([this] { Button2Click(Button2); }); });
  // Enter in a field computes, as the button does.
  for (QLineEdit *edit : {Edit3, Edit1, Edit2, Edit4})
    connect(edit, &QLineEdit::returnPressed, this,
            [this] { Handle([this] { Button1Click(Button1); }); });
}

void TForm1::AddGridActions() {
  // «График» in the table's menu, and F2 anywhere in the window.
  auto *plot = new QAction(QString::fromUtf8(uitext::kPlotAction), StringGrid1);
  plot->setShortcut(Qt::Key_F2);
  plot->setShortcutContext(Qt::WindowShortcut);
  connect(plot, &QAction::triggered, this,
          [this] { Handle([this] { ShowPlot(); }); });
  StringGrid1->addAction(plot);
  // «Сохранить…» there too, and Ctrl+S anywhere in the window.
  auto *save = new QAction(QString::fromUtf8(uitext::kSaveAction), StringGrid1);
  save->setShortcut(QKeySequence::Save);
  save->setShortcutContext(Qt::WindowShortcut);
  connect(save, &QAction::triggered, this,
          [this] { Handle([this] { SaveTable(); }); });
  StringGrid1->addAction(save);
  // «Полные значения» there too, and Ctrl+Shift+F anywhere in the window.
  auto *full =
      new QAction(QString::fromUtf8(uitext::kFullValuesAction), StringGrid1);
  full->setCheckable(true);
  full->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  full->setShortcutContext(Qt::WindowShortcut);
  connect(full, &QAction::toggled, this, &TForm1::ShowFullValues);
  StringGrid1->addAction(full);
  // F1 anywhere in the window: the help.
  auto *help = new QAction(QString::fromUtf8(uitext::kHelpAction), this);
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, &TForm1::ShowHelp);
  addAction(help);
}

void TForm1::ShowHelp() {
  if (help_ == nullptr)
    help_ = new HelpWindow(this);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void TForm1::ShowFullValues(bool full) {
  gridRows_.ShowFullValues(full);
  // The header's names as FormCreate wrote them; with full values, without
  // the spaces that place them, so that the word after each shows.
  if (headerTexts_.isEmpty())
    for (int col = 0; col < StringGrid1->ColCount(); ++col)
      headerTexts_ << StringGrid1->Cells(col, 0);
  for (int col = 0; col < StringGrid1->ColCount(); ++col) {
    const QString &name = headerTexts_[col];
    StringGrid1->SetCells(
        col, 0,
        full ? name.trimmed() + QString::fromUtf8(uitext::kFullValuesHeader)
             : name);
  }
  StringGrid1->Flush();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(TObject *) {
  StringGrid1->SetCells(0, 0, "      x");
  StringGrid1->SetCells(1, 0, "     Y(x)");
  StringGrid1->SetCells(2, 0, "     S(x)");
  StringGrid1->SetCells(3, 0, " | Y(x)-S(x) |");
}

void TForm1::Button1Click(TObject *) {
  if (walk_->Running())
    return; // one walk at a time: a click or Enter meanwhile starts nothing
  if (save_->Running()) // the file is written from the rows there are
    throw EWindowBusy(uitext::kWalkWhileSaving);
  if (copy_->Running()) // and so is the copy's text
    throw EWindowBusy(uitext::kWalkWhileCopying);

  // A field the walk is refused for gets the focus back, its text selected,
  // once its message is closed.
  QLineEdit *const fields[] = {Edit3, Edit1, Edit2, Edit4};
  const WalkRequest walk = ReadWalkFields(
      {FieldText(*this, Edit3, "a"), FieldText(*this, Edit1, "b"),
       FieldText(*this, Edit2, "h"), FieldText(*this, Edit4, "n")},
      separator_, [&](WalkField field) {
        FocusAfterMessage(fields[static_cast<int>(field)]);
      });

  StringGrid1->SetRowCount(2);
  // What was selected was the old table: a copy or a save after this walk
  // takes the new one whole unless cells of it are selected.
  StringGrid1->clearSelection();
  // The old rows go before the walk needs memory for new ones; row 1 keeps
  // its texts until the first row replaces them.
  table_.Truncate(1);
  table_.LeaveRowForNextWalk();
  StringGrid1->Flush(); // row 1 shows as stale at once
  HoldMemoryReserve();
  // The walk goes on in the event loop (ui/tablewalk.*).
  walk_->Start(walk, separator_);
  lastAction_ = Action::None; // a file or a copy made before holds old rows
  ShowWalkState();
}

void TForm1::ShowWalkState() {
  const QString action = lastAction_ == Action::Save   ? SaveNote()
                         : lastAction_ == Action::Copy ? CopyNote()
                                                       : QString();
  // A save or a copy follows only a walk that has ended: one that ended
  // whole needs no word on it then, and the action's lines have its room.
  const QString walk = WalkNote(action.isEmpty());
  walkState_->setText(action.isEmpty() ? walk : walk + '\n' + action);
  walkState_->setToolTip(ActionTip());
}

QString TForm1::ActionTip() const {
  using Outcome = LinesTask::Outcome;
  const QString file = QDir::toNativeSeparators(savedFile_);
  if (lastAction_ == Action::Save) {
    if (save_->LastOutcome() != Outcome::Done)
      return file;
    QString tip = QString::fromUtf8(uitext::kStateSavedTip)
                      .arg(QLocale::system().toString(savedRows_), file);
    if (savedSelection_)
      tip += '\n' + QString::fromUtf8(uitext::kSelectionTip);
    if (csvLines_ > kSheetRows)
      tip += '\n' + QString::fromUtf8(uitext::kSheetRowsTip);
    return tip;
  }
  if (lastAction_ == Action::Copy && copy_->LastOutcome() == Outcome::Done) {
    QString tip = QString::fromUtf8(uitext::kStateCopiedTip)
                      .arg(QLocale::system().toString(copiedRows_));
    if (copiedSelection_)
      tip += '\n' + QString::fromUtf8(uitext::kSelectionTip);
    if (copiedLines_ > kSheetRows)
      tip += '\n' + QString::fromUtf8(uitext::kSheetRowsCopyTip);
    return tip;
  }
  return {};
}

QString TForm1::WalkNote(bool sayCompleted) const {
  const int rows = table_.WalkRows();
  std::optional<QString> lastX;
  if (rows > 0)
    lastX = QString::fromStdString(
        ShortestText(table_.Row(rows - 1).x, separator_));
  return ::WalkNote(walk_->LastOutcome(), rows, lastX, sayCompleted);
}

QString TForm1::SaveNote() const {
  using Outcome = LinesTask::Outcome;
  switch (save_->LastOutcome()) {
  case Outcome::Running:
    return QString::fromUtf8(uitext::kStateSaving);
  case Outcome::Done:
    return QString::fromUtf8(uitext::kStateSaved)
               .arg(QLocale::system().toString(savedRows_)) +
           (savedSelection_ ? QString::fromUtf8(uitext::kStateOfSelection)
                            : QString()) +
           SheetNote(csvLines_);
  case Outcome::Cancelled:
    return QString::fromUtf8(uitext::kStateSaveCancelled);
  case Outcome::Failed:
    return QString::fromUtf8(uitext::kStateSaveFailed);
  case Outcome::None:
    break;
  }
  return {};
}

bool TForm1::IsPart(const GridCopyRange &range) const {
  const GridCopyRange whole = StringGrid1->WholeRange();
  return range.cells.size() > 1 || range.firstRow != whole.firstRow ||
         range.rows != whole.rows || range.firstColumn != whole.firstColumn ||
         range.columns != whole.columns;
}

QString TForm1::CopyNote() const {
  using Outcome = LinesTask::Outcome;
  switch (copy_->LastOutcome()) {
  case Outcome::Running:
    return QString::fromUtf8(uitext::kStateCopying);
  case Outcome::Done:
    return QString::fromUtf8(uitext::kStateCopied)
               .arg(QLocale::system().toString(copiedRows_)) +
           (copiedSelection_ ? QString::fromUtf8(uitext::kStateOfSelection)
                             : QString()) +
           SheetNote(copiedLines_);
  case Outcome::Cancelled:
    return QString::fromUtf8(uitext::kStateCopyCancelled);
  case Outcome::Failed:
    return QString::fromUtf8(uitext::kStateCopyFailed);
  case Outcome::None:
    break;
  }
  return {};
}

void TForm1::Button2Click(TObject *) { Close(); }

void TForm1::PlotRows() {
  NeedMemory(kPlotBytes, uitext::kNoMemoryForPlot);
  if (plot_ == nullptr)
    plot_ = MakePlotWindow(this);
  // A stale row of the walk before is not this walk's: nothing to plot,
  // and the n is the one that walk was asked for.
  const SeriesTable none;
  const bool rows = table_.WalkRows() > 0;
  plot_->Plot(rows ? table_ : none, rows ? walk_->RowsTerms() : walk_->Terms(),
              NoRowsToPlot(walk_->LastOutcome()));
}

void TForm1::ShowPlot() {
  PlotRows();
  if (!plot_->isVisible()) {
    // Where the screen has no room beside the window, the plot leaves its
    // fields, buttons and the line under «Выход» in sight.
    const QRect commands = Label3->geometry() | Edit3->geometry() |
                           Edit4->geometry() | Button2->geometry() |
                           walkState_->geometry();
    plot_->PlaceBeside(*this, commands);
  }
  plot_->show();
  plot_->raise();
  plot_->activateWindow();
}

void TForm1::SaveTable() {
  if (save_->Running()) {
    save_->ShowProgress(); // the file on its way
    return;
  }
  if (walk_->Running()) // its rows are still coming
    throw EWindowBusy(uitext::kSaveWhileWalking);
  NeedMemory(kSaveBytes, uitext::kNoMemoryForSave);
  const GridCopyRange range = StringGrid1->SelectsSeveralCells()
                                  ? StringGrid1->CopiedRange()
                                  : StringGrid1->WholeRange();
  const bool part = IsPart(range);
  const SaveChoice choice =
      askFileName_ ? askFileName_() : AskSaveFile(this, saveMemory_, part);
  if (choice.fileName.isEmpty())
    return;
  if (walk_->Running()) // started before the dialog, still going
    throw EWindowBusy(uitext::kSaveWhileWalking);
  const LineStyle style{FormatForName(choice.fileName),
                        choice.fullValues ? CellValues::FullValues
                                          : CellValues::Texts,
                        separator_};
  std::shared_ptr<const TableLines> lines = LinesOf(range, style);
  csvLines_ = style.format == LineFormat::Csv ? lines->Count() : 0;
  savedSelection_ = part;
  const int threads = SaveThreads();
  save_->Start(lines->Count(), lines->DataRows(),
               [lines, threads, file = choice.fileName](
                   std::stop_token stop, const LinesTaken &taken) {
                 return WriteTableFile(file, *lines, threads, stop, taken);
               });
  savedRows_ = lines->DataRows();
  savedFile_ = choice.fileName;
  lastAction_ = Action::Save;
  ShowWalkState();
}

bool TForm1::Saving() const { return save_->Running(); }

void TForm1::CopyCells() {
  if (copy_->Running()) {
    copy_->ShowProgress(); // the text on its way
    return;
  }
  if (StringGrid1->Selection().empty())
    return;
  const GridCopyRange range = StringGrid1->CopiedRange();
  std::shared_ptr<const TableLines> lines =
      LinesOf(range, {LineFormat::TabSeparated, CellValues::Texts, separator_});
  // The text and the batches it is joined from, two bytes a character,
  // must fit beside the window's headroom: Qt holds the text on the
  // clipboard afterwards.
  const double need =
      JoinedTextBytes(lines->Count(), lines->LongestSampledLine());
  if (need >
      double(std::min<qint64>(StringGrid1->CopyMemoryLimit(), SpareMemory())))
    throw ESelectionTooLarge();
  const int threads = CopyThreads();
  copy_->Start(
      lines->Count(), lines->DataRows(),
      [this, lines, threads](std::stop_token stop, const LinesTaken &taken) {
        try {
          return MakeText(*lines, threads, copiedText_, stop, taken);
        } catch (const std::bad_alloc &) {
          throw ESelectionTooLarge();
        }
      });
  copiedRows_ = lines->DataRows();
  copiedLines_ = lines->Count();
  copiedSelection_ = IsPart(range);
  lastAction_ = Action::Copy;
  ShowWalkState();
}

bool TForm1::Copying() const { return copy_->Running(); }

std::unique_ptr<TableLines> TForm1::LinesOf(const GridCopyRange &range,
                                            const LineStyle &style) const {
  // The grid's rows are the table's, one down: row 1 shows row 0.
  const auto box = [](int firstRow, int rows, int firstColumn, int columns) {
    return CellBox{firstRow - 1, rows, firstColumn, columns};
  };
  TableRange lines{
      range.header,
      box(range.firstRow, range.rows, range.firstColumn, range.columns),
      {}};
  for (const QRect &cells : range.cells)
    lines.cells.push_back(
        box(cells.top(), cells.height(), cells.left(), cells.width()));
  return std::make_unique<TableLines>(table_, std::move(lines), style);
}

void TForm1::resizeEvent(QResizeEvent *event) {
  // The fields and buttons stay; the table grows right and down; the
  // picture keeps to the bottom, across the width.
  const QSize client = event->size();
  StringGrid1->setGeometry(144, 8, client.width() - 144 - kGridRightMargin,
                           client.height() - 8 - kGridBottomMargin);
  Image1->setGeometry(8, client.height() - kImageBottomOffset,
                      client.width() - 8 - kImageRightMargin, 89);
  TForm::resizeEvent(event);
}

bool TForm1::Walking() const { return walk_->Running(); }

void TForm1::SetProgressDelay(int ms) {
  walk_->SetProgressDelay(ms);
  save_->SetProgressDelay(ms);
  copy_->SetProgressDelay(ms);
}

void TForm1::SetWalkThreads(int threads) { walk_->SetThreads(threads); }

void TForm1::closeEvent(QCloseEvent *event) {
  // A file on its way is the user's: the window closes once it is written
  // (or its «Отмена» is pressed).
  if (save_->Running()) {
    closeAfterSave_ = true;
    Handle([this] { save_->ShowProgress(); });
    event->ignore();
    return;
  }
  // A walk in flight ends with the window, inside the boundary: even that
  // may find the memory gone; and so does a copy, whose text would leave
  // with the program.
  Handle([this] { walk_->Stop(); });
  copy_->Cancel();
  remembered::KeepPlace(remembered::kWindowPlace, *this);
  if (plot_ != nullptr)
    plot_->close();
  TForm::closeEvent(event);
}
