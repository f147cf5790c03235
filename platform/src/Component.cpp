#include "gantry/Component.h"

#include <atomic>
#include <cstring>

namespace gantry {
namespace {

// Shared by every component in the process; relaxed ordering, as it guards no other data.
std::atomic<bool> g_zeroMemory{false};

// Folds only ASCII letters, so names match case-insensitively byte by byte.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" hex or a signed decimal prefix, read as far as it goes; wraps modulo 2^64 in unsigned arithmetic.
std::uint64_t ParseWrapping(std::string_view s) {
  // Reads as far as the digits go: "12ab" gives 12, "0x" alone gives 0, and "-1" gives 2^64 - 1
  // through ~1 + 1.
  std::uint64_t v = 0;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    for (std::size_t i = 2; i < s.size() && HexDigit(s[i]) >= 0; ++i) {
      v = v * 16 + static_cast<std::uint64_t>(HexDigit(s[i]));
    }
    return v;
  }
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
  return negative ? ~v + 1 : v;
}

// The index between brackets: an optional sign, then decimal digits; no hex form.
std::int32_t ParseIndex(std::string_view s) {
  // A hex index reads as 0.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return 0;
  // Keeps the low 32 bits: "4294967297" gives index 1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ParseWrapping(s)));
}

}  // namespace

bool ConfigSetting::Is(std::string_view known) const { return EqualsNoCase(name, known); }

ConfigSetting ParseConfigSetting(std::string_view text) {
  // With no '=' the setting is a read. With '=', the value is trimmed of spaces and tabs and loses
  // at most one quote at each end.
  ConfigSetting s;
  std::string_view namePart = text;
  const auto eq = text.find('=');
  if (eq != std::string_view::npos) {
    namePart = text.substr(0, eq);
    s.read = false;
    std::string_view value = Trim(text.substr(eq + 1));
    if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
    s.value = std::string(value);
  }
  bool inIndex = false;
  for (char c : namePart) {
    // Text inside square brackets or parentheses forms the index, and each opening bracket clears
    // it, so the last bracketed group wins; everything else joins the name.
    if (c == '[' || c == '(') {
      inIndex = true;
      s.indexText.clear();
    } else if (c == ']' || c == ')') {
      inIndex = false;
    } else if (inIndex) {
      s.indexText += c;
    } else {
      s.name += c;
    }
  }
  // With no index text ParseWrapping reads nothing, so the index is 0.
  s.index = ParseIndex(s.indexText);
  return s;
}

bool ConfigBool(std::string_view value) {
  // Only "TRUE" or "yes" in any case, or "1", count as true; every other value, empty included, is
  // false.
  return EqualsNoCase(value, "TRUE") || EqualsNoCase(value, "yes") || value == "1";
}

std::int32_t ConfigInt(std::string_view value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ParseWrapping(value)));
}

std::int64_t ConfigInt64(std::string_view value) { return static_cast<std::int64_t>(ParseWrapping(value)); }

void WipeText(std::string& text) noexcept {
  if (g_zeroMemory.load(std::memory_order_relaxed) && !text.empty()) {
    // Writes through a volatile pointer so the zeroing is not optimised away before the clear.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  }
  text.clear();
}

Component::~Component() {
  WipeText(m_lastErrorText);
  WipeText(m_logDebugFile);
}

int Component::FailWith(int code, std::string_view text) {
  m_lastErrorCode = code;
  // The old text is wiped before the new one is written over it.
  WipeText(m_lastErrorText);
  m_lastErrorText.assign(text);
  return code;
}

int Component::FailCode(int code) {
  // Leaves the previous error text in place.
  m_lastErrorCode = code;
  return code;
}

void Component::ClearLastError() {
  m_lastErrorCode = 0;
  WipeText(m_lastErrorText);
}

int Component::Config(std::string_view text, std::string& result) {
  result.clear();
  const ConfigSetting setting = ParseConfigSetting(text);
  return HandleConfig(setting, result);
}

int Component::HandleConfig(const ConfigSetting& setting, std::string& result) {
  if (setting.Is("CodePage")) {
    if (setting.read) result = std::to_string(m_codePage);
    else m_codePage = ConfigInt(setting.value);
  } else if (setting.Is("CharsetMode")) {
    if (setting.read) result = std::to_string(m_charsetMode);
    else m_charsetMode = ConfigInt(setting.value);
  } else if (setting.Is("LogDebugFile")) {
    if (setting.read) result = m_logDebugFile;
    else m_logDebugFile = setting.value;
  } else if (setting.Is("LogDebugOption")) {
    if (setting.read) result = std::to_string(m_logDebugOption);
    else m_logDebugOption = ConfigInt64(setting.value);
  } else if (setting.Is("LastError")) {
    // LastError can only be read; assigning to it changes nothing and still returns kOk.
    if (setting.read) result = m_lastErrorText;
  } else if (setting.Is("ZeroMemory")) {
    if (setting.read) result = BoolTrueFalse(ZeroMemoryOnRelease());
    else SetZeroMemoryOnRelease(ConfigBool(setting.value));
  } else {
    // An unknown name fails and sets the component's last error text.
    return FailWith(kErrUnknownSetting, "Unknown config setting.");
  }
  return kOk;
}

bool Component::ZeroMemoryOnRelease() { return g_zeroMemory.load(std::memory_order_relaxed); }

void Component::SetZeroMemoryOnRelease(bool on) { g_zeroMemory.store(on, std::memory_order_relaxed); }

}  // namespace gantry
