#pragma once
// The XML reader's state: the parsed document, its element index, the current element, and the path walker's
// memory of its last walk and of the children of wide parents.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "XmlElementIndex.h"
#include "gantry/XmlReader.h"

namespace gantry {
namespace xmldetail {

// One step of a path: "Name", "Name[n]" or "[n]".
struct Step {
  std::string_view name;  // empty for a bare "[n]"
  std::uint64_t position = 1;
};

}  // namespace xmldetail

struct XmlReader::Impl {
  using IndexedElement = xmldetail::IndexedElement;
  using Step = xmldetail::Step;

  static constexpr std::size_t kKeptBufferBytes = 2u * 1024u * 1024u;
  std::string buffer;  // the text the document was parsed in place from
  pugi::xml_document doc;
  std::vector<IndexedElement> elements;  // the top element first
  bool hasDocument = false;
  const IndexedElement* current = nullptr;
  // The steps of the last successful walk, so that a path sharing its beginning, or asking for a later
  // position of the same name, does not walk from the root again.
  struct CachedStep {
    std::size_t end;  // where the step ends in lastPath
    std::size_t nameBegin;
    std::size_t nameLength;
    std::uint64_t position;
    const IndexedElement* element;
  };
  std::string lastPath;
  const IndexedElement* lastElement = nullptr;
  std::vector<CachedStep> cache;
  std::vector<CachedStep> scratch;
  // The child elements of the two parents with many of them walked last, side by side: reads by path of one
  // parent's children (a package's values before its many services) scan a short array rather than hop through
  // the document. Two, so that reads going back and forth between a parent and one of its children keep both.
  struct IndexedChild {
    const char* name;
    std::uint32_t nameLength;
    const IndexedElement* element;
  };
  struct ChildIndex {
    const IndexedElement* parent = nullptr;
    std::vector<IndexedChild> children;
  };
  ChildIndex indexes[2];
  std::size_t lastIndexUsed = 0;
  static constexpr std::uint64_t kIndexAfterChildren = 16;

  [[nodiscard]] const IndexedElement* At(std::uint32_t k) const {
    return k == IndexedElement::kNone ? nullptr : &elements[k];
  }
  [[nodiscard]] const IndexedElement* FirstChild(const IndexedElement& e) const { return At(e.firstChild); }
  [[nodiscard]] const IndexedElement* Next(const IndexedElement& e) const { return At(e.nextSibling); }
  // The `position`-th child element of `parent` named `name` (any name when empty), counting on from `from`
  // (the first child when null) where `seen` of them were already passed; null when there is none.
  [[nodiscard]] const IndexedElement* FindChild(const IndexedElement& parent, std::string_view name,
                                                std::uint64_t position, const IndexedElement* from = nullptr,
                                                std::uint64_t seen = 0) const {
    for (const IndexedElement* child = from != nullptr ? from : FirstChild(parent); child != nullptr;
         child = Next(*child)) {
      if (!name.empty() && !child->HasName(name)) continue;
      if (++seen == position) return child;
    }
    return nullptr;
  }

  const IndexedElement* FindChildOnWalk(const IndexedElement& parent, const Step& step);
  void IndexChildren(const IndexedElement& parent);

  void Clear() {
    doc.reset();
    // The parse buffer and the index are kept for the next parse, unless they are unusually large.
    if (buffer.capacity() > kKeptBufferBytes) std::string().swap(buffer);
    if (elements.capacity() * sizeof(IndexedElement) > kKeptBufferBytes) std::vector<IndexedElement>().swap(elements);
    elements.clear();
    hasDocument = false;
    current = nullptr;
    lastPath.clear();
    lastElement = nullptr;
    cache.clear();
    for (ChildIndex& index : indexes) {
      index.parent = nullptr;
      index.children.clear();
    }
  }
  int Walk(std::string_view path, const IndexedElement*& found);
};

}  // namespace gantry
