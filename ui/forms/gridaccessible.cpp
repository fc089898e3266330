/*
 * Presents a TStringGrid to screen readers and other accessibility clients as a table.
 * GridAccessible answers for the grid and makes an interface for a cell when it is first asked
 * for, keeping a bounded number of them registered with Qt; each reads the grid afresh at every
 * question. Row numbers come in two kinds: grid row 0 is the header, while the table interface
 * counts data rows from 0, so its methods shift by one. Questions about the selection go through
 * Bands(), which removes overlaps. The factory has to be installed before Qt first builds an
 * interface for a grid.
 */
#include "ui/forms/gridaccessible.h"

#include "ui/forms/stringgrid.h"

#include <QHeaderView>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Row in the upper half, column in the lower: column 2 of row 1 gives 4294967298. Casting to 32
// bits first keeps the two halves from running into each other.
quint64 Key(int col, int row) {
  return (quint64(quint32(row)) << 32) | quint32(col);
}

// One cell of the grid, header cells too; it reads the grid whenever asked.
class GridCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface {
public:
  GridCellAccessible(TStringGrid *grid, int col, int row)
      : grid_(grid), col_(col), row_(row) {}

  // A client may hold a cell while the grid shrinks or is destroyed, so the position is checked
  // against the present counts each time.
  bool isValid() const override {
    return grid_ != nullptr && col_ < grid_->ColCount() &&
           row_ < grid_->RowCount();
  }
  // A cell has no QObject behind it. Qt therefore knows it only by the id it gets in
  // GridAccessible::Cell(), and its lifetime is managed there.
  QObject *object() const override { return nullptr; }
  QWindow *window() const override {
    return grid_ ? grid_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface *parent() const override {
    return QAccessible::queryAccessibleInterface(grid_.data());
  }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }

  QAccessible::Role role() const override {
    return row_ == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }

  QString text(QAccessible::Text what) const override {
    if (!isValid())
      return {};
    switch (what) {
    case QAccessible::Name: // a header's text without the spaces that place it
      return row_ == 0 ? grid_->Cells(col_, 0).trimmed()
                       : grid_->Cells(col_, row_);
    case QAccessible::Description: {
      // What the cell's tooltip tells: the full value behind a rounded
      // text, and the note on a stale row.
      QString full = grid_->FullValue(col_, row_);
      // When nothing was rounded away, the full value would only repeat the name; what remains
      // then is the note, if the row has one.
      if (full == grid_->Cells(col_, row_))
        full.clear();
      return grid_->WithStaleNote(row_, full);
    }
    default:
      return {};
    }
  }
  void setText(QAccessible::Text, const QString &) override {}

  // Screen coordinates, or an empty rectangle when the cell does not show. Header cells are
  // measured in the header's own viewport, since the header is a widget apart from the grid's
  // cells.
  QRect rect() const override {
    if (!isValid())
      return {};
    if (row_ == 0) {
      const QHeaderView *header = grid_->Header();
      const QRect section(header->sectionViewportPosition(col_), 0,
                          header->sectionSize(col_), header->height());
      return QRect(header->viewport()->mapToGlobal(section.topLeft()),
                   section.size());
    }
    const QRect cell = grid_->CellRect(col_, row_);
    if (cell.isEmpty())
      return {};
    return QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    if (rect().isEmpty()) {
      state.invisible = true;
      state.offscreen = true;
    }
    // Header cells take neither focus nor selection, so they stop here with only the visibility
    // flags.
    if (row_ == 0)
      return state;
    state.focusable = true;
    state.selectable = true;
    state.multiSelectable = true;
    state.extSelectable = true;
    state.selected = grid_->IsSelected(col_, row_);
    state.focused =
        grid_->hasFocus() && grid_->CurrentCell() == QPoint(col_, row_);
    state.disabled = row_ <= grid_->StaleRows(); // shown muted
    return state;
  }

  void *interface_cast(QAccessible::InterfaceType type) override {
    // Header cells offer no cell interface, which is why GridAccessible::indexOfChild() has to
    // find them another way.
    if (type == QAccessible::TableCellInterface && row_ > 0)
      return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface (data cells only).
  bool isSelected() const override {
    return isValid() && grid_->IsSelected(col_, row_);
  }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  int columnIndex() const override { return col_; }
  // From grid rows to data rows: grid row 1, just below the header, is row 0 here.
  int rowIndex() const override { return row_ - 1; }
  QList<QAccessibleInterface *> columnHeaderCells() const override {
    if (const auto *table = Table())
      if (QAccessibleInterface *header = table->Cell(col_, 0))
        return {header};
    return {};
  }
  QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
  QAccessibleInterface *table() const override {
    return QAccessible::queryAccessibleInterface(grid_.data());
  }

private:
  const GridAccessible *Table() const {
    return dynamic_cast<const GridAccessible *>(table());
  }

  // Becomes null by itself when the grid is destroyed, which isValid() and window() test for.
  QPointer<TStringGrid> grid_;
  const int col_, row_;
};

// The selection cut into bands of rows, each with the columns selected in
// every one of its rows: exact for overlapping rectangles, and as long as
// the list of rectangles whatever the rows.
struct Band {
  // Grid rows, both ends included.
  int first, last;
  std::vector<bool> columns;
};

// Cuts the rows at every rectangle's top and just past its bottom. For rows 1 to 4 of columns 0
// and 1, and rows 3 to 6 of columns 1 and 2, the edges are 1, 3, 5, 7 and the bands are rows 1-2
// with columns 0 and 1, rows 3-4 with 0 to 2, rows 5-6 with 1 and 2. The bands come in ascending
// order and never overlap.
std::vector<Band> Bands(const TStringGrid &grid) {
  const std::vector<QRect> rects = grid.Selection();
  std::vector<int> edges;
  for (const QRect &rect : rects) {
    edges.push_back(rect.top());
    // QRect's bottom is the last row inside it, so the next band can start one further down.
    edges.push_back(rect.bottom() + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Band> bands;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    Band band{edges[i], edges[i + 1] - 1,
              std::vector<bool>(std::size_t(grid.ColCount()))};
    bool any = false;
    // No rectangle begins or ends inside a band, so each either covers the band whole or misses
    // it. Columns are clipped to the grid to stay within the vector.
    for (const QRect &rect : rects)
      if (rect.top() <= band.first && rect.bottom() >= band.last)
        for (int col = std::max(rect.left(), 0);
             col <= std::min(rect.right(), grid.ColCount() - 1); ++col)
          any = band.columns[std::size_t(col)] = true;
    // Rows between two rectangles that nothing covers make no band, so neighbours in the result
    // may have a gap between them.
    if (any)
      bands.push_back(std::move(band));
  }
  return bands;
}

bool Whole(const Band &band) {
  return std::all_of(band.columns.begin(), band.columns.end(),
                     [](bool selected) { return selected; });
}

// Qt offers this factory other objects too; null tells it to look elsewhere.
QAccessibleInterface *MakeGridAccessible(const QString &, QObject *object) {
  if (auto *grid = qobject_cast<TStringGrid *>(object))
    return new GridAccessible(grid);
  return nullptr;
}

} // namespace

GridAccessible::GridAccessible(TStringGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table) {}

// The cells belong to no QObject whose end would remove them from Qt's registry, so they are
// deleted here with their table.
GridAccessible::~GridAccessible() {
  for (const auto &[key, id] : ids_)
    QAccessible::deleteAccessibleInterface(id);
}

TStringGrid *GridAccessible::Grid() const {
  return static_cast<TStringGrid *>(widget());
}

// Finds or makes the interface of a cell, in grid rows. ids_ holds Qt's id for each key, order_
// the keys from the least to the most recently used, and places_ each key's position in order_;
// the three must change together. A pointer returned stays good only until its cell is evicted, so
// callers should ask again rather than keep it.
QAccessibleInterface *GridAccessible::Cell(int col, int row) const {
  const TStringGrid *grid = Grid();
  if (col < 0 || row < 0 || col >= grid->ColCount() || row >= grid->RowCount())
    return nullptr;
  const quint64 key = Key(col, row);
  if (const auto found = ids_.find(key); found != ids_.end()) {
    // Splicing moves the list node without invalidating its iterator, so places_ needs no update.
    order_.splice(order_.end(), order_, places_[key]); // now the newest
    return QAccessible::accessibleInterface(found->second);
  }
  // Room is made before the new cell goes in, so the cache does not grow past kCachedCells. The
  // key is copied out because pop_front() destroys the one in the list.
  if (ids_.size() >= std::size_t(kCachedCells)) {
    const quint64 oldest = order_.front();
    QAccessible::deleteAccessibleInterface(ids_[oldest]);
    ids_.erase(oldest);
    places_.erase(oldest);
    order_.pop_front();
  }
  auto *cell = new GridCellAccessible(Grid(), col, row);
  ids_[key] = QAccessible::registerAccessibleInterface(cell);
  places_[key] = order_.insert(order_.end(), key);
  return cell;
}

QAccessible::Role GridAccessible::role() const { return QAccessible::Table; }

QAccessible::State GridAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiSelectable = true;
  state.extSelectable = true;
  return state;
}

// Header cells count as children too. The product is taken in 64 bits, as rows times columns may
// exceed an int, and is then capped.
int GridAccessible::childCount() const {
  const qint64 cells = qint64(Grid()->RowCount()) * Grid()->ColCount();
  return int(std::min<qint64>(cells, std::numeric_limits<int>::max()));
}

// Children are numbered row by row from the header: with 5 columns, child 7 is column 2 of grid
// row 1.
QAccessibleInterface *GridAccessible::child(int index) const {
  if (index < 0)
    return nullptr;
  const int cols = Grid()->ColCount();
  return Cell(index % cols, index / cols);
}

// The reverse of child(): with 5 columns, data row 0 and column 2 give (0 + 1) * 5 + 2 = 7. A
// header cell has no cell interface to tell its column, so it is found by comparing pointers along
// row 0, where the index equals the column.
int GridAccessible::indexOfChild(const QAccessibleInterface *child) const {
  if (child == nullptr || child->parent() != this)
    return -1;
  if (child->role() == QAccessible::ColumnHeader) {
    for (int col = 0; col < Grid()->ColCount(); ++col)
      if (Cell(col, 0) == child)
        return col;
    return -1;
  }
  auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
  if (cell == nullptr)
    return -1;
  const qint64 index =
      qint64(cell->rowIndex() + 1) * Grid()->ColCount() + cell->columnIndex();
  // A cell too far down for an int index has none, in keeping with the cap in childCount().
  return index <= std::numeric_limits<int>::max() ? int(index) : -1;
}

// Takes screen coordinates and tries the header first, then the cells, each in its own viewport's
// coordinates.
QAccessibleInterface *GridAccessible::childAt(int x, int y) const {
  const TStringGrid *grid = Grid();
  const QHeaderView *header = grid->Header();
  const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
  if (header->viewport()->rect().contains(inHeader))
    return Cell(header->logicalIndexAt(inHeader.x()), 0);
  const QPoint at = grid->viewport()->mapFromGlobal(QPoint(x, y));
  if (!grid->viewport()->rect().contains(at))
    return nullptr;
  const int col = header->logicalIndexAt(at.x());
  // Rows are of one height: with row 10 on top and a height of 20, a point 45 down is in row 10 +
  // 45 / 20 = 12.
  const int row = grid->TopRow() + at.y() / grid->RowHeight();
  // An empty rectangle means that no cell shows at this point.
  if (grid->CellRect(col, row).isEmpty())
    return nullptr;
  return Cell(col, row);
}

// A negative column stands for no current cell.
QAccessibleInterface *GridAccessible::focusChild() const {
  const QPoint current = Grid()->CurrentCell();
  if (!Grid()->hasFocus() || current.x() < 0)
    return nullptr;
  return Cell(current.x(), current.y());
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface)
    return static_cast<QAccessibleTableInterface *>(this);
  return QAccessibleWidget::interface_cast(type);
}

// Row comes first here, column first in Cell(). Without the test, row -1 would turn into the
// header row.
QAccessibleInterface *GridAccessible::cellAt(int row, int column) const {
  return row < 0 ? nullptr : Cell(column, row + 1);
}

int GridAccessible::columnCount() const { return Grid()->ColCount(); }

int GridAccessible::rowCount() const { return Grid()->RowCount() - 1; }

QString GridAccessible::columnDescription(int column) const {
  return Grid()->Cells(column, 0).trimmed();
}

QString GridAccessible::rowDescription(int) const { return {}; }

// As bands do not overlap, a cell under two rectangles counts once: the example at Bands() gives 4
// + 6 + 4 = 14, though its rectangles hold 8 cells each.
int GridAccessible::selectedCellCount() const {
  qint64 cells = 0;
  for (const Band &band : Bands(*Grid()))
    cells += qint64(band.last - band.first + 1) *
             std::count(band.columns.begin(), band.columns.end(), true);
  return int(std::min<qint64>(cells, std::numeric_limits<int>::max()));
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const {
  QList<QAccessibleInterface *> cells;
  for (const Band &band : Bands(*Grid()))
    for (int row = band.first; row <= band.last; ++row)
      for (int col = 0; col < Grid()->ColCount(); ++col) {
        if (!band.columns[std::size_t(col)])
          continue;
        // The list stops at kListed cells however large the selection is; selectedCellCount()
        // still gives the full number.
        if (cells.size() == kListed)
          return cells;
        cells << Cell(col, row);
      }
  return cells;
}

// A row counts as selected only when all its columns are, even if several rectangles cover them
// between them. The list ends at kListed rows.
QList<int> GridAccessible::selectedRows() const {
  QList<int> rows;
  for (const Band &band : Bands(*Grid()))
    if (Whole(band))
      for (int row = band.first; row <= band.last; ++row) {
        if (rows.size() == kListed)
          return rows;
        rows << row - 1;
      }
  return rows;
}

int GridAccessible::selectedRowCount() const {
  qint64 rows = 0;
  for (const Band &band : Bands(*Grid()))
    if (Whole(band))
      rows += band.last - band.first + 1;
  return int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

// Each row lies in at most one band, so the first band that contains it decides.
bool GridAccessible::isRowSelected(int row) const {
  for (const Band &band : Bands(*Grid()))
    if (band.first <= row + 1 && row + 1 <= band.last)
      return Whole(band);
  return false;
}

bool GridAccessible::isColumnSelected(int column) const {
  // Every data row of the column, with no band missing between them.
  const int last = Grid()->RowCount() - 1;
  // A grid with only its header would otherwise pass the final test, 1 > 0, and report its columns
  // as selected.
  if (last < 1 || column < 0 || column >= Grid()->ColCount())
    return false;
  // The row at which the next band must begin. With data rows 1 to 6 and the bands 1-2, 3-4 and
  // 5-6 it goes 1, 3, 5, 7, and 7 > 6 means the column is covered to the end. A gap or a band
  // without the column ends the walk early.
  int next = 1;
  for (const Band &band : Bands(*Grid())) {
    if (band.first != next || !band.columns[std::size_t(column)])
      return false;
    next = band.last + 1;
  }
  return next > last;
}

QList<int> GridAccessible::selectedColumns() const {
  QList<int> columns;
  for (int col = 0; col < Grid()->ColCount(); ++col)
    if (isColumnSelected(col))
      columns << col;
  return columns;
}

int GridAccessible::selectedColumnCount() const {
  return int(selectedColumns().size());
}

bool GridAccessible::selectRow(int row) {
  // Data row numbers end one below the grid's, hence the comparison with row + 1.
  if (row < 0 || row + 1 >= Grid()->RowCount())
    return false;
  Grid()->Select(QPoint(0, row + 1), QPoint(Grid()->ColCount() - 1, row + 1),
                 true);
  return true;
}

bool GridAccessible::selectColumn(int column) {
  // Fewer than two grid rows means there is no data row to select.
  if (column < 0 || column >= Grid()->ColCount() || Grid()->RowCount() < 2)
    return false;
  Grid()->Select(QPoint(column, 1), QPoint(column, Grid()->RowCount() - 1),
                 true);
  return true;
}

void InstallGridAccessible() {
  // A local static is initialised once, so calling this for every grid still installs a single
  // factory.
  static const bool installed = [] {
    QAccessible::installFactory(&MakeGridAccessible);
    return true;
  }();
  (void)installed;
}

// Tells accessibility clients that the focus is now on the grid's current cell. With no client
// active it returns before any interface is built.
void AnnounceCurrentCell(TStringGrid *grid) {
  const QPoint current = grid->CurrentCell();
  if (!QAccessible::isActive() || !grid->hasFocus() || current.x() < 0)
    return;
  // The cast gives null if Qt has some other interface for the grid, or none; then nothing is
  // announced.
  auto *table = dynamic_cast<GridAccessible *>(
      QAccessible::queryAccessibleInterface(grid));
  if (table == nullptr)
    return;
  if (QAccessibleInterface *cell = table->Cell(current.x(), current.y())) {
    // The event is built from the cell's interface, as there is no QObject to name as its source.
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}
