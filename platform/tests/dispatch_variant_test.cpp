// Wide texts, VARIANTs, arrays and the conversions the accessors use.
#include <gtest/gtest.h>

#include <cmath>

#include "gantry/Dispatch.h"
#include "gantry/Variant.h"

namespace gantry {
namespace {

TEST(DispatchBStr, TellsNullFromEmptyAndKeepsNuls) {
  EXPECT_TRUE(BStr().IsNull());
  EXPECT_TRUE(BStr(static_cast<const char16_t*>(nullptr)).IsNull());
  EXPECT_FALSE(BStr(u"").IsNull());
  EXPECT_NE(BStr(), BStr(u""));
  const BStr withNul(std::u16string(u"a\0b", 3));
  EXPECT_EQ(withNul.Length(), 3u);
  EXPECT_EQ(Variant(withNul).Str().Text(), std::u16string(u"a\0b", 3));
}

struct ConvertRow {
  const char* name;
  Variant from;
  VarType to;
  HResult hr;
  Variant want;
};

void PrintTo(const ConvertRow& row, std::ostream* os) { *os << row.name; }

class VariantConvertTest : public ::testing::TestWithParam<ConvertRow> {};

TEST_P(VariantConvertTest, Converts) {
  const ConvertRow& row = GetParam();
  Variant out;
  EXPECT_EQ(row.from.ChangeType(row.to, out), row.hr);
  if (Succeeded(row.hr)) {
    EXPECT_EQ(out, row.want);
  }
}

Decimal Dec(std::uint64_t lo, std::uint8_t scale = 0, bool negative = false, std::uint32_t hi = 0) {
  Decimal d;
  d.lo = lo;
  d.scale = scale;
  d.negative = negative;
  d.hi = hi;
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VariantConvertTest,
    ::testing::Values(
        ConvertRow{"I4ToI2", Variant(std::int32_t{-32768}), VarType::I2, kSOk, Variant(std::int16_t{-32768})},
        ConvertRow{"I4ToI2Overflow", Variant(std::int32_t{32768}), VarType::I2, kDispEOverflow, Variant()},
        ConvertRow{"R8ToI2RoundsHalfEven", Variant(2.5), VarType::I2, kSOk, Variant(std::int16_t{2})},
        ConvertRow{"R8ToI4RoundsHalfEvenUp", Variant(3.5), VarType::I4, kSOk, Variant(std::int32_t{4})},
        ConvertRow{"TextToI4", Variant(u" 42 "), VarType::I4, kSOk, Variant(std::int32_t{42})},
        ConvertRow{"TextToI4Mismatch", Variant(u"4x"), VarType::I4, kDispETypeMismatch, Variant()},
        ConvertRow{"TextToI4Overflow", Variant(u"3000000000"), VarType::I4, kDispEOverflow, Variant()},
        ConvertRow{"BoolToI2", Variant::Bool(true), VarType::I2, kSOk, Variant(std::int16_t{-1})},
        ConvertRow{"EmptyToI4", Variant(), VarType::I4, kSOk, Variant(std::int32_t{0})},
        ConvertRow{"NullToI4", Variant::NullValue(), VarType::I4, kDispETypeMismatch, Variant()},
        ConvertRow{"MissingToBstr", Variant::Missing(), VarType::Bstr, kDispETypeMismatch, Variant()},
        ConvertRow{"CyToI4", Variant(Currency{25000}), VarType::I4, kSOk, Variant(std::int32_t{2})},
        ConvertRow{"NegativeToUI1", Variant(std::int32_t{-1}), VarType::UI1, kDispEOverflow, Variant()},
        ConvertRow{"I4ToBool", Variant(std::int32_t{7}), VarType::Bool, kSOk, Variant::Bool(true)},
        ConvertRow{"TextTrueToBool", Variant(u"True"), VarType::Bool, kSOk, Variant::Bool(true)},
        ConvertRow{"TextZeroToBool", Variant(u"0"), VarType::Bool, kSOk, Variant::Bool(false)},
        ConvertRow{"TextToBoolMismatch", Variant(u"yes"), VarType::Bool, kDispETypeMismatch, Variant()},
        ConvertRow{"I2ToBstr", Variant(std::int16_t{-12}), VarType::Bstr, kSOk, Variant(u"-12")},
        ConvertRow{"BoolToBstr", Variant::Bool(false), VarType::Bstr, kSOk, Variant(u"False")},
        ConvertRow{"R8ToBstr", Variant(0.1), VarType::Bstr, kSOk, Variant(u"0.1")},
        ConvertRow{"DecimalToBstr", Variant(Dec(1250, 2, true)), VarType::Bstr, kSOk, Variant(u"-12.5")},
        ConvertRow{"EmptyToBstr", Variant(), VarType::Bstr, kSOk, Variant(u"")},
        ConvertRow{"I4ToDecimal", Variant(std::int32_t{-5}), VarType::Decimal, kSOk, Variant(Dec(5, 0, true))},
        ConvertRow{"R8ToDecimal", Variant(1.5), VarType::Decimal, kSOk, Variant(Dec(15, 1))},
        ConvertRow{"CyToDecimal", Variant(Currency{15000}), VarType::Decimal, kSOk, Variant(Dec(15000, 4))},
        ConvertRow{"BoolToDecimal", Variant::Bool(true), VarType::Decimal, kSOk, Variant(Dec(1, 0, true))},
        ConvertRow{"TextToDecimal", Variant(u"274877906944"), VarType::Decimal, kSOk, Variant(Dec(274877906944ull))},
        ConvertRow{"TextMax96Bits", Variant(u"79228162514264337593543950335"), VarType::Decimal, kSOk,
                   Variant(Dec(0xFFFFFFFFFFFFFFFFull, 0, false, 0xFFFFFFFFu))},
        ConvertRow{"TextBeyond96Bits", Variant(u"79228162514264337593543950336"), VarType::Decimal, kDispEOverflow,
                   Variant()},
        ConvertRow{"TextNotNumber", Variant(u"twelve"), VarType::Decimal, kDispETypeMismatch, Variant()},
        ConvertRow{"InfinityToDecimal", Variant(HUGE_VAL), VarType::Decimal, kDispEOverflow, Variant()},
        ConvertRow{"ArrayToI4", Variant(SafeArray::FromBytes({})), VarType::I4, kDispETypeMismatch, Variant()},
        ConvertRow{"ArrayToVariant", Variant(SafeArray::FromBytes({})), VarType::Variant, kSOk,
                   Variant(SafeArray::FromBytes({}))}),
    [](const ::testing::TestParamInfo<ConvertRow>& row) { return row.param.name; });

TEST(DispatchDecimal, TextRoundTrips) {
  struct Row {
    const char* text;
    const char* back;
  };
  const Row rows[] = {{"0", "0"},         {"-0", "0"},         {"1.50", "1.50"}, {"  -3.25e2 ", "-325"},
                      {"0.001", "0.001"}, {"1e-30", "0"},      {".5", "0.5"},    {"18446744073709551616", "18446744073709551616"}};
  for (const Row& row : rows) {
    Decimal d;
    ASSERT_EQ(DecimalFromText(row.text, d), kSOk) << row.text;
    EXPECT_EQ(DecimalToText(d), row.back) << row.text;
  }
  for (const char* bad : {"", "-", ".", "1e", "1e+", "1.2.3", "0x10", "1 2"}) {
    Decimal d;
    EXPECT_EQ(DecimalFromText(bad, d), kDispETypeMismatch) << bad;
  }
}

TEST(DispatchVariant, CopiesAreDeepAndReferencesWriteThrough) {
  SafeArray inner = SafeArray::FromVariants({Variant(u"text"), Variant(SafeArray::FromBytes({})), Variant::Bool(true)});
  Variant original(inner);
  Variant copy = original;
  ASSERT_EQ(copy.Array()->SetElement(0, Variant(u"changed")), kSOk);
  EXPECT_EQ(original.Array()->Element(0), Variant(u"text"));
  EXPECT_EQ(copy.Array()->SetElement(9, Variant()), kDispEBadIndex);

  Variant target(std::int16_t{1});
  Variant ref = Variant::ByRef(&target);
  EXPECT_TRUE(ref.IsByRef());
  EXPECT_EQ(ref.Deref(), target);
  ASSERT_EQ(ref.Assign(Variant(std::int32_t{9})), kSOk);  // converted to the target's type
  EXPECT_EQ(target, Variant(std::int16_t{9}));
  EXPECT_EQ(ref.Assign(Variant(u"nine")), kDispETypeMismatch);

  Variant moved = std::move(copy);
  EXPECT_EQ(moved.Array()->Element(0), Variant(u"changed"));
  SafeArray huge;
  EXPECT_EQ(SafeArray::Create(VarType::Variant, {ArrayBound{0, 0x10000}, ArrayBound{0, 0x10000}}, huge), kEOutOfMemory);
}

}  // namespace
}  // namespace gantry
