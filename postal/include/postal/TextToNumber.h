#pragma once
// The whole-number and decimal parses the controls use on texts; both read as far as the text holds a number and
// give 0 when it holds none. Neither depends on the locale.
#include <cstdint>
#include <string_view>

namespace gantry {

// An optional leading "-" or "+", then decimal digits up to the first other byte, wrapping in 32 bits.
// Blanks are not skipped: " 5" gives 0.
[[nodiscard]] std::int32_t TextToInt(std::string_view text);

// Leading blanks skipped, an optional sign, digits with at most one decimal point, an optional exponent ("e"
// with an optional sign and at least one digit). Digits after the eighteenth significant one count as zeros.
[[nodiscard]] double TextToNumber(std::string_view text);

}  // namespace gantry
