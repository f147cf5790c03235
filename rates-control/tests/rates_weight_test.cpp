// Package weight: the two text forms, totals in ounces, dimensional and billable weight.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "molvane/PackageWeight.h"

namespace gantry {
namespace {

// One row of the form table: a weight text and what each of the four readers is expected to return
// for it. `poundsOunces` is the expected answer of IsPoundsOuncesForm.
struct WeightCase {
  const char* name;
  std::string_view text;
  bool poundsOunces;
  std::int32_t pounds;
  std::int32_t ounces;
  std::int32_t total;
};

// Totals follow 16 × pounds + ounces: "2 lbs 3 oz" gives 32 + 3 = 35. A plain text splits by
// integer division: "35" gives 35 / 16 = 2 and 35 % 16 = 3. "-20" gives -1 and -4, because the
// division rounds toward zero. Rows such as "2lbs 3oz", "1\tlbs 2 oz" and " 20" record what the
// readers return for texts that break the spaced layout.
TEST(PackageWeight, Forms) {
  const WeightCase cases[] = {
      {"pounds and ounces", "2 lbs 3 oz", true, 2, 3, 35},
      {"no pounds", "0 lbs 10 oz", true, 0, 10, 10},
      {"new package", "0.0", false, 0, 0, 0},
      {"plain 20", "20", false, 1, 4, 20},
      {"plain 35", "35", false, 2, 3, 35},
      {"plain negative", "-20", false, -1, -4, -20},
      {"two empty boxes", " lbs  oz", true, 0, 0, 0},
      {"units glued", "2lbs 3oz", true, 0, 2, 2},
      {"no oz", "1 lbs", false, 0, 1, 1},
      {"capitals", "2 LBS 3 OZ", false, 0, 2, 2},
      {"fraction dropped", "1.5 lbs 0 oz", true, 1, 0, 16},
      {"extra blanks", "  4   lbs   5  oz  ", true, 4, 5, 69},
      {"tab stays in token", "1\tlbs 2 oz", true, 0, 2, 2},
      {"starts with lbs", "lbs 3 oz", false, 0, 0, 0},
      {"starts with oz", "oz 2 lbs", false, 0, 0, 0},
      {"ounces over 16", "1 lbs 20 oz", true, 1, 20, 36},
      {"empty", "", false, 0, 0, 0},
      {"plain with blank first", " 20", false, 0, 0, 0},
  };
  // Streaming the row name after each check makes a failure show which row broke.
  for (const auto& c : cases) {
    EXPECT_EQ(IsPoundsOuncesForm(c.text), c.poundsOunces) << c.name;
    EXPECT_EQ(WeightPounds(c.text), c.pounds) << c.name;
    EXPECT_EQ(WeightOunces(c.text), c.ounces) << c.name;
    EXPECT_EQ(WeightInOunces(c.text), c.total) << c.name;
  }
}

// "34" splits into 34 / 16 = 2 pounds and 34 % 16 = 2 ounces. "-5" has no whole pound. INT32_MIN
// divides exactly, giving -134217728 and 0.
TEST(PackageWeight, PlainSplitAndWrapping) {
  EXPECT_EQ(PlainPounds("34"), 2);
  EXPECT_EQ(PlainOunces("34"), 2);
  EXPECT_EQ(PlainPounds("-5"), 0);
  EXPECT_EQ(PlainOunces("-5"), -5);
  EXPECT_EQ(PlainPounds("-2147483648"), -134217728);
  EXPECT_EQ(PlainOunces("-2147483648"), 0);
  // 16 x pounds + ounces wraps in 32 bits instead of overflowing.
  EXPECT_EQ(WeightInOunces("2147483647 lbs 0 oz"), -16);
  // 134217728 × 16 = 2^31, one past INT32_MAX, which wraps to INT32_MIN.
  EXPECT_EQ(WeightInOunces("134217728 lbs 0 oz"), std::numeric_limits<std::int32_t>::min());
}

// One row of the dimensional table: the three dimension texts and the expected dimensional weight
// in ounces.
struct DimensionCase {
  const char* name;
  std::string length;
  std::string width;
  std::string height;
  std::int32_t ounces;
};

TEST(PackageWeight, DimensionalWeight) {
  const DimensionCase cases[] = {
      {"12 cube", "12", "12", "12", 144},
      {"exactly one pound", "194", "1", "1", 16},
      {"just over one pound", "195", "1", "1", 32},
      {"fraction", "10.5", "10", "10", 96},
      {"missing dimension", "12", "", "12", 0},
      {"text not a number", "abc", "12", "12", 0},
      {"negative", "-12", "12", "12", -128},
      {"huge saturates", "1e30", "1e30", "1e30", std::numeric_limits<std::int32_t>::max() / 16 * 16},
      {"huge negative saturates", "-1e30", "1e30", "1e30", std::numeric_limits<std::int32_t>::min()},
      {"past double range", "1e300", "1e300", "1e300", std::numeric_limits<std::int32_t>::max() / 16 * 16},
      {"infinity times zero", "1e300", "1e300", "0", 0},
  };
  for (const auto& c : cases) {
    // A fresh record for each row, so no dimension text from an earlier row carries over.
    PackageRecord package;
    package.LengthText = c.length;
    package.WidthText = c.width;
    package.HeightText = c.height;
    EXPECT_EQ(ComputeDimensionalWeight(package), c.ounces) << c.name;
  }
  // NaN gives 0, the same as infinity × 0 in the last row. Infinity clamps like the huge rows.
  EXPECT_EQ(DimensionalWeightOunces(std::numeric_limits<double>::quiet_NaN(), 1, 1), 0);
  EXPECT_EQ(DimensionalWeightOunces(std::numeric_limits<double>::infinity(), 1, 1),
            std::numeric_limits<std::int32_t>::max() / 16 * 16);
}

// With every text empty, the integer dimensions are read instead.
TEST(PackageWeight, DimensionalWeightReadsIntegerDimensions) {
  PackageRecord package;
  package.Length = 12;
  package.Width = 12;
  package.Height = 12;
  EXPECT_EQ(ComputeDimensionalWeight(package), 144);
  package.HeightText = "24";  // a text wins over the integer
  // 12 × 12 × 24 = 3456, and 3456 / 194 ≈ 17.8 rounds up to 18 pounds = 288 oz.
  EXPECT_EQ(ComputeDimensionalWeight(package), 288);
}

// With the flag true, the result is the larger of the actual weight and the dimensional weight.
// With it false, only the actual weight counts. "5 lbs 0 oz" is 80 oz, under the dimensional 144.
// "10 lbs 0 oz" is 160, which wins. The result goes into `out` as ounces, and the return value is
// 0.
TEST(PackageWeight, BillableWeight) {
  PackageRecord package;
  package.PackageWeight = "5 lbs 0 oz";
  package.LengthText = "12";
  package.WidthText = "12";
  package.HeightText = "12";
  // A non-empty start value shows that `out` is replaced, not appended to.
  std::string out = "stale";
  EXPECT_EQ(BillableWeight(package, true, out), 0);
  EXPECT_EQ(out, "144");
  EXPECT_EQ(BillableWeight(package, false, out), 0);
  EXPECT_EQ(out, "80");
  package.PackageWeight = "10 lbs 0 oz";  // heavier than its dimensional weight
  EXPECT_EQ(BillableWeight(package, true, out), 0);
  EXPECT_EQ(out, "160");
  package.PackageWeight = "-20";
  EXPECT_EQ(BillableWeight(package, false, out), 0);
  EXPECT_EQ(out, "-20");
}

}  // namespace
}  // namespace gantry
