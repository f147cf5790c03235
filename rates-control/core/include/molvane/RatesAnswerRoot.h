#pragma once
// The rates answers are read only when their root element is the one the API answers with: an HTML error page
// or a proxy's own XML parses fine but holds no rates, and reading it would wipe the results and echo empty
// values back into the caller's inputs.
#include <string_view>

namespace gantry {

class RatesComponent;

// The answer parsed, but its root element is neither the API's response element nor Error.
inline constexpr int kErrUnexpectedAnswer = 529;

// 0 when the answer reader's root element is `expectedRoot`; otherwise keeps a text naming both roots and gives
// kErrUnexpectedAnswer.
[[nodiscard]] int CheckAnswerRoot(RatesComponent& rates, std::string_view expectedRoot);

}  // namespace gantry
