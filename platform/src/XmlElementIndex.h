#pragma once
// The XML reader's element index: the parsed document's elements in document order, side by side, with their names,
// first texts and links to their first child and next sibling, built once after each parse.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "XmlTextDecoding.h"
#include "gantry/XmlReader.h"

namespace gantry::xmldetail {

inline bool NameEquals(const char* name, std::uint32_t length, std::string_view wanted) {
  return length == wanted.size() && std::memcmp(name, wanted.data(), wanted.size()) == 0;
}

// The document's elements in document order, indexed once after the parse: reads go from element to element
// in the reader's own memory rather than through the parser's node calls.
struct IndexedElement {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  const char* name = nullptr;
  std::uint32_t nameLength = 0;
  std::uint32_t childNodes = 0;       // child nodes of any kind: elements and texts, the element's value counted
  std::uint32_t firstChild = kNone;   // the first child element
  std::uint32_t nextSibling = kNone;  // the next element beside this one
  // The first child's text when the first child is a text (not CDATA), which the parser keeps as the element's
  // value; measured when it is read, as most texts of an answer never are.
  const char* text = nullptr;
  pugi::xml_node_struct* node = nullptr;

  [[nodiscard]] bool HasName(std::string_view wanted) const { return NameEquals(name, nameLength, wanted); }
  // The element's one text as it stands in the document, blanks at its ends dropped, when the element holds
  // just that.
  [[nodiscard]] bool OneText(std::string_view& raw) const {
    if (childNodes != 1 || text == nullptr) return false;
    raw = TrimBlanks(text);
    return true;
  }
};

inline pugi::xml_node NodeOf(const IndexedElement& element) { return pugi::xml_node(element.node); }

// Indexes the elements on the parser's own walk of the tree, which calls back once per node, and stops at the
// first element nested deeper than kXmlMaxDepth or past the first kXmlMaxElements. The walk's depth counts the top
// element as 0.
class TreeIndexer final : public pugi::xml_tree_walker {
 public:
  explicit TreeIndexer(std::vector<IndexedElement>& elements) : m_elements(elements) {
    std::fill(std::begin(m_lastChild), std::end(m_lastChild), IndexedElement::kNone);
  }

  bool for_each(pugi::xml_node& node) override;

  [[nodiscard]] bool TooDeep() const { return m_tooDeep; }
  [[nodiscard]] bool TooMany() const { return m_tooMany; }
  [[nodiscard]] bool OutOfMemory() const { return m_outOfMemory; }

 private:
  std::vector<IndexedElement>& m_elements;
  std::uint32_t m_open[kXmlMaxDepth] = {};        // the element open at each depth
  std::uint32_t m_lastChild[kXmlMaxDepth + 1];    // the last element met at each depth below the open ones
  bool m_tooDeep = false;
  bool m_tooMany = false;
  bool m_outOfMemory = false;
};

}  // namespace gantry::xmldetail
