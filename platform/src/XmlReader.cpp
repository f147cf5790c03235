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
// line ends and attribute blanks are normalised as XML asks. No DTD entity is ever expanded.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// True when one of the eight bytes of `word` is zero.
bool HasZeroByte(std::uint64_t word) {
  return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// One pass over the text: the byte offset of the first invalid UTF-8 sequence (`badUtf8`) and of the first zero
// byte (`zero`), each npos when there is none.
void ScanUtf8(std::string_view text, std::size_t& badUtf8, std::size_t& zero) {
  badUtf8 = std::string_view::npos;
  zero = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    // Runs of ASCII without a zero byte are skipped eight bytes at a time.
    std::uint64_t word = 0;
    if (i + 8 <= text.size() && (std::memcpy(&word, text.data() + i, 8), (word & 0x8080808080808080ull) == 0) &&
        (zero != std::string_view::npos || !HasZeroByte(word))) {
      i += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == 0 && zero == std::string_view::npos) zero = i;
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

bool NameIs(const char* n, std::string_view name) {
  // Compared as far as they agree, without measuring the name first; most differ in their first character.
  for (const char c : name) {
    if (*n == '\0' || *n != c) return false;
    ++n;
  }
  return *n == '\0';
}

bool NameIs(const pugi::xml_node& node, std::string_view name) { return NameIs(node.name(), name); }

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

struct XmlReader::Impl {
  static constexpr std::size_t kKeptBufferBytes = 2u * 1024u * 1024u;
  std::string buffer;  // the text the document was parsed in place from
  pugi::xml_document doc;
  bool hasDocument = false;
  pugi::xml_node current;
  // The steps of the last successful walk, so that a path sharing its beginning, or asking for a later
  // position of the same name, does not walk from the root again.
  struct CachedStep {
    std::size_t end;  // where the step ends in lastPath
    std::size_t nameBegin;
    std::size_t nameLength;
    std::uint64_t position;
    pugi::xml_node node;
  };
  std::string lastPath;
  pugi::xml_node lastNode;
  std::vector<CachedStep> cache;
  std::vector<CachedStep> scratch;
  // The element children of the two parents with many of them read last, so that reads of their children by name
  // do not walk the tree's sibling links again and again. Two, so that reads going back and forth between a
  // parent and one of its children (the top element and a package) keep both.
  struct IndexedChild {
    const char* name;
    pugi::xml_node node;
  };
  struct ChildIndex {
    pugi::xml_node parent;
    std::vector<IndexedChild> children;
  };
  ChildIndex indexes[2];
  std::size_t lastIndexUsed = 0;
  static constexpr std::uint64_t kIndexAfterChildren = 16;

  void IndexChildren(const pugi::xml_node& parent);
  pugi::xml_node FindChild(const pugi::xml_node& parent, const Step& step);

  void Clear() {
    doc.reset();
    // The parse buffer is kept for the next parse, unless it is unusually large.
    if (buffer.capacity() > kKeptBufferBytes) std::string().swap(buffer);
    hasDocument = false;
    current = pugi::xml_node();
    lastPath.clear();
    lastNode = pugi::xml_node();
    cache.clear();
    for (ChildIndex& index : indexes) {
      index.parent = pugi::xml_node();
      index.children.clear();
    }
  }
  int Walk(std::string_view path, pugi::xml_node& found);
};

int XmlReader::Impl::Walk(std::string_view path, pugi::xml_node& found) {
  const pugi::xml_node root = doc.document_element();
  if (path == "/") {
    found = root;
    return kOk;
  }
  if (lastNode && path == lastPath) {
    found = lastNode;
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
  pugi::xml_node node = reused == 0 ? pugi::xml_node() : cache[reused - 1].node;
  bool reusing = true;
  std::size_t begin = reused == 0 ? 1 : cache[reused - 1].end + 1;
  for (std::size_t i = reused; begin <= path.size(); ++i) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    Step step;
    if (!ParseStep(path.substr(begin, end - begin), step)) return kXmlErrInvalidPath;
    if (reusing && i < cache.size() && cache[i].end == end && end <= common) {
      node = cache[i].node;
    } else if (i == 0) {
      reusing = false;
      if (!step.name.empty() && !NameIs(root, step.name)) return kXmlErrTopMismatch;
      if (step.position != 1) return kXmlErrNoSuchChild;
      node = root;
    } else {
      // Continue from the cached sibling when this step asks for a later position of the same name.
      pugi::xml_node child = node.first_child();
      std::uint64_t seen = 0;
      if (reusing && i < cache.size() && cache[i].position < step.position &&
          std::string_view(lastPath).substr(cache[i].nameBegin, cache[i].nameLength) == step.name) {
        child = cache[i].node.next_sibling();
        seen = cache[i].position;
      }
      if (seen == 0) {
        child = FindChild(node, step);
      } else {
        for (; child; child = child.next_sibling()) {
          if (child.type() != pugi::node_element || (!step.name.empty() && !NameIs(child, step.name))) continue;
          if (++seen == step.position) break;
        }
      }
      reusing = false;
      if (!child) return kXmlErrNoSuchChild;
      node = child;
    }
    steps.push_back({end, static_cast<std::size_t>(step.name.data() - path.data()), step.name.size(),
                     step.position, node});
    begin = end + 1;
  }
  lastPath.assign(path);
  lastNode = node;
  cache.swap(steps);
  found = node;
  return kOk;
}

// Without memory for the index, reads go on walking the tree as before.
// The index used longer ago gives way.
void XmlReader::Impl::IndexChildren(const pugi::xml_node& parent) {
  lastIndexUsed = 1 - lastIndexUsed;
  ChildIndex& index = indexes[lastIndexUsed];
  index.parent = pugi::xml_node();
  index.children.clear();
  try {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) index.children.push_back({child.name(), child});
    }
    index.parent = parent;
  } catch (const std::bad_alloc&) {
    index.children.clear();
  }
}

// The step's element among the children of `parent`, or an empty node.
pugi::xml_node XmlReader::Impl::FindChild(const pugi::xml_node& parent, const Step& step) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    if (parent != indexes[i].parent) continue;
    lastIndexUsed = i;
    for (const IndexedChild& child : indexes[i].children) {
      if (!step.name.empty() && !NameIs(child.name, step.name)) continue;
      if (++seen == step.position) return child.node;
    }
    return {};
  }
  std::uint64_t visited = 0;
  pugi::xml_node child = parent.first_child();
  for (; child; child = child.next_sibling()) {
    ++visited;
    if (child.type() != pugi::node_element || (!step.name.empty() && !NameIs(child, step.name))) continue;
    if (++seen == step.position) break;
  }
  // A parent whose children took long to walk is indexed for the reads that follow.
  if (visited > kIndexAfterChildren) IndexChildren(parent);
  return child;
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
  m_impl->current = m_impl->doc.document_element();
  return kOk;
} catch (const std::bad_alloc&) {
  m_impl->Clear();
  return Fail(kXmlErrOutOfMemory, "Out of memory.");
}

namespace {
// Stops at the first element nested deeper than kXmlMaxDepth. The parser's own walk visits the nodes without a
// library call per step; its depth counts the top element as 0.
class DepthCheck final : public pugi::xml_tree_walker {
 public:
  bool for_each(pugi::xml_node& node) override {
    if (static_cast<std::size_t>(depth()) < kXmlMaxDepth || node.type() != pugi::node_element) return true;
    m_tooDeep = true;
    return false;
  }
  [[nodiscard]] bool TooDeep() const { return m_tooDeep; }

 private:
  bool m_tooDeep = false;
};
}  // namespace

// One top element, and no deeper than kXmlMaxDepth.
int XmlReader::CheckTree() {
  int roots = 0;
  for (pugi::xml_node n = m_impl->doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++roots;
  }
  if (roots != 1) {
    return Fail(kXmlErrMalformed, roots == 0 ? "XML parse error: no top element." :
                                               "XML parse error: more than one top element.");
  }
  DepthCheck check;
  (void)m_impl->doc.traverse(check);
  if (check.TooDeep()) {
    return Fail(kXmlErrTooDeep,
                fmt::format("The XML document is nested too deeply (more than {} levels).", kXmlMaxDepth));
  }
  return kOk;
}

int XmlReader::TestPath(std::string_view path) try {
  if (!m_impl->hasDocument) return kXmlErrNoDom;
  if (path.empty() || path.front() != '/') return kXmlErrInvalidPath;
  pugi::xml_node found;
  return m_impl->Walk(path, found);
} catch (const std::bad_alloc&) {
  return kXmlErrOutOfMemory;
}

int XmlReader::SelectPath(std::string_view path) try {
  if (!m_impl->hasDocument) return Fail(kXmlErrNoDom, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  if (path.empty() || path.front() != '/') return Fail(kXmlErrInvalidPath, "Invalid XPath.");
  pugi::xml_node found;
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

std::string XmlReader::ElementName() const { return m_impl->current ? m_impl->current.name() : ""; }

namespace {
pugi::xml_node ToNode(void* node) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(node)); }

// An element's texts, decoded, appended to `out`; CDATA sections are taken as they stand.
void AppendElementText(const pugi::xml_node& element, int codePage, std::string& out) {
  for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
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
  const pugi::xml_node first = m_impl->current.first_child();
  if (first && first.type() == pugi::node_pcdata && !first.next_sibling()) {
    // The usual element: one text. Decoding hardly ever lengthens it, so one allocation mostly holds the result.
    const std::string_view raw = TrimBlanks(first.value());
    text.reserve(raw.size());
    DecodeXmlReferences(raw, m_codePage, text);
    return text;
  }
  AppendElementText(m_impl->current, m_codePage, text);
  return text;
}

XmlElement XmlReader::ElementAt(std::string_view path) try {
  if (!m_impl->hasDocument || path.empty() || path.front() != '/') return {};
  pugi::xml_node found;
  if (m_impl->Walk(path, found) != kOk) return {};
  return XmlElement(found.internal_object());
} catch (const std::bad_alloc&) {
  return {};
}

XmlElement XmlReader::ChildElement(XmlElement parent, std::string_view name, std::uint64_t position) const {
  std::uint64_t seen = 0;
  for (pugi::xml_node n = ToNode(parent.m_node).first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || (!name.empty() && !NameIs(n, name))) continue;
    if (++seen == position) return XmlElement(n.internal_object());
  }
  return {};
}

XmlElement XmlReader::NextElementOfName(XmlElement element) const {
  const pugi::xml_node node = ToNode(element.m_node);
  if (!node) return {};
  const std::string_view name = node.name();
  for (pugi::xml_node n = node.next_sibling(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && NameIs(n, name)) return XmlElement(n.internal_object());
  }
  return {};
}

bool XmlReader::RawTextOf(XmlElement element, std::string_view& raw) const {
  const pugi::xml_node first = ToNode(element.m_node).first_child();
  if (!first || first.type() != pugi::node_pcdata || first.next_sibling()) return false;
  raw = TrimBlanks(first.value());
  return true;
}

std::string_view XmlReader::TextOf(XmlElement element, std::string& scratch) const {
  const pugi::xml_node node = ToNode(element.m_node);
  const pugi::xml_node first = node.first_child();
  if (first && first.type() == pugi::node_pcdata && !first.next_sibling()) {
    // The usual element: one text, mostly without a reference, then read where it stands.
    const std::string_view raw = TrimBlanks(first.value());
    if (raw.find('&') == std::string_view::npos) return raw;
  }
  scratch.clear();
  AppendElementText(node, m_codePage, scratch);
  return scratch;
}

int XmlReader::AttributeCount() const {
  int count = 0;
  for (pugi::xml_attribute a = m_impl->current.first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

namespace {
pugi::xml_attribute AttributeAt(const pugi::xml_node& node, int index) {
  if (index < 0) return {};
  pugi::xml_attribute a = node.first_attribute();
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
  int count = 0;
  for (pugi::xml_node n = m_impl->current.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++count;
  }
  return count;
}

std::string_view XmlReader::AttributeNameOf(XmlElement element, int index) const {
  const pugi::xml_attribute a = AttributeAt(ToNode(element.m_node), index);
  return a ? a.name() : "";
}

std::string_view XmlReader::AttributeValueOf(XmlElement element, int index, std::string& scratch) const {
  const pugi::xml_attribute a = AttributeAt(ToNode(element.m_node), index);
  if (!a) return {};
  const std::string_view raw = a.value();
  if (raw.find('&') == std::string_view::npos) return raw;
  scratch.clear();
  DecodeXmlReferences(raw, m_codePage, scratch);
  return scratch;
}

}  // namespace gantry
