#pragma once
// ShipmentSpecialServices at the interface: a VARIANT holding the postal layer's 64-bit value as a DECIMAL.
#include "MolvaneControl.h"

namespace gantry::molvane {

// A DECIMAL with scale 0, positive, high 32 bits 0 and the stored value as its low 64 bits.
[[nodiscard]] HResult GetSpecialServices(MolvaneControl& control, Call& call);
// Any value the standard conversion turns into a DECIMAL; only a whole number from 0 to 2^64 - 1 is stored,
// any other fails with RangeError (no help context). A value that does not convert keeps the stored one and
// returns the conversion's HRESULT without error information.
[[nodiscard]] HResult PutSpecialServices(MolvaneControl& control, Call& call);

// The whole number a DECIMAL holds, when it is one from 0 to 2^64 - 1.
[[nodiscard]] bool DecimalToUInt64(const Decimal& value, std::uint64_t& out);

}  // namespace gantry::molvane
