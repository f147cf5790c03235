/*
 * Converts text between code pages, Unicode code points and UTF-16. UTF-8, the ANSI code page
 * (handled as UTF-8) and Windows-1252 are converted in-process, while any other code page goes
 * through iconv descriptors named "CP<number>", cached per thread and direction. A code page iconv
 * cannot open falls back to UTF-8. Decoders report how many bytes they consumed and give U+FFFD
 * for bytes that do not decode, taking one byte then; encoders give nullopt for a character the
 * code page cannot hold, which WideToCodePage writes as '?'.
 */
#include "gantry/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <memory>

namespace gantry {
namespace {

// U+FFFD, given for any byte sequence or surrogate that does not decode.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1 control of the same
// value, so every byte round-trips.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The ANSI code page is handled exactly as UTF-8.
bool IsUtf8(int codePage) { return codePage == kCodePageUtf8 || codePage == kCodePageAnsi; }

// Chooses the sequence length by range; for example U+20AC gives E2 82 AC. Callers keep `cp` at or
// below 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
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

// Above the basic plane the value is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
// giving 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
char32_t DecodeUtf8(std::string_view s, std::size_t pos, std::size_t& length) {
  // Length stays 1 on every failure, so a caller skips just the bad lead byte and resynchronises
  // on the next one.
  length = 1;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return b0;
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  // Fewer trailing bytes remain than the lead byte needs; `pos` is below the size here, as
  // DecodeCodePoint checks.
  if (s.size() - pos <= need) return kReplacement;
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms such as C0 80, which builds 0 below the minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  length = need + 1;
  return cp;
}

char32_t Decode1252(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return b;
}

// ASCII and 0xA0..0xFF map to the same byte; other characters are searched for in the high table.
// A C1 control therefore encodes only when it is one of the five undefined bytes.
std::optional<unsigned char> Encode1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// iconv descriptors for the other code pages, opened once per thread and direction. A code page iconv does not
// know gives no descriptor; its texts are then treated as UTF-8.
struct IconvCloser {
  void operator()(void* cd) const noexcept { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

iconv_t IconvFor(int codePage, bool toCodePage) {
  // A code page iconv cannot open is cached as an empty handle, so the failed open is not retried
  // on later calls.
  thread_local std::map<std::pair<int, bool>, IconvHandle> cache;
  auto key = std::make_pair(codePage, toCodePage);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = toCodePage ? iconv_open(name.c_str(), "UTF-32LE") : iconv_open("UTF-32LE", name.c_str());
    IconvHandle handle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
    it = cache.emplace(key, std::move(handle)).first;
  }
  return it->second ? static_cast<iconv_t>(it->second.get()) : reinterpret_cast<iconv_t>(-1);
}

bool Known(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// The character goes in as four little-endian UTF-32 bytes. The state is reset first so no shift
// state carries over from an earlier character.
std::optional<std::string> EncodeIconv(iconv_t cd, char32_t cp) {
  std::array<char, 4> in = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                            static_cast<char>((cp >> 16) & 0xFF), static_cast<char>((cp >> 24) & 0xFF)};
  std::array<char, 16> out{};
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  // Flush any shift sequence so that every character stands alone.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  return std::string(out.data(), static_cast<std::size_t>(outPtr - out.data()));
}

// Feeds 1, 2, 3, then 4 bytes until exactly one UTF-32 unit comes out. EINVAL means the input is
// an incomplete sequence, so one more byte is tried; any other error stops the search with U+FFFD
// and length 1.
char32_t DecodeIconv(iconv_t cd, std::string_view s, std::size_t pos, std::size_t& length) {
  length = 1;
  for (std::size_t n = 1; n <= 4 && pos + n <= s.size(); ++n) {
    std::array<char, 4> in{};
    std::copy_n(s.data() + pos, n, in.data());
    std::array<char, 8> out{};
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = n;
    std::size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (rc != static_cast<std::size_t>(-1) && outPtr - out.data() == 4) {
      length = n;
      const auto* u = reinterpret_cast<const unsigned char*>(out.data());
      return static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<char32_t>(u[3]) << 24));
    }
    if (rc == static_cast<std::size_t>(-1) && errno != EINVAL) break;  // not just an incomplete sequence
  }
  return kReplacement;
}

// Decodes one UTF-16 character; an unpaired surrogate gives U+FFFD.
char32_t NextUtf16(std::u16string_view text, std::size_t& i) {
  const char16_t c = text[i++];
  // A high surrogate pairs only with a low surrogate directly after it; otherwise it is left
  // unpaired and gives U+FFFD.
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  if (c >= 0xD800 && c <= 0xDFFF) return kReplacement;
  return c;
}

}  // namespace

std::optional<std::string> EncodeCodePoint(char32_t cp, int codePage) {
  // Values past U+10FFFF and surrogates cannot be encoded in any code page.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  if (IsUtf8(codePage)) {
    std::string out;
    AppendUtf8(out, cp);
    return out;
  }
  if (codePage == kCodePage1252) {
    if (auto b = Encode1252(cp)) return std::string(1, static_cast<char>(*b));
    return std::nullopt;
  }
  iconv_t cd = IconvFor(codePage, true);
  // A code page iconv does not know is encoded as UTF-8.
  if (!Known(cd)) return EncodeCodePoint(cp, kCodePageUtf8);
  return EncodeIconv(cd, cp);
}

char32_t DecodeCodePoint(std::string_view bytes, std::size_t pos, int codePage, std::size_t& length) {
  length = 1;
  // A position at or past the end gives U+FFFD with length 1.
  if (pos >= bytes.size()) return kReplacement;
  if (IsUtf8(codePage)) return DecodeUtf8(bytes, pos, length);
  if (codePage == kCodePage1252) return Decode1252(static_cast<unsigned char>(bytes[pos]));
  iconv_t cd = IconvFor(codePage, false);
  if (!Known(cd)) return DecodeUtf8(bytes, pos, length);
  return DecodeIconv(cd, bytes, pos, length);
}

std::string WideToCodePage(std::u16string_view text, int codePage) {
  std::string out;
  out.reserve(text.size());
  const bool utf8 = IsUtf8(codePage);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = NextUtf16(text, i);
    if (utf8) {
      AppendUtf8(out, cp);  // an unpaired surrogate arrives here as U+FFFD
    } else if (cp == kReplacement) {
      out += '?';
    } else if (auto enc = EncodeCodePoint(cp, codePage)) {
      out += *enc;
    } else {
      out += '?';
    }
  }
  return out;
}

std::u16string CodePageToWide(std::string_view bytes, int codePage) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 1;
    // Every step consumes at least one byte, so the loop always advances; undecodable bytes become
    // U+FFFD.
    AppendUtf16(out, DecodeCodePoint(bytes, i, codePage, length));
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) { return WideToCodePage(text, kCodePageUtf8); }

std::u16string Utf8ToUtf16(std::string_view text) { return CodePageToWide(text, kCodePageUtf8); }

}  // namespace gantry
