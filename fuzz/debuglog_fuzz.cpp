// Feeds arbitrary bytes through the debug log's masking, as the request path logs a request: a user ID and a
// password written into the request document as the request writer writes them, more of the document, the
// answer and an error text. Traps when the password, as given or as the document carries it, appears in the
// entry. Input: a selector byte (code page, and whether the password is also the URL's and the proxy's and
// stands in the answer), then user ID, password, document rest and answer separated by zero bytes.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int codePage = kCodePages[selector % 4];
  const bool alsoUrlAndProxy = (selector & 0x04) != 0;
  const bool echoed = (selector & 0x08) != 0;
  const std::string_view userId = NextPiece(input);
  const std::string_view password = NextPiece(input);
  const std::string_view rest = NextPiece(input);
  const std::string_view answerPiece = NextPiece(input);

  std::string escaped;
  std::string document = "<RateV4Request USERID=\"";
  if (gantry::EscapeXmlText(document, userId, codePage) != 0) return 0;
  document += "\" PASSWORD=\"";
  if (gantry::EscapeXmlText(escaped, password, codePage) != 0) return 0;
  document += escaped;
  document += "\">";
  document += rest;
  document += "</RateV4Request>";
  const std::vector<std::pair<std::string, std::string>> fields = {{"API", "RateV4"}, {"XML", document}};

  gantry::ConnectionSettings settings;
  std::string answer(answerPiece);
  if (echoed) answer += std::string(password) + std::string(answerPiece) + escaped;
  gantry::DebugLogRecord record;
  record.url = "https://127.0.0.1/ShippingAPI.dll";
  record.fields = &fields;
  record.settings = &settings;
  record.answer = answer;
  record.code = echoed ? 0 : 1;
  record.errorText = rest;
  record.codePage = codePage;
  if (alsoUrlAndProxy) {
    record.urlUser = userId;
    record.urlPassword = password;
    settings.proxyServer = "127.0.0.1";
    settings.proxyUser = std::string(userId);
    settings.proxyPassword = std::string(password);
  }
  const std::string entry = gantry::FormatDebugLogEntry(record);

  // The password as the document carries it, and as given when the document gives it back unchanged.
  std::string decoded;
  const bool roundTrips = gantry::UnescapeXmlText(decoded, escaped, codePage) == 0 && decoded == password;
  if (!password.empty() && !OnlyStars(password)) {
    if (entry.find(escaped) != std::string::npos) __builtin_trap();
    if ((roundTrips || alsoUrlAndProxy) && entry.find(password) != std::string::npos) __builtin_trap();
  }
  return 0;
}
