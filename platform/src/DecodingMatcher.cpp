// Passwords in a text with its escapes undone on the fly (DecodingMatcher.h).
#include "gantry/DecodingMatcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "gantry/CodePage.h"

namespace gantry {
namespace {

constexpr int kMaxDigits = 8;  // of a character reference

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool IsLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// One character of an escape's spelling and the bytes of the text it takes; length 0 past the end.
struct Char {
  char c = 0;
  std::size_t length = 0;
};

Char RawChar(std::string_view text, std::size_t p) { return p < text.size() ? Char{text[p], 1} : Char{}; }

struct Reference {
  char32_t cp = 0;
  std::size_t end = 0;  // 0: none
};

// The reference whose '&' ends just before `p`, its characters read by `next`.
template <typename Next>
Reference ReadReference(std::string_view text, std::size_t p, Next next) {
  Char c = next(text, p);
  if (c.c == '#') {
    p += c.length;
    c = next(text, p);
    const bool hex = c.c == 'x' || c.c == 'X';
    if (hex) {
      p += c.length;
      c = next(text, p);
    }
    std::uint32_t cp = 0;
    int digits = 0;
    while (digits <= kMaxDigits && (hex ? IsHexDigit(c.c) : (c.c >= '0' && c.c <= '9'))) {
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(HexValue(c.c));
      ++digits;
      p += c.length;
      c = next(text, p);
    }
    if (digits == 0 || digits > kMaxDigits || c.c != ';' || cp == 0 || cp > 0x10FFFF) return {};
    return {static_cast<char32_t>(cp), p + c.length};
  }
  static constexpr std::pair<std::string_view, char> kNames[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  char name[4];
  std::size_t size = 0;
  while (size < sizeof name && IsLetter(c.c)) {
    name[size++] = c.c;
    p += c.length;
    c = next(text, p);
  }
  if (c.c != ';') return {};
  for (const auto& [entity, ch] : kNames) {
    if (entity == std::string_view(name, size)) return {static_cast<char32_t>(ch), p + c.length};
  }
  return {};
}

// A character of an escape's spelling written as it is or as one escape of its own: %XX, or a reference to a
// character below 128.
Char LayeredChar(std::string_view text, std::size_t p) {
  if (p >= text.size()) return {};
  if (text[p] == '%' && p + 2 < text.size() && IsHexDigit(text[p + 1]) && IsHexDigit(text[p + 2])) {
    return {static_cast<char>(HexValue(text[p + 1]) * 16 + HexValue(text[p + 2])), 3};
  }
  if (text[p] == '&') {
    const Reference reference = ReadReference(text, p + 1, RawChar);
    if (reference.end != 0 && reference.cp < 0x80) return {static_cast<char>(reference.cp), reference.end - p};
  }
  return {text[p], 1};
}

// The byte two hex digits at `p` spell, each written as it is or as an escape; length 0 when they do not.
Char LayeredHexByte(std::string_view text, std::size_t p) {
  const Char high = LayeredChar(text, p);
  const Char low = LayeredChar(text, p + high.length);
  if (high.length == 0 || low.length == 0 || !IsHexDigit(high.c) || !IsHexDigit(low.c)) return {};
  return {static_cast<char>(HexValue(high.c) * 16 + HexValue(low.c)), high.length + low.length};
}

}  // namespace

struct DecodingMatcher::Unit {
  std::size_t length = 1;  // of text
  int size = 0;            // bytes it stands for
  bool plus = false;       // a '+' that stands for a blank or for itself
  char bytes[4] = {};

  static Unit Byte(std::size_t length, char byte) {
    Unit unit;
    unit.length = length;
    unit.size = 1;
    unit.bytes[0] = byte;
    return unit;
  }
  static Unit Plus(std::size_t length) {
    Unit unit = Byte(length, '+');
    unit.plus = true;
    return unit;
  }
};

void DecodingMatcher::Add(std::string_view password) {
  if (password.empty()) return;
  AddText(std::string(password));
  // The hex digits of the password's own %XX escapes all in capitals and all in small letters.
  for (const bool capitals : {true, false}) {
    std::string cased(password);
    for (std::size_t k = 0; k + 2 < cased.size(); ++k) {
      if (cased[k] != '%' || !IsHexDigit(cased[k + 1]) || !IsHexDigit(cased[k + 2])) continue;
      for (const std::size_t d : {k + 1, k + 2}) {
        if (IsLetter(cased[d])) cased[d] = static_cast<char>(capitals ? cased[d] & ~0x20 : cased[d] | 0x20);
      }
    }
    AddText(std::move(cased));
  }
  // A code page that writes like UTF-8: the password with each byte past ASCII as the character of that number.
  const bool utf8 = EncodeCodePoint(U'\u00E9', m_codePage) == std::string("\xC3\xA9");
  if (utf8 && std::any_of(password.begin(), password.end(), [](char c) { return (c & 0x80) != 0; })) {
    std::string bytewise;
    for (const char c : password) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        bytewise += c;
      } else {
        bytewise += static_cast<char>(0xC0 | (byte >> 6));
        bytewise += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    AddText(std::move(bytewise));
  }
}

// Into the trie; the failure links wait for the next Mark.
void DecodingMatcher::AddText(std::string text) {
  if (std::find(m_passwords.begin(), m_passwords.end(), text) != m_passwords.end()) return;
  m_longest = std::max(m_longest, text.size());
  if (m_ends.empty()) {
    m_ends.push_back(0);
    m_firstEdge.push_back(0);
  }
  std::uint32_t node = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t child = Child(node, byte);
    if (child == 0) {
      child = static_cast<std::uint32_t>(m_ends.size());
      m_ends.push_back(0);
      m_firstEdge.push_back(0);
      m_edges.push_back({byte, child, m_firstEdge[node]});
      m_firstEdge[node] = static_cast<std::uint32_t>(m_edges.size());
      if (node == 0) m_fromRoot[byte] = child;
    }
    node = child;
  }
  m_ends[node] = static_cast<std::uint32_t>(text.size());
  m_passwords.push_back(std::move(text));
  m_fail.clear();
}

// The failure links of all nodes, breadth first, once the passwords are all in.
void DecodingMatcher::Link() const {
  if (m_fail.size() == m_ends.size()) return;
  m_fail.assign(m_ends.size(), 0);
  m_moreEnds.assign(m_ends.size(), 0);
  std::vector<std::uint32_t> queue(1, 0);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t parent = queue[head];
    for (std::uint32_t e = m_firstEdge[parent]; e != 0; e = m_edges[e - 1].next) {
      const Edge& edge = m_edges[e - 1];
      if (parent != 0) {
        m_fail[edge.child] = Next(m_fail[parent], edge.byte);
        const std::uint32_t fail = m_fail[edge.child];
        m_moreEnds[edge.child] = m_ends[fail] != 0 ? fail : m_moreEnds[fail];
      }
      queue.push_back(edge.child);
    }
  }
}

// The child of `node` on `byte`, or 0.
std::uint32_t DecodingMatcher::Child(std::uint32_t node, unsigned char byte) const {
  if (node == 0) return m_fromRoot[byte];
  for (std::uint32_t e = m_firstEdge[node]; e != 0; e = m_edges[e - 1].next) {
    if (m_edges[e - 1].byte == byte) return m_edges[e - 1].child;
  }
  return 0;
}

// The automaton's move from `node` on `byte`.
std::uint32_t DecodingMatcher::Next(std::uint32_t node, unsigned char byte) const {
  for (; node != 0; node = m_fail[node]) {
    if (const std::uint32_t child = Child(node, byte); child != 0) return child;
  }
  return m_fromRoot[byte];
}

// The unit of a reference: its character as the code page writes it; one the code page lacks, below 256, that
// byte, and otherwise its UTF-8 bytes. Size 0 for a code point no encoding holds.
DecodingMatcher::Unit DecodingMatcher::ReferenceUnit(char32_t cp, std::size_t length) const {
  if (cp < 0x80) return Unit::Byte(length, static_cast<char>(cp));
  auto bytes = EncodeCodePoint(cp, m_codePage);
  if (!bytes && cp <= 0xFF) return Unit::Byte(length, static_cast<char>(cp));
  if (!bytes) bytes = EncodeCodePoint(cp, kCodePageUtf8);
  Unit unit;
  unit.length = length;
  if (bytes && !bytes->empty() && bytes->size() <= sizeof unit.bytes) {
    unit.size = static_cast<int>(bytes->size());
    std::memcpy(unit.bytes, bytes->data(), bytes->size());
  }
  return unit;
}

// The escape that the character `begins` (written as text[j, after)) begins, its other characters each as it is or
// an escape (LayeredChar); size 0 when none parses.
DecodingMatcher::Unit DecodingMatcher::NestedUnit(std::string_view text, std::size_t j, std::size_t after,
                                                  char begins) const {
  if (begins == '+' && after > j + 1) return Unit::Plus(after - j);
  if (begins == '%') {
    if (const Char byte = LayeredHexByte(text, after); byte.length > 0) {
      return Unit::Byte(after - j + byte.length, byte.c);
    }
  } else if (begins == '&') {
    if (const Reference reference = ReadReference(text, after, LayeredChar); reference.end != 0) {
      return ReferenceUnit(reference.cp, reference.end - j);
    }
  }
  return Unit{};
}

// The unit at text[j] read in two layers: the escape there read once and, when it stands for '%', '&' or '+', the
// escape that character begins; or the '%' or '&' at j, as it is, beginning an escape whose other characters are
// escapes. The deepest reading that parses.
DecodingMatcher::Unit DecodingMatcher::LayeredUnit(std::string_view text, std::size_t j) const {
  if (text[j] == '+') return Unit::Plus(1);
  Unit once;
  char syntax = 0;
  if (text[j] == '%' && j + 2 < text.size() && IsHexDigit(text[j + 1]) && IsHexDigit(text[j + 2])) {
    once = Unit::Byte(3, static_cast<char>(HexValue(text[j + 1]) * 16 + HexValue(text[j + 2])));
    syntax = once.bytes[0];
  } else if (text[j] == '&') {
    if (const Reference reference = ReadReference(text, j + 1, RawChar); reference.end != 0) {
      once = ReferenceUnit(reference.cp, reference.end - j);
      if (reference.cp < 0x80) syntax = static_cast<char>(reference.cp);
    }
  }
  if (once.size == 0) {
    const Unit nested = NestedUnit(text, j, j + 1, text[j]);
    return nested.size > 0 ? nested : Unit::Byte(1, text[j]);
  }
  if (syntax == '%' || syntax == '&' || syntax == '+') {
    if (const Unit nested = NestedUnit(text, j, j + once.length, syntax); nested.size > 0) return nested;
  }
  return once;
}

DecodingMatcher::Unit DecodingMatcher::UnitAt(Reading reading, std::string_view text, std::size_t j) const {
  const char c = text[j];
  switch (reading) {
    case Reading::AsItIs:
      break;
    case Reading::Percent:
      if (c == '+') return Unit::Plus(1);
      if (c == '%' && j + 2 < text.size() && IsHexDigit(text[j + 1]) && IsHexDigit(text[j + 2])) {
        return Unit::Byte(3, static_cast<char>(HexValue(text[j + 1]) * 16 + HexValue(text[j + 2])));
      }
      break;
    case Reading::References:
      if (c == '&') {
        if (const Reference reference = ReadReference(text, j + 1, RawChar); reference.end != 0) {
          if (const Unit unit = ReferenceUnit(reference.cp, reference.end - j); unit.size > 0) return unit;
        }
      }
      break;
    case Reading::Layered:
      if (c == '%' || c == '&' || c == '+') return LayeredUnit(text, j);
      break;
  }
  return Unit::Byte(1, c);
}

// The passes of the readings over one text; the two ways of reading a '+' share a pass. A pass keeps its nodes of
// the automaton and, in a ring, where the unit of each of its last bytes began, which gives a match its first byte;
// at the root it skips the bytes that can begin none of its units that stand for a password's first byte.
class DecodingMatcher::Scan {
 public:
  Scan(const DecodingMatcher& matcher, std::string_view text, std::vector<char>& covered)
      : m_matcher(matcher), m_text(text), m_covered(covered), m_ringMask(std::bit_ceil(matcher.m_longest) - 1),
        m_ring(m_ringMask + 1, 0) {}

  void Run(Reading reading) {
    const bool twice = reading == Reading::Percent || reading == Reading::Layered;  // '+' as itself and as a blank
    std::array<char, 256> starts{};
    for (std::size_t b = 0; b < starts.size(); ++b) starts[b] = m_matcher.m_fromRoot[b] != 0 ? 1 : 0;
    if (twice && starts[' '] != 0) starts['+'] = 1;
    if (reading == Reading::Percent || reading == Reading::Layered) starts['%'] = 1;
    if (reading == Reading::References || reading == Reading::Layered) starts['&'] = 1;
    const std::string_view text = m_text;
    std::uint32_t nodes[2] = {0, 0};  // '+' as itself, '+' as a blank
    std::size_t count = 0;            // bytes read so far
    for (std::size_t j = 0; j < text.size();) {
      if (nodes[0] == 0 && nodes[1] == 0) {
        while (j < text.size() && starts[static_cast<unsigned char>(text[j])] == 0) ++j;
        if (j == text.size()) break;
      }
      const char c = text[j];
      Unit unit = Unit::Byte(1, c);
      if (c == '%' && twice && j + 2 < text.size() && IsHexDigit(text[j + 1]) && IsHexDigit(text[j + 2])) {
        // The common escape, read here: a %XX that begins no escape of its own reads alike in both ways.
        unit = Unit::Byte(3, static_cast<char>(HexValue(text[j + 1]) * 16 + HexValue(text[j + 2])));
        const char byte = unit.bytes[0];
        if (reading == Reading::Layered && (byte == '%' || byte == '&' || byte == '+')) {
          unit = m_matcher.UnitAt(reading, text, j);
        }
      } else if (c == '%' || c == '&' || c == '+') {
        unit = m_matcher.UnitAt(reading, text, j);
      }
      const std::size_t end = j + unit.length;
      for (int b = 0; b < unit.size; ++b) {
        m_ring[count & m_ringMask] = j;
        ++count;
        Read(nodes[0], unit.bytes[b], count, end);
        if (twice) Read(nodes[1], unit.plus ? ' ' : unit.bytes[b], count, end);
      }
      j = end;
    }
    Flush();
  }

 private:
  // The automaton at `node` reads `byte`, the count-th of the pass, of the unit that ends at `end`.
  void Read(std::uint32_t& node, char byte, std::size_t count, std::size_t end) {
    const auto b = static_cast<unsigned char>(byte);
    if (node == 0 && m_matcher.m_fromRoot[b] == 0) return;
    node = m_matcher.Next(node, b);
    for (std::uint32_t found = m_matcher.m_ends[node] != 0 ? node : m_matcher.m_moreEnds[node]; found != 0;
         found = m_matcher.m_moreEnds[found]) {
      MarkSpan(m_ring[(count - m_matcher.m_ends[found]) & m_ringMask], end);
    }
  }

  // Spans found at one position all hold it, so touching ones gather into one run before it is written.
  void MarkSpan(std::size_t start, std::size_t end) {
    if (m_runEnd > m_runStart && start <= m_runEnd && end >= m_runStart) {
      m_runStart = std::min(m_runStart, start);
      m_runEnd = std::max(m_runEnd, end);
      return;
    }
    Flush();
    m_runStart = start;
    m_runEnd = end;
  }

  void Flush() {
    std::fill(m_covered.begin() + static_cast<std::ptrdiff_t>(m_runStart),
              m_covered.begin() + static_cast<std::ptrdiff_t>(m_runEnd), char{1});
    m_runStart = m_runEnd = 0;
  }

  const DecodingMatcher& m_matcher;
  std::string_view m_text;
  std::vector<char>& m_covered;
  std::size_t m_ringMask;
  std::vector<std::size_t> m_ring;
  std::size_t m_runStart = 0;
  std::size_t m_runEnd = 0;
};

void DecodingMatcher::Mark(std::string_view text, std::vector<char>& covered) const {
  if (m_passwords.empty()) return;
  Link();
  Scan scan(*this, text, covered);
  for (const Reading reading : {Reading::AsItIs, Reading::Percent, Reading::References, Reading::Layered}) {
    scan.Run(reading);
  }
}

}  // namespace gantry
