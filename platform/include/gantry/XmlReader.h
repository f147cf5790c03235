#pragma once
// The platform's XML reader: parses one answer into a document tree and answers absolute path queries.
//
// Paths: "/" selects the root element; otherwise "/" and steps separated by "/", the first naming the root
// element. A step is `Name` (the first child element of that name), `Name[n]` (the n-th child element of that
// name) or `[n]` (the n-th child element whatever its name); positions count from 1. Names are matched against
// the qualified name ("prefix:local") exactly.
//
// Texts come back decoded once: "&lt;" "&gt;" "&amp;" "&apos;" "&quot;" and numeric character references
// (decimal and "&#x" hexadecimal) are replaced; any other entity reference stays as written. A numeric
// reference produces its character in the reader's code page ("?" when the code page cannot hold it).
// Other bytes pass through unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gantry {

// The reader's own codes. Parse failures:
inline constexpr int kXmlErrOutOfMemory = 200;   // "Out of memory."
inline constexpr int kXmlErrMalformed = 201;     // "XML parse error: ..."
inline constexpr int kXmlErrEmpty = 202;         // "The XML document is empty."
inline constexpr int kXmlErrInvalidUtf8 = 203;   // "Invalid UTF-8 in the XML document at byte N."
inline constexpr int kXmlErrTooDeep = 204;       // "The XML document is nested too deeply ..."
inline constexpr int kXmlErrTooLarge = 205;      // "The XML document is too large ..."
inline constexpr int kXmlErrTooManyElements = 206;  // "The XML document holds too many elements ..."
inline constexpr int kXmlErrTooMuchMemory = 211;    // "The XML document is too large to read: its parse takes ..."
// Path failures:
inline constexpr int kXmlErrInvalidPath = 207;   // "Invalid XPath."
inline constexpr int kXmlErrNoSuchChild = 208;   // "No such child."
inline constexpr int kXmlErrTopMismatch = 209;   // "Top element does not match start of path."
inline constexpr int kXmlErrNoDom = 210;         // "DOM tree unavailable (set BuildDOM to TRUE and reparse)."

inline constexpr std::size_t kXmlMaxDocumentBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kXmlMaxDepth = 256;
// The most elements a document may hold, and the most memory its parse may take, whatever markup the document
// holds: the parser's tree takes 64 bytes for an element, 40 for an attribute and 64 for each text other than an
// element's first, in pages of 32 KiB. The budget holds kXmlMaxElements elements with an attribute on every few of
// them, as answers have. Past the elements the parse fails with kXmlErrTooManyElements, past the memory with
// kXmlErrTooMuchMemory.
inline constexpr std::size_t kXmlMaxElements = std::size_t{1} << 20;
inline constexpr std::size_t kXmlParseBudgetBytes = kXmlMaxElements * 80;

// An element of the reader's document, for reads that leave the reader where it stands. Valid until the next
// parse or reset; an empty handle stands for no element.
class XmlElement {
 public:
  XmlElement() = default;
  explicit operator bool() const { return m_node != nullptr; }

 private:
  friend class XmlReader;
  explicit XmlElement(void* node) : m_node(node) {}
  void* m_node = nullptr;
};

class XmlReader {
 public:
  // `codePage` is the code page of the texts the reader gives back (see CodePage.h); UTF-8 by default.
  explicit XmlReader(int codePage = 65001);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Drops the document, the current element and path and the error text. The settings stay.
  void Reset();

  // While BuildDOM is off a parse only checks the text; path selection then fails with 210.
  [[nodiscard]] bool BuildDom() const { return m_buildDom; }
  void SetBuildDom(bool on) { m_buildDom = on; }
  [[nodiscard]] int CodePage() const { return m_codePage; }
  void SetCodePage(int codePage) { m_codePage = codePage; }

  // Parses `text`; 0, or a parse code with ErrorText() saying what is wrong. The previous document is dropped
  // either way. After a parse the root element is current and the current path is empty.
  [[nodiscard]] int Parse(std::string_view text);
  [[nodiscard]] bool HasDocument() const;

  // Makes the element at `path` current; 0, or a path code with ErrorText() set. A failed selection leaves the
  // current element and path as they were.
  [[nodiscard]] int SelectPath(std::string_view path);
  // The code SelectPath would give for `path`, without moving and without touching the error text.
  [[nodiscard]] int TestPath(std::string_view path);
  // The path text of the current element (empty right after a parse); SelectPath accepts it back.
  [[nodiscard]] const std::string& CurrentPath() const { return m_currentPath; }

  // The current element; each gives an empty text / 0 when there is none.
  [[nodiscard]] std::string ElementName() const;
  [[nodiscard]] std::string ElementText() const;
  [[nodiscard]] int AttributeCount() const;
  [[nodiscard]] std::string AttributeName(int index) const;   // index from 0; empty when out of range
  [[nodiscard]] std::string AttributeValue(int index) const;  // decoded; empty when out of range
  [[nodiscard]] int ChildElementCount() const;

  // Reads through element handles: they move no current element or path and touch no error text, so a reader
  // going through many elements does not walk and parse an absolute path for each.
  // The element at `path` (as SelectPath finds it), or an empty handle.
  [[nodiscard]] XmlElement ElementAt(std::string_view path);
  // The `position`-th (from 1) child element of `parent` named `name`; empty when there is none.
  [[nodiscard]] XmlElement ChildElement(XmlElement parent, std::string_view name, std::uint64_t position = 1) const;
  // The next element beside `element` of the same name; empty when there is none.
  [[nodiscard]] XmlElement NextElementOfName(XmlElement element) const;
  // The next element beside `element`, whatever its name; empty when there is none.
  [[nodiscard]] XmlElement NextElement(XmlElement element) const;
  // The element's qualified name; empty for an empty handle.
  [[nodiscard]] std::string_view NameOf(XmlElement element) const;
  // The element's text as ElementText gives it: a view of the document when nothing needs decoding, else of
  // `scratch`. Valid until the next parse or the next use of `scratch`.
  [[nodiscard]] std::string_view TextOf(XmlElement element, std::string& scratch) const;
  // The element's one text as it stands in the document (blanks at its ends dropped, references undecoded) when
  // the element holds just that text; false otherwise.
  [[nodiscard]] bool RawTextOf(XmlElement element, std::string_view& raw) const;
  // The name and (decoded, in `scratch` when needed) value of attribute `index` (from 0); empty when out of range.
  [[nodiscard]] std::string_view AttributeNameOf(XmlElement element, int index) const;
  [[nodiscard]] std::string_view AttributeValueOf(XmlElement element, int index, std::string& scratch) const;

  // The reader's own error text, separate from a component's kept error text.
  [[nodiscard]] const std::string& ErrorText() const { return m_errorText; }
  void SetErrorText(std::string_view text) { m_errorText.assign(text); }

 private:
  struct Impl;
  int Fail(int code, std::string_view text);
  int CheckTree();
  int TooManyElements();

  std::unique_ptr<Impl> m_impl;
  int m_codePage;
  bool m_buildDom = true;
  std::string m_currentPath;
  std::string m_errorText;
};

// Decodes the five predefined entities and numeric character references of `raw` once, into `codePage`;
// any other reference stays as written. Appends to `out`.
void DecodeXmlReferences(std::string_view raw, int codePage, std::string& out);

}  // namespace gantry
