#pragma once
// ListView1: the event list in report view. It offers what the window uses of a list view: clear the rows,
// add a row with its text, set a row's sub-item by row position (from 1) and sub-item number, switch sorting
// off, set a column's width in twips, choose the view and redraw. Operations that can fail return 0 or an
// error number with LastErrorDescription.
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace gantry {

// View values; only the report view shows columns.
inline constexpr int kListViewIcon = 0;
inline constexpr int kListViewSmallIcon = 1;
inline constexpr int kListViewList = 2;
inline constexpr int kListViewReport = 3;

// Error numbers of the list's operations.
inline constexpr int kListErrIndexOutOfBounds = 35600;
inline constexpr int kListErrInvalidValue = 380;

class EventListView : public QTreeWidget {
  Q_OBJECT

 public:
  // Columns with their header texts and widths in twips.
  EventListView(const QStringList& headers, const QList<int>& widthsTwips, QWidget* parent = nullptr);

  void ClearItems();
  // Adds a row at the end and returns its position, counted from 1.
  int AddItem(const QString& text);
  // Sub-item `subItem` (1 .. columns - 1) of the row at position `row` (from 1).
  [[nodiscard]] int SetSubItem(int row, int subItem, const QString& text);
  void SetSorted(bool sorted);
  [[nodiscard]] bool Sorted() const { return m_sorted; }
  [[nodiscard]] int SetColumnWidthTwips(int column, int twips);
  [[nodiscard]] int SetView(int view);
  [[nodiscard]] int View() const { return m_view; }
  void Refresh();

  // What the list shows: rows from 0, columns from 0 (0 is the row's text).
  [[nodiscard]] int ItemCount() const { return topLevelItemCount(); }
  [[nodiscard]] QString ItemText(int row, int column) const;

  [[nodiscard]] const QString& LastErrorDescription() const { return m_errorDescription; }

 private:
  int Fail(int number, const QString& description);

  bool m_sorted = false;
  int m_view = kListViewReport;
  QString m_errorDescription;
};

}  // namespace gantry
