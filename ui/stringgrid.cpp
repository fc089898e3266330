/*
 * Shows a table of four columns under a header that counts as grid row 0, over walk rows kept as
 * numbers and turned into text when a cell is read. The grid's calls go to one model, which looks
 * for a cell first among the texts written singly, then in the walk rows. Two counts are kept:
 * rows_ is what callers set, announced_ what the view has been told. So SetRows and SetSeriesRow
 * can add many rows unseen until Flush announces them together, while the removal of announced
 * rows is signalled at once. Copying reads the same model.
 */
#include "ui/stringgrid.h"

#include "tabulation/rowtexts.h"
#include "tabulation/texts.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <array>
#include <climits>

namespace {

constexpr int kColumns = 4;
constexpr int kChunkRows = 1 << 16;

// Walk rows in fixed-size chunks: growing never copies or doubles memory.
class RowStore {
public:
  int Size() const { return size_; }
  const TSeriesRow &At(int i) const {
    return chunks_[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows];
  }
  void Set(int i, const TSeriesRow &row) {
    // An index equal to the size appends; any other has to be below it, as no chunk is made for a
    // larger one.
    if (i == size_) {
      // The last chunk is full, or there is none yet: row 65536 opens the second one. The chunk is
      // taken before the size grows, so a failed allocation leaves the count as it was.
      if (size_ % kChunkRows == 0)
        chunks_.push_back(std::make_unique<TSeriesRow[]>(kChunkRows));
      ++size_;
    }
    chunks_[static_cast<std::size_t>(i / kChunkRows)][i % kChunkRows] = row;
  }
  void Truncate(int size) {
    if (size >= size_)
      return;
    size_ = size;
    // Rounded up, so that a partly used chunk stays: 65537 rows keep two chunks, 65536 keep one.
    // Set relies on this, since it adds a chunk only when the size is a multiple of kChunkRows.
    chunks_.resize(
        static_cast<std::size_t>((size + kChunkRows - 1) / kChunkRows));
  }

private:
  std::vector<std::unique_ptr<TSeriesRow[]>> chunks_;
  int size_ = 0;
};

} // namespace

// Model row i is grid row i + 1; the fixed row 0 is the horizontal header.
class GridModel : public QAbstractTableModel {
public:
  explicit GridModel(QObject *parent) : QAbstractTableModel(parent) {}

  // The announced count, not rows_: Qt expects the count to change only between the begin and end
  // calls of an insertion or removal.
  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : announced_;
  }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid())
      return {};
    if (role == Qt::DisplayRole)
      return Text(index.column(), index.row() + 1);
    if (role == Qt::ToolTipRole)
      return FullValue(index.column(), index.row() + 1);
    return {};
  }

  // The shortest text that gives back the stored single or double exactly.
  QString FullValue(int col, int row) const {
    // A text written into the cell hides the walk's number there, so the number is not offered as
    // its full value.
    if (texts_.contains(QPoint(col, row)))
      return {};
    const TSeriesRow *values = SeriesRow(row);
    if (values == nullptr)
      return {};
    const std::string text = col == 0   ? ShortestText(values->x, separator_)
                             : col == 1 ? ShortestText(values->y, separator_)
                             : col == 2
                                 ? ShortestText(values->s, separator_)
                                 : ShortestText(values->diff, separator_);
    return QString::fromStdString(text);
  }

  // Cell texts as tab-separated lines, one per row, for a spreadsheet.
  // `selected(col, row)` says which cells of the box go in; the others stay
  // empty between their tabs.
  template <typename Selected>
  QString Lines(int top, int bottom, int left, int right,
                const Selected &selected) const {
    std::string out;
    out.reserve(static_cast<std::size_t>(bottom - top + 1) *
                static_cast<std::size_t>(right - left + 1) * 10);
    std::array<std::string, kColumns> cells;
    for (int row = top; row <= bottom; ++row) {
      // A row is formatted once for all its cells only while no cell has a text of its own, which
      // would have to win. Otherwise, and for the header, each cell goes through Text().
      const TSeriesRow *values =
          row > 0 && texts_.isEmpty() ? SeriesRow(row) : nullptr;
      if (values != nullptr)
        cells = CellTexts(*values, separator_);
      for (int col = left; col <= right; ++col) {
        if (col > left)
          out += '\t';
        if (!selected(col, row))
          continue;
        if (values != nullptr)
          out += cells[static_cast<std::size_t>(col)];
        else
          out += Text(col, row).toStdString();
      }
      out += '\n';
    }
    return QString::fromStdString(out);
  }
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        section >= 0 && section < kColumns)
      return header_[static_cast<std::size_t>(section)];
    return {};
  }

  int Rows() const { return rows_; }

  // Counts grid rows with the header, hence at least 1. Growing only raises rows_; the view learns
  // of the new rows in Flush().
  void SetRows(int rows) {
    rows = std::max(rows, 1);
    const int old = rows_;
    rows_ = rows;
    if (rows < old) {
      const bool seen = rows - 1 < announced_;
      // Only rows the view knows of are removed for it: with 10 announced, SetRows(4) removes
      // model rows 3 to 9 and leaves 3 announced.
      if (seen)
        beginRemoveRows({}, rows - 1, announced_ - 1);
      store_.Truncate(rows - 1);
      // Without this, a text past the new end would show again once the grid grew back.
      Forget(rows);
      if (seen) {
        // Lowered before endRemoveRows(), during which the view may already ask for the new count.
        announced_ = rows - 1;
        endRemoveRows();
      }
    }
  }

  void Flush() {
    if (rows_ - 1 <= announced_)
      return;
    // With 4 announced and rows_ at 11, model rows 4 to 9 go in as one insertion, and 10 are
    // announced.
    beginInsertRows({}, announced_, rows_ - 2);
    announced_ = rows_ - 1;
    endInsertRows();
  }

  QString Text(int col, int row) const {
    if (col < 0 || col >= kColumns || row < 0 || row >= rows_)
      return {};
    if (row == 0)
      return header_[static_cast<std::size_t>(col)];
    if (const auto it = texts_.find(QPoint(col, row)); it != texts_.end())
      return *it;
    // A row that is counted but not yet stored falls through to the empty text.
    if (row - 1 < store_.Size()) {
      const std::string text = CellTexts(
          store_.At(row - 1), separator_)[static_cast<std::size_t>(col)];
      return QString::fromUtf8(text.data(),
                               static_cast<qsizetype>(text.size()));
    }
    return {};
  }

  void SetText(int col, int row, const QString &text) {
    if (col < 0 || col >= kColumns || row < 0 || row >= rows_)
      return;
    if (row == 0) {
      header_[static_cast<std::size_t>(col)] = text;
      emit headerDataChanged(Qt::Horizontal, col, col);
      return;
    }
    texts_.insert(QPoint(col, row), text);
    Changed(row, col, col);
  }

  // The row has to be within the count already, so SetRows() comes first; a row outside it, or the
  // header, is ignored.
  void SetSeriesRow(int row, const TSeriesRow &values) {
    if (row < 1 || row >= rows_)
      return;
    // Rows are filled in order; a gap is left empty.
    while (store_.Size() < row - 1)
      store_.Set(store_.Size(), TSeriesRow{});
    store_.Set(row - 1, values);
    // Text() prefers written texts, so old ones left here would hide the new values.
    if (!texts_.isEmpty())
      for (int col = 0; col < kColumns; ++col)
        texts_.remove(QPoint(col, row));
    Changed(row, 0, kColumns - 1);
  }

  // The pointer stays valid while rows are appended, since the chunks themselves do not move when
  // their list grows. Setting the row again changes the values behind it, and a truncation may
  // free them.
  const TSeriesRow *SeriesRow(int row) const {
    return row >= 1 && row - 1 < store_.Size() ? &store_.At(row - 1) : nullptr;
  }

  void SetSeparator(std::string separator) {
    separator_ = std::move(separator);
    // Number texts are formed at each reading, so repainting is enough to change their separator;
    // texts written into cells stay as they are.
    if (announced_ > 0)
      emit dataChanged(index(0, 0), index(announced_ - 1, kColumns - 1));
  }

private:
  void Changed(int row, int firstCol, int lastCol) {
    // A row not yet announced has no valid model index and needs no signal: the view reads it
    // after Flush().
    if (row - 1 < announced_)
      emit dataChanged(index(row - 1, firstCol), index(row - 1, lastCol));
  }
  void Forget(int rows) {
    for (auto it = texts_.begin(); it != texts_.end();)
      it = it.key().y() >= rows ? texts_.erase(it) : std::next(it);
  }

  std::array<QString, kColumns> header_;
  QHash<QPoint, QString> texts_; // cells written as text
  RowStore store_;               // walk rows, grid row i + 1 at i
  std::string separator_ = ",";
  int rows_ = 1;
  int announced_ = 0; // data rows the view knows of
};

// The grid is the model's parent, so Qt deletes the model with it.
TStringGrid::TStringGrid(QWidget *parent)
    : QTableView(parent), model_(new GridModel(this)) {
  setModel(model_);
  verticalHeader()->hide();
  // Fixed sizes: a header that measures its contents would rescan every
  // row on every insert.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(24);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultSectionSize(64);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setFixedHeight(24);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setCornerButtonEnabled(false);
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::ColCount() const { return kColumns; }
int TStringGrid::RowCount() const { return model_->Rows(); }
void TStringGrid::SetRowCount(int rows) { model_->SetRows(rows); }

QString TStringGrid::Cells(int col, int row) const {
  return model_->Text(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString &text) {
  model_->SetText(col, row, text);
}

void TStringGrid::SetSeriesRow(int row, const TSeriesRow &values) {
  model_->SetSeriesRow(row, values);
}

const TSeriesRow *TStringGrid::SeriesRow(int row) const {
  return model_->SeriesRow(row);
}

void TStringGrid::SetDecimalSeparator(const QString &separator) {
  model_->SetSeparator(separator.toStdString());
}

void TStringGrid::Flush() { model_->Flush(); }

QString TStringGrid::SelectedText() const {
  const QItemSelection selection = selectionModel()->selection();
  if (selection.isEmpty())
    return {};
  // The box around every selected range, in grid rows (model row + 1).
  int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
  for (const QItemSelectionRange &range : selection) {
    // Ranges include both ends, and one is added to get grid rows: model rows 2 to 4 become 3 to
    // 5.
    top = std::min(top, range.top() + 1);
    bottom = std::max(bottom, range.bottom() + 1);
    left = std::min(left, range.left());
    right = std::max(right, range.right());
  }
  // Whole columns (everything, or columns picked in the header) take the
  // header line along.
  if (top == 1 && bottom == model_->rowCount())
    top = 0;
  // A single range fills its box, so no cell has to be tested.
  if (selection.size() == 1)
    return model_->Lines(top, bottom, left, right,
                         [](int, int) { return true; });
  return model_->Lines(top, bottom, left, right, [&](int col, int row) {
    // Each column of the box gets its header, even one that is not selected: with columns 0 and 2
    // picked, column 1 keeps its title over empty cells.
    if (row == 0)
      return true;
    for (const QItemSelectionRange &range : selection)
      if (range.contains(row - 1, col, QModelIndex()))
        return true;
    return false;
  });
}

void TStringGrid::CopySelection() {
  // With nothing selected the clipboard keeps what it held.
  if (const QString text = SelectedText(); !text.isEmpty())
    QGuiApplication::clipboard()->setText(text);
}

void TStringGrid::keyPressEvent(QKeyEvent *event) {
  // Taken before the base class sees it, because Qt's own handling copies just the current cell.
  if (event == QKeySequence::Copy) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent *event) {
  QMenu menu(this);
  QAction *copy =
      menu.addAction("Копировать", this, &TStringGrid::CopySelection);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(selectionModel()->hasSelection());
  QAction *plot = menu.addAction("График", this, &TStringGrid::PlotRequested);
  plot->setShortcut(Qt::Key_F2);
  // exec() returns once the menu is closed, so the menu can live on the stack, and the chosen
  // action has run by then.
  menu.exec(event->globalPos());
}
