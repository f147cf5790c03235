// Feeds arbitrary bytes through the debug log's masking, as the request path logs a request: a user ID and a
// password written into the request document as the request writer writes them, more of the document, the
// answer and an error text. Traps when the password appears in the entry in any spelling the system or an echoing
// error page gives it: as given and as the document carries it, each of those as the form body carries it (its
// escapes' hex digits in either case), with %20 for a blank, as RFC 3986 writes it, every byte as %XX (either
// case), as decimal and as hex character references, the form body as decimal references; and as a proxy
// server's user information writes it. A spelling by percent escapes counts where a reader who undoes them meets
// it, not where its first characters are the hex digits of an escape before it.
// Input: a selector byte, a spelling byte, then user ID, password, document rest and answer separated by zero
// bytes. Selector bits 0-1: code page; 2: the password is also the URL's and the proxy's; 3: the answer echoes the
// password as given and as the document carries it; 4: the answer echoes the form body; 5: that echo writes its
// escapes in small letters; 6: the password is the proxy server's alone, carried with the user ID as its user
// information (the document's PASSWORD is empty); 7: written as they are rather than percent-encoded.
// Spelling bits 0-2: the answer also echoes the password in spelling 1-7 (%20, RFC 3986, %XX, %xx, decimal
// references, hex references, the form body's escapes as decimal references); 3: as given rather than as the
// document carries it; 4: the whole document so, rather than the password alone.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/DebugLogMask.h"
#include "gantry/FormPostClient.h"
#include "postal/RequestWriter.h"

namespace {

constexpr int kCodePages[] = {65001, 1252, 0, 1251};

std::string_view NextPiece(std::string_view& input) {
  const auto zero = input.find('\0');
  const std::string_view piece = input.substr(0, zero);
  input.remove_prefix(zero == std::string_view::npos ? input.size() : zero + 1);
  return piece;
}

// A password made of '*' alone may share its bytes with the mask itself.
bool OnlyStars(std::string_view text) { return text.find_first_not_of('*') == std::string_view::npos; }

// The two hex digits after every '%' in small letters.
std::string LowerEscapes(std::string text) {
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    for (std::size_t k = at + 1; k < text.size() && k <= at + 2; ++k) {
      if (text[k] >= 'A' && text[k] <= 'F') text[k] = static_cast<char>(text[k] + ('a' - 'A'));
    }
  }
  return text;
}

// A URL's user information as a careful user writes it: every byte but the unreserved ones as %XX.
std::string UserInfoEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// How an echoing page may spell a text. References stand for characters when every character of the text reads
// back in the code page as its bytes, and otherwise each for one byte, as a page that writes the bytes it has does.
enum Spelling {
  kFormBody, kFormBodySmall, kPercentBlank, kRfc3986, kEveryByte, kEveryByteSmall, kDecimal, kHex, kFormBodyDecimal
};
constexpr Spelling kSpellings[] = {kFormBody,       kFormBodySmall, kPercentBlank, kRfc3986,        kEveryByte,
                                   kEveryByteSmall, kDecimal,       kHex,          kFormBodyDecimal};

// The text's characters as code points, or its bytes when some character does not read back as its bytes.
std::vector<char32_t> CodePoints(std::string_view text, int codePage) {
  std::vector<char32_t> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t cp = gantry::DecodeCodePoint(text, i, codePage, length);
    const auto bytes = gantry::EncodeCodePoint(cp, codePage);
    if (!bytes || *bytes != text.substr(i, length)) {
      characters.assign(text.begin(), text.end());
      for (char32_t& c : characters) c &= 0xFF;
      return characters;
    }
    characters.push_back(cp);
    i += length;
  }
  return characters;
}

std::string Spell(std::string_view text, Spelling spelling, int codePage) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (spelling == kFormBody) return gantry::FormPostClient::FormEncode(text);
  if (spelling == kFormBodySmall) return LowerEscapes(gantry::FormPostClient::FormEncode(text));
  if (spelling == kFormBodyDecimal) return Spell(gantry::FormPostClient::FormEncode(text), kDecimal, codePage);
  std::string out;
  if (spelling == kDecimal || spelling == kHex) {
    for (const char32_t cp : CodePoints(text, codePage)) {
      char reference[16];
      std::snprintf(reference, sizeof reference, spelling == kHex ? "&#x%X;" : "&#%u;", static_cast<unsigned>(cp));
      out += reference;
    }
    return out;
  }
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool kept = (spelling == kPercentBlank && (alnum || c == '-' || c == '.' || c == '_' || c == '*')) ||
                      (spelling == kRfc3986 && (alnum || c == '-' || c == '.' || c == '_' || c == '~'));
    if (kept) {
      out += ch;
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
  return spelling == kEveryByteSmall ? LowerEscapes(out) : out;
}

// What the spelling byte asks the answer to echo.
std::string SpelledEcho(std::uint8_t spelling, std::string_view password, std::string_view escaped,
                        std::string_view document, int codePage) {
  static constexpr Spelling kEchoes[] = {kPercentBlank, kRfc3986, kEveryByte, kEveryByteSmall,
                                         kDecimal,      kHex,     kFormBodyDecimal};
  const int which = spelling & 0x07;
  if (which == 0) return {};
  std::string_view text = (spelling & 0x08) != 0 ? password : escaped;
  if ((spelling & 0x10) != 0) text = document;
  return Spell(text, kEchoes[which - 1], codePage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t selector = data[0];
  const std::uint8_t spelling = data[1];
  std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const int codePage = kCodePages[selector % 4];
  const bool alsoUrlAndProxy = (selector & 0x04) != 0;
  const bool echoed = (selector & 0x08) != 0;
  const bool echoesForm = (selector & 0x10) != 0;
  const bool smallEscapes = (selector & 0x20) != 0;
  const bool proxyUserInfo = (selector & 0x40) != 0;
  const bool proxyRaw = (selector & 0x80) != 0;
  const std::string_view userId = NextPiece(input);
  const std::string_view password = NextPiece(input);
  const std::string_view rest = NextPiece(input);
  const std::string_view answerPiece = NextPiece(input);

  std::string escaped;
  std::string document = "<RateV4Request USERID=\"";
  if (gantry::EscapeXmlText(document, userId, codePage) != 0) return 0;
  document += "\" PASSWORD=\"";
  if (!proxyUserInfo && gantry::EscapeXmlText(escaped, password, codePage) != 0) return 0;
  document += escaped;
  document += "\">";
  document += rest;
  document += "</RateV4Request>";
  const std::vector<std::pair<std::string, std::string>> fields = {{"API", "RateV4"}, {"XML", document}};

  gantry::ConnectionSettings settings;
  std::string answer(answerPiece);
  if (echoed) answer += std::string(password) + std::string(answerPiece) + escaped;
  if (echoesForm) {
    // An error page that shows the body as posted.
    const std::string body = "API=RateV4&XML=" + gantry::FormPostClient::FormEncode(document);
    answer += smallEscapes ? LowerEscapes(body) : body;
  }
  // An error page that shows the password, or the whole document, in a spelling of its own.
  answer += SpelledEcho(spelling, password, escaped, document, codePage);
  gantry::DebugLogRecord record;
  record.url = "https://127.0.0.1/ShippingAPI.dll";
  record.fields = &fields;
  record.settings = &settings;
  record.answer = answer;
  record.code = echoed || echoesForm ? 0 : 1;
  record.errorText = rest;
  record.codePage = codePage;
  if (alsoUrlAndProxy) {
    record.urlUser = userId;
    record.urlPassword = password;
    settings.proxyServer = "127.0.0.1";
    settings.proxyUser = std::string(userId);
    settings.proxyPassword = std::string(password);
  }
  // As written, the user ID must hold no ':' for the password to start after the first one.
  const bool rawUserInfo = proxyRaw && userId.find(':') == std::string_view::npos;
  std::string proxyPasswordWritten;
  if (proxyUserInfo) {
    proxyPasswordWritten = rawUserInfo ? std::string(password) : UserInfoEncoded(password);
    settings.proxyServer = (rawUserInfo ? "http://" + std::string(userId) : UserInfoEncoded(userId)) + ":" +
                           proxyPasswordWritten + "@127.0.0.1";
  }
  const std::string entry = gantry::FormatDebugLogEntry(record);

  // The password as the document carries it (and so as the form body does), and as given when the document gives
  // it back unchanged; the proxy's as written and as given.
  std::string decoded;
  const bool roundTrips = gantry::UnescapeXmlText(decoded, escaped, codePage) == 0 && decoded == password;
  if (!password.empty() && !OnlyStars(password)) {
    const auto holds = [&entry](const std::string& text) {
      return !text.empty() && entry.find(text) != std::string::npos;
    };
    // A spelling by percent escapes counts where a reader who undoes them meets it: not where its first characters
    // are the hex digits of an escape before it (in "%3b%26..." no "b%26..." begins). The form body's spellings,
    // looked for as they are, count anywhere.
    const auto met = [&entry](const std::string& text) {
      const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
      for (std::size_t at = text.empty() ? std::string::npos : entry.find(text); at != std::string::npos;
           at = entry.find(text, at + 1)) {
        const bool inEscape = (at >= 1 && entry[at - 1] == '%' && at + 1 < entry.size() && hex(entry[at]) &&
                               hex(entry[at + 1])) ||
                              (at >= 2 && entry[at - 2] == '%' && hex(entry[at - 1]) && hex(entry[at]));
        if (!inEscape) return true;
      }
      return false;
    };
    const auto shows = [&](const std::string& text, Spelling spelled) {
      const bool percent = spelled == kPercentBlank || spelled == kRfc3986 || spelled == kEveryByte ||
                           spelled == kEveryByteSmall;
      return percent ? met(text) : holds(text);
    };
    const bool passwordMasked = roundTrips || alsoUrlAndProxy || proxyUserInfo;
    if (holds(escaped) || (passwordMasked && holds(std::string(password)))) __builtin_trap();
    for (const Spelling spelled : kSpellings) {
      if (shows(Spell(escaped, spelled, codePage), spelled)) __builtin_trap();
      if (passwordMasked && shows(Spell(password, spelled, codePage), spelled)) __builtin_trap();
    }
    if (holds(proxyPasswordWritten) || holds(LowerEscapes(proxyPasswordWritten))) __builtin_trap();
  }
  return 0;
}
