#pragma once
// Reading a RateV4 answer into the rates state: what the service echoes is written back into the packages, and
// each package gets its zone, restrictions and services.
#include <cstdint>
#include <string>
#include <string_view>

namespace gantry {

class RatesComponent;

// Reads the answer in the component's answer reader for every package the request sent. 0, or 527 for a
// package's Error element (or 200) with ServicePackageIndex left at that package; on success it is 0.
[[nodiscard]] int ParseRateV4Response(RatesComponent& rates);

// The description of a MailService text as the reader returns it: one level of references decoded into
// `codePage`, then the tags of the first <sup> group removed wherever that same group occurs.
[[nodiscard]] std::string CleanMailServiceText(std::string_view mailService, int codePage);
// The same into `text`, replacing what it held (its memory is kept).
void CleanMailServiceTextInto(std::string& text, std::string_view mailService, int codePage);
// The same from the MailService text as it stands in the answer, before the reader decodes it, when its references
// are the usual ones (the predefined entities and decimal character references, escaped once or twice): both
// decodings in one pass. False for any other text, which takes the reader's text and CleanMailServiceTextInto.
[[nodiscard]] bool CleanRawMailServiceText(std::string& text, std::string_view raw, int codePage);

// The TPackage code an answer's Size text stands for; `current` when it is among the codes sharing the text,
// else the lowest of them; `current` when no code has that text.
[[nodiscard]] std::int32_t MatchPackageSize(std::string_view sizeText, std::int32_t current);
// The same over the TPackagingType codes and their RateV4 Container texts; an empty text matches every code
// without a container text.
[[nodiscard]] std::int32_t MatchPackageType(std::string_view containerText, std::int32_t current);

}  // namespace gantry
