// Feeds arbitrary bytes through the debug log's masking, as the request path logs a request: a user ID and a
// password written into the request document as the request writer writes them, more of the document, the
// answer and an error text. Traps when the password appears in the entry in any spelling the system gives it:
// as given, as the document carries it, as the form body carries that (its escapes' hex digits in either case),
// and as a proxy server's user information writes it. Input: a selector byte, then user ID, password, document
// rest and answer separated by zero bytes. Selector bits 0-1: code page; 2: the password is also the URL's and the
// proxy's; 3: the answer echoes the password as given and as the document carries it; 4: the answer echoes the
// form body; 5: that echo writes its escapes in small letters; 6: the password is the proxy server's alone, carried
// with the user ID as its user information (the document's PASSWORD is empty); 7: written as they are rather than
// percent-encoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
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
    const std::string formEncoded = gantry::FormPostClient::FormEncode(escaped);
    if (holds(escaped) || holds(formEncoded) || holds(LowerEscapes(formEncoded))) __builtin_trap();
    if ((roundTrips || alsoUrlAndProxy || proxyUserInfo) && holds(std::string(password))) __builtin_trap();
    if (holds(proxyPasswordWritten) || holds(LowerEscapes(proxyPasswordWritten))) __builtin_trap();
  }
  return 0;
}
