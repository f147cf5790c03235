// The spellings of an echoed form (EchoSpelling.h).
#include "testsupport/EchoSpelling.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace gantry::testsupport {
namespace {

// Only ASCII letters and digits count, whatever the locale, so a byte of 0x80 or above is never
// kept by the percent spellings.
bool IsAlnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Encodes a code point as one to four UTF-8 bytes; callers pass values up to 0x10FFFF. For example
// 0xE9 is below 0x800, so it becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character at text[i] read as UTF-8, and its length; a byte that begins no well-formed character alone.
std::pair<std::uint32_t, std::size_t> NextCharacter(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead bytes 0xC0, 0xC1 and 0xF5 upward begin no well-formed character, so they give length
  // 1 and come back as a single byte.
  const std::size_t length = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead < 0x80 || length == 1 || i + length > text.size()) return {lead, 1};
  // Strips the lead's length marker: for length 3 the mask is 0x3F >> 2 = 0x0F, keeping the lead's
  // low four bits.
  std::uint32_t cp = lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    cp = (cp << 6) | (next & 0x3F);
  }
  // Rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. Two-byte forms are
  // already shortest, because leads below 0xC2 were turned away above. Surrogates and values past
  // 0x10FFFF also fall back to the single lead byte.
  const bool shortest = (length == 3 && cp >= 0x800) || (length == 4 && cp >= 0x10000) || length == 2;
  if (!shortest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {lead, 1};
  return {cp, length};
}

}  // namespace

// Every spelling but the two reference spellings works byte by byte. The reference spellings step
// over whole UTF-8 characters.
std::string Spell(std::string_view text, EchoSpelling spelling) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    bool kept = false;
    // A byte that is not kept becomes %XX with upper-case hex digits, except under EveryByteLower.
    const char* digits = kUpper;
    switch (spelling) {
      case EchoSpelling::AsReceived:
        kept = true;
        break;
      case EchoSpelling::PercentBlank:
        kept = IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '*';
        break;
      case EchoSpelling::Rfc3986:
        kept = IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
        break;
      // Nothing is kept, so every byte, letters and digits included, becomes %XX.
      case EchoSpelling::EveryByteUpper:
        break;
      case EchoSpelling::EveryByteLower:
        digits = kLower;
        break;
      case EchoSpelling::DecimalReferences:
      case EchoSpelling::HexReferences: {
        // A malformed byte yields its own value with length 1. So "é" as C3 A9 gives &#233;, but a
        // lone C3 gives &#195;.
        const auto [cp, length] = NextCharacter(text, i);
        char reference[16];
        // Sixteen bytes hold the longest result, "&#1114111;" or "&#x10FFFF;", with its
        // terminator.
        std::snprintf(reference, sizeof reference, spelling == EchoSpelling::HexReferences ? "&#x%X;" : "&#%u;",
                      static_cast<unsigned>(cp));
        out += reference;
        i += length;
        continue;
      }
    }
    if (kept) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    }
    ++i;
  }
  return out;
}

// Undoes the reference spellings and the five XML named entities. Anything else, such as an
// unknown name or a malformed number, is copied unchanged.
std::string ResolveReferences(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kNames[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    // Only a ';' at most 12 bytes after the '&' closes a reference, which bounds the name to 11
    // bytes.
    if (semi != std::string_view::npos && semi - i <= 12) {
      const std::string_view name = text.substr(i + 1, semi - i - 1);
      bool resolved = false;
      for (const auto& [entity, ch] : kNames) {
        if (name == entity) {
          out += ch;
          resolved = true;
        }
      }
      if (!resolved && name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        std::uint32_t cp = 0;
        // A bare "#" or "#x" has no digits, so it stays unresolved.
        bool ok = name.size() > (hex ? 2u : 1u);
        for (const char d : name.substr(hex ? 2 : 1)) {
          const int value = d >= '0' && d <= '9' ? d - '0'
                            : hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f' ? (d | 0x20) - 'a' + 10
                                                                              : -1;
          ok = ok && value >= 0;
          if (ok) cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
        }
        // Zero and values past 0x10FFFF are left as written; for example "&#0;" stays as text.
        if (ok && cp > 0 && cp <= 0x10FFFF) {
          AppendUtf8(out, cp);
          resolved = true;
        }
      }
      if (resolved) {
        i = semi + 1;
        continue;
      }
    }
    // An unresolved '&' is copied, and the scan resumes at the very next byte. So in "&&amp;" the
    // second reference is still found.
    out += text[i++];
  }
  return out;
}

}  // namespace gantry::testsupport
