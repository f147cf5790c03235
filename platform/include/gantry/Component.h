#pragma once
// The component base every control's working object derives from: the last error (code and text), the code
// page of the texts that cross the interface, the `Config` text parser and the base settings.
//
// Error flow: operations return [[nodiscard]] int codes, 0 for success; a failing operation keeps its text with
// FailWith. Only the dispatch boundary turns code and text into an HRESULT and error information.
#include <cstdint>
#include <string>
#include <string_view>

namespace gantry {

// Codes the platform's own layers share.
inline constexpr int kOk = 0;
inline constexpr int kErrUnknownSetting = -1;  // "Unknown config setting."
inline constexpr int kErrOutOfMemory = 200;    // "Out of memory."

// One `Config` text, parsed: "Name[index]=value" sets, "Name[index]" reads.
struct ConfigSetting {
  std::string name;       // as written, blanks included
  std::int32_t index = 0; // 0 when none is given
  std::string indexText;  // the characters between the brackets
  std::string value;      // trimmed, one pair of outer quotes dropped
  bool read = true;       // no "=" in the text

  [[nodiscard]] bool Is(std::string_view known) const;  // case-insensitive name comparison
};

// Parses a setting text exactly as `Config` takes it.
[[nodiscard]] ConfigSetting ParseConfigSetting(std::string_view text);

// Value conversions of `Config`: "TRUE"/"yes"/"1" in any case is true; integers take "0x" hex or a signed
// decimal prefix (no digits: 0). 32-bit results wrap modulo 2^32 rather than saturate.
[[nodiscard]] bool ConfigBool(std::string_view value);
[[nodiscard]] std::int32_t ConfigInt(std::string_view value);
[[nodiscard]] std::int64_t ConfigInt64(std::string_view value);
// The three read-back forms of a boolean.
[[nodiscard]] inline std::string BoolTrueFalse(bool v) { return v ? "True" : "False"; }
[[nodiscard]] inline std::string BoolLowerTrueFalse(bool v) { return v ? "true" : "false"; }
[[nodiscard]] inline std::string BoolOneZero(bool v) { return v ? "1" : "0"; }

// Empties `text`, first overwriting its bytes with zeros when ZeroMemory is on. Use it for texts that may hold
// secrets (passwords, request and answer bodies) before they are released or replaced.
void WipeText(std::string& text) noexcept;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  // Stores `text` as the last error text (and `code` as the last code); returns `code`.
  [[nodiscard]] int FailWith(int code, std::string_view text);
  // Keeps `code` as the last code without touching the kept text.
  [[nodiscard]] int FailCode(int code);
  void ClearLastError();
  [[nodiscard]] int LastErrorCode() const { return m_lastErrorCode; }
  [[nodiscard]] const std::string& LastErrorText() const { return m_lastErrorText; }

  [[nodiscard]] int CodePage() const { return m_codePage; }
  void SetCodePage(int codePage) { m_codePage = codePage; }

  // Parses `text`, hands the setting to HandleConfig and returns its code; `result` holds the value read
  // (empty after a set). An unknown name gives -1 "Unknown config setting.".
  [[nodiscard]] int Config(std::string_view text, std::string& result);

  // The chain of setting handlers: each layer handles the names it knows and passes the rest to its base.
  // The component base's own settings: CodePage, CharsetMode, LogDebugFile, LogDebugOption, LastError,
  // ZeroMemory.
  [[nodiscard]] virtual int HandleConfig(const ConfigSetting& setting, std::string& result);

  [[nodiscard]] const std::string& LogDebugFile() const { return m_logDebugFile; }
  [[nodiscard]] std::int64_t LogDebugOption() const { return m_logDebugOption; }
  [[nodiscard]] int CharsetMode() const { return m_charsetMode; }

  // "Every text's memory is overwritten with zeros before it is released, in every component of the library."
  [[nodiscard]] static bool ZeroMemoryOnRelease();
  static void SetZeroMemoryOnRelease(bool on);

 private:
  int m_lastErrorCode = 0;
  std::string m_lastErrorText;
  int m_codePage = 0;
  int m_charsetMode = 0;
  std::string m_logDebugFile;
  std::int64_t m_logDebugOption = 0;
};

}  // namespace gantry
