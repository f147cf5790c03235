#pragma once
// The XML reader's text decoding, inside the reader: the blanks at the ends of a text run, and an element's texts
// decoded once (DecodeXmlReferences, in XmlReader.h, decodes one text).
#include <string>
#include <string_view>

namespace gantry::xmldetail {

struct IndexedElement;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// An element's texts, decoded, appended to `out`; CDATA sections are taken as they stand.
void AppendElementText(const IndexedElement& element, int codePage, std::string& out);

}  // namespace gantry::xmldetail
