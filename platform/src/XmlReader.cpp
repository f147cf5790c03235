// The XML reader: the parse and its checks, and the reads of the current element and of element handles. The
// element index, the path walker and the text decoding have files of their own.
#include "gantry/XmlReader.h"

#include <pugixml.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "XmlParseBudget.h"
#include "XmlReaderImpl.h"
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

// What the parser's tree takes for an element (its node record, on 64-bit builds): the memory of a parse divided by
// it bounds the number of elements.
constexpr std::size_t kParserElementBytes = 64;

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

}  // namespace

using xmldetail::AppendElementText;
using xmldetail::IndexedElement;
using xmldetail::NodeOf;
using xmldetail::TreeIndexer;
using xmldetail::TrimBlanks;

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
  pugi::xml_parse_result result;
  bool budgetSpent = false;
  std::size_t parsedBytes = 0;
  {
    xmldetail::ParseBudget budget(kXmlParseBudgetBytes);
    result = m_impl->doc.load_buffer_inplace(m_impl->buffer.data(), m_impl->buffer.size(), kParseOptions,
                                             pugi::encoding_utf8);
    budgetSpent = budget.Spent();
    parsedBytes = budget.Used();
  }
  if (budgetSpent) {
    m_impl->Clear();
    return Fail(kXmlErrTooMuchMemory,
                fmt::format("The XML document is too large to read: its parse takes more than the {} bytes of memory "
                            "a parse may take.",
                            kXmlParseBudgetBytes));
  }
  if (result.status == pugi::status_out_of_memory) {
    m_impl->Clear();
    return Fail(kXmlErrOutOfMemory, "Out of memory.");
  }
  if (!result) {
    m_impl->Clear();
    return Fail(kXmlErrMalformed,
                fmt::format("XML parse error: {} (at byte {}).", result.description(), result.offset));
  }
  // The index takes a record per element, as many as the parser's memory can hold at most: room is made at once,
  // rather than by doublings that hold the old records and the new together.
  m_impl->elements.reserve(std::min(parsedBytes / kParserElementBytes + 1, kXmlMaxElements));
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

int XmlReader::TooManyElements() {
  return Fail(kXmlErrTooManyElements, fmt::format("The XML document holds too many elements (more than {}).",
                                               kXmlMaxElements));
}

// One top element, no deeper than kXmlMaxDepth, and no more than kXmlMaxElements elements; the elements are
// indexed on the way.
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
  if (indexer.TooMany()) return TooManyElements();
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
