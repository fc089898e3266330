#pragma once

// The header row of a grid as the column header view reads it: no rows, a
// section per column, and the texts of row 0.

#include <QAbstractTableModel>

class GridCells;

class GridHeaderModel : public QAbstractTableModel {
public:
  GridHeaderModel(const GridCells &cells, QObject *parent);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role) const override;

  // Column `col`'s text has changed.
  void TextChanged(int col);

private:
  const GridCells &cells_;
};
