/*
 * Decodes XML's five named entities and its numeric references into the reader's code page,
 * leaving anything else as written. It gathers an element's text from its one indexed text, or
 * else from the stored value and the parser's text and CDATA children.
 */
#include "XmlTextDecoding.h"

#include <pugixml.hpp>

#include <cstdint>
#include <optional>

#include "XmlElementIndex.h"
#include "gantry/CodePage.h"
#include "gantry/XmlReader.h"

namespace gantry {
namespace {

bool Known(std::string_view s, std::size_t pos, std::string_view entity) { return s.substr(pos, entity.size()) == entity; }

// Reads "&#N;" or "&#xH;" at `pos`; returns the characters used (0 when it is no valid reference).
std::size_t ReadNumericReference(std::string_view s, std::size_t pos, char32_t& cp) {
  std::size_t i = pos + 2;
  const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
  if (hex) ++i;
  const std::size_t digitsStart = i;
  std::uint32_t value = 0;
  for (; i < s.size(); ++i) {
    int d = -1;
    const char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) break;
    value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
    if (value > 0x10FFFF) value = 0x110000;  // too large either way; stop growing
  }
  // No digits, text ending before a terminator, or another character ends the reference: "&#12a;"
  // stops at 'a' and yields 0.
  if (i == digitsStart || i >= s.size() || s[i] != ';') return 0;
  // Zero, code points past the Unicode range and surrogates are refused and stay as written.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  cp = value;
  // The length runs from '&' through ';': "&#x41;" at pos 0 ends with i = 5 and returns 6.
  return i + 1 - pos;
}

}  // namespace

void DecodeXmlReferences(std::string_view raw, int codePage, std::string& out) {
  std::size_t start = 0;
  // After a replacement, amp is set to start - 1, so the search resumes after the reference and a
  // decoded '&' is never reread: "&amp;lt;" gives "&lt;".
  for (std::size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', amp + 1)) {
    std::size_t used = 0;
    std::string_view replacement;
    std::optional<std::string> encoded;
    // The character after "&" tells the candidates apart.
    const char next = amp + 1 < raw.size() ? raw[amp + 1] : '\0';
    if (next == 'l' && Known(raw, amp, "&lt;")) used = 4, replacement = "<";
    else if (next == 'g' && Known(raw, amp, "&gt;")) used = 4, replacement = ">";
    else if (next == 'a' && Known(raw, amp, "&amp;")) used = 5, replacement = "&";
    else if (next == 'a' && Known(raw, amp, "&apos;")) used = 6, replacement = "'";
    else if (next == 'q' && Known(raw, amp, "&quot;")) used = 6, replacement = "\"";
    else if (next == '#') {
      char32_t cp = 0;
      used = ReadNumericReference(raw, amp, cp);
      if (used != 0) {
        encoded = EncodeCodePoint(cp, codePage);
        // A code point the code page cannot encode becomes "?".
        replacement = encoded ? std::string_view(*encoded) : std::string_view("?");
      }
    }
    if (used == 0) continue;  // not a reference this reader decodes: kept as written
    out.append(raw.substr(start, amp - start));
    out.append(replacement);
    start = amp + used;
    amp = start - 1;
  }
  // This is the tail after the last decoded reference, or the whole text when there is none.
  out.append(raw.substr(start));
}

namespace xmldetail {

void AppendElementText(const IndexedElement& element, int codePage, std::string& out) {
  if (std::string_view raw; element.OneText(raw)) {
    DecodeXmlReferences(raw, codePage, out);
    return;
  }
  // The text kept as the element's value comes first, then each later text child. Each piece is
  // trimmed on its own, and child elements and comments add nothing.
  if (element.text != nullptr) DecodeXmlReferences(TrimBlanks(element.text), codePage, out);
  for (pugi::xml_node n = NodeOf(element).first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata) {
      DecodeXmlReferences(TrimBlanks(n.value()), codePage, out);
    } else if (n.type() == pugi::node_cdata) {
      // CDATA is appended without decoding references, only trimmed.
      out.append(TrimBlanks(n.value()));
    }
  }
}

}  // namespace xmldetail
}  // namespace gantry
