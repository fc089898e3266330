#pragma once

// What a screen reader gets of a string grid: a table (Qt's accessible
// table interface) of its data rows, the header row as the columns'
// headers, each cell with its text, its place, its header and whether it is
// selected or current.
//
// A grid may hold tens of millions of rows, so no cell has an interface
// until one is asked for: a cell's interface is made then, registered with
// QAccessible, and kept in a cache of at most kCachedCells, the least
// recently asked for going first. An interface reads its cell when asked,
// so it stays right while rows come and go; one whose cell has gone is no
// longer valid. Lists of cells, rows or columns (the selection's) hold at
// most kListed entries, so that every interface of one list is alive when
// it is read.
//
// Made by the factory the grid installs (InstallGridAccessible); the grid
// tells a moved current cell through AnnounceCurrentCell().

#include <QAccessibleWidget>

#include <list>
#include <unordered_map>

class TStringGrid;

class GridAccessible : public QAccessibleWidget,
                       public QAccessibleTableInterface {
public:
  static constexpr int kCachedCells = 4096;
  static constexpr int kListed = 1024;

  explicit GridAccessible(TStringGrid *grid);
  ~GridAccessible() override;

  // The interface of cell (col, row) in grid coordinates: row 0 is the
  // header row. Null outside the grid.
  QAccessibleInterface *Cell(int col, int row) const;

  // QAccessibleInterface: the cells are the children, the header row's
  // first, row by row.
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface *child(int index) const override;
  int indexOfChild(const QAccessibleInterface *child) const override;
  QAccessibleInterface *childAt(int x, int y) const override;
  QAccessibleInterface *focusChild() const override;
  void *interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTableInterface: rows and columns of the data cells, from 0.
  QAccessibleInterface *caption() const override { return nullptr; }
  QAccessibleInterface *summary() const override { return nullptr; }
  QAccessibleInterface *cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface *> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedColumnCount() const override;
  int selectedRowCount() const override;
  int columnCount() const override;
  int rowCount() const override;
  QList<int> selectedColumns() const override;
  QList<int> selectedRows() const override;
  bool isColumnSelected(int column) const override;
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int column) override;
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
  TStringGrid *Grid() const;

  // The cache: each cell's id, and the cells from the least recently asked
  // for to the most.
  mutable std::unordered_map<quint64, QAccessible::Id> ids_;
  mutable std::list<quint64> order_;
  mutable std::unordered_map<quint64, std::list<quint64>::iterator> places_;
};

// Makes QAccessible ask GridAccessible for every string grid; once per
// process, later calls do nothing.
void InstallGridAccessible();

// Tells a screen reader that the grid's current cell has the focus (the
// cell's focus event), when the grid has the focus and a current cell.
void AnnounceCurrentCell(TStringGrid *grid);
