// Password masking for the debug log: by the markup's structure, and by every occurrence of a password's text.
#include "gantry/DebugLogMask.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "gantry/CodePage.h"
#include "gantry/FormPostClient.h"

namespace gantry {
namespace {

constexpr std::size_t kMaskLength = 3;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// "%XX" as its byte, everything else as it is: how libcurl reads a URL's user information.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsSchemeName(std::string_view name) {
  const auto isAlpha = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  if (name.empty() || !isAlpha(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

bool IsPasswordName(std::string_view name) {
  static constexpr std::string_view kName = "password";
  if (name.size() != kName.size()) return false;
  for (std::size_t k = 0; k < kName.size(); ++k) {
    if ((name[k] | 0x20) != kName[k]) return false;
  }
  return true;
}

std::size_t SkipPast(std::string_view text, std::string_view end, std::size_t from) {
  const auto at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

// A declaration (<!DOCTYPE ...>): up to its '>' outside quotes and an internal subset in brackets.
std::size_t SkipDeclaration(std::string_view text, std::size_t p) {
  int depth = 0;
  while (p < text.size()) {
    const char c = text[p];
    if (c == '"' || c == '\'') {
      p = SkipPast(text, std::string_view(&text[p], 1), p + 1);
      continue;
    }
    ++p;
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (c == '>' && depth == 0) break;
  }
  return p;
}

// A start tag from just after its '<': the element name, then attributes up to '>'. Returns where it ends.
std::size_t ReadStartTag(std::string_view text, std::size_t p, std::vector<std::pair<std::size_t, std::size_t>>& out) {
  const std::size_t n = text.size();
  auto nameEnd = [&](char c) { return IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<'; };
  while (p < n && !nameEnd(text[p])) ++p;
  while (p < n) {
    while (p < n && IsBlank(text[p])) ++p;
    if (p >= n || text[p] == '<') return p;
    if (text[p] == '>') return p + 1;
    const std::size_t start = p;
    while (p < n && !nameEnd(text[p])) ++p;
    const std::string_view name = text.substr(start, p - start);
    if (name.empty()) {
      ++p;  // a stray '/' or '='
      continue;
    }
    while (p < n && IsBlank(text[p])) ++p;
    if (p >= n || text[p] != '=') continue;
    ++p;
    while (p < n && IsBlank(text[p])) ++p;
    if (p >= n) return n;
    std::size_t valueStart = p;
    std::size_t valueEnd = 0;
    if (text[p] == '"' || text[p] == '\'') {
      valueStart = p + 1;
      const auto close = text.find(text[p], valueStart);
      valueEnd = close == std::string_view::npos ? n : close;
      p = close == std::string_view::npos ? n : close + 1;
    } else {
      while (p < n && !IsBlank(text[p]) && text[p] != '>' && text[p] != '<') ++p;
      valueEnd = p;
    }
    if (IsPasswordName(name)) out.emplace_back(valueStart, valueEnd - valueStart);
  }
  return n;
}

// An attribute value with its references resolved, each character in `codePage`.
std::string DecodeValue(std::string_view raw, int codePage) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const auto semi = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
    if (semi != std::string_view::npos && semi - i <= 12) {
      const std::string_view name = raw.substr(i + 1, semi - i - 1);
      const auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                       [&](const auto& e) { return e.first == name; });
      if (entity != std::end(kEntities)) {
        out += entity->second;
        i = semi + 1;
        continue;
      }
      if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        char32_t cp = 0;
        bool ok = !digits.empty();
        for (char c : digits) {
          const int d = (c >= '0' && c <= '9') ? c - '0'
                        : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                           : -1;
          ok = ok && d >= 0 && cp <= 0x10FFFF;
          if (ok) cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        if (ok && cp <= 0x10FFFF) {
          out += EncodeCodePoint(cp, codePage).value_or("?");
          i = semi + 1;
          continue;
        }
      }
    }
    out += raw[i++];
  }
  return out;
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string_view ProxyServerPassword(std::string_view server) {
  if (const auto scheme = server.find("://");
      scheme != std::string_view::npos && IsSchemeName(server.substr(0, scheme))) {
    server.remove_prefix(scheme + 3);
  }
  const auto at = server.rfind('@');
  if (at == std::string_view::npos) return {};
  const std::string_view userInformation = server.substr(0, at);
  const auto colon = userInformation.find(':');
  return colon == std::string_view::npos ? std::string_view{} : userInformation.substr(colon + 1);
}

std::vector<std::pair<std::size_t, std::size_t>> PasswordAttributeValues(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lt = text.find('<', i);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = text.substr(lt);
    if (rest.starts_with("<!--")) {
      i = SkipPast(text, "-->", lt + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      i = SkipPast(text, "]]>", lt + 9);
    } else if (rest.starts_with("<?")) {
      i = SkipPast(text, "?>", lt + 2);
    } else if (rest.starts_with("<!")) {
      i = SkipDeclaration(text, lt + 2);
    } else if (rest.starts_with("</")) {
      i = SkipPast(text, ">", lt + 2);
    } else {
      i = ReadStartTag(text, lt + 1, out);
    }
  }
  return out;
}

void DebugLogMask::AddSecret(std::string_view secret) {
  if (secret.empty()) return;
  // These two in any spelling the matcher undoes; and as the form body carries them, looked for as they are, so
  // also where the escape before them ends in their first characters.
  const std::string markup = EscapeMarkup(secret);
  for (const std::string& text : {std::string(secret), markup, FormPostClient::FormEncode(secret),
                                  FormPostClient::FormEncode(markup)}) {
    m_matcher.Add(text);
  }
}

void DebugLogMask::AddDocumentPasswords(std::string_view document) {
  for (const auto& [offset, length] : PasswordAttributeValues(document)) {
    const std::string_view raw = document.substr(offset, length);
    AddSecret(raw);
    AddSecret(DecodeValue(raw, m_codePage));
    AddSecret(DecodeValue(raw, kCodePageUtf8));
  }
}

// '*' unless a password holds it; then the first printable character no password holds that no escape is made
// of, so the mask can be no part of a unit that spells a password (DecodingMatcher.h). When every such character
// is taken, '*' again, and Mask's passes go on until no password is left.
char DebugLogMask::MaskChar() const {
  std::array<bool, 256> used{};
  for (const std::string& secret : m_matcher.Passwords()) {
    for (const char c : secret) used[static_cast<unsigned char>(c)] = true;
  }
  const auto inert = [](int c) {
    return c > ' ' && c < 127 && std::isalnum(c) == 0 && std::string_view("%&#;+").find(static_cast<char>(c)) ==
                                                             std::string_view::npos;
  };
  if (!used['*']) return '*';
  for (int c = 33; c < 127; ++c) {
    if (inert(c) && !used[static_cast<std::size_t>(c)]) return static_cast<char>(c);
  }
  return '*';
}

std::string DebugLogMask::MaskText() const { return std::string(kMaskLength, MaskChar()); }

std::string DebugLogMask::MaskOnce(std::string_view text, bool markup, char mask) const {
  std::vector<char> covered(text.size() + 1, 0);  // 1: masked; 2: an empty value's mask goes here
  if (markup) {
    for (const auto& [offset, length] : PasswordAttributeValues(text)) {
      if (length == 0) covered[offset] |= 2;
      std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(offset), length, char{1});
    }
  }
  m_matcher.Mark(text, covered);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i <= text.size();) {
    if ((covered[i] & 1) != 0) {
      out.append(kMaskLength, mask);
      while (i < text.size() && (covered[i] & 1) != 0) ++i;
      continue;
    }
    if ((covered[i] & 2) != 0) out.append(kMaskLength, mask);
    // The bytes up to the next one marked go over at once.
    const std::size_t from = i;
    for (++i; i < text.size() && covered[i] == 0; ++i) {
    }
    out.append(text.substr(from, std::min(i, text.size()) - from));
  }
  return out;
}

std::string DebugLogMask::MaskOnce(std::string_view text, bool markup) const {
  return MaskOnce(text, markup, MaskChar());
}

std::string DebugLogMask::Mask(std::string_view text, bool markup) const {
  const char mask = MaskChar();
  std::string out = MaskOnce(text, markup, mask);
  if (out == text) return out;
  // Where a mask ends a reading may see the text anew, and a mask that a password holds may spell one with the text
  // around it: the passes go on until one changes nothing. A pass that changes the text turns a byte other than the
  // mask into the mask, or a run of masks into one, so the passes end.
  for (std::string again = MaskOnce(out, false, mask); again != out; again = MaskOnce(out, false, mask)) {
    out = std::move(again);
  }
  return out;
}

std::string FormatDebugLogEntry(const DebugLogRecord& record) {
  DebugLogMask mask(record.codePage);
  mask.AddSecret(record.urlPassword);
  if (record.settings != nullptr) {
    mask.AddSecret(record.settings->proxyPassword);
    // A proxy server may carry credentials of its own ("user:password@host"), which libcurl uses and decodes.
    const std::string_view proxyServerPassword = ProxyServerPassword(record.settings->proxyServer);
    mask.AddSecret(proxyServerPassword);
    mask.AddSecret(PercentDecoded(proxyServerPassword));
    mask.AddSecret(record.settings->firewallPassword);
    mask.AddSecret(record.settings->sslCertStorePassword);
  }
  if (record.fields != nullptr) {
    for (const auto& field : *record.fields) mask.AddDocumentPasswords(field.second);
  }
  const std::string hidden = mask.MaskText();
  std::string entry = "POST " + std::string(record.url) + "\n";
  if (!record.urlUser.empty()) entry += "URL user: " + std::string(record.urlUser) + ", password: " + hidden + "\n";
  if (const ConnectionSettings* s = record.settings) {
    if (!s->proxyServer.empty()) {
      entry += "Proxy: " + s->proxyServer + ":" + std::to_string(s->proxyPort) + " user " + s->proxyUser +
               " password " + (s->proxyPassword.empty() ? "" : hidden) + "\n";
    }
    if (s->firewallType != kFirewallNone) {
      entry += "Firewall: type " + std::to_string(s->firewallType) + " " + s->firewallHost + ":" +
               std::to_string(s->firewallPort) + " user " + s->firewallUser + " password " +
               (s->firewallPassword.empty() ? "" : hidden) + "\n";
    }
  }
  // One pass over each part with its markup; the Mask of the whole entry at the end finishes them.
  if (record.fields != nullptr) {
    for (const auto& [name, value] : *record.fields) entry += name + "=" + mask.MaskOnce(value, true) + "\n";
  }
  entry += "Result: " + std::to_string(record.code) +
           (record.code == 0 ? "" : " " + std::string(record.errorText)) + "\n";
  if (!record.statusLine.empty()) entry += std::string(record.statusLine) + "\n";
  entry += mask.MaskOnce(record.answer, true);
  entry += "\n\n";
  // A last pass over the whole entry: a password may also stand in the URL, a user name or an error text.
  return mask.Mask(entry, false);
}

}  // namespace gantry
