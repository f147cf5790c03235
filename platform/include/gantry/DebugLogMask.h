#pragma once
// Keeps passwords out of the debug log. The value of every PASSWORD attribute is found by the markup's
// structure (start tags and their quoted attributes; comments, CDATA and processing instructions skipped), never
// by searching the text for the name, so no other value can move the mask. Every span of the text that spells a
// password (as given or as markup writes it) is masked anywhere as well, whole, whatever escapes spell it: the
// form body's, %20 or every byte as %XX (hex digits in either case), character references, and one escape inside
// another, as an error page that echoes the form may write it (DecodingMatcher.h says what is matched).
// The mask is "***"; when a password holds "*", another character no password holds and no escape is made of is
// used, so the mask can never spell a password together with the text around it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gantry/DecodingMatcher.h"

namespace gantry {

class DebugLogMask {
 public:
  explicit DebugLogMask(int codePage) : m_codePage(codePage), m_matcher(codePage) {}

  // A password to hide wherever it appears, as given or as markup writes it, in any spelling the matcher undoes;
  // an empty one is ignored.
  void AddSecret(std::string_view secret);
  // Adds the value of every PASSWORD attribute of `document` (any element, any case of the name): as written
  // and decoded into the code page.
  void AddDocumentPasswords(std::string_view document);

  // `text` with every PASSWORD attribute value (when `markup`) and every span that spells a password replaced
  // by the mask, a run of touching masked bytes by one mask.
  [[nodiscard]] std::string Mask(std::string_view text, bool markup) const;
  // One pass of Mask, which a later Mask of a text that holds the result finishes.
  [[nodiscard]] std::string MaskOnce(std::string_view text, bool markup) const;
  [[nodiscard]] std::string MaskText() const;

 private:
  [[nodiscard]] char MaskChar() const;
  [[nodiscard]] std::string MaskOnce(std::string_view text, bool markup, char mask) const;

  int m_codePage;
  DecodingMatcher m_matcher;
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
