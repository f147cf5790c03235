#pragma once
// A rates answer is read only when every list it fills fits the controls' lists: an answer with more services in all
// its packages together, or more restriction items for a package, than a list keeps fails with its own "too many"
// code before anything is read, so the caller's inputs and the previous results stay as they were.
#include <string_view>

namespace gantry {

class RatesComponent;

// What a rates answer lists per package: the name of its service elements, and whether it carries the
// restriction items of "Restriction/Restrictions".
struct RatesAnswerShape {
  std::string_view root;         // "RateV4Response"
  std::string_view serviceName;  // "Postage"
  bool restrictionItems = false;
};

// 0 when the packages the reader will read (up to the first with an Error element) hold no more services together,
// and each no more restriction items, than a list keeps; otherwise kErrTooManyEntries with a text naming what is too
// many.
[[nodiscard]] int CheckRatesAnswerSize(RatesComponent& rates, const RatesAnswerShape& shape);

}  // namespace gantry
