/*
 * Builds the flat element index through one callback per node of the parser's tree walk. Each
 * element appends a record and links it as the first child, or as the next sibling of the last
 * element at its depth, under the element open one depth up. Other nodes only count toward that
 * parent's child nodes. Returning false stops the walk at the depth, count or memory limit.
 */
#include "XmlElementIndex.h"

#include <new>

namespace gantry::xmldetail {

bool TreeIndexer::for_each(pugi::xml_node& node) {
  const auto depth = static_cast<std::size_t>(this->depth());
  const pugi::xml_node_type type = node.type();
  if (type != pugi::node_element) {
    // Counts every non-element child. A plain text is taken only when it is the parent's first
    // child node, so a value already stored at creation is never replaced.
    if (depth > 0 && m_elements[m_open[depth - 1]].childNodes++ == 0 && type == pugi::node_pcdata) {
      m_elements[m_open[depth - 1]].text = node.value();
    }
    return true;
  }
  if (depth >= kXmlMaxDepth) {
    m_tooDeep = true;
    return false;
  }
  if (m_elements.size() >= kXmlMaxElements) {
    m_tooMany = true;
    return false;
  }
  const auto k = static_cast<std::uint32_t>(m_elements.size());
  const char* name = node.name();
  try {
    m_elements.emplace_back();
  } catch (const std::bad_alloc&) {
    m_outOfMemory = true;
    return false;
  }
  // Filled field by field: a whole record built aside and copied in costs a stall on every element.
  IndexedElement& element = m_elements.back();
  element.name = name;
  element.nameLength = static_cast<std::uint32_t>(std::strlen(name));
  element.node = node.internal_object();
  if (const char* value = node.value(); *value != '\0') {
    element.text = value;
    element.childNodes = 1;
  }
  if (depth > 0) {
    ++m_elements[m_open[depth - 1]].childNodes;
    if (m_lastChild[depth] == IndexedElement::kNone) m_elements[m_open[depth - 1]].firstChild = k;
    else m_elements[m_lastChild[depth]].nextSibling = k;
  }
  m_lastChild[depth] = k;
  // Clears the level below, so this element's first child becomes its firstChild and is not linked
  // after an earlier element's children.
  m_lastChild[depth + 1] = IndexedElement::kNone;
  m_open[depth] = k;
  return true;
}

}  // namespace gantry::xmldetail
