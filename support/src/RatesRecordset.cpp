/*
 * Builds and trims the in-memory rates recordset. CreateRatesRecordset releases any recordset
 * already held and allocates a new one. BuildRatesRecordset then adds the columns, sets the static
 * cursor and optimistic lock, and opens it. On any failure the recordset is released again, so the
 * caller holds either an open recordset or none. FilterHoldSundayHoliday deletes the rows whose
 * Class names a hold-for-pickup or Sunday/holiday service, then clears its filter. Each public
 * function brackets its work with EnterProcedure and LeaveProcedure, and each step's error is
 * taken from the recordset into the shared HandlerError and reported through ReportError.
 */
#include "support/RatesRecordset.h"

#include "support/VexoDummyRoutines.h"

#include <array>
#include <new>

namespace gantry {
namespace {

constexpr int kErrOutOfMemory = 7;
constexpr int kTextSize = 255;

struct RatesField {
  const char* name;
  FieldType type;
  int size;
};

constexpr std::array kRatesFields{
    RatesField{"Class", FieldType::Text, kTextSize},    RatesField{"Commercial", FieldType::Text, kTextSize},
    RatesField{"Retail", FieldType::Text, kTextSize},   RatesField{"Days", FieldType::Text, kTextSize},
    RatesField{"ServiceType", FieldType::Integer, 0},   RatesField{"VexoID", FieldType::Integer, 0},
};
constexpr std::size_t kDomesticFieldCount = 5;

// Closes (when open) and releases the recordset in `rs`; the error a close leaves is cleared.
void ReleaseRecordset(RecordsetPtr& rs, HandlerError& err) {
  // A null pointer is left as it is. A close error is cleared, so releasing never leaves an error
  // for the caller to find.
  if (!rs) return;
  if (rs->State() != Recordset::kStateClosed) {
    (void)rs->Close();
    err.Clear();
  }
  rs.reset();
}

// Fills a new recordset; false after reporting the first failing step.
bool BuildRatesRecordset(Recordset& rs, HandlerError& err, RatesForm form) {
  // The order of kRatesFields matters: the domestic form takes the first five entries (Class,
  // Commercial, Retail, Days, ServiceType), so VexoID, the last, exists only in the international
  // form.
  const std::size_t count = form == RatesForm::International ? kRatesFields.size() : kDomesticFieldCount;
  for (std::size_t i = 0; i < count; ++i) {
    const RatesField& field = kRatesFields[i];
    const QString name = QString::fromLatin1(field.name);
    if (err.Take(rs.AppendField(name, field.type, field.size, -1), rs) != 0)
      return ReportError(err, QStringLiteral("Unable to add column ") + name + QStringLiteral(" to recordset"), true);
  }
  if (err.Take(rs.SetCursorType(Recordset::kCursorStatic), rs) != 0)
    return ReportError(err, QStringLiteral("Unable to set recordset cursor type"), true);
  if (err.Take(rs.SetLockType(Recordset::kLockOptimistic), rs) != 0)
    return ReportError(err, QStringLiteral("Unable to set lock type"), true);
  if (err.Take(rs.Open(), rs) != 0) return ReportError(err, QStringLiteral("Unable to open rates recordset"), true);
  return true;
}

// The deleting part of FilterHoldSundayHoliday; false after reporting the first failing step.
bool DeleteHoldSundayHoliday(Recordset& rs, HandlerError& err) {
  const QString cls = QStringLiteral("Class");
  RecordFilter filter;
  (void)filter.Or(cls, QStringLiteral("Hold for Pickup"), LikeMatch::Contains)
      .Or(cls, QStringLiteral("Sunday/Holiday"), LikeMatch::Contains);
  // Each step returns at its first failure and leaves the filter set; FilterHoldSundayHoliday then
  // clears it.
  if (err.Take(rs.SetFilter(filter), rs) != 0)
    return ReportError(err, QStringLiteral("Unable to filter hold/holiday on recordset"), true);
  if (!rs.Bof() && err.Take(rs.MoveFirst(), rs) != 0)
    return ReportError(err, QStringLiteral("Unable to move to first recordset"), false);
  // A deleted row drops out of view, so after each delete MoveFirst lands on the next matching
  // row. Once none remain, no row is in view, Bof and Eof are both true, and the loop ends. With
  // three matching rows the loop runs three times.
  while (!rs.Eof()) {
    if (err.Take(rs.Delete(Recordset::kAffectCurrent), rs) != 0)
      return ReportError(err, QStringLiteral("Unable to delete filtered records"), true);
    if (err.Take(rs.Update(), rs) != 0) return ReportError(err, QStringLiteral("Unable to update recordset"), true);
    if (!rs.Bof() && err.Take(rs.MoveFirst(), rs) != 0)
      return ReportError(err, QStringLiteral("Unable to move to first recordset"), false);
  }
  if (err.Take(rs.ClearFilter(), rs) != 0)
    return ReportError(err, QStringLiteral("Unable to clear filter hold/holiday on recordset"), true);
  return true;
}

}  // namespace

bool CreateRatesRecordset(RecordsetPtr& rs, HandlerError& err, RatesForm form) {
  EnterProcedure("CreateRatesRecordset");
  ReleaseRecordset(rs, err);
  // nothrow new turns an allocation failure into a null pointer, which is reported as error 7.
  rs.reset(new (std::nothrow) Recordset);
  bool created = false;
  if (!rs) {
    err.Raise(kErrOutOfMemory, QStringLiteral("Out of memory."));
    ReportError(err, QStringLiteral("Unable to create rates recordset"), true);
  } else {
    created = BuildRatesRecordset(*rs, err, form);
  }
  if (!created) ReleaseRecordset(rs, err);
  LeaveProcedure("CreateRatesRecordset");
  return created;
}

bool FilterHoldSundayHoliday(Recordset* rs, HandlerError& err) {
  EnterProcedure("FilterHoldSundayHoliday");
  bool done = true;
  // A null or closed recordset is left alone and counts as done.
  if (rs != nullptr && rs->State() == Recordset::kStateOpen && !DeleteHoldSundayHoliday(*rs, err)) {
    // Never leave the grid with only the pick-up and holiday rows in view: all remaining rows show again.
    (void)rs->ClearFilter();
    err.Clear();
    done = false;
  }
  LeaveProcedure("FilterHoldSundayHoliday");
  return done;
}

}  // namespace gantry
