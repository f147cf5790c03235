#pragma once
// An in-memory table without any database behind it: typed fields with defined sizes, rows added, changed
// and deleted through a cursor, a like-filter and a stable sort. Every operation returns 0 or an error number
// and keeps a description (LastErrorDescription); bad input is a clear failure, never a crash.
#include "support/RecordFilter.h"

#include <QString>
#include <QVariant>

#include <cstddef>
#include <vector>

namespace gantry {

// Field types, numbered as the platform's recordset numbers them.
enum class FieldType { Integer = 3, Double = 5, Text = 202 };

// Error numbers.
inline constexpr int kRsErrInvalidArgument = 3001;
inline constexpr int kRsErrNoCurrentRow = 3021;
inline constexpr int kRsErrFieldNotFound = 3265;
inline constexpr int kRsErrFieldExists = 3367;
inline constexpr int kRsErrTypeMismatch = 3421;
inline constexpr int kRsErrClosed = 3704;
inline constexpr int kRsErrOpen = 3705;
inline constexpr int kRsErrTooLong = -2147217887;  // a value longer than its field's defined size

struct FieldDef {
  QString name;
  FieldType type = FieldType::Text;
  int definedSize = 0;  // characters of a text field; 0 for the number types
  int attributes = -1;
};

// The visible rows of a recordset, in cursor order, copied: what a grid binds to.
struct RecordsetSnapshot {
  std::vector<FieldDef> fields;
  std::vector<std::vector<QVariant>> rows;
};

class Recordset {
 public:
  static constexpr int kStateClosed = 0;
  static constexpr int kStateOpen = 1;
  static constexpr int kCursorStatic = 3;
  static constexpr int kLockOptimistic = 3;
  static constexpr int kAffectCurrent = 1;

  // Fields are appended while the recordset is closed.
  [[nodiscard]] int AppendField(const QString& name, FieldType type, int definedSize = 0, int attributes = -1);
  // Only the static cursor and optimistic lock exist; set while closed.
  [[nodiscard]] int SetCursorType(int cursorType);
  [[nodiscard]] int SetLockType(int lockType);
  [[nodiscard]] int Open();
  // Drops every row; the fields stay, so it can be opened again.
  [[nodiscard]] int Close();
  [[nodiscard]] int State() const { return m_open ? kStateOpen : kStateClosed; }

  // A new row at the end; it becomes the current row.
  [[nodiscard]] int AddNew();
  // Values of the current row. Text fields take text or numbers (a number is stored as its text); number
  // fields take numbers or numeric text. A null QVariant empties the field.
  [[nodiscard]] int SetValue(const QString& field, const QVariant& value);
  [[nodiscard]] int GetValue(const QString& field, QVariant& value);
  // The current row's value as text ("" for null or on failure, which is kept as the last error).
  [[nodiscard]] QString Text(const QString& field);
  // Commits the changes of the current row (they are kept at once; this checks there is a row).
  [[nodiscard]] int Update();
  // Deletes the current row only. The cursor stays on the deleted row's place until it moves; when no
  // visible row is left, begin-of-file and end-of-file are both true.
  [[nodiscard]] int Delete(int affect = kAffectCurrent);

  [[nodiscard]] int MoveFirst();  // on no visible row: not an error, Bof() and Eof() are then true
  [[nodiscard]] int MoveNext();   // at the end: kRsErrNoCurrentRow
  [[nodiscard]] bool Bof() const;
  [[nodiscard]] bool Eof() const;
  [[nodiscard]] int RecordCount() const;  // visible rows

  // Shows only the rows that match; the first of them becomes the current row.
  [[nodiscard]] int SetFilter(const RecordFilter& filter);
  // The text form "Class like '*Hold for Pickup*' or Class like 'First-Class*'" (quotes doubled inside).
  [[nodiscard]] int SetFilter(const QString& text);
  [[nodiscard]] int ClearFilter();
  [[nodiscard]] bool IsFiltered() const { return !m_filter.terms.empty(); }

  // A stable sort on one field: "Commercial ASC" or "Commercial DESC" (ASC when omitted); "" for insertion
  // order. Text compares without regard to letter case, character by character.
  [[nodiscard]] int SetSort(const QString& text);

  [[nodiscard]] const std::vector<FieldDef>& Fields() const { return m_fields; }
  [[nodiscard]] int FieldIndex(const QString& name) const;  // -1 when unknown; names compare without case
  [[nodiscard]] RecordsetSnapshot Snapshot() const;

  [[nodiscard]] int LastErrorNumber() const { return m_errorNumber; }
  [[nodiscard]] const QString& LastErrorDescription() const { return m_errorDescription; }

  // Test hook: the `skip`+1-th call of operation `op` from now on fails with kRsErrInvalidArgument.
  enum class Op { Delete, Update, MoveFirst, MoveNext, SetFilter, ClearFilter };
  void InjectFailureForTesting(Op op, int skip);

 private:
  struct Row {
    std::vector<QVariant> values;
    bool deleted = false;
    bool matches = true;  // the filter's terms hold for the row's values (kept while a filter is set)
  };

  int Fail(int number, const QString& description);
  int Ok();
  [[nodiscard]] bool Injected(Op op);
  [[nodiscard]] int RequireOpen();
  [[nodiscard]] int RequireCurrent();
  [[nodiscard]] int FieldOrFail(const QString& name);
  [[nodiscard]] int Convert(const FieldDef& field, const QVariant& in, QVariant& out);
  [[nodiscard]] bool Visible(std::size_t row) const;
  [[nodiscard]] bool MatchesFilter(const Row& row) const;
  [[nodiscard]] std::ptrdiff_t NextVisible(std::ptrdiff_t from) const;  // position in m_order
  [[nodiscard]] std::ptrdiff_t FirstVisible();
  void Rematch(std::size_t row);
  // Tests every row against the filter once and counts the visible ones.
  void ApplyFilter();

  std::vector<FieldDef> m_fields;
  std::vector<Row> m_rows;
  std::vector<std::size_t> m_order;  // row indexes in cursor order
  std::ptrdiff_t m_pos = -1;         // position in m_order; -1 before the first, size() after the last
  // Counts kept as rows come, go and change, so that neither a delete nor a count walks the rows.
  int m_visible = 0;
  int m_live = 0;  // rows not deleted
  // No visible row lies before this position in m_order: moving to the first row after each of a run of deletes
  // goes on from where the last one stopped instead of passing the deleted rows again.
  std::size_t m_firstVisibleFrom = 0;
  RecordFilter m_filter;
  std::vector<std::size_t> m_filterFields;  // the field of each term of m_filter
  std::size_t m_filterBase = 0;  // rows added after the filter was set stay visible
  bool m_open = false;
  int m_errorNumber = 0;
  QString m_errorDescription;
  Op m_injectOp = Op::Delete;
  int m_injectSkip = -1;
};

}  // namespace gantry
