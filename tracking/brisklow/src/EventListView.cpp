/*
 * Wraps a QTreeWidget as a flat report list whose rows cannot be expanded. A row is added by its
 * first-column text and then filled by sub-item. Positions count from 1 in the setters but from 0
 * in ItemText. Widths are given in twips and turned into pixels. The setters that check their
 * input return 0 or an error number and keep the description for LastErrorDescription.
 */
#include "brisklow/EventListView.h"

#include <QHeaderView>
#include <QScrollBar>

#include "support/Twips.h"

namespace gantry {

// A column gets a width only when it has both a header and a width; extra widths are ignored, and
// any column without a width keeps Qt's default.
EventListView::EventListView(const QStringList& headers, const QList<int>& widthsTwips, QWidget* parent)
    : QTreeWidget(parent) {
  setColumnCount(static_cast<int>(headers.size()));
  setHeaderLabels(headers);
  for (int column = 0; column < widthsTwips.size() && column < headers.size(); ++column) {
    setColumnWidth(column, TwipsToPixels(widthsTwips[column]));
  }
  // Without stretching, the last column keeps its set width instead of filling the rest of the
  // header.
  header()->setStretchLastSection(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSortingEnabled(false);
}

void EventListView::ClearItems() {
  clear();
  // The header keeps its scroll position when the rows go: new rows are seen from the first column.
  horizontalScrollBar()->setValue(0);
}

// With sorting on, the list is sorted again after each add, so the position returned is where the
// row ended up: adding "A" to "B", "C" returns 1.
int EventListView::AddItem(const QString& text) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  addTopLevelItem(item);
  if (m_sorted) sortItems(0, Qt::AscendingOrder);
  return indexOfTopLevelItem(item) + 1;
}

// Row 1 is index 0; sub-item 0 is refused because it is the row's own text, which AddItem sets.
int EventListView::SetSubItem(int row, int subItem, const QString& text) {
  if (row < 1 || row > topLevelItemCount()) return Fail(kListErrIndexOutOfBounds, QStringLiteral("Index out of bounds"));
  if (subItem < 1 || subItem >= columnCount()) return Fail(kListErrInvalidValue, QStringLiteral("Invalid property value"));
  topLevelItem(row - 1)->setText(subItem, text);
  return 0;
}

void EventListView::SetSorted(bool sorted) {
  m_sorted = sorted;
  if (sorted) sortItems(0, Qt::AscendingOrder);
}

int EventListView::SetColumnWidthTwips(int column, int twips) {
  if (column < 0 || column >= columnCount()) return Fail(kListErrIndexOutOfBounds, QStringLiteral("Index out of bounds"));
  // A width of 0 is accepted; only negative twips fail.
  if (twips < 0) return Fail(kListErrInvalidValue, QStringLiteral("Invalid property value"));
  setColumnWidth(column, TwipsToPixels(twips));
  return 0;
}


int EventListView::SetView(int view) {
  if (view < kListViewIcon || view > kListViewReport) return Fail(kListErrInvalidValue, QStringLiteral("Invalid property value"));
  m_view = view;
  // Rows are always shown with their columns; the header line belongs to the report view.
  setHeaderHidden(view != kListViewReport);
  return 0;
}

void EventListView::Refresh() { viewport()->update(); }

// Unlike SetSubItem, row is counted from 0 here; a row out of range gives an empty string rather
// than an error.
QString EventListView::ItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item == nullptr ? QString() : item->text(column);
}

// Success never clears the description, so it keeps the text of the last failure.
int EventListView::Fail(int number, const QString& description) {
  m_errorDescription = description;
  return number;
}

}  // namespace gantry
