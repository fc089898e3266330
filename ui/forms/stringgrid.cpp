#include "ui/forms/stringgrid.h"

#include "ui/forms/gridrowsource.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPoint>

#include <climits>
#include <vector>

// Model row i is grid row i + 1; the fixed row 0 is the horizontal header.
class GridModel : public QAbstractTableModel {
public:
  GridModel(QObject *parent, int columns)
      : QAbstractTableModel(parent),
        header_(static_cast<std::size_t>(columns)) {}

  int rowCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : announced_;
  }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : Columns();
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
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        section >= 0 && section < Columns())
      return header_[static_cast<std::size_t>(section)];
    return {};
  }

  int Columns() const { return static_cast<int>(header_.size()); }
  int Rows() const { return rows_; }

  void SetRows(int rows) {
    rows = std::max(rows, 1);
    const int old = rows_;
    rows_ = rows;
    if (rows < old) {
      const bool seen = rows - 1 < announced_;
      if (seen)
        beginRemoveRows({}, rows - 1, announced_ - 1);
      Forget(rows);
      if (seen) {
        announced_ = rows - 1;
        endRemoveRows();
      }
    }
  }

  void Flush() {
    // Rows the view knows of may show new source rows.
    if (announced_ > 0 && source_ != nullptr)
      emit dataChanged(index(0, 0), index(announced_ - 1, Columns() - 1));
    if (rows_ - 1 <= announced_)
      return;
    beginInsertRows({}, announced_, rows_ - 2);
    announced_ = rows_ - 1;
    endInsertRows();
  }

  void SetSource(const TGridRowSource *source) {
    source_ = source;
    if (announced_ > 0)
      emit dataChanged(index(0, 0), index(announced_ - 1, Columns() - 1));
  }

  QString Text(int col, int row) const {
    if (col < 0 || col >= Columns() || row < 0 || row >= rows_)
      return {};
    if (row == 0)
      return header_[static_cast<std::size_t>(col)];
    if (const auto it = texts_.find(QPoint(col, row)); it != texts_.end())
      return *it;
    if (FromSource(row))
      return source_->CellText(col, row - 1);
    return {};
  }

  QString FullValue(int col, int row) const {
    if (row < 1 || texts_.contains(QPoint(col, row)) || !FromSource(row))
      return {};
    return source_->FullValue(col, row - 1);
  }

  void SetText(int col, int row, const QString &text) {
    if (col < 0 || col >= Columns() || row < 0 || row >= rows_)
      return;
    if (row == 0) {
      header_[static_cast<std::size_t>(col)] = text;
      emit headerDataChanged(Qt::Horizontal, col, col);
      return;
    }
    texts_.insert(QPoint(col, row), text);
    if (row - 1 < announced_)
      emit dataChanged(index(row - 1, col), index(row - 1, col));
  }

  // Cell texts as tab-separated lines, one per row, for a spreadsheet.
  // `selected(col, row)` says which cells of the box go in; the others stay
  // empty between their tabs.
  template <typename Selected>
  QString Lines(int top, int bottom, int left, int right,
                const Selected &selected) const {
    QString out;
    out.reserve(static_cast<qsizetype>(bottom - top + 1) * (right - left + 1) *
                10);
    for (int row = top; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) {
        if (col > left)
          out += '\t';
        if (selected(col, row))
          out += Text(col, row);
      }
      out += '\n';
    }
    return out;
  }

private:
  bool FromSource(int row) const {
    return source_ != nullptr && row - 1 < source_->RowCount();
  }
  void Forget(int rows) {
    for (auto it = texts_.begin(); it != texts_.end();)
      it = it.key().y() >= rows ? texts_.erase(it) : std::next(it);
  }

  std::vector<QString> header_;
  QHash<QPoint, QString> texts_; // cells written as text
  const TGridRowSource *source_ = nullptr;
  int rows_ = 1;
  int announced_ = 0; // data rows the view knows of
};

TStringGrid::TStringGrid(QWidget *parent, int colCount)
    : QTableView(parent), model_(new GridModel(this, colCount)) {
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

int TStringGrid::ColCount() const { return model_->Columns(); }
int TStringGrid::RowCount() const { return model_->Rows(); }
void TStringGrid::SetRowCount(int rows) { model_->SetRows(rows); }

QString TStringGrid::Cells(int col, int row) const {
  return model_->Text(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString &text) {
  model_->SetText(col, row, text);
}

void TStringGrid::SetRowSource(const TGridRowSource *source) {
  model_->SetSource(source);
}

void TStringGrid::Flush() { model_->Flush(); }

QString TStringGrid::SelectedText() const {
  const QItemSelection selection = selectionModel()->selection();
  if (selection.isEmpty())
    return {};
  // The box around every selected range, in grid rows (model row + 1).
  int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
  for (const QItemSelectionRange &range : selection) {
    top = std::min(top, range.top() + 1);
    bottom = std::max(bottom, range.bottom() + 1);
    left = std::min(left, range.left());
    right = std::max(right, range.right());
  }
  // Whole columns (everything, or columns picked in the header) take the
  // header line along.
  if (top == 1 && bottom == model_->rowCount())
    top = 0;
  if (selection.size() == 1)
    return model_->Lines(top, bottom, left, right,
                         [](int, int) { return true; });
  return model_->Lines(top, bottom, left, right, [&](int col, int row) {
    if (row == 0)
      return true;
    for (const QItemSelectionRange &range : selection)
      if (range.contains(row - 1, col, QModelIndex()))
        return true;
    return false;
  });
}

bool TStringGrid::VisitSelection(
    bool orWholeTable,
    const std::function<bool(const QStringList &cells)> &line) const {
  // A simple walk over the same box as SelectedText().
  const QItemSelection selection = selectionModel()->selection();
  if (selection.isEmpty() && !orWholeTable)
    return true;
  int top = 0, bottom = model_->Rows() - 1, left = 0,
      right = model_->Columns() - 1;
  if (!selection.isEmpty()) {
    top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange &range : selection) {
      top = std::min(top, range.top() + 1);
      bottom = std::max(bottom, range.bottom() + 1);
      left = std::min(left, range.left());
      right = std::max(right, range.right());
    }
    if (top == 1 && bottom == model_->rowCount())
      top = 0;
  }
  const auto selected = [&](int col, int row) {
    if (row == 0 || selection.size() <= 1)
      return true;
    for (const QItemSelectionRange &range : selection)
      if (range.contains(row - 1, col, QModelIndex()))
        return true;
    return false;
  };
  QStringList cells;
  for (int row = top; row <= bottom; ++row) {
    cells.clear();
    for (int col = left; col <= right; ++col)
      cells << (selected(col, row) ? model_->Text(col, row) : QString());
    if (!line(cells))
      return false;
  }
  return true;
}

void TStringGrid::CopySelection() {
  if (const QString text = SelectedText(); !text.isEmpty())
    QGuiApplication::clipboard()->setText(text);
}

void TStringGrid::keyPressEvent(QKeyEvent *event) {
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
  menu.addActions(actions());
  menu.exec(event->globalPos());
}
