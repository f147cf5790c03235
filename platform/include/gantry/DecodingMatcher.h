#pragma once
// Finds passwords in a text that may spell them with escapes, as an error page that echoes a form does. The text is
// read in six ways (in four passes: the two ways of reading a '+' share one), each a stream of the bytes its units
// stand for, decoded on the fly one unit at a time, and each stream runs through one Aho-Corasick automaton of all
// the passwords: linear in the text whatever the passwords hold, and where no password has begun a reading skips
// each byte that can begin none with one table look-up. A span that spells a password is marked whole, from the
// first byte of its first unit to the last of its last, so no part of an escape is left over.
//
// The readings, unit by unit from the start of the text:
//  - as it is: each byte itself;
//  - percent, twice: %XX (hex digits in either case) as its byte, and '+' once as a blank, once as itself;
//  - references: &#N; and &#xH; ('x' and hex digits in either case, one to eight digits), &lt; &gt; &amp; &quot;
//    &apos; as their character;
//  - both, in two layers, twice ('+' as a blank, and as itself): %XX, '+' and references, where each character
//    that spells an escape may be such an escape itself, read the deepest way that parses: %26amp%3B and
//    %26%2338%3B as '&', &#37;41 and %2541 as 'A', &amp;#65; as 'A', %2B and &#43; as '+'.
// A reference stands for its character as the code page writes it; one the code page lacks, below 256, for that
// byte, and otherwise for its UTF-8 bytes. In a UTF-8 code page a password with bytes past ASCII is looked for
// also with each of its bytes as a character of its own, as a page that writes every byte as a reference does. A
// password that holds %XX escapes of its own is looked for also with their hex digits all in capitals and all in
// small letters; as it is, a reading sees it anywhere, whatever comes before it.
//
// Not matched: a span whose escapes need different readings (an escape left as it is beside one undone, which no
// encoder that escapes its own escape character writes), a span that begins inside a unit of the reading that
// would see it, three layers of escapes (a password as markup writes it is looked for too, which gives its
// & < > " ' one layer more), references of more than eight digits, named references but XML's five, references to
// some characters beside references to single bytes of others, and any other spelling (base64, \uXXXX, UTF-16, a
// password broken by markup or a line break).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gantry {

class DecodingMatcher {
 public:
  explicit DecodingMatcher(int codePage) : m_codePage(codePage) {}

  // A password to find (bytes in the code page); an empty one or one already added is ignored.
  void Add(std::string_view password);
  // The texts looked for: the passwords, their own escapes' hex digits all in capitals and all in small letters,
  // and the byte-by-byte forms of those past ASCII.
  [[nodiscard]] const std::vector<std::string>& Passwords() const { return m_passwords; }

  // Sets covered[i] to 1 for every byte i of `text` in a span that spells a password. `covered` holds at least
  // text.size() entries.
  void Mark(std::string_view text, std::vector<char>& covered) const;

 private:
  enum class Reading { AsItIs, Percent, References, Layered };
  struct Unit;
  class Scan;

  void AddText(std::string text);
  void Link() const;
  [[nodiscard]] std::uint32_t Child(std::uint32_t node, unsigned char byte) const;
  [[nodiscard]] std::uint32_t Next(std::uint32_t node, unsigned char byte) const;
  [[nodiscard]] Unit UnitAt(Reading reading, std::string_view text, std::size_t j) const;
  [[nodiscard]] Unit ReferenceUnit(char32_t cp, std::size_t length) const;
  [[nodiscard]] Unit LayeredUnit(std::string_view text, std::size_t j) const;
  [[nodiscard]] Unit NestedUnit(std::string_view text, std::size_t j, std::size_t after, char begins) const;

  int m_codePage;
  std::vector<std::string> m_passwords;
  std::size_t m_longest = 0;
  // The automaton: node 0 is the root. Per node its first edge (a list through the edges, 1-based, 0 ending it),
  // its failure link, the length of the password that ends there (0: none) and the next node down its failure
  // links where one ends.
  struct Edge {
    unsigned char byte;
    std::uint32_t child;
    std::uint32_t next;
  };
  std::vector<Edge> m_edges;
  std::vector<std::uint32_t> m_firstEdge;
  std::vector<std::uint32_t> m_ends;
  // Made by the first Mark after an Add (a cache of what the trie gives, so Mark stays const).
  mutable std::vector<std::uint32_t> m_fail;
  mutable std::vector<std::uint32_t> m_moreEnds;
  std::uint32_t m_fromRoot[256] = {};
};

}  // namespace gantry
