/*
 * Keeps an in-memory table of field definitions and rows. Rows are appended to m_rows and never
 * removed; m_order holds their indexes in display order, and m_pos is the current place in
 * m_order. Deleting only flags a row. A filter hides rows that neither match it nor were added
 * after it was set. m_visible counts the rows in view, m_live the rows not deleted, and
 * m_firstVisibleFrom is a place before which no row is in view. Each operation returns 0 through
 * Ok or an error number through Fail, both of which keep the last error.
 */
#include "support/Recordset.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gantry {
namespace {

// Bool counts as a number, so true is stored as 1 in a numeric field.
bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// Uses fifteen significant digits: 0.1 gives 0.1 rather than a longer binary expansion, and 1e20
// gives 1e+20.
QString NumberText(double value) { return QString::number(value, 'g', 15); }

QString ValueText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return NumberText(v.toDouble());
  return v.toString();
}

// Null values sort before all others and equal each other. Text compares without case; anything
// else compares by its value as a double.
int CompareValues(const QVariant& a, const QVariant& b, FieldType type) {
  const bool aNull = !a.isValid() || a.isNull();
  const bool bNull = !b.isValid() || b.isNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  if (type == FieldType::Text) return ValueText(a).compare(ValueText(b), Qt::CaseInsensitive);
  const double x = a.toDouble();
  const double y = b.toDouble();
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

// Returns the number so that callers can return Fail(...) directly.
int Recordset::Fail(int number, const QString& description) {
  m_errorNumber = number;
  m_errorDescription = description;
  return number;
}

int Recordset::Ok() {
  m_errorNumber = 0;
  m_errorDescription.clear();
  return 0;
}

void Recordset::InjectFailureForTesting(Op op, int skip) {
  m_injectOp = op;
  m_injectSkip = skip;
}

// With skip 2, the first two calls of op pass and the third fails. The count then stands at -1, so
// later calls pass again. A negative skip injects nothing.
bool Recordset::Injected(Op op) {
  if (m_injectSkip < 0 || op != m_injectOp) return false;
  return m_injectSkip-- == 0;
}

int Recordset::RequireOpen() {
  return m_open ? 0 : Fail(kRsErrClosed, QStringLiteral("The recordset is closed."));
}

int Recordset::RequireCurrent() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  // Bof and Eof also cover a closed recordset and one with no rows in view.
  if (Bof() || Eof() || m_rows[m_order[static_cast<std::size_t>(m_pos)]].deleted)
    return Fail(kRsErrNoCurrentRow,
                QStringLiteral("There is no current row: the recordset is at its beginning or end, or the row has "
                               "been deleted."));
  return 0;
}

int Recordset::FieldIndex(const QString& name) const {
  for (std::size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

// Returns -1 after recording kRsErrFieldNotFound, so callers return m_errorNumber.
int Recordset::FieldOrFail(const QString& name) {
  const int index = FieldIndex(name);
  if (index < 0) Fail(kRsErrFieldNotFound, QStringLiteral("The recordset has no field named \"%1\".").arg(name));
  return index;
}

int Recordset::AppendField(const QString& name, FieldType type, int definedSize, int attributes) {
  if (m_open) return Fail(kRsErrOpen, QStringLiteral("Fields cannot be appended while the recordset is open."));
  if (name.trimmed().isEmpty()) return Fail(kRsErrInvalidArgument, QStringLiteral("A field needs a name."));
  // Names are unique regardless of case, so "class" clashes with "Class".
  if (FieldIndex(name) >= 0)
    return Fail(kRsErrFieldExists, QStringLiteral("The recordset already has a field named \"%1\".").arg(name));
  if (type != FieldType::Text && type != FieldType::Integer && type != FieldType::Double)
    return Fail(kRsErrInvalidArgument, QStringLiteral("Field \"%1\" has a type the recordset does not know.").arg(name));
  if (type == FieldType::Text && definedSize <= 0)
    return Fail(kRsErrInvalidArgument,
                QStringLiteral("Text field \"%1\" needs a defined size of at least one character.").arg(name));
  // Only text fields keep a defined size; other types store 0.
  m_fields.push_back({name, type, type == FieldType::Text ? definedSize : 0, attributes});
  return Ok();
}

int Recordset::SetCursorType(int cursorType) {
  if (m_open) return Fail(kRsErrOpen, QStringLiteral("The cursor type cannot change while the recordset is open."));
  // Only validates and stores nothing; -1 is accepted as well as the static cursor.
  if (cursorType != kCursorStatic && cursorType != -1)
    return Fail(kRsErrInvalidArgument, QStringLiteral("Only the static cursor (3) is available."));
  return Ok();
}

int Recordset::SetLockType(int lockType) {
  if (m_open) return Fail(kRsErrOpen, QStringLiteral("The lock type cannot change while the recordset is open."));
  if (lockType != kLockOptimistic && lockType != -1)
    return Fail(kRsErrInvalidArgument, QStringLiteral("Only the optimistic lock (3) is available."));
  return Ok();
}

int Recordset::Open() {
  if (m_open) return Fail(kRsErrOpen, QStringLiteral("The recordset is already open."));
  if (m_fields.empty()) return Fail(kRsErrInvalidArgument, QStringLiteral("A recordset without fields cannot be opened."));
  // Opening starts with no rows and no filter. m_filterBase keeps its old value, which Visible and
  // SetValue ignore while the filter has no terms.
  m_rows.clear();
  m_order.clear();
  m_filter = {};
  m_filterFields.clear();
  m_pos = 0;
  m_visible = 0;
  m_live = 0;
  m_firstVisibleFrom = 0;
  m_open = true;
  return Ok();
}

int Recordset::Close() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  m_open = false;
  m_rows.clear();
  m_order.clear();
  m_filter = {};
  m_filterFields.clear();
  // Fields stay defined, so the same recordset can be opened again.
  m_pos = -1;
  m_visible = 0;
  m_live = 0;
  m_firstVisibleFrom = 0;
  return Ok();
}

int Recordset::AddNew() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  // Every value starts null. The row is appended at the end of m_order whatever the sort and
  // becomes the current row.
  m_rows.push_back({std::vector<QVariant>(m_fields.size()), false, true});
  m_order.push_back(m_rows.size() - 1);
  m_pos = static_cast<std::ptrdiff_t>(m_order.size()) - 1;
  // A new row is visible whatever the filter: it was added after the filter was set.
  ++m_live;
  ++m_visible;
  return Ok();
}

int Recordset::Convert(const FieldDef& field, const QVariant& in, QVariant& out) {
  // Null passes through as null for every type, with no size or range check.
  if (!in.isValid() || in.isNull()) {
    out = QVariant();
    return 0;
  }
  if (field.type == FieldType::Text) {
    const QString text = ValueText(in);
    // Example: a 256-character text put into a 255-character field fails with kRsErrTooLong.
    if (text.size() > field.definedSize)
      return Fail(kRsErrTooLong, QStringLiteral("A text of %1 characters is longer than the %2 characters that field "
                                                "\"%3\" holds.")
                                     .arg(text.size())
                                     .arg(field.definedSize)
                                     .arg(field.name));
    out = text;
    return 0;
  }
  bool ok = IsNumber(in);
  // Numeric variants convert directly. Anything else goes through its trimmed text, so " 12 " is
  // accepted, while "12a" or an infinite value is not.
  double number = ok ? in.toDouble() : in.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(number))
    return Fail(kRsErrTypeMismatch,
                QStringLiteral("Field \"%1\" takes a number; the value given is not one.").arg(field.name));
  if (field.type == FieldType::Double) {
    out = number;
    return 0;
  }
  number = std::nearbyint(number);  // to the nearest whole number, halves to even
  // Range is checked after rounding, so 2147483647.4 rounds to 2147483647 and is kept, while
  // 2147483647.6 fails.
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
    return Fail(kRsErrTypeMismatch,
                QStringLiteral("The number is too large for the 32-bit integer field \"%1\".").arg(field.name));
  out = static_cast<int>(number);
  return 0;
}

int Recordset::SetValue(const QString& field, const QVariant& value) {
  if (const int rc = RequireCurrent(); rc != 0) return rc;
  const int index = FieldOrFail(field);
  if (index < 0) return m_errorNumber;
  QVariant stored;
  if (const int rc = Convert(m_fields[static_cast<std::size_t>(index)], value, stored); rc != 0) return rc;
  const std::size_t row = m_order[static_cast<std::size_t>(m_pos)];
  m_rows[row].values[static_cast<std::size_t>(index)] = stored;
  // Only rows that predate the filter need a new match; later rows stay in view whatever their
  // values.
  if (row < m_filterBase && !m_filter.terms.empty() &&
      std::find(m_filterFields.begin(), m_filterFields.end(), static_cast<std::size_t>(index)) != m_filterFields.end())
    Rematch(row);
  return Ok();
}

int Recordset::GetValue(const QString& field, QVariant& value) {
  // The value is cleared first, so any failure leaves it null.
  value = QVariant();
  if (const int rc = RequireCurrent(); rc != 0) return rc;
  const int index = FieldOrFail(field);
  if (index < 0) return m_errorNumber;
  value = m_rows[m_order[static_cast<std::size_t>(m_pos)]].values[static_cast<std::size_t>(index)];
  return Ok();
}

// Any error gives an empty string, the same as a null value.
QString Recordset::Text(const QString& field) {
  QVariant value;
  if (GetValue(field, value) != 0) return {};
  return ValueText(value);
}

int Recordset::Update() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  if (Injected(Op::Update)) return Fail(kRsErrInvalidArgument, QStringLiteral("Injected failure of Update."));
  // Changes are kept as they are made; there only has to be a row (a deleted one counts) to commit.
  if (m_pos < 0 || m_pos >= static_cast<std::ptrdiff_t>(m_order.size()))
    return Fail(kRsErrNoCurrentRow, QStringLiteral("There is no current row to update."));
  return Ok();
}

int Recordset::Delete(int affect) {
  // An injected failure is checked before the argument and the current row.
  if (Injected(Op::Delete)) return Fail(kRsErrInvalidArgument, QStringLiteral("Injected failure of Delete."));
  if (affect != kAffectCurrent)
    return Fail(kRsErrInvalidArgument, QStringLiteral("Only the current row can be deleted (option 1)."));
  if (const int rc = RequireCurrent(); rc != 0) return rc;
  const std::size_t row = m_order[static_cast<std::size_t>(m_pos)];
  // The row stays in m_rows and m_order, and m_pos stays on it; the next move passes over it.
  if (Visible(row)) --m_visible;
  m_rows[row].deleted = true;
  --m_live;
  return Ok();
}

bool Recordset::MatchesFilter(const Row& row) const {
  for (std::size_t term = 0; term < m_filter.terms.size(); ++term)
    if (m_filter.terms[term].Matches(ValueText(row.values[m_filterFields[term]]))) return true;
  return false;
}

bool Recordset::Visible(std::size_t row) const {
  const Row& r = m_rows[row];
  // Rows at or past m_filterBase were added after the filter was set and stay in view.
  return !r.deleted && (m_filter.terms.empty() || row >= m_filterBase || r.matches);
}

// A changed value of a filtered field can show or hide its row; the count and the first visible place follow.
void Recordset::Rematch(std::size_t row) {
  const bool wasVisible = Visible(row);
  m_rows[row].matches = MatchesFilter(m_rows[row]);
  const bool visible = Visible(row);
  if (visible == wasVisible) return;
  m_visible += visible ? 1 : -1;
  // The changed row is the current one, so the first visible place can be no later than m_pos.
  if (visible) m_firstVisibleFrom = std::min(m_firstVisibleFrom, static_cast<std::size_t>(m_pos));
}

void Recordset::ApplyFilter() {
  m_visible = 0;
  for (std::size_t row = 0; row < m_rows.size(); ++row) {
    Row& r = m_rows[row];
    // With no terms every row matches. m_firstVisibleFrom goes back to 0, since rows may have come
    // into view anywhere.
    r.matches = m_filter.terms.empty() || MatchesFilter(r);
    if (Visible(row)) ++m_visible;
  }
  m_firstVisibleFrom = 0;
}

std::ptrdiff_t Recordset::NextVisible(std::ptrdiff_t from) const {
  auto pos = std::max<std::ptrdiff_t>(from, 0);
  while (pos < static_cast<std::ptrdiff_t>(m_order.size()) && !Visible(m_order[static_cast<std::size_t>(pos)])) ++pos;
  return pos;
}

std::ptrdiff_t Recordset::FirstVisible() {
  // Starting at the hint skips places already known to be out of view; the result becomes the new
  // hint.
  const std::ptrdiff_t pos = NextVisible(static_cast<std::ptrdiff_t>(m_firstVisibleFrom));
  m_firstVisibleFrom = static_cast<std::size_t>(pos);
  return pos;
}

int Recordset::MoveFirst() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  if (Injected(Op::MoveFirst)) return Fail(kRsErrInvalidArgument, QStringLiteral("Injected failure of MoveFirst."));
  m_pos = FirstVisible();
  return Ok();
}

int Recordset::MoveNext() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  if (Injected(Op::MoveNext)) return Fail(kRsErrInvalidArgument, QStringLiteral("Injected failure of MoveNext."));
  if (Eof()) return Fail(kRsErrNoCurrentRow, QStringLiteral("The recordset is already past its last row."));
  m_pos = NextVisible(m_pos + 1);
  return Ok();
}

// With no rows in view, Bof and Eof are both true, which is how an empty result is recognised.
bool Recordset::Bof() const { return !m_open || m_visible == 0 || m_pos < 0; }

bool Recordset::Eof() const {
  return !m_open || m_visible == 0 || m_pos >= static_cast<std::ptrdiff_t>(m_order.size());
}

// Returns -1 while closed; otherwise only rows in view count.
int Recordset::RecordCount() const { return m_open ? m_visible : -1; }

int Recordset::SetFilter(const RecordFilter& filter) {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  if (Injected(Op::SetFilter)) return Fail(kRsErrInvalidArgument, QStringLiteral("Injected failure of SetFilter."));
  // Every field is looked up before anything changes, so an unknown field leaves the former filter
  // in place.
  std::vector<std::size_t> fields;
  fields.reserve(filter.terms.size());
  for (const LikeTerm& term : filter.terms) {
    const int index = FieldOrFail(term.field);
    if (index < 0) return m_errorNumber;
    fields.push_back(static_cast<std::size_t>(index));
  }
  m_filter = filter;
  m_filterFields = std::move(fields);
  // Rows added from now on are outside the filter's reach.
  m_filterBase = m_rows.size();
  ApplyFilter();
  m_pos = FirstVisible();
  return Ok();
}

int Recordset::SetFilter(const QString& text) {
  // Blank text clears the filter. Example: Class like '*Hold*' or Days = '2' becomes two terms. A
  // parse error is returned as kRsErrInvalidArgument with the parser's text.
  if (text.trimmed().isEmpty()) return ClearFilter();
  RecordFilter filter;
  QString error;
  if (!RecordFilter::Parse(text, filter, error))
    return Fail(kRsErrInvalidArgument, QStringLiteral("The filter text is not valid: %1").arg(error));
  return SetFilter(filter);
}

int Recordset::ClearFilter() {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  if (Injected(Op::ClearFilter)) return Fail(kRsErrInvalidArgument, QStringLiteral("Injected failure of ClearFilter."));
  m_filter = {};
  m_filterFields.clear();
  // With no filter, every row not deleted is in view.
  m_visible = m_live;
  m_firstVisibleFrom = 0;
  m_pos = FirstVisible();
  return Ok();
}

int Recordset::SetSort(const QString& text) {
  if (const int rc = RequireOpen(); rc != 0) return rc;
  // Accepted forms are a field name, optionally followed by ASC or DESC in any case. Empty text
  // restores the order in which rows were added.
  const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) {
    std::sort(m_order.begin(), m_order.end());
  } else {
    const bool ascending = words.size() == 1 || words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0;
    const bool descending = words.size() == 2 && words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    if (words.size() > 2 || (!ascending && !descending))
      return Fail(kRsErrInvalidArgument,
                  QStringLiteral("The sort text must be one field name, optionally followed by ASC or DESC."));
    const int index = FieldOrFail(words[0]);
    if (index < 0) return m_errorNumber;
    const auto column = static_cast<std::size_t>(index);
    const FieldType type = m_fields[column].type;
    std::stable_sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
      const int c = CompareValues(m_rows[a].values[column], m_rows[b].values[column], type);
      // The sort is stable relative to the current order, so rows with equal values keep their
      // places. Nulls come first when ascending and last when descending.
      return descending ? c > 0 : c < 0;
    });
  }
  m_firstVisibleFrom = 0;
  // The current row becomes the first in view in the new order, not the row that was current
  // before.
  m_pos = FirstVisible();
  return Ok();
}

// Fields are always copied. Rows are copied only while open, and only those in view, in display
// order.
RecordsetSnapshot Recordset::Snapshot() const {
  RecordsetSnapshot snapshot;
  snapshot.fields = m_fields;
  if (!m_open) return snapshot;
  for (std::size_t row : m_order)
    if (Visible(row)) snapshot.rows.push_back(m_rows[row].values);
  return snapshot;
}

}  // namespace gantry
