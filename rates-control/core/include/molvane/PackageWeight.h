#pragma once
// Reading a package's weight text: "N lbs N oz" (the form the postage programs write) or a plain number of
// ounces; totals in ounces; the dimensional weight from the package's dimensions.
#include <cstdint>
#include <string>
#include <string_view>

#include "molvane/RatesRecords.h"

namespace gantry {

// "lbs" and "oz" both occur, each first found past the text's first byte (case-sensitive).
[[nodiscard]] bool IsPoundsOuncesForm(std::string_view weight);
// A plain number of ounces split into pounds (quotient by 16) and ounces (remainder, sign of the dividend).
[[nodiscard]] std::int32_t PlainPounds(std::string_view weight);
[[nodiscard]] std::int32_t PlainOunces(std::string_view weight);
// Pounds and ounces of either form; in the pounds-and-ounces form the number is the token before the first
// token holding "lbs" (or "oz"), tokens being cut at spaces only.
[[nodiscard]] std::int32_t WeightPounds(std::string_view weight);
[[nodiscard]] std::int32_t WeightOunces(std::string_view weight);
// 16 x pounds + ounces, wrapping in 32 bits.
[[nodiscard]] std::int32_t WeightInOunces(std::string_view weight);

// Dimensional weight in ounces of a package measuring length x width x height (inches): the volume over 194,
// rounded up to whole pounds. A non-number gives 0; a result past the 32-bit range saturates at its edge.
[[nodiscard]] std::int32_t DimensionalWeightOunces(double length, double width, double height);
// The same from the package's dimension texts (DimensionText); a missing dimension counts as 0.
[[nodiscard]] std::int32_t ComputeDimensionalWeight(const PackageRecord& package);
// `out` := decimal text of the weight in ounces, raised to the dimensional weight when `useDimensionalWeight`.
// 0, or 200 when memory runs out.
[[nodiscard]] int BillableWeight(const PackageRecord& package, bool useDimensionalWeight, std::string& out);

}  // namespace gantry
