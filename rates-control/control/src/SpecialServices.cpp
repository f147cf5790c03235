/*
 * Carries ShipmentSpecialServices between the component's signed 64-bit value and a DECIMAL in a
 * VARIANT. The get puts the value in the low 64 bits. The put converts any incoming VARIANT to
 * DECIMAL and stores it only when DecimalToUInt64 finds a whole number below 2^64.
 */
#include "SpecialServices.h"

#include <array>

namespace gantry::molvane {

bool DecimalToUInt64(const Decimal& value, std::uint64_t& out) {
  // The 96-bit integer part as three 32-bit words, most significant first; each power of ten of the scale must
  // divide it without a remainder.
  std::array<std::uint32_t, 3> words{value.hi, static_cast<std::uint32_t>(value.lo >> 32),
                                     static_cast<std::uint32_t>(value.lo)};
  // Long division by ten once per scale step, top word first. For example 500 at scale 2 gives 50
  // and then 5, both with no remainder, so 5 is stored. 501 at scale 2 leaves a remainder of 1 and
  // is refused.
  for (std::uint8_t s = 0; s < value.scale; ++s) {
    std::uint64_t remainder = 0;
    for (std::uint32_t& w : words) {
      const std::uint64_t part = (remainder << 32) | w;
      w = static_cast<std::uint32_t>(part / 10);
      remainder = part % 10;
    }
    if (remainder != 0) return false;  // a fraction
  }
  const bool zero = words[0] == 0 && words[1] == 0 && words[2] == 0;
  // Anything left in the top word needs more than 64 bits. A negative sign is accepted only on
  // zero, so -0 stores 0.
  if (words[0] != 0 || (value.negative && !zero)) return false;
  out = (std::uint64_t{words[1]} << 32) | words[2];
  return true;
}

HResult GetSpecialServices(MolvaneControl& control, Call& call) {
  if (!call.resultWanted) return kSOk;
  Decimal value;
  // The signed value is cast to unsigned here and back in the put, so a stored -1 reads as
  // 18446744073709551615, and putting that number stores -1 again.
  value.lo = static_cast<std::uint64_t>(control.Postal().ShipmentSpecialServices());
  call.result = Variant(value);
  return kSOk;
}

HResult PutSpecialServices(MolvaneControl& control, Call& call) {
  Variant converted;
  if (const HResult hr = call.Value().ChangeType(VarType::Decimal, converted); Failed(hr)) return hr;
  std::uint64_t value = 0;
  if (!DecimalToUInt64(converted.Dec(), value)) return control.RangeError(0);
  control.Postal().SetShipmentSpecialServices(static_cast<std::int64_t>(value));
  return kSOk;
}

}  // namespace gantry::molvane
