#pragma once
// The request document of a postal web-service request as it grows, and the XML escaping of its names and
// values. The text is bytes in the writer's code page; every operation returns 0 or 200 (out of memory), stops
// at its first failed append and keeps what it had appended.
#include <cstdint>
#include <string>
#include <string_view>

namespace gantry {

inline constexpr int kWriterOutOfMemory = 200;

class RequestWriter {
 public:
  explicit RequestWriter(int codePage = 0) : m_codePage(codePage) {}
  ~RequestWriter();
  RequestWriter(const RequestWriter&) = delete;
  RequestWriter& operator=(const RequestWriter&) = delete;

  [[nodiscard]] const std::string& Text() const { return m_text; }
  // Empties the text (overwritten first when ZeroMemory is on: a request carries the credentials).
  void Clear();

  // Non-zero: element names and values pass through EscapeXmlText; zero: they are appended unchanged.
  void SetEscapeFlag(int escape) { m_escape = escape; }
  [[nodiscard]] int CodePage() const { return m_codePage; }
  void SetCodePage(int codePage) { m_codePage = codePage; }

  // Appends `piece` unescaped (a root start tag with attributes, prepared blocks).
  [[nodiscard]] int Append(std::string_view piece);
  // "<name>" (never escaped), then "\r\n" when `lineBreak` is non-zero.
  [[nodiscard]] int WriteStartElement(std::string_view name, int lineBreak);
  // "</name>\r\n".
  [[nodiscard]] int WriteEndElement(std::string_view name);
  // "<name>value</name>\r\n"; nothing when `always` is 0 and the value is empty.
  [[nodiscard]] int WriteElement(std::string_view name, std::string_view value, int always);
  // WriteElement of the signed decimal text of `value`; always written.
  [[nodiscard]] int WriteIntElement(std::string_view name, std::int32_t value, int always);
  // WriteElement with `always` 0.
  [[nodiscard]] int WriteElementIfSet(std::string_view name, std::string_view value);

  // Test hook: the append after `appends` more successful ones fails as if memory ran out; -1 turns it off.
  // Per thread.
  static void FailAppendAfterForTest(int appends);

 private:
  [[nodiscard]] int AppendName(std::string_view name);

  std::string m_text;
  int m_escape = 0;
  int m_codePage;
};

// Appends the escaped form of `text` to `target`: the five XML specials as entities; tab, line feed and carriage
// return unchanged; other control bytes and every non-ASCII character as one numeric reference holding the
// character's Unicode code point (the character is decoded from `codePage`). 0 or 200.
[[nodiscard]] int EscapeXmlText(std::string& target, std::string_view text, int codePage);

// Appends `text` with one level of references decoded: the five predefined entities, and "&#N;" / "&#xH;" as
// the character N in `codePage` ("?" when the code page cannot hold it). Any other "&" is dropped. 0 or 200.
[[nodiscard]] int UnescapeXmlText(std::string& target, std::string_view text, int codePage);

}  // namespace gantry
