/*
 * Shows a recordset in a read-only table under an optional caption, for callers that address
 * columns by field name. SetDataSource copies an open recordset's snapshot into the table model,
 * and every column setter first turns the field name into a column through the model, ignoring
 * case. A setter returns 0 on success; on failure it records a number and text through Fail and
 * returns that number. Formats and alignments live in the model and are reset on each binding,
 * while widths and hidden flags are set on the view. The caption's font is refitted whenever its
 * text, the grid's width or the grid's font changes.
 */
#include "support/DataGrid.h"

#include "support/FitText.h"
#include "support/Twips.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace gantry {

// The grid's own copy of the bound rows, with each column's display format and alignment.
class RecordsetTableModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Each binding replaces the snapshot and resets every column to no format and the default
  // alignment, so column settings must be applied again after a new data source. The reset
  // brackets make the view drop every cached row and column.
  void Bind(RecordsetSnapshot snapshot) {
    beginResetModel();
    m_data = std::move(snapshot);
    m_formats.assign(m_data.fields.size(), QString());
    m_alignments.assign(m_data.fields.size(), kAlignDefault);
    endResetModel();
  }
  // Names are compared without regard to case, and with duplicate field names the first column
  // wins; -1 means no such field.
  [[nodiscard]] int FieldColumn(const QString& name) const {
    for (std::size_t i = 0; i < m_data.fields.size(); ++i)
      if (m_data.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
  }
  // An index out of range gives an empty name rather than touching the fields vector.
  [[nodiscard]] QString FieldName(int column) const {
    return column >= 0 && column < columnCount() ? m_data.fields[static_cast<std::size_t>(column)].name : QString();
  }
  // These setters do not check the column; DataGrid only passes columns that Column has already
  // found, which are never negative.
  void SetFormat(int column, const QString& format) { m_formats[static_cast<std::size_t>(column)] = format; Changed(column); }
  void SetAlignment(int column, int alignment) { m_alignments[static_cast<std::size_t>(column)] = alignment; Changed(column); }
  // The colour applies to every cell at once, and an invalid colour gives no background, so the
  // view's own base shows again. With no rows there is nothing to repaint and no signal is sent.
  void SetRowColor(const QColor& color) {
    m_rowColor = color;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }

  // A valid parent asks for children of a cell, and a flat table has none.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_data.rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_data.fields.size());
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  // Out-of-range indexes get an empty variant, which is also what CellText and CellAlignment rely
  // on for an unknown field or row. A null value shows as empty text, and the picture is applied
  // only when the column has one.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
      case Qt::DisplayRole: {
        const QVariant& value = m_data.rows[static_cast<std::size_t>(index.row())][column];
        const QString text = value.isNull() ? QString() : value.toString();
        return m_formats[column].isEmpty() ? text : FormatNumberText(text, m_formats[column]);
      }
      case Qt::TextAlignmentRole: return QVariant::fromValue(Alignment(m_alignments[column]) | Qt::AlignVCenter);
      case Qt::BackgroundRole: return m_rowColor.isValid() ? QVariant(m_rowColor) : QVariant();
      default: return {};
    }
  }
  // Only the horizontal header shows field names; the vertical one is hidden by the constructor.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return FieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

  // Any value other than centre or right, the default included, is shown left-aligned.
  static Qt::Alignment Alignment(int value) {
    switch (value) {
      case kAlignCenter: return Qt::AlignHCenter;
      case kAlignRight: return Qt::AlignRight;
      default: return Qt::AlignLeft;
    }
  }

 private:
  // Only the cells of the one column are reported as changed.
  void Changed(int column) {
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
  }

  RecordsetSnapshot m_data;
  std::vector<QString> m_formats;
  std::vector<int> m_alignments;
  QColor m_rowColor;
};

// The caption stays hidden until a non-empty caption is set. The object names let tests and
// layouts find the label and the table. Sorting stays off so rows keep the recordset's order, and
// the model is parented to the grid, which deletes it.
DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_caption = new QLabel(this);
  m_caption->setObjectName(QStringLiteral("caption"));
  m_caption->setTextFormat(Qt::PlainText);
  m_caption->setAlignment(Qt::AlignCenter);
  m_caption->hide();
  m_table = new QTableView(this);
  m_table->setObjectName(QStringLiteral("table"));
  m_model = new RecordsetTableModel(this);
  m_table->setModel(m_model);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->verticalHeader()->hide();
  m_table->setSortingEnabled(false);
  layout->addWidget(m_caption);
  layout->addWidget(m_table, 1);
}

DataGrid::~DataGrid() = default;

// Returning the number lets callers write return Fail(...). Nothing clears these fields on
// success, so they hold the last failure.
int DataGrid::Fail(int number, const QString& description) {
  m_errorNumber = number;
  m_errorDescription = description;
  return number;
}

// A missing field is recorded as an error here, so setters only need to check for a negative
// column.
int DataGrid::Column(const QString& field) {
  const int column = m_model->FieldColumn(field);
  if (column < 0) Fail(kRsErrFieldNotFound, QStringLiteral("The grid has no column named \"%1\".").arg(field));
  return column;
}

// A closed recordset fails before anything changes, leaving the old rows shown, while a null one
// binds an empty snapshot and clears the grid. Hidden flags belong to column positions, so every
// column is unhidden before the bind. Otherwise a new field at the same position would start
// hidden.
int DataGrid::SetDataSource(const Recordset* rs) {
  if (rs != nullptr && rs->State() != Recordset::kStateOpen)
    return Fail(kRsErrClosed, QStringLiteral("A closed recordset cannot be shown in the grid."));
  for (int column = 0; column < m_model->columnCount(); ++column) m_table->setColumnHidden(column, false);
  m_model->Bind(rs != nullptr ? rs->Snapshot() : RecordsetSnapshot{});
  // The view keeps its scroll position across a model reset: new rows would show from wherever the user scrolled
  // the old ones, with the first (the cheapest) out of sight. A new binding is seen from its first row and column.
  m_table->verticalScrollBar()->setValue(0);
  m_table->horizontalScrollBar()->setValue(0);
  return 0;
}

// An empty caption hides the label, so the table takes the whole height.
void DataGrid::SetCaption(const QString& caption) {
  m_caption->setText(caption);
  m_caption->setVisible(!caption.isEmpty());
  FitCaption();
}

void DataGrid::FitCaption() {
  // A caption wider than the grid is never cut: it gets a narrower or smaller font, and where that would be
  // smaller than three quarters of the grid's own, it goes on two lines in the grid's font.
  const QFont base = font();
  const QString text = m_caption->text();
  // The label's margin on each side is not room for text.
  const int room = contentsRect().width() - 2 * m_caption->margin();
  // The usual caption fits in the grid's font: measured once, it needs nothing more.
  if (!text.isEmpty() && room > 0 && QFontMetrics(base).horizontalAdvance(text) <= room) {
    m_caption->setWordWrap(false);
    m_caption->setFont(base);
    return;
  }
  // For example, with a 10-point base the threshold is 7.5 points: a caption that fits only at 6
  // points is unreadable, so it wraps in the 10-point font. With an 8-point base, the threshold is
  // 6 points, so the same 6-point fit is used on one line.
  const QFont fitted = FittedFont(base, text, room);
  const bool readable = fitted.pointSizeF() >= 0.75 * base.pointSizeF() &&
                        QFontMetrics(fitted).horizontalAdvance(text) <= room;
  m_caption->setWordWrap(!readable);
  m_caption->setFont(readable ? fitted : base);
}

// The room the caption has depends on the grid's width, so each resize refits it.
void DataGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitCaption();
}

// The caption's fitted font comes from the grid's own font, so a change of that font must refit it
// too.
void DataGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitCaption();
}

QString DataGrid::Caption() const { return m_caption->text(); }

// While redraw is off the grid and its children do not repaint; the flag is kept alongside.
void DataGrid::SetRedraw(bool on) {
  m_redraw = on;
  setUpdatesEnabled(on);
}

// The error number was already recorded by Column when the field is missing.
int DataGrid::SetColumnFormat(const QString& field, const QString& format) {
  const int column = Column(field);
  if (column < 0) return m_errorNumber;
  m_model->SetFormat(column, format);
  return 0;
}

int DataGrid::SetColumnAlignment(const QString& field, int alignment) {
  const int column = Column(field);
  if (column < 0) return m_errorNumber;
  // Only values from kAlignDefault to kAlignRight are accepted; anything else records an
  // invalid-argument error and leaves the column unchanged.
  if (alignment < kAlignDefault || alignment > kAlignRight)
    return Fail(kRsErrInvalidArgument, QStringLiteral("%1 is not an alignment value (0 to 3).").arg(alignment));
  m_model->SetAlignment(column, alignment);
  return 0;
}

int DataGrid::SetColumnHidden(const QString& field, bool hidden) {
  const int column = Column(field);
  if (column < 0) return m_errorNumber;
  m_table->setColumnHidden(column, hidden);
  return 0;
}

int DataGrid::SetColumnWidth(const QString& field, double twips) {
  const int column = Column(field);
  if (column < 0) return m_errorNumber;
  // isfinite rejects NaN and infinities, which would otherwise pass the range test, and the range
  // caps widths at one million twips.
  if (!std::isfinite(twips) || twips < 0 || twips > 1.0e6)
    return Fail(kRsErrInvalidArgument, QStringLiteral("A column width must be between 0 and 1000000 twips."));
  m_table->setColumnWidth(column, TwipsToPixels(twips));
  return 0;
}

// Unlike the setters, this uses FieldColumn directly, so an unknown field just reads as not hidden
// and no error is recorded.
bool DataGrid::IsColumnHidden(const QString& field) const {
  const int column = m_model->FieldColumn(field);
  return column >= 0 && m_table->isColumnHidden(column);
}

// An unknown field gives -1, which no real width in twips can be.
double DataGrid::ColumnWidth(const QString& field) const {
  const int column = m_model->FieldColumn(field);
  return column < 0 ? -1.0 : PixelsToTwips(m_table->columnWidth(column));
}

// From the grid's own width, which the window sets, so it holds before the grid is first laid out or shown.
double DataGrid::VisibleWidth() const {
  // The columns share what the frame and a vertical scroll bar leave, so no horizontal scroll bar appears.
  int pixels = width() - 2 * m_table->frameWidth();
  // Only a policy of always off frees the bar's room; with as-needed, the room is kept even when
  // the rows fit.
  if (m_table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
    pixels -= m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
  return PixelsToTwips(pixels);
}

// Base colours the cells and Window the table's empty area, while the grid's own palette with
// autofill colours the space around the caption.
void DataGrid::SetBackColor(const QColor& color) {
  QPalette palette = m_table->palette();
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Window, color);
  m_table->setPalette(palette);
  palette = this->palette();
  palette.setColor(QPalette::Window, color);
  setPalette(palette);
  setAutoFillBackground(true);
}

void DataGrid::SetRowColor(const QColor& color) { m_model->SetRowColor(color); }

// Only the horizontal header changes, since the vertical one is hidden.
void DataGrid::SetHeaderBold(bool bold) {
  QFont font = m_table->horizontalHeader()->font();
  font.setBold(bold);
  m_table->horizontalHeader()->setFont(font);
}

// Zero removes the frame; any other value gives a plain box one pixel wide.
void DataGrid::SetBorderStyle(int style) {
  m_table->setFrameShape(style == 0 ? QFrame::NoFrame : QFrame::Box);
  m_table->setFrameShadow(QFrame::Plain);
  m_table->setLineWidth(1);
}

// Automatic is tested before the bits and gives as-needed bars in both directions. Otherwise each
// direction is always on when its bit is set and always off when it is not.
void DataGrid::SetScrollBars(int setting) {
  const auto policy = [setting](int needed) {
    if (setting == kScrollAutomatic) return Qt::ScrollBarAsNeeded;
    return (setting & needed) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  };
  m_table->setHorizontalScrollBarPolicy(policy(kScrollHorizontal));
  m_table->setVerticalScrollBarPolicy(policy(kScrollVertical));
}

int DataGrid::RowCount() const { return m_model->rowCount(); }
QString DataGrid::FieldName(int column) const { return m_model->FieldName(column); }

// An unknown field gives column -1, and index returns an invalid index for it or for a row out of
// range, so the result is empty text.
QString DataGrid::CellText(int row, const QString& field) const {
  const int column = m_model->FieldColumn(field);
  return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

// For an unknown field or row the empty variant converts to no alignment flags at all.
Qt::Alignment DataGrid::CellAlignment(int row, const QString& field) const {
  const int column = m_model->FieldColumn(field);
  return m_model->data(m_model->index(row, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
}

// Only the counts of 0 and # on each side of the first point matter, so separators or other
// picture characters never appear in the result. For example, "0.5" with "#.##" rounds to "0.50",
// loses the optional trailing zero to give "0.5", then drops the lone leading zero to give ".5".
// Text that is not a finite number is returned unchanged.
QString FormatNumberText(const QString& text, const QString& picture) {
  bool numeric = false;
  const double value = text.trimmed().toDouble(&numeric);
  if (!numeric || !std::isfinite(value)) return text;
  const auto point = picture.indexOf(u'.');
  const QString whole = point < 0 ? picture : picture.left(point);
  const QString fraction = point < 0 ? QString() : picture.mid(point + 1);
  const auto decimals = static_cast<int>(fraction.count(u'0') + fraction.count(u'#'));
  const auto minDecimals = static_cast<int>(fraction.count(u'0'));
  const auto minWhole = static_cast<int>(whole.count(u'0'));
  // Half away from zero, as the pictures' owners expect, not the binary float's own rounding.
  const double scale = std::pow(10.0, decimals);
  // The tiny nudge makes a value that the binary float stores just below a half round up: 2.675
  // times 100 gives 267.4999…, which becomes 268, so "0.00" gives "2.68".
  const double rounded = std::round(std::fabs(value) * scale + 1e-9) / scale;
  QString digits = QString::number(rounded, 'f', decimals);
  // Trailing zeros are optional decimal places from # and are stripped, but never below the count
  // of 0s in the fraction.
  while (decimals > minDecimals && digits.contains(u'.') && digits.endsWith(u'0') &&
         digits.size() - digits.indexOf(u'.') - 1 > minDecimals)
    digits.chop(1);
  // When every decimal was stripped, as with 3 under "0.##", the bare point left behind goes too.
  if (digits.endsWith(u'.')) digits.chop(1);
  auto wholeDigits = digits.indexOf(u'.') < 0 ? digits.size() : digits.indexOf(u'.');
  if (wholeDigits == 1 && digits.startsWith(u'0') && minWhole == 0) {
    digits.remove(0, 1);
    wholeDigits = 0;
  }
  // Zeros in the whole part are a minimum width: 7 under "000" becomes "007".
  if (wholeDigits < minWhole) digits.prepend(QString(minWhole - wholeDigits, u'0'));
  // The sign is kept only when the rounded value is nonzero, so -0.001 under "0.00" shows "0.00"
  // rather than "-0.00".
  const bool negative = value < 0 && rounded != 0.0;
  return negative ? u'-' + digits : digits;
}

}  // namespace gantry
