#include "gantry/XmlReader.h"

#include <pugixml.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/Component.h"

namespace gantry {
namespace {

// Entities stay undecoded in the tree (the reader decodes on access, into its own code page), CDATA is kept,
// line ends and attribute blanks are normalised as XML asks. No DTD entity is ever expanded. An element's text that
// comes before anything else in it is kept as the element's value rather than as a node of its own: most elements
// of an answer hold just one text, and half as many nodes are made and indexed.
constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_embed_pcdata;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The byte offset of the first invalid UTF-8 sequence (`badUtf8`) and of the first zero byte (`zero`), each npos
// when there is none.
void ScanUtf8(std::string_view text, std::size_t& badUtf8, std::size_t& zero) {
  const void* firstZero = std::memchr(text.data(), '\0', text.size());
  zero = firstZero == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(firstZero) - text.data());
  badUtf8 = std::string_view::npos;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    // Runs of ASCII are skipped 32 bytes at a time, then 8.
    if (i + 32 <= size) {
      std::uint64_t words[4];
      std::memcpy(words, text.data() + i, sizeof words);
      if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) == 0) {
        i += 32;
        continue;
      }
    }
    if (std::uint64_t word = 0; i + 8 <= size && (std::memcpy(&word, text.data() + i, 8), (word & kHighBits) == 0)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (DecodeCodePoint(text, i, kCodePageUtf8, length) == 0xFFFD && length == 1) {
      badUtf8 = i;
      return;
    }
    i += length;
  }
}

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
  if (i == digitsStart || i >= s.size() || s[i] != ';') return 0;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  cp = value;
  return i + 1 - pos;
}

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

struct Step {
  std::string_view name;  // empty for a bare "[n]"
  std::uint64_t position = 1;
};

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

void DecodeXmlReferences(std::string_view raw, int codePage, std::string& out) {
  std::size_t start = 0;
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
        replacement = encoded ? std::string_view(*encoded) : std::string_view("?");
      }
    }
    if (used == 0) continue;  // not a reference this reader decodes: kept as written
    out.append(raw.substr(start, amp - start));
    out.append(replacement);
    start = amp + used;
    amp = start - 1;
  }
  out.append(raw.substr(start));
}

namespace {
bool NameEquals(const char* name, std::uint32_t length, std::string_view wanted) {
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

pugi::xml_node NodeOf(const IndexedElement& element) { return pugi::xml_node(element.node); }

// Indexes the elements on the parser's own walk of the tree, which calls back once per node, and stops at the
// first element nested deeper than kXmlMaxDepth. The walk's depth counts the top element as 0.
class TreeIndexer final : public pugi::xml_tree_walker {
 public:
  explicit TreeIndexer(std::vector<IndexedElement>& elements) : m_elements(elements) {
    std::fill(std::begin(m_lastChild), std::end(m_lastChild), IndexedElement::kNone);
  }

  bool for_each(pugi::xml_node& node) override {
    const auto depth = static_cast<std::size_t>(this->depth());
    const pugi::xml_node_type type = node.type();
    if (type != pugi::node_element) {
      if (depth > 0 && m_elements[m_open[depth - 1]].childNodes++ == 0 && type == pugi::node_pcdata) {
        m_elements[m_open[depth - 1]].text = node.value();
      }
      return true;
    }
    if (depth >= kXmlMaxDepth) {
      m_tooDeep = true;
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
    m_lastChild[depth + 1] = IndexedElement::kNone;
    m_open[depth] = k;
    return true;
  }

  [[nodiscard]] bool TooDeep() const { return m_tooDeep; }
  [[nodiscard]] bool OutOfMemory() const { return m_outOfMemory; }

 private:
  std::vector<IndexedElement>& m_elements;
  std::uint32_t m_open[kXmlMaxDepth] = {};        // the element open at each depth
  std::uint32_t m_lastChild[kXmlMaxDepth + 1];    // the last element met at each depth below the open ones
  bool m_tooDeep = false;
  bool m_outOfMemory = false;
};

}  // namespace

struct XmlReader::Impl {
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

XmlReader::XmlReader(int codePage) : m_impl(std::make_unique<Impl>()), m_codePage(codePage) {}

XmlReader::~XmlReader() = default;

void XmlReader::Reset() {
  m_impl->Clear();
  m_currentPath.clear();
  m_errorText.clear();
}

int XmlReader::Fail(int code, std::string_view text) {
  m_errorText.assign(text);
  return code;
}

bool XmlReader::HasDocument() const { return m_impl->hasDocument; }

int XmlReader::Parse(std::string_view text) try {
  Reset();
  if (text.size() > kXmlMaxDocumentBytes) {
    return Fail(kXmlErrTooLarge, fmt::format("The XML document is too large ({} bytes; at most {}).", text.size(),
                                             kXmlMaxDocumentBytes));
  }
  if (TrimBlanks(text).empty()) return Fail(kXmlErrEmpty, "The XML document is empty.");
  std::size_t zero = std::string_view::npos;
  if (m_codePage == kCodePageUtf8 || m_codePage == kCodePageAnsi) {
    std::size_t bad = std::string_view::npos;
    ScanUtf8(text, bad, zero);
    if (bad != std::string_view::npos) {
      return Fail(kXmlErrInvalidUtf8, fmt::format("Invalid UTF-8 in the XML document at byte {}.", bad));
    }
  } else {
    zero = text.find('\0');
  }
  // The parser stops at a zero byte; XML allows none, so one anywhere is an error rather than an early end.
  if (zero != std::string_view::npos) {
    return Fail(kXmlErrMalformed, fmt::format("XML parse error: a zero byte (at byte {}).", zero));
  }
  // The parser works in a buffer the reader keeps between parses, so a parse does not allocate and fault in
  // a fresh copy of the text each time.
  m_impl->buffer.assign(text);
  const pugi::xml_parse_result result = m_impl->doc.load_buffer_inplace(m_impl->buffer.data(), m_impl->buffer.size(),
                                                                        kParseOptions, pugi::encoding_utf8);
  if (result.status == pugi::status_out_of_memory) return Fail(kXmlErrOutOfMemory, "Out of memory.");
  if (!result) {
    m_impl->Clear();
    return Fail(kXmlErrMalformed,
                fmt::format("XML parse error: {} (at byte {}).", result.description(), result.offset));
  }
  if (int code = CheckTree(); code != kOk) {
    m_impl->Clear();
    return code;
  }
  if (!m_buildDom) {
    m_impl->Clear();
    return kOk;
  }
  m_impl->hasDocument = true;
  m_impl->current = &m_impl->elements.front();
  return kOk;
} catch (const std::bad_alloc&) {
  m_impl->Clear();
  return Fail(kXmlErrOutOfMemory, "Out of memory.");
}

// One top element, and no deeper than kXmlMaxDepth; the elements are indexed on the way.
int XmlReader::CheckTree() {
  int roots = 0;
  for (pugi::xml_node n = m_impl->doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++roots;
  }
  if (roots != 1) {
    return Fail(kXmlErrMalformed, roots == 0 ? "XML parse error: no top element." :
                                               "XML parse error: more than one top element.");
  }
  TreeIndexer indexer(m_impl->elements);
  (void)m_impl->doc.traverse(indexer);
  if (indexer.OutOfMemory()) return Fail(kXmlErrOutOfMemory, "Out of memory.");
  if (indexer.TooDeep()) {
    return Fail(kXmlErrTooDeep,
                fmt::format("The XML document is nested too deeply (more than {} levels).", kXmlMaxDepth));
  }
  return kOk;
}

int XmlReader::TestPath(std::string_view path) try {
  if (!m_impl->hasDocument) return kXmlErrNoDom;
  if (path.empty() || path.front() != '/') return kXmlErrInvalidPath;
  const IndexedElement* found = nullptr;
  return m_impl->Walk(path, found);
} catch (const std::bad_alloc&) {
  return kXmlErrOutOfMemory;
}

int XmlReader::SelectPath(std::string_view path) try {
  if (!m_impl->hasDocument) return Fail(kXmlErrNoDom, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  if (path.empty() || path.front() != '/') return Fail(kXmlErrInvalidPath, "Invalid XPath.");
  const IndexedElement* found = nullptr;
  switch (m_impl->Walk(path, found)) {
    case kOk: break;
    case kXmlErrTopMismatch: return Fail(kXmlErrTopMismatch, "Top element does not match start of path.");
    case kXmlErrNoSuchChild: return Fail(kXmlErrNoSuchChild, "No such child.");
    default: return Fail(kXmlErrInvalidPath, "Invalid XPath.");
  }
  m_currentPath.assign(path);
  m_impl->current = found;
  return kOk;
} catch (const std::bad_alloc&) {
  return Fail(kXmlErrOutOfMemory, "Out of memory.");
}

std::string XmlReader::ElementName() const {
  const IndexedElement* current = m_impl->current;
  return current != nullptr ? std::string(current->name, current->nameLength) : std::string();
}

namespace {
const IndexedElement& Indexed(void* node) { return *static_cast<const IndexedElement*>(node); }

// An element's texts, decoded, appended to `out`; CDATA sections are taken as they stand.
void AppendElementText(const IndexedElement& element, int codePage, std::string& out) {
  if (std::string_view raw; element.OneText(raw)) {
    DecodeXmlReferences(raw, codePage, out);
    return;
  }
  if (element.text != nullptr) DecodeXmlReferences(TrimBlanks(element.text), codePage, out);
  for (pugi::xml_node n = NodeOf(element).first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata) {
      DecodeXmlReferences(TrimBlanks(n.value()), codePage, out);
    } else if (n.type() == pugi::node_cdata) {
      out.append(TrimBlanks(n.value()));
    }
  }
}
}  // namespace

std::string XmlReader::ElementText() const {
  std::string text;
  if (m_impl->current == nullptr) return text;
  // The usual element holds one text; decoding hardly ever lengthens it, so one allocation mostly holds the result.
  if (std::string_view raw; m_impl->current->OneText(raw)) text.reserve(raw.size());
  AppendElementText(*m_impl->current, m_codePage, text);
  return text;
}

XmlElement XmlReader::ElementAt(std::string_view path) try {
  if (!m_impl->hasDocument || path.empty() || path.front() != '/') return {};
  const IndexedElement* found = nullptr;
  if (m_impl->Walk(path, found) != kOk) return {};
  return XmlElement(const_cast<IndexedElement*>(found));
} catch (const std::bad_alloc&) {
  return {};
}

XmlElement XmlReader::ChildElement(XmlElement parent, std::string_view name, std::uint64_t position) const {
  if (!parent) return {};
  const IndexedElement* child = m_impl->FindChild(Indexed(parent.m_node), name, position);
  return XmlElement(const_cast<IndexedElement*>(child));
}

XmlElement XmlReader::NextElementOfName(XmlElement element) const {
  if (!element) return {};
  const IndexedElement& from = Indexed(element.m_node);
  const std::string_view name(from.name, from.nameLength);
  for (const IndexedElement* e = m_impl->Next(from); e != nullptr; e = m_impl->Next(*e)) {
    if (e->HasName(name)) return XmlElement(const_cast<IndexedElement*>(e));
  }
  return {};
}

XmlElement XmlReader::NextElement(XmlElement element) const {
  if (!element) return {};
  return XmlElement(const_cast<IndexedElement*>(m_impl->Next(Indexed(element.m_node))));
}

std::string_view XmlReader::NameOf(XmlElement element) const {
  if (!element) return {};
  const IndexedElement& indexed = Indexed(element.m_node);
  return {indexed.name, indexed.nameLength};
}

bool XmlReader::RawTextOf(XmlElement element, std::string_view& raw) const {
  return element && Indexed(element.m_node).OneText(raw);
}

std::string_view XmlReader::TextOf(XmlElement element, std::string& scratch) const {
  if (!element) return {};
  const IndexedElement& indexed = Indexed(element.m_node);
  // The usual element: one text, mostly without a reference, then read where it stands.
  if (std::string_view raw; indexed.OneText(raw) && std::memchr(raw.data(), '&', raw.size()) == nullptr) return raw;
  scratch.clear();
  AppendElementText(indexed, m_codePage, scratch);
  return scratch;
}

int XmlReader::AttributeCount() const {
  if (m_impl->current == nullptr) return 0;
  int count = 0;
  for (pugi::xml_attribute a = NodeOf(*m_impl->current).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

namespace {
pugi::xml_attribute AttributeAt(const IndexedElement* element, int index) {
  if (element == nullptr || index < 0) return {};
  pugi::xml_attribute a = NodeOf(*element).first_attribute();
  for (int i = 0; a && i < index; ++i) a = a.next_attribute();
  return a;
}
}  // namespace

std::string XmlReader::AttributeName(int index) const {
  const pugi::xml_attribute a = AttributeAt(m_impl->current, index);
  return a ? a.name() : "";
}

std::string XmlReader::AttributeValue(int index) const {
  const pugi::xml_attribute a = AttributeAt(m_impl->current, index);
  std::string value;
  if (a) DecodeXmlReferences(a.value(), m_codePage, value);
  return value;
}

int XmlReader::ChildElementCount() const {
  if (m_impl->current == nullptr) return 0;
  int count = 0;
  for (const IndexedElement* e = m_impl->FirstChild(*m_impl->current); e != nullptr; e = m_impl->Next(*e)) ++count;
  return count;
}

std::string_view XmlReader::AttributeNameOf(XmlElement element, int index) const {
  const pugi::xml_attribute a =
      AttributeAt(element ? &Indexed(element.m_node) : nullptr, index);
  return a ? a.name() : "";
}

std::string_view XmlReader::AttributeValueOf(XmlElement element, int index, std::string& scratch) const {
  const pugi::xml_attribute a =
      AttributeAt(element ? &Indexed(element.m_node) : nullptr, index);
  if (!a) return {};
  const std::string_view raw = a.value();
  if (raw.find('&') == std::string_view::npos) return raw;
  scratch.clear();
  DecodeXmlReferences(raw, m_codePage, scratch);
  return scratch;
}

}  // namespace gantry
