// The XML reader's path walker: absolute paths parsed step by step and walked over the element index, reusing
// the steps of the last walk that the new path shares.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "XmlReaderImpl.h"
#include "gantry/Component.h"

namespace gantry {
namespace {

using xmldetail::Step;

// How many leading characters `a` and `b` share; compared eight at a time.
std::size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x = 0;
      std::uint64_t y = 0;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}


// Parses one step; false when its syntax is wrong.
bool ParseStep(std::string_view text, Step& step) {
  const auto open = text.find('[');
  step.name = text.substr(0, open);
  step.position = 1;
  if (step.name.find(']') != std::string_view::npos) return false;
  if (open == std::string_view::npos) return !step.name.empty();
  std::string_view rest = text.substr(open + 1);
  if (rest.size() < 2 || rest.back() != ']') return false;
  rest.remove_suffix(1);
  std::uint64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xFFFFFFFFull) n = 0x100000000ull;  // past any real position
  }
  step.position = n;
  return n >= 1;
}

}  // namespace

using xmldetail::IndexedElement;
using xmldetail::NameEquals;

// The step's element among the children of `parent`, or null.
const IndexedElement* XmlReader::Impl::FindChildOnWalk(const IndexedElement& parent, const Step& step) {
  for (std::size_t i = 0; i < 2; ++i) {
    if (&parent != indexes[i].parent) continue;
    lastIndexUsed = i;
    std::uint64_t seen = 0;
    for (const IndexedChild& child : indexes[i].children) {
      if (!step.name.empty() && !NameEquals(child.name, child.nameLength, step.name)) continue;
      if (++seen == step.position) return child.element;
    }
    return nullptr;
  }
  std::uint64_t visited = 0;
  std::uint64_t seen = 0;
  const IndexedElement* child = FirstChild(parent);
  for (; child != nullptr; child = Next(*child)) {
    ++visited;
    if (!step.name.empty() && !child->HasName(step.name)) continue;
    if (++seen == step.position) break;
  }
  // A parent whose children took long to walk is indexed for the reads that follow.
  if (visited > kIndexAfterChildren) IndexChildren(parent);
  return child;
}

// Without memory for the index, reads go on walking the document as before. The index used longer ago gives way.
void XmlReader::Impl::IndexChildren(const IndexedElement& parent) {
  lastIndexUsed = 1 - lastIndexUsed;
  ChildIndex& index = indexes[lastIndexUsed];
  index.parent = nullptr;
  index.children.clear();
  try {
    // The parent's child nodes bound its child elements: room for them at once, with no doubling on the way.
    index.children.reserve(parent.childNodes);
    for (const IndexedElement* child = FirstChild(parent); child != nullptr; child = Next(*child)) {
      index.children.push_back({child->name, child->nameLength, child});
    }
    index.parent = &parent;
  } catch (const std::bad_alloc&) {
    index.children.clear();
  }
}

int XmlReader::Impl::Walk(std::string_view path, const IndexedElement*& found) {
  const IndexedElement* root = &elements.front();
  if (path == "/") {
    found = root;
    return kOk;
  }
  if (lastElement != nullptr && path == lastPath) {
    found = lastElement;
    return kOk;
  }
  // Steps of the cached walk that end within the common beginning of both paths are reused.
  const std::size_t common = CommonPrefixLength(path, lastPath);
  // The leading cached steps that lie wholly within that common beginning are taken without parsing them again.
  std::size_t reused = 0;
  while (reused < cache.size() && cache[reused].end <= common &&
         (cache[reused].end == path.size() || path[cache[reused].end] == '/')) {
    ++reused;
  }
  std::vector<CachedStep>& steps = scratch;
  steps.assign(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(reused));
  const IndexedElement* element = reused == 0 ? nullptr : cache[reused - 1].element;
  bool reusing = true;
  std::size_t begin = reused == 0 ? 1 : cache[reused - 1].end + 1;
  for (std::size_t i = reused; begin <= path.size(); ++i) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    Step step;
    if (!ParseStep(path.substr(begin, end - begin), step)) return kXmlErrInvalidPath;
    if (reusing && i < cache.size() && cache[i].end == end && end <= common) {
      element = cache[i].element;
    } else if (i == 0) {
      reusing = false;
      if (!step.name.empty() && !root->HasName(step.name)) return kXmlErrTopMismatch;
      if (step.position != 1) return kXmlErrNoSuchChild;
      element = root;
    } else {
      // Continue from the cached sibling when this step asks for a later position of the same name.
      const IndexedElement* child = nullptr;
      if (reusing && i < cache.size() && cache[i].position < step.position &&
          std::string_view(lastPath).substr(cache[i].nameBegin, cache[i].nameLength) == step.name) {
        const IndexedElement* next = Next(*cache[i].element);
        if (next != nullptr) child = FindChild(*element, step.name, step.position, next, cache[i].position);
      } else {
        child = FindChildOnWalk(*element, step);
      }
      reusing = false;
      if (child == nullptr) return kXmlErrNoSuchChild;
      element = child;
    }
    steps.push_back({end, static_cast<std::size_t>(step.name.data() - path.data()), step.name.size(),
                     step.position, element});
    begin = end + 1;
  }
  lastPath.assign(path);
  lastElement = element;
  cache.swap(steps);
  found = element;
  return kOk;
}

}  // namespace gantry
