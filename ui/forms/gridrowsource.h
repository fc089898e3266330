#pragma once

// The one hook by which a string grid shows rows it does not store as text:
// a source that holds its rows compactly and writes a cell's text only when
// the grid asks for it. Data row 0 of a source is grid row 1, below the
// fixed header row.

#include <QString>

#include <string>

class TGridRowSource {
public:
  virtual ~TGridRowSource() = default;

  // How many data rows the source holds now.
  virtual int RowCount() const = 0;
  // The text of a cell as the grid shows it; row < RowCount().
  virtual QString CellText(int col, int row) const = 0;
  // The full value behind a cell, for its tooltip.
  virtual QString FullValue(int col, int row) const = 0;
  // Non-empty while every row the source holds is stale, left from an
  // earlier fill and shown for reference only: the grid paints such rows
  // muted, starts their tooltips with this note, and copies take none of
  // them.
  virtual QString StaleNote() const { return {}; }

  // The same text as CellText, appended to `out`, for copies and saving:
  // where CellText may leave a text empty rather than fail a paint, this
  // throws (std::bad_alloc) rather than give a cell short. A source may
  // write it without a QString of its own per cell.
  virtual void AppendCellText(int col, int row, std::u16string &out) const;
};

// Appends the UTF-16 units of `text` to `out`.
inline void AppendUtf16(const QString &text, std::u16string &out) {
  out.append(reinterpret_cast<const char16_t *>(text.constData()),
             static_cast<std::size_t>(text.size()));
}

inline void TGridRowSource::AppendCellText(int col, int row,
                                           std::u16string &out) const {
  AppendUtf16(CellText(col, row), out);
}
