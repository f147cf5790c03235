#pragma once
// The rates recordset of the two postage windows and the removal of pick-up and Sunday/holiday services.
#include "support/HandlerError.h"
#include "support/Recordset.h"

#include <memory>

namespace gantry {

using RecordsetPtr = std::unique_ptr<Recordset>;

// Domestic: Class, Commercial, Retail, Days (text, 255) and ServiceType (integer). International adds the
// integer VexoID after ServiceType.
enum class RatesForm { Domestic, International };

// Replaces `rs` by a new, empty, open rates recordset (closing and releasing the old one) and returns true;
// on failure reports it with a box and leaves `rs` empty.
bool CreateRatesRecordset(RecordsetPtr& rs, HandlerError& err, RatesForm form = RatesForm::Domestic);

// Deletes the rows whose Class contains "Hold for Pickup" or "Sunday/Holiday" (any letter case). True when
// they are gone or there was nothing to do (no recordset, or a closed one). On a failure it reports, clears
// the filter and the error, and returns false; the rows deleted so far stay deleted.
bool FilterHoldSundayHoliday(Recordset* rs, HandlerError& err);

}  // namespace gantry
