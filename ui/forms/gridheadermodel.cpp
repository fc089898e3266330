/*
 * Gives a column header view its section count and titles straight from the grid's cells, keeping
 * no copy of them, so a changed title needs TextChanged to make the view read it again.
 */
#include "ui/forms/gridheadermodel.h"

#include "ui/forms/gridcells.h"

GridHeaderModel::GridHeaderModel(const GridCells &cells, QObject *parent)
    : QAbstractTableModel(parent), cells_(cells) {}

int GridHeaderModel::rowCount(const QModelIndex &) const { return 0; }

int GridHeaderModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : cells_.Columns();
}

QVariant GridHeaderModel::data(const QModelIndex &, int) const { return {}; }

QVariant GridHeaderModel::headerData(int section, Qt::Orientation orientation,
                                     int role) const {
  // Checked before the cell is read, so Text is never asked for a column outside the grid.
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= cells_.Columns())
    return {};
  if (role == Qt::DisplayRole)
    return cells_.Text(section, 0);
  return {};
}

void GridHeaderModel::TextChanged(int col) {
  emit headerDataChanged(Qt::Horizontal, col, col);
}
