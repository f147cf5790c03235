#pragma once
// Checks an answer passes before any reader touches the results: its root must be the one the API answers with,
// and its lists must fit the controls' lists. A failed check leaves the caller's inputs and the previous results
// as they were.
#include <cstdint>
#include <string_view>

#include "gantry/XmlReader.h"

namespace gantry {

class PostalBase;

// The answer parsed, but its root element is neither the API's response element nor Error (an HTML page from a
// proxy, another API's answer).
inline constexpr int kErrUnexpectedAnswer = 529;
// The answer holds more entries of one kind (events, services, restrictions) than a list of the controls keeps.
inline constexpr int kErrTooManyEntries = 530;

// The most entries a list of the controls keeps: the interface counts them in 16 bits.
inline constexpr std::int32_t kMaxAnswerEntries = 32767;
// The most elements an answer may hold: the answer reader's own bound, which its parse enforces on the memory it
// takes, so that no answer within the 16 MiB transfer limit costs more than some hundred MB whatever its markup.
// The largest answers the lists take (32,767 events or services with their fields) hold well under a million.
inline constexpr std::int64_t kMaxAnswerElements = static_cast<std::int64_t>(kXmlMaxElements);

// 0 when the answer reader's root element is `expectedRoot`; otherwise keeps a text naming both roots and gives
// kErrUnexpectedAnswer.
[[nodiscard]] int CheckAnswerRoot(PostalBase& postal, std::string_view expectedRoot);

// Keeps "Too many elements in the answer ..." and gives kErrTooManyEntries: for an answer whose parse the reader
// refused as holding more than kMaxAnswerElements elements.
[[nodiscard]] int FailAnswerElementCount(PostalBase& postal);

// Keeps "The answer is too large ..." and gives kErrTooManyEntries: for an answer whose parse the reader stopped as
// taking more memory than kXmlParseBudgetBytes.
[[nodiscard]] int FailAnswerTooLarge(PostalBase& postal);

// 0 when `count` is at most kMaxAnswerEntries; otherwise keeps "Too many <what> in the answer ..." and gives
// kErrTooManyEntries. `what` is a plural noun ("events", "services").
[[nodiscard]] int CheckAnswerEntryCount(PostalBase& postal, std::int64_t count, std::string_view what);

}  // namespace gantry
