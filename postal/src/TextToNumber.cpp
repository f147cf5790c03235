/*
 * Turns text into numbers. TextToInt reads an optional sign and the leading digits into a 32-bit
 * value that wraps instead of failing. TextToNumber skips blanks and reads a decimal with an
 * optional point and exponent, keeping at most eighteen significant digits plus a power of ten,
 * then passes that normal form to std::from_chars. Both stop at the first character they cannot
 * use and give zero when no digit is read.
 */
#include "postal/TextToNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace gantry {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr int kSignificantDigits = 18;

}  // namespace

// No blanks are skipped, so " 5" gives 0. Example: "4294967297" is 2^32 + 1 and wraps to 1, while
// "-2147483648" builds 0x80000000, whose two's complement is itself, the 32-bit minimum.
std::int32_t TextToInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) negative = text[i++] == '-';
  std::uint32_t value = 0;  // unsigned, so that overflow wraps modulo 2^32 without UB
  for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  if (negative) value = ~value + 1u;
  return static_cast<std::int32_t>(value);
}

double TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Collect the significant digits (at most 18) and the power of ten they are scaled by.
  std::string digits;
  long long scale = 0;
  bool anyDigit = false;
  bool point = false;
  // Example: "000.0012" skips the zeros before the point, lowers scale to -2 for the two zeros
  // after it and to -4 for "12", which gives "12e-4".
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    anyDigit = true;
    if (digits.empty() && c == '0') {
      if (point) --scale;  // a leading zero after the point only shifts the scale
      continue;
    }
    // Past eighteen, digits after the point are dropped with scale unchanged, so
    // "0.12345678901234567899" keeps only its first eighteen digits.
    if (static_cast<int>(digits.size()) < kSignificantDigits) {
      digits += c;
      if (point) --scale;
    } else if (!point) {
      ++scale;  // a digit past the eighteenth counts as zero
    }
  }
  if (!anyDigit) return 0.0;
  // The exponent counts only when a digit follows "e" and its sign, so "5e" and "5e+" stay 5.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) expNegative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      long long exponent = 0;
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        // Clamping at one million keeps the multiply from overflowing long long, and any scale
        // that large already overflows or underflows a double.
        exponent = std::min(exponent * 10 + (text[j] - '0'), 1000000LL);
      }
      scale += expNegative ? -exponent : exponent;
    }
  }
  // Only zeros were read, as in "0.00", so a signed zero is returned without parsing.
  if (digits.empty()) return negative ? -0.0 : 0.0;
  const std::string normal = digits + "e" + std::to_string(scale);
  double value = 0.0;
  const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  (void)end;
  // from_chars leaves value unchanged when out of range, so overflow is set to infinity and
  // underflow to zero here.
  if (error == std::errc::result_out_of_range) value = scale > 0 ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

}  // namespace gantry
