#pragma once
// The read-only grid the postage windows show: a caption over a table bound to a recordset. Binding copies the
// recordset's visible rows, so closing or replacing the recordset afterwards cannot leave the grid reading
// freed rows. Columns are found by field name; widths are in twips. Operations return 0 or an error number
// with LastErrorDescription, like the recordset's.
#include "support/Recordset.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QTableView;

namespace gantry {

class RecordsetTableModel;

// Column alignment values.
inline constexpr int kAlignDefault = 0;
inline constexpr int kAlignLeft = 1;
inline constexpr int kAlignCenter = 2;
inline constexpr int kAlignRight = 3;
// Scroll-bar settings.
inline constexpr int kScrollNone = 0;
inline constexpr int kScrollHorizontal = 1;
inline constexpr int kScrollVertical = 2;
inline constexpr int kScrollBoth = 3;
inline constexpr int kScrollAutomatic = 4;

class DataGrid : public QWidget {
  Q_OBJECT

 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  // Binds to the visible rows of `rs` (a copy); nullptr unbinds. A closed recordset is refused. Column
  // formats, alignment, hidden flags and widths start afresh with each binding, and the grid shows the new rows
  // from the first row and the first column, wherever the user had scrolled the old ones.
  [[nodiscard]] int SetDataSource(const Recordset* rs);

  // Plain text; an empty caption hides the caption bar. A caption wider than the grid is shown whole, in a
  // smaller font or on two lines.
  void SetCaption(const QString& caption);
  [[nodiscard]] QString Caption() const;
  // While redraw is off the grid does not repaint.
  void SetRedraw(bool on);
  [[nodiscard]] bool Redraw() const { return m_redraw; }

  // "####0.00" or "##0": numeric text is shown in that format; other text ("n/a") as it stands.
  [[nodiscard]] int SetColumnFormat(const QString& field, const QString& format);
  [[nodiscard]] int SetColumnAlignment(const QString& field, int alignment);
  [[nodiscard]] int SetColumnHidden(const QString& field, bool hidden);
  [[nodiscard]] int SetColumnWidth(const QString& field, double twips);
  [[nodiscard]] bool IsColumnHidden(const QString& field) const;
  [[nodiscard]] double ColumnWidth(const QString& field) const;  // twips; -1 for an unknown field
  // The width the columns share (inside the frame), in twips.
  [[nodiscard]] double VisibleWidth() const;

  // Look.
  void SetBackColor(const QColor& color);  // the area around and behind the rows
  void SetRowColor(const QColor& color);   // the cells' background
  void SetHeaderBold(bool bold);
  void SetBorderStyle(int style);  // 0 none, 1 single line
  void SetScrollBars(int setting);

  // What the grid shows, for the windows' tests.
  [[nodiscard]] int RowCount() const;
  [[nodiscard]] QString FieldName(int column) const;
  [[nodiscard]] QString CellText(int row, const QString& field) const;  // as displayed
  [[nodiscard]] Qt::Alignment CellAlignment(int row, const QString& field) const;
  [[nodiscard]] QTableView* Table() const { return m_table; }

  [[nodiscard]] int LastErrorNumber() const { return m_errorNumber; }
  [[nodiscard]] const QString& LastErrorDescription() const { return m_errorDescription; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FitCaption();
  int Column(const QString& field);
  int Fail(int number, const QString& description);

  QLabel* m_caption = nullptr;
  QTableView* m_table = nullptr;
  RecordsetTableModel* m_model = nullptr;
  bool m_redraw = true;
  int m_errorNumber = 0;
  QString m_errorDescription;
};

// Formats numeric `text` by a "#"/"0" picture with an optional decimal point ("####0.00", "##0"), rounding
// half away from zero; text that is not a number comes back unchanged.
[[nodiscard]] QString FormatNumberText(const QString& text, const QString& picture);

}  // namespace gantry
