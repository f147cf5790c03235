/*
 * Turns a package's weight text into pounds, ounces and a billable ounce count. A weight is read
 * either as "N lbs M oz" or as a plain number of ounces. A dimensional weight comes from length ×
 * width × height divided by 194, rounded up to whole pounds. When enabled, BillableWeight writes
 * the larger of the two weights.
 */
#include "molvane/PackageWeight.h"

#include <cmath>
#include <limits>
#include <new>

#include "postal/TextToNumber.h"

namespace gantry {
namespace {

// The number in the token before the first space-separated token that contains `unit`.
std::int32_t NumberBeforeUnit(std::string_view weight, std::string_view unit) {
  // The token seen before the current one; for "2 lbs 3 oz" and unit "lbs" it holds "2" when "lbs"
  // is reached.
  std::string_view previous;
  std::size_t pos = 0;
  while (pos < weight.size()) {
    if (weight[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = weight.find(' ', pos);
    if (end == std::string_view::npos) {
      end = weight.size();
    }
    const std::string_view token = weight.substr(pos, end - pos);
    if (token.find(unit) != std::string_view::npos) {
      return TextToInt(previous);
    }
    previous = token;
    pos = end;
  }
  return 0;
}

// Rounds to single precision; magnitudes past its range become infinities instead of undefined behaviour.
float ToSingle(double value) {
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

}  // namespace

bool IsPoundsOuncesForm(std::string_view weight) {
  const std::size_t lbs = weight.find("lbs");
  const std::size_t oz = weight.find("oz");
  // Both units must appear past position 0; "lbs 3 oz" falls back to the plain form.
  return lbs != std::string_view::npos && lbs > 0 && oz != std::string_view::npos && oz > 0;
}

// A plain weight counts ounces: 35 gives 2 pounds here and 3 ounces below.
std::int32_t PlainPounds(std::string_view weight) { return TextToInt(weight) / 16; }

std::int32_t PlainOunces(std::string_view weight) { return TextToInt(weight) % 16; }

std::int32_t WeightPounds(std::string_view weight) {
  return IsPoundsOuncesForm(weight) ? NumberBeforeUnit(weight, "lbs") : PlainPounds(weight);
}

std::int32_t WeightOunces(std::string_view weight) {
  return IsPoundsOuncesForm(weight) ? NumberBeforeUnit(weight, "oz") : PlainOunces(weight);
}

std::int32_t WeightInOunces(std::string_view weight) {
  // Unsigned arithmetic wraps instead of overflowing; "2 lbs 3 oz" gives 16 × 2 + 3 = 35.
  const auto pounds = static_cast<std::uint32_t>(WeightPounds(weight));
  const auto ounces = static_cast<std::uint32_t>(WeightOunces(weight));
  return static_cast<std::int32_t>(16u * pounds + ounces);
}

std::int32_t DimensionalWeightOunces(double length, double width, double height) {
  const float volume = ToSingle(length * width * height);
  // A NaN, as from an infinite side times zero, gives no dimensional weight.
  const float pounds = ToSingle(static_cast<double>(volume) / 194.0);
  if (std::isnan(pounds)) {
    return 0;
  }
  // Whole pounds, rounded up; kept inside the range whose ounces fit in 32 bits.
  constexpr double kMaxPounds = std::numeric_limits<std::int32_t>::max() / 16;
  constexpr double kMinPounds = std::numeric_limits<std::int32_t>::min() / 16;
  double whole = std::trunc(static_cast<double>(pounds));
  // Rounds up by hand: 10 × 10 × 10 gives 1000 / 194 ≈ 5.15, so 6 pounds and 96 ounces; a negative
  // -5.15 stays at -5.
  if (static_cast<double>(pounds) - whole > 0) {
    whole += 1;
  }
  // Infinities are clamped here too, and 16 times either bound still fits in 32 bits.
  whole = std::fmin(std::fmax(whole, kMinPounds), kMaxPounds);
  return static_cast<std::int32_t>(whole) * 16;
}

std::int32_t ComputeDimensionalWeight(const PackageRecord& package) {
  return DimensionalWeightOunces(TextToNumber(DimensionText(package, Dimension::Length)),
                                 TextToNumber(DimensionText(package, Dimension::Width)),
                                 TextToNumber(DimensionText(package, Dimension::Height)));
}

int BillableWeight(const PackageRecord& package, bool useDimensionalWeight, std::string& out) {
  out.clear();
  std::int32_t ounces = WeightInOunces(package.PackageWeight);
  if (useDimensionalWeight) {
    const std::int32_t dimensional = ComputeDimensionalWeight(package);
    if (dimensional > ounces) {
      ounces = dimensional;
    }
  }
  try {
    out.append(std::to_string(ounces));
  } catch (const std::bad_alloc&) {
    // 200 when memory runs out; out was cleared first, so it holds no earlier weight.
    return 200;
  }
  return 0;
}

}  // namespace gantry
