// ShipmentSpecialServices at the interface, and the text a per-package list store's 432 reaches the caller with.
#include <gtest/gtest.h>

#include "MolvaneTestSupport.h"
#include "gantry/ComError.h"
#include "gantry/ErrorInfo.h"
#include "molvane/control/MolvaneIds.h"

namespace gantry::molvanetest {
namespace {

using namespace gantry::molvane;

[[maybe_unused]] const bool kRegistered = EnsureRegistered();

constexpr std::uint64_t kBefore = 99;  // the value each case starts from

Decimal Dec(std::uint64_t lo, std::uint8_t scale = 0, bool negative = false, std::uint32_t hi = 0) {
  Decimal d;
  d.lo = lo;
  d.scale = scale;
  d.negative = negative;
  d.hi = hi;
  return d;
}

struct SpecialCase {
  const char* name;
  Variant value;
  HResult hr;               // S_OK: `stored` is read back
  std::uint64_t stored = 0;
  bool errorInfo = false;   // the failure leaves error information ("Value is out of range.", no help)
};

class MolvaneSpecialServicesTest : public MolvaneTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(MolvaneSpecialServicesTest, Put) {
  const SpecialCase& c = GetParam();
  ASSERT_EQ(Put(kShipmentSpecialServices, Variant(Dec(kBefore))).hr, kSOk);
  SetErrorInfo(std::nullopt);
  const Outcome out = Put(kShipmentSpecialServices, c.value);
  EXPECT_EQ(out.hr, c.hr);
  if (c.errorInfo) {
    EXPECT_EQ(out.error.description, u"Value is out of range.");
    EXPECT_EQ(out.error.helpContext, 0u);
    EXPECT_EQ(out.error.helpFile, u"");
    EXPECT_EQ(out.error.source, u"Gantry.Molvane.1");
  } else if (Failed(c.hr)) {
    EXPECT_EQ(PeekErrorInfo(), nullptr);
  }
  const Outcome read = Get(kShipmentSpecialServices);
  ASSERT_EQ(read.hr, kSOk);
  ASSERT_EQ(read.value.Type(), VarType::Decimal);
  EXPECT_EQ(read.value.Dec(), Dec(Succeeded(c.hr) ? c.stored : kBefore));
}

const SpecialCase kSpecialCases[] = {
    {"Bit38Decimal", Variant(Dec(274877906944u)), kSOk, 274877906944u},
    {"Zero", Variant(std::int32_t{0}), kSOk, 0},
    {"Integer", Variant(std::int32_t{5}), kSOk, 5},
    {"WholeDouble", Variant(3.0), kSOk, 3},
    {"NumericText", Variant(u"4096"), kSOk, 4096},
    {"Largest", Variant(u"18446744073709551615"), kSOk, 18446744073709551615u},
    {"ScaledWhole", Variant(Dec(2000, 3)), kSOk, 2},
    {"ScaledFraction", Variant(Dec(1500, 3)), kHResultRange, 0, true},
    {"NegativeZero", Variant(Dec(0, 0, true)), kSOk, 0},
    {"Negative", Variant(std::int32_t{-5}), kHResultRange, 0, true},
    {"Fraction", Variant(1.5), kHResultRange, 0, true},
    {"FractionText", Variant(u"2.25"), kHResultRange, 0, true},
    {"TooLarge", Variant(u"18446744073709551616"), kHResultRange, 0, true},
    {"HighWord", Variant(Dec(0, 0, false, 1)), kHResultRange, 0, true},
    {"NotANumber", Variant(u"abc"), kDispETypeMismatch},
    {"BeyondDecimal", Variant(u"99999999999999999999999999999999"), kDispEOverflow},
};

INSTANTIATE_TEST_SUITE_P(Values, MolvaneSpecialServicesTest, ::testing::ValuesIn(kSpecialCases),
                         [](const ::testing::TestParamInfo<SpecialCase>& row) { return row.param.name; });

using MolvaneListStoreTest = MolvaneTest;

TEST_F(MolvaneListStoreTest, CodeFromAListStoreCarriesItsOwnText) {
  // An earlier failure leaves its text in the component.
  EXPECT_EQ(Put(kRequestedService, I4(69)).hr, MakeHResult(0x800A5031u));
  // With MultipleRates off, package 2 has no entry in the per-package lists.
  ASSERT_EQ(Method(kConfig, {Text(u"ServicePackageIndex=2")}).hr, kSOk);
  for (DispId id : {kTotalValue, kMachinable}) {
    const Outcome out = id == kTotalValue ? Put(id, Text(u"10.00")) : Put(id, Variant::Bool(true));
    EXPECT_EQ(out.hr, MakeHResult(0x800A4FD1u)) << id;
    EXPECT_EQ(out.error.description, u"Invalid array index.") << id;
    EXPECT_EQ(out.error.helpContext, kHelpBase + static_cast<std::uint32_t>(id)) << id;
  }
  // The same through Config's list settings.
  const Outcome config = Method(kConfig, {Text(u"RatesSpecialServices=4")});
  EXPECT_EQ(config.hr, MakeHResult(0x800A4FD1u));
  EXPECT_EQ(config.error.description, u"Invalid array index.");
  EXPECT_EQ(config.error.helpContext, kHelpConfig);
  // Reads at that package give the empty text and False.
  EXPECT_EQ(Get(kMachinable).value, Variant::Bool(false));
  EXPECT_EQ(Get(kTotalValue).value.Str().Text(), u"");
}

}  // namespace
}  // namespace gantry::molvanetest
