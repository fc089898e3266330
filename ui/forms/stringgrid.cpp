/*
 * Draws and drives a table of text whose row 0 is the header and whose data rows start at 1.
 * GridCells holds the texts, GridSelection the chosen rectangles and a QHeaderView the column
 * widths, from which painting and hit tests both take their geometry. A new row count reaches
 * cells_ first and the view later, when Flush() or FlushAddedRows() copies it to shown_, the count
 * that painting, scroll ranges and key moves keep to. Mouse and keys move current_ and anchor_,
 * and a drag or Shift spans the last rectangle anew between the two.
 */
#include "ui/forms/stringgrid.h"

#include "ui/forms/contrast.h"
#include "ui/forms/form.h"
#include "ui/forms/formtexts.h"
#include "ui/forms/gridaccessible.h"
#include "ui/forms/gridcells.h"
#include "ui/forms/gridcopy.h"
#include "ui/forms/gridheadermodel.h"
#include "ui/forms/gridselection.h"
#include "ui/forms/memorybudget.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Every row, the header's too, has this height; the body scrolls by rows,
// so no pixel offset of a far row is ever needed.
constexpr int kRowHeight = 24;
// Holds both for a border the user drags and for the widths FitColumns() sets.
constexpr int kMinColumnWidth = 16;
constexpr int kAutoScrollMs = 50;

// Rounds down, for negative `a` too, where plain division rounds towards zero. With b = 24, -1 and
// -24 give -1 and -25 gives -2, so a point just above the body counts as the row above and not as
// the top row.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The grid's row scroll bar: a range that grows under a handle already at
// its least length, as a long walk's rows do, leaves every pixel as it was,
// and is not repainted. (A repaint of the bar costs about 0,4 ms: the style's
// fills are split over Qt's thread pool, which must wake.)
class SteadyScrollBar : public QScrollBar {
public:
  SteadyScrollBar(Qt::Orientation orientation, QWidget *parent)
      : QScrollBar(orientation, parent) {}

protected:
  void sliderChange(SliderChange change) override {
    // The new range is already set here, so Look() tells how the bar would be drawn now, and
    // painted_ how it was drawn last. At the end of the range, a growing range turns atMaximum
    // false, and the bar is repainted. An empty painted_ equals no look, so nothing is skipped
    // before the first paint or after a change of state.
    if (change == SliderRangeChange && painted_ == Look())
      return;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent *event) override {
    painted_ = Look();
    QScrollBar::paintEvent(event);
  }
  void changeEvent(QEvent *event) override {
    painted_.reset(); // a new style, palette or state: the look is the style's
    QScrollBar::changeEvent(event);
  }

private:
  // What the bar's pixels depend on beside its size and state: where the
  // handle lies, and whether each arrow is at its end.
  struct Looks {
    QRect handle;
    bool atMinimum = false, atMaximum = false;
    bool operator==(const Looks &) const = default;
  };
  Looks Look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                    QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
  }

  std::optional<Looks> painted_; // none since a change of state
};

} // namespace

// The cells must exist before the header model that refers to them and before borders_, which
// takes its size from their column count. borders_ holds each column's right edge as a share of
// the width, fitted_ the pixel widths of the last fit.
TStringGrid::TStringGrid(QWidget *parent, int colCount)
    : QAbstractScrollArea(parent),
      cells_(std::make_unique<GridCells>(colCount)),
      selection_(std::make_unique<GridSelection>()),
      headerModel_(new GridHeaderModel(*cells_, this)),
      header_(new QHeaderView(Qt::Horizontal, this)),
      borders_(std::size_t(cells_->Columns())), fitted_(borders_.size()),
      copyLimit_(GridCopy::DefaultMemoryLimit()) {
  InstallGridAccessible();
  header_->setModel(headerModel_);
  header_->setFocusPolicy(Qt::NoFocus);
  header_->setSectionsClickable(true);
  header_->setHighlightSections(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setMinimumSectionSize(kMinColumnWidth);
  // The last column takes what the others leave, so the header always
  // spans the grid.
  header_->setStretchLastSection(true);
  connect(header_, &QHeaderView::sectionPressed, this,
          &TStringGrid::ColumnPressed);
  connect(header_, &QHeaderView::sectionEntered, this,
          &TStringGrid::ColumnEntered);
  // Both a dragged border and FitColumns() end up here, since the header's total length sets the
  // horizontal range and each cell's place.
  connect(header_, &QHeaderView::sectionResized, this, [this] {
    UpdateScrollRanges();
    viewport()->update();
  });

  // Even columns at first.
  for (std::size_t col = 0; col < borders_.size(); ++col)
    borders_[col] = double(col + 1) / double(borders_.size());

  setFocusPolicy(Qt::WheelFocus);
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
  // Leaves a strip above the viewport free, into which UpdateGeometry() puts the header.
  setViewportMargins(0, kRowHeight, 0, 0);
  // The vertical bar counts rows and the horizontal one pixels, so their single steps have
  // different units.
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(kRowHeight);
}

// The header view and its model read the cells, which as a member would go
// before Qt deletes the grid's children: they go first.
TStringGrid::~TStringGrid() {
  delete header_;
  delete headerModel_;
}

int TStringGrid::ColCount() const { return cells_->Columns(); }
// Counts the header, so the data rows are 1 to RowCount() - 1.
int TStringGrid::RowCount() const { return cells_->Rows(); }

// Fewer rows take effect before this returns, since the view must not go on pointing at rows that
// are gone. More rows only queue a flush, so that a long run of additions does not update the view
// for each one.
void TStringGrid::SetRowCount(int rows) {
  const int before = cells_->Rows();
  cells_->SetRows(rows);
  const int now = cells_->Rows();
  if (now < before) {
    // Rows that go leave the view, the selection and the current cell at
    // once.
    ClampToRows();
    Flush();
  } else if (now > before && !flushQueued_) {
    // Added rows show by the next pass of the event loop at the latest;
    // one call waits at a time, however often rows come or Flush() runs.
    flushQueued_ = true;
    // With the grid as its context, the call is dropped if the grid is destroyed first. A flush in
    // the meantime clears flushQueued_, and the call then does nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (flushQueued_) // not flushed meanwhile
            Flush();
        },
        Qt::QueuedConnection);
  }
}

// A current cell or anchor below the last row moves up to it and keeps its column: with 5 rows
// left, header included, a cell in row 7 goes to row 4. With only the header left, a cell that was
// set becomes (-1, -1), which means none throughout the grid.
void TStringGrid::ClampToRows() {
  const int last = cells_->Rows() - 1;
  selection_->KeepRowsBelow(last + 1);
  for (QPoint *cell : {&current_, &anchor_})
    if (cell->y() > last)
      *cell = last >= 1 ? QPoint(cell->x(), last) : QPoint(-1, -1);
}

QString TStringGrid::Cells(int col, int row) const {
  return cells_->Text(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString &text) {
  // Where SetText() returns false, nothing is repainted. Row 0 is drawn by the header view, which
  // hears of a change through its model; the other rows are drawn by the viewport.
  if (!cells_->SetText(col, row, text))
    return;
  if (row == 0)
    headerModel_->TextChanged(col);
  else
    viewport()->update();
}

void TStringGrid::SetRowSource(const TGridRowSource *source) {
  cells_->SetSource(source);
  viewport()->update();
}

// Brings the view up to the rows that cells_ has now, and repaints the whole body even where the
// count is the same. RowsChanged() needs the old count, so shown_ is set after it.
void TStringGrid::Flush() {
  flushQueued_ = false;
  if (const int rows = cells_->Rows() - 1; rows != shown_) {
    RowsChanged(shown_, rows);
    shown_ = rows;
    UpdateScrollRanges();
  }
  viewport()->update();
}

// The cheaper flush for rows added at the end: rows already shown are taken as unchanged, and only
// the part below them is repainted. Use Flush() where their contents may have changed too.
void TStringGrid::FlushAddedRows() {
  flushQueued_ = false;
  const int before = shown_;
  const int rows = cells_->Rows() - 1;
  if (rows <= before) {
    if (rows < before)
      Flush(); // not an addition after all
    return;
  }
  RowsChanged(before, rows);
  shown_ = rows;
  UpdateScrollRanges(); // a scroll bar that shows resizes the view, in full
  // The first new row's top edge: with 5 rows shown before and row 1 on top, (6 - 1) * 24 = 120.
  // Where that lies below the viewport, no cell in sight has changed and the body is not
  // repainted.
  const int top = std::max(0, before + 1 - TopRow()) * RowHeight();
  if (top < viewport()->height())
    viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void TStringGrid::RowsChanged(int before, int now) {
  if (!QAccessible::isActive())
    return;
  // The event counts data rows from 0, without the header: growing from 5 to 8 rows reports 5 to
  // 7. Fewer rows are reported as a reset of the whole table.
  if (now > before) {
    QAccessibleTableModelChangeEvent added(
        this, QAccessibleTableModelChangeEvent::RowsInserted);
    added.setFirstRow(before);
    added.setLastRow(now - 1);
    QAccessible::updateAccessibility(&added);
  } else {
    QAccessibleTableModelChangeEvent reset(
        this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
  }
}

void TStringGrid::CurrentCellChanged() { AnnounceCurrentCell(this); }

QString TStringGrid::FullValue(int col, int row) const {
  return cells_->FullValue(col, row);
}

bool TStringGrid::IsSelected(int col, int row) const {
  return selection_->Contains(col, row);
}

int TStringGrid::StaleRows() const { return cells_->StaleRows(); }

// Rows 1 to StaleRows() get the note on a line before the detail, or alone where there is no
// detail. Other rows, and -1 for no cell, get the detail back unchanged.
QString TStringGrid::WithStaleNote(int row, const QString &detail) const {
  if (row < 1 || row > cells_->StaleRows())
    return detail;
  return detail.isEmpty() ? cells_->StaleNote()
                          : cells_->StaleNote() + '\n' + detail;
}

// Copying.

bool TStringGrid::VisitSelection(
    bool orWholeTable,
    const std::function<bool(const QStringList &cells)> &line) const {
  return GridCopy(*cells_, *selection_, orWholeTable).Visit(line);
}

GridCopyRange TStringGrid::CopiedRange() const {
  return GridCopy(*cells_, *selection_, false).Range();
}

// An empty selection with the whole-table flag set, so what the user has selected plays no part.
GridCopyRange TStringGrid::WholeRange() const {
  return GridCopy(*cells_, GridSelection(), true).Range();
}

bool TStringGrid::SelectsSeveralCells() const {
  // Two or more rectangles count as several cells whatever their size; a single one must cover
  // more than one cell.
  const std::vector<QRect> &rects = selection_->Rects();
  return rects.size() > 1 ||
         (rects.size() == 1 && rects[0].width() * rects[0].height() > 1);
}

QString TStringGrid::SelectedText() const {
  // The text and the pieces it is joined from must fit beside the window's
  // headroom: Qt holds the text on the clipboard afterwards.
  return GridCopy(*cells_, *selection_, false)
      .Text(std::min<qint64>(copyLimit_, SpareMemory()));
}

void TStringGrid::CopySelection() {
  if (selection_->IsEmpty())
    return;
  // An empty text leaves the clipboard as it was.
  if (const QString text = SelectedText(); !text.isEmpty())
    QGuiApplication::clipboard()->setText(text);
}

// Where copyCommand_ is set, it replaces CopySelection() altogether, for the key and the context
// menu alike.
void TStringGrid::Copy() {
  if (copyCommand_)
    copyCommand_();
  else
    CopySelection();
}

// Selection.

std::vector<QRect> TStringGrid::Selection() const {
  return selection_->Rects();
}

// `a` becomes the anchor and `b` the current cell, both moved into the table first: with 3 columns
// and 10 rows, (5, 40) becomes (2, 9). Without data rows nothing is added, though the old
// selection still goes unless `add` is set. The view does not scroll.
void TStringGrid::Select(QPoint a, QPoint b, bool add) {
  const int last = cells_->Rows() - 1;
  const auto clamp = [&](QPoint p) {
    // The upper bound for rows is kept at 1 or more, since std::clamp() is undefined where the
    // upper bound is below the lower.
    return QPoint(std::clamp(p.x(), 0, ColCount() - 1),
                  std::clamp(p.y(), 1, std::max(last, 1)));
  };
  if (!add)
    selection_->Clear();
  if (last >= 1) {
    selection_->Add(clamp(a), clamp(b));
    anchor_ = clamp(a);
    current_ = clamp(b);
  }
  viewport()->update();
}

void TStringGrid::selectAll() {
  const int last = cells_->Rows() - 1;
  if (last < 1)
    return;
  // current_ and anchor_ stay where they are, so the next arrow key moves on from the old current
  // cell.
  selection_->Set(QPoint(0, 1), QPoint(ColCount() - 1, last));
  viewport()->update();
}

void TStringGrid::clearSelection() {
  selection_->Clear();
  viewport()->update();
}

// `cell` must be a data cell of the table, as it is not checked here. Extending keeps the anchor
// and spans the last rectangle anew; where no anchor is set, it selects the one cell as a plain
// move does.
void TStringGrid::MoveTo(QPoint cell, bool extend) {
  current_ = cell;
  if (extend && anchor_.x() >= 0) {
    selection_->ExtendLast(anchor_, cell);
  } else {
    selection_->Set(cell, cell);
    anchor_ = cell;
  }
  ScrollTo(cell);
  viewport()->update();
  CurrentCellChanged();
}

void TStringGrid::Command(const std::function<void()> &command) {
  if (auto *form = qobject_cast<TForm *>(window()))
    form->Handle(command);
  else
    command();
}

void TStringGrid::ScrollTo(QPoint cell) {
  QScrollBar *rows = verticalScrollBar();
  // Scrolls no further than needed to bring the row fully into sight. With 10 rows in sight from
  // the top, row 15 has index 14, and the bar goes to 14 - 10 + 1 = 5, which shows rows 6 to 15.
  const int index = cell.y() - 1, inSight = FullRowsInSight();
  if (index < rows->value())
    rows->setValue(index);
  else if (index >= rows->value() + inSight)
    rows->setValue(index - inSight + 1);

  QScrollBar *pixels = horizontalScrollBar();
  const int left = header_->sectionPosition(cell.x());
  const int right = left + header_->sectionSize(cell.x());
  const int width = viewport()->width();
  if (left < pixels->value())
    pixels->setValue(left);
  else if (right > pixels->value() + width)
    pixels->setValue(std::min(left, right - width));
}

// The header takes no focus itself, so the grid takes it here for the keys that follow. Control
// adds the column to the selection, Shift extends from the anchor's column, and a plain press
// selects the column alone.
void TStringGrid::ColumnPressed(int col) {
  setFocus(Qt::MouseFocusReason);
  const int last = cells_->Rows() - 1;
  if (last < 1 || col < 0)
    return;
  const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
  if (keys & Qt::ShiftModifier && anchor_.x() >= 0) {
    ColumnEntered(col); // from the anchor's column to this one
    return;
  }
  const QPoint top(col, 1), bottom(col, last);
  if (keys & Qt::ControlModifier)
    selection_->Add(top, bottom);
  else
    selection_->Set(top, bottom);
  anchor_ = top;
  // The current cell goes to the top row in sight and not to row 1, so that the next arrow key
  // does not scroll far away.
  current_ = QPoint(col, TopRow());
  viewport()->update();
  CurrentCellChanged();
}

// Also runs while a press is dragged across the header. Only the anchor's column counts here: the
// rectangle starts at row 1 whatever row the anchor is in, so whole columns are selected.
void TStringGrid::ColumnEntered(int col) {
  const int last = cells_->Rows() - 1;
  if (last < 1 || col < 0 || anchor_.x() < 0)
    return;
  selection_->ExtendLast(QPoint(anchor_.x(), 1), QPoint(col, last));
  current_ = QPoint(col, TopRow());
  viewport()->update();
}

// Geometry.

int TStringGrid::RowHeight() const { return kRowHeight; }

// The scroll bar's value is the number of data rows above the view: value 0 puts row 1 on top.
int TStringGrid::TopRow() const { return verticalScrollBar()->value() + 1; }

int TStringGrid::FullRowsInSight() const {
  // At least 1 even in a very low view, so that the page keys still move. A height of 250 gives
  // 10, and the 10 pixels left over show part of an eleventh row.
  return std::max(1, viewport()->height() / RowHeight());
}

QRect TStringGrid::CellRect(int col, int row) const {
  // An index equal to FullRowsInSight() is let through, as it is the row cut off by the lower
  // edge. Cells outside the view's rows or the table give an empty rectangle.
  const int index = row - TopRow();
  if (col < 0 || col >= ColCount() || row < 1 || row > shown_ || index < 0 ||
      index > FullRowsInSight())
    return {};
  // A cell keeps its right and bottom pixel for the grid lines.
  return QRect(header_->sectionViewportPosition(col), index * RowHeight(),
               header_->sectionSize(col) - 1, RowHeight() - 1);
}

// With `clamp` a point outside gives the nearest column and row, as a drag needs, and the row may
// then lie out of sight. Without it such a point gives (-1, -1). With no rows shown the answer is
// (-1, -1) either way.
QPoint TStringGrid::CellAt(QPoint pos, bool clamp) const {
  if (shown_ == 0)
    return {-1, -1};
  int col = header_->logicalIndexAt(pos.x());
  const qint64 row =
      qint64(TopRow()) + FloorDiv(pos.y(), RowHeight()); // far rows: no int
  if (!clamp && (col < 0 || pos.y() < 0 || row > shown_))
    return {-1, -1};
  if (col < 0)
    col = pos.x() < header_->sectionViewportPosition(0) ? 0 : ColCount() - 1;
  return {col, int(std::clamp<qint64>(row, 1, shown_))};
}

void TStringGrid::resizeEvent(QResizeEvent *) { UpdateGeometry(); }

void TStringGrid::changeEvent(QEvent *event) {
  if (event->type() == QEvent::FontChange ||
      event->type() == QEvent::StyleChange)
    UpdateGeometry();
  QAbstractScrollArea::changeEvent(event);
}

void TStringGrid::UpdateGeometry() {
  const QRect body = viewport()->geometry();
  header_->setGeometry(body.left(), body.top() - kRowHeight, body.width(),
                       kRowHeight);
  // The columns come first, because the horizontal range is taken from the header's length.
  FitColumns();
  UpdateScrollRanges();
}

// Spreads the columns over a new width by their shares. Widths 100, 100, 100 of 300 with the first
// dragged to 150 give borders at 1/2 and 5/6, so at a width of 600 the columns become 300, 200 and
// 100. An unchanged width returns early and leaves dragged borders alone.
void TStringGrid::FitColumns() {
  const int width = viewport()->width();
  if (width <= 0 || width == fitWidth_)
    return;
  const int last = ColCount() - 1;
  // Borders dragged since the last fit: the columns keep their new shares.
  // (The last column only ever takes what the others leave.)
  bool dragged = false;
  for (int col = 0; col < last; ++col)
    dragged |= header_->sectionSize(col) != fitted_[std::size_t(col)];
  // The shares are taken against the width of the last fit, which the present sizes belong to.
  // Before the first fit there is no such width, and the even shares stand.
  if (dragged && fitWidth_ > 0) {
    int right = 0;
    for (int col = 0; col < last; ++col) {
      right += header_->sectionSize(col);
      borders_[std::size_t(col)] = double(right) / fitWidth_;
    }
  }
  // The borders are placed, not the widths, so that roundings do not add
  // up.
  int left = 0;
  // For three even columns in a width of 100 the borders fall at 33, 67 and 100, so the widths are
  // 33, 34 and 33 and add up exactly. A column raised to the minimum pushes `left` on, and the
  // next ones give up the difference as far as they can; beyond that the header grows wider than
  // the view and scrolls.
  for (int col = 0; col <= last; ++col) {
    const int right =
        col == last ? width
                    : int(std::lround(borders_[std::size_t(col)] * width));
    header_->resizeSection(col, std::max(right - left, kMinColumnWidth));
    // Reads back the size the header really took, since the next fit compares against it to tell
    // whether a border was dragged.
    fitted_[std::size_t(col)] = header_->sectionSize(col);
    left += fitted_[std::size_t(col)];
  }
  fitWidth_ = width;
}

void TStringGrid::UpdateScrollRanges() {
  const int inSight = FullRowsInSight();
  verticalScrollBar()->setPageStep(inSight);
  // The last value puts the last row at the bottom: 100 rows with 10 in sight give 0 to 90, and at
  // 90 the rows 91 to 100 show. These are rows; the horizontal range below is in pixels.
  verticalScrollBar()->setRange(0, std::max(0, shown_ - inSight));
  const int width = viewport()->width();
  horizontalScrollBar()->setPageStep(width);
  horizontalScrollBar()->setRange(0, std::max(0, header_->length() - width));
}

// The distances are ignored, as the vertical one counts rows and not pixels. The header's offset
// shifts the columns for CellRect() and the grid lines too, so it must be set before the repaint.
void TStringGrid::scrollContentsBy(int, int) {
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

// Painting.

QString TStringGrid::ElidedText(int col, int row) const {
  // Takes off the margin on both sides and the pixel of the grid line: with a metric of 2, a
  // column of 100 leaves 100 - 1 - 6 = 93 for the text. ShowTip() relies on this cut to tell
  // whether a text is shown whole.
  const int margin =
      style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int width = header_->sectionSize(col) - 1 - 2 * margin;
  return fontMetrics().elidedText(cells_->Text(col, row), Qt::ElideRight,
                                  std::max(width, 0));
}

QString TStringGrid::ShownText(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 1 || row > shown_)
    return {};
  return ElidedText(col, row);
}

QPalette TStringGrid::CellPalette() const {
  // Readable on any palette: the muted text of stale rows on the base, a
  // selected cell's text on the highlight.
  QPalette cells = palette();
  const QColor base = viewport()->palette().color(QPalette::Base);
  cells.setColor(
      QPalette::Disabled, QPalette::Text,
      Readable(cells.color(QPalette::Disabled, QPalette::Text), base));
  for (const auto group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    cells.setColor(group, QPalette::HighlightedText,
                   Readable(cells.color(group, QPalette::HighlightedText),
                            cells.color(group, QPalette::Highlight)));
  return cells;
}

// What all cells share, built once for a paint and passed from cell to cell.
QStyleOptionViewItem TStringGrid::CellOption() const {
  QStyleOptionViewItem option;
  option.initFrom(this);
  // initFrom() takes these from the whole grid; left in, every cell would be drawn as focused or
  // under the mouse. PaintCell() sets the focus for the one current cell.
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.font = font();
  option.fontMetrics = fontMetrics();
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.textElideMode = Qt::ElideRight;
  option.features = QStyleOptionViewItem::HasDisplay;
  option.showDecorationSelected = true; // a selected cell is filled whole
  option.widget = this;
  option.palette = CellPalette();
  return option;
}

void TStringGrid::PaintCell(QPainter &painter, QStyleOptionViewItem &option,
                            int col, int row) const {
  // The option is shared, so its state is put back at the end; otherwise one selected or stale
  // cell would mark those painted after it.
  const QStyle::State plain = option.state;
  option.rect = CellRect(col, row);
  option.text = ElidedText(col, row);
  if (row <= cells_->StaleRows()) // not data: drawn as disabled text is
    option.state &= ~QStyle::State_Enabled;
  if (selection_->Contains(col, row))
    option.state |= QStyle::State_Selected;
  if (hasFocus() && current_ == QPoint(col, row))
    option.state |= QStyle::State_HasFocus;
  style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
  option.state = plain;
}

void TStringGrid::PaintGridLines(QPainter &painter, int firstRow,
                                 int lastRow) const {
  const QStyleOptionViewItem option = CellOption();
  painter.setPen(QColor::fromRgba(static_cast<QRgb>(
      style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))));
  // The lines run in the pixels CellRect() leaves free: the top row's cells cover y 0 to 22, and
  // its line is at 23. They end at the last column and the last painted row, so the space beyond
  // stays empty.
  const int right = header_->length() - header_->offset() - 1;
  const int bottom = (lastRow - TopRow() + 1) * RowHeight() - 1;
  for (int row = firstRow; row <= lastRow; ++row) {
    const int y = (row - TopRow() + 1) * RowHeight() - 1;
    painter.drawLine(0, y, right, y);
  }
  for (int col = 0; col < ColCount(); ++col) {
    const int x =
        header_->sectionViewportPosition(col) + header_->sectionSize(col) - 1;
    painter.drawLine(x, 0, x, bottom);
  }
}

void TStringGrid::paintEvent(QPaintEvent *event) {
  if (shown_ == 0)
    return;
  QPainter painter(viewport());
  const QRect area = event->rect();
  // Only rows that touch the damaged area are drawn: an area starting at y = 50 begins two rows
  // below the top one, as 50 / 24 is 2. An area wholly below the last row leaves nothing to draw.
  const int firstRow = TopRow() + std::max(0, area.top()) / RowHeight();
  const int lastRow =
      std::min(shown_, TopRow() + std::max(0, area.bottom()) / RowHeight());
  if (firstRow > lastRow)
    return;
  QStyleOptionViewItem option = CellOption();
  for (int row = firstRow; row <= lastRow; ++row)
    for (int col = 0; col < ColCount(); ++col)
      PaintCell(painter, option, col, row);
  PaintGridLines(painter, firstRow, lastRow);
}

// Input.

bool TStringGrid::viewportEvent(QEvent *event) {
  // A scroll area gets its viewport's tooltip events here. The event counts as handled even where
  // ShowTip() finds nothing to say.
  if (event->type() == QEvent::ToolTip) {
    ShowTip(static_cast<QHelpEvent *>(event));
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TStringGrid::ShowTip(QHelpEvent *event) {
  const QPoint cell = CellAt(event->pos(), false);
  QString tip = cells_->FullValue(cell.x(), cell.y());
  // A written text has no full value behind it; cut short, it is its own.
  if (tip.isEmpty() &&
      ShownText(cell.x(), cell.y()) != Cells(cell.x(), cell.y()))
    tip = Cells(cell.x(), cell.y());
  tip = WithStaleNote(cell.y(), tip);
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return;
  }
  // The cell's rectangle goes along so that the tip closes once the mouse leaves the cell.
  QToolTip::showText(event->globalPos(), tip, viewport(),
                     CellRect(cell.x(), cell.y()));
}

void TStringGrid::mousePressEvent(QMouseEvent *event) {
  if (!hasFocus())
    setFocus(Qt::MouseFocusReason);
  const QPoint cell = CellAt(event->position().toPoint(), false);
  const Qt::KeyboardModifiers keys = event->modifiers();
  // A plain click on the empty part clears the selection; with Control or Shift held it is kept.
  if (cell.x() < 0) {
    if (!(keys & (Qt::ControlModifier | Qt::ShiftModifier)))
      clearSelection();
    return;
  }
  if (event->button() == Qt::RightButton) {
    // The menu works on what is selected; a click outside it selects anew.
    if (!selection_->Contains(cell.x(), cell.y()))
      MoveTo(cell, false);
    return;
  }
  if (event->button() != Qt::LeftButton)
    return;
  dragging_ = true;
  // Shift keeps the anchor and spans the last rectangle anew. Control moves the anchor and
  // switches the one cell on or off. A plain click starts over with that cell.
  if (keys & Qt::ShiftModifier && anchor_.x() >= 0) {
    selection_->ExtendLast(anchor_, cell);
  } else if (keys & Qt::ControlModifier) {
    anchor_ = cell;
    if (selection_->Contains(cell.x(), cell.y())) {
      selection_->Remove(cell);
      // A drag would stretch the last rectangle, which is not the cell just taken out, so none
      // begins here.
      dragging_ = false;
    } else {
      selection_->Add(cell, cell);
    }
  } else {
    selection_->Set(cell, cell);
    anchor_ = cell;
  }
  current_ = cell;
  viewport()->update();
  CurrentCellChanged();
}

void TStringGrid::mouseMoveEvent(QMouseEvent *event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton))
    return;
  // Kept for the timer: a mouse held still outside the view sends no more moves, yet scrolling
  // must go on. Back inside, the timer stops.
  dragPos_ = event->position().toPoint();
  if (viewport()->rect().contains(dragPos_))
    autoScroll_.stop();
  else if (!autoScroll_.isActive())
    autoScroll_.start(kAutoScrollMs, this);
  DragTo(dragPos_);
}

void TStringGrid::DragTo(QPoint pos) {
  // Clamped, so (-1, -1) can only mean that no rows are shown. Screen readers are not told of the
  // current cell at each step of a drag.
  const QPoint cell = CellAt(pos, true);
  if (cell.x() < 0 || anchor_.x() < 0)
    return;
  current_ = cell;
  selection_->ExtendLast(anchor_, cell);
  viewport()->update();
}

void TStringGrid::timerEvent(QTimerEvent *event) {
  if (event->timerId() != autoScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  // Past an edge, a held drag scrolls on a row (or a column step) at a
  // time.
  const QRect sight = viewport()->rect();
  QScrollBar *rows = verticalScrollBar(), *pixels = horizontalScrollBar();
  if (dragPos_.y() < sight.top())
    rows->setValue(rows->value() - 1);
  else if (dragPos_.y() > sight.bottom())
    rows->setValue(rows->value() + 1);
  if (dragPos_.x() < sight.left())
    pixels->setValue(pixels->value() - pixels->singleStep());
  else if (dragPos_.x() > sight.right())
    pixels->setValue(pixels->value() + pixels->singleStep());
  // After the scroll, the point is pulled back to the edge of the viewport, so that the selection
  // follows to the row or column now there.
  DragTo(QPoint(std::clamp(dragPos_.x(), 0, sight.right()),
                std::clamp(dragPos_.y(), 0, sight.bottom())));
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *) {
  dragging_ = false;
  autoScroll_.stop();
}

void TStringGrid::keyPressEvent(QKeyEvent *event) {
  // Copy and select-all come before the test for rows, so they are taken by the grid even when it
  // is empty.
  if (event == QKeySequence::Copy) {
    event->accept();
    Command([this] { Copy(); });
    return;
  }
  if (event == QKeySequence::SelectAll) {
    event->accept();
    selectAll();
    return;
  }
  if (shown_ == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // With no current cell the keys start from the first column of the top row in sight. Down then
  // goes to the row after it.
  QPoint cell = current_.x() >= 0 ? current_ : QPoint(0, TopRow());
  const bool control = event->modifiers() & Qt::ControlModifier;
  const int lastCol = ColCount() - 1, page = FullRowsInSight();
  switch (event->key()) {
  case Qt::Key_Up:
    cell.ry() -= 1;
    break;
  case Qt::Key_Down:
    cell.ry() += 1;
    break;
  case Qt::Key_Left:
    cell.rx() -= 1;
    break;
  case Qt::Key_Right:
    cell.rx() += 1;
    break;
  case Qt::Key_PageUp:
    cell.ry() -= page;
    break;
  case Qt::Key_PageDown:
    // Added up in 64 bits, since a far row plus a page could exceed an int. The other moves may
    // leave the table here, and the clamp after the switch brings them back.
    cell.ry() = int(std::min<qint64>(qint64(cell.y()) + page, shown_));
    break;
  case Qt::Key_Home:
    cell = QPoint(0, control ? 1 : cell.y());
    break;
  case Qt::Key_End:
    cell = QPoint(lastCol, control ? shown_ : cell.y());
    break;
  default:
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
  // Needs at least one shown row, which the test above ensures. Left in the first column and Right
  // in the last stay in their row and do not wrap.
  cell =
      QPoint(std::clamp(cell.x(), 0, lastCol), std::clamp(cell.y(), 1, shown_));
  MoveTo(cell, event->modifiers() & Qt::ShiftModifier);
}

void TStringGrid::focusInEvent(QFocusEvent *event) {
  // Gives the keyboard a visible starting cell without selecting it.
  if (current_.x() < 0 && shown_ > 0)
    current_ = QPoint(0, TopRow());
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
  // The grid's own focus event follows this one: the current cell is told
  // after it.
  QMetaObject::invokeMethod(this, &TStringGrid::CurrentCellChanged,
                            Qt::QueuedConnection);
}

void TStringGrid::focusOutEvent(QFocusEvent *event) {
  // Repaints so that the focus mark on the current cell goes, as PaintCell() draws it only while
  // the grid has focus.
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent *event) {
  // exec() returns only once the menu is closed, so the menu can live on the stack. A right press
  // has already settled the selection in mousePressEvent(). Actions added to the grid from outside
  // follow the copy entry.
  QMenu menu(this);
  QAction *copy = menu.addAction(formtext::kCopy, this,
                                 [this] { Command([this] { Copy(); }); });
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(!selection_->IsEmpty());
  menu.addActions(actions());
  menu.exec(event->globalPos());
}
