/*
 * Table tests for TextToInt and TextToNumber, where each row pairs input text with the value the
 * parser must return. The rows cover signs, stray text, empty input, 32-bit wraparound, exponents,
 * the eighteen-digit limit and overflow to infinity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "postal/TextToNumber.h"

namespace gantry {
namespace {

struct IntCase {
  const char* name;
  const char* text;
  std::int32_t value;
};

class TextToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, Parses) { EXPECT_EQ(TextToInt(GetParam().text), GetParam().value); }

// The wrap rows follow modulo 2^32: "2147747802" minus 2^32 is -2147219494, and "2147483648" lands
// on the 32-bit minimum. "LeadingBlank" is 0 because TextToInt skips no blanks, unlike
// TextToNumber.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToIntTest,
    testing::Values(IntCase{"Plain", "42", 42}, IntCase{"StopsAtText", "5 lbs", 5},
                    IntCase{"LeadingBlank", " 5", 0}, IntCase{"Plus", "+7", 7}, IntCase{"Minus", "-20", -20},
                    IntCase{"LoneMinus", "-", 0}, IntCase{"LonePlus", "+", 0}, IntCase{"Empty", "", 0},
                    IntCase{"Fraction", "1.9", 1}, IntCase{"NoDigits", "abc", 0}, IntCase{"DoubleSign", "--5", 0},
                    IntCase{"Maximum", "2147483647", 2147483647},
                    IntCase{"WrapsToMinimum", "2147483648", -2147483647 - 1},
                    IntCase{"Minimum", "-2147483648", -2147483647 - 1},
                    IntCase{"WrapsPast32Bits", "4294967297", 1},
                    IntCase{"ErrorNumberWraps", "2147747802", -2147219494},
                    IntCase{"LongRunWraps", "99999999999999999999", 1661992959}),
    [](const auto& p) { return std::string(p.param.name); });

struct NumberCase {
  const char* name;
  const char* text;
  double value;
};

class TextToNumberTest : public testing::TestWithParam<NumberCase> {};

// EXPECT_DOUBLE_EQ allows a difference of up to 4 ULPs, so decimal rows such as 8.8 match however
// the last bit rounds.
TEST_P(TextToNumberTest, Parses) { EXPECT_DOUBLE_EQ(TextToNumber(GetParam().text), GetParam().value); }

// In "DigitsPastEighteenAreZeros" the last four digits turn into a power of ten, and in
// "FractionPastEighteen" the two digits past eighteen vanish. "Comma" stops at "," because only
// "." counts as a point.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumberTest,
    testing::Values(NumberCase{"Empty", "", 0}, NumberCase{"Whole", "12", 12}, NumberCase{"Decimal", "10.5", 10.5},
                    NumberCase{"LeadingBlanks", " \t\r\n8.8", 8.8}, NumberCase{"Negative", "-3.25", -3.25},
                    NumberCase{"Plus", "+2", 2}, NumberCase{"LeadingPoint", ".5", 0.5},
                    NumberCase{"TrailingPoint", "5.", 5}, NumberCase{"OnlyPoint", ".", 0},
                    NumberCase{"LoneSign", "-", 0}, NumberCase{"Text", "abc", 0},
                    NumberCase{"StopsAtSecondPoint", "1.2.3", 1.2}, NumberCase{"StopsAtText", "12 in", 12},
                    NumberCase{"Exponent", "1.5e3", 1500}, NumberCase{"NegativeExponent", "25E-1", 2.5},
                    NumberCase{"ExponentWithoutDigits", "5e", 5}, NumberCase{"ExponentSignWithoutDigits", "5e+", 5},
                    NumberCase{"Comma", "1,5", 1}, NumberCase{"LeadingZeros", "000.0012", 0.0012},
                    NumberCase{"DigitsPastEighteenAreZeros", "1234567890123456789999", 1234567890123456780000.0},
                    NumberCase{"FractionPastEighteen", "0.12345678901234567899", 0.123456789012345678},
                    NumberCase{"Underflow", "1e-99999", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// An exponent beyond double range gives HUGE_VAL and the sign is applied afterwards, so "-1e999"
// is negative infinity.
TEST(TextToNumber, OverflowIsInfinite) {
  EXPECT_TRUE(std::isinf(TextToNumber("1e999")));
  EXPECT_LT(TextToNumber("-1e999"), 0);
}

}  // namespace
}  // namespace gantry
