#pragma once
// The spellings an error page may give the form it echoes (the fake's EchoForm fault), for the fake to write them
// and for tests to look for them.
#include <string>
#include <string_view>

namespace gantry::testsupport {

enum class EchoSpelling {
  AsReceived,         // the body as it arrived
  PercentBlank,       // the form body's escapes (A-Z a-z 0-9 - . _ * kept), a blank as %20 in place of '+'
  Rfc3986,            // every byte but A-Z a-z 0-9 - . _ ~ as %XX ('*' escaped, '~' kept)
  EveryByteUpper,     // every byte as %XX
  EveryByteLower,     // every byte as %xx
  DecimalReferences,  // every character (read as UTF-8) as &#N;, a byte that begins no character as its value
  HexReferences,      // the same as &#xH;
};

// `text` in `spelling`; AsReceived leaves it as it is.
[[nodiscard]] std::string Spell(std::string_view text, EchoSpelling spelling);

// Markup text with its references resolved (the five named ones, &#N; and &#xH;, characters in UTF-8): a document's
// values as a server that parsed it shows them.
[[nodiscard]] std::string ResolveReferences(std::string_view text);

}  // namespace gantry::testsupport
