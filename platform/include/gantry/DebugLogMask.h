#pragma once
// Keeps passwords out of the debug log. The value of every PASSWORD attribute is found by the markup's
// structure (start tags and their quoted attributes; comments, CDATA and processing instructions skipped), never
// by searching the text for the name, so no other value can move the mask. Every occurrence of a password's
// text (as given, as markup writes it, as the request document carries it, and each of those as the form body
// carries it, its escapes' hex digits in either case) is masked anywhere as well.
// The mask is "***"; when a password holds "*", another character no password holds is used, so the mask
// can never complete a password together with the text around it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gantry {

class DebugLogMask {
 public:
  explicit DebugLogMask(int codePage) : m_codePage(codePage) {}

  // A password to hide wherever it appears, also as markup writes it and form-encoded; an empty one is ignored.
  void AddSecret(std::string_view secret);
  // Adds the value of every PASSWORD attribute of `document` (any element, any case of the name): as written
  // and decoded into the code page.
  void AddDocumentPasswords(std::string_view document);

  // `text` with every PASSWORD attribute value (when `markup`) and every occurrence of a password replaced by
  // the mask, a run of touching masked bytes by one mask.
  [[nodiscard]] std::string Mask(std::string_view text, bool markup) const;
  [[nodiscard]] std::string MaskText() const;

 private:
  [[nodiscard]] char MaskChar() const;
  [[nodiscard]] std::string MaskOnce(std::string_view text, bool markup, char mask) const;

  int m_codePage;
  std::vector<std::string> m_secrets;
};

struct ConnectionSettings;

// What the debug log shows of one request.
struct DebugLogRecord {
  std::string_view url;  // without user information
  std::string_view urlUser;
  std::string_view urlPassword;
  const ConnectionSettings* settings = nullptr;
  const std::vector<std::pair<std::string, std::string>>* fields = nullptr;
  int code = 0;
  std::string_view errorText;
  std::string_view statusLine;
  std::string_view answer;
  int codePage = 65001;
};

// The record's entry, ending in a blank line, with every password masked (DebugLogMask): the URL, proxy (also
// one in the proxy server's user information), firewall and certificate store passwords and the PASSWORD
// attribute values of the form fields.
[[nodiscard]] std::string FormatDebugLogEntry(const DebugLogRecord& record);

// The password in the user information a proxy server text may carry ("user:password@host", after an optional
// "scheme://"), as written; empty when there is none. The last "@" ends the user information, so a password
// holding "@" or "/" is found whole also where libcurl refuses the text.
[[nodiscard]] std::string_view ProxyServerPassword(std::string_view server);

// The value ranges (offset, length) of the PASSWORD attributes of `document`, found by its structure.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> PasswordAttributeValues(std::string_view document);

}  // namespace gantry
