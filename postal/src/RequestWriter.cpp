/*
 * Implements the request writer's appends and the XML escape and unescape helpers. Every append
 * goes through TryAppend, which checks a per-thread countdown kept for the test hook and turns
 * std::bad_alloc into a failure, so each function returns 200 and keeps the text appended before
 * the failure. WriteElement and WriteEndElement pass names and values through AppendName, which
 * escapes only when the escape flag is set. The destructor and Clear both empty the text through
 * WipeText.
 */
#include "postal/RequestWriter.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "gantry/CodePage.h"
#include "gantry/Component.h"

namespace gantry {
namespace {

// Kept in the static TLS block even in a control loaded at run time: a dynamic TLS block is found again at exit
// by a sanitizer leak check that guesses its bounds from the bytes before it, and a wrong guess crashes the check.
[[gnu::tls_model("initial-exec")]] thread_local int t_appendsBeforeFailure = -1;

// Appends unless the test hook says memory has run out; false on failure.
bool TryAppend(std::string& target, std::string_view piece) {
  // A negative count turns the hook off. At 0 this append fails and so does every later one,
  // because the count stays at 0 until the hook is set again. A positive count is lowered by one,
  // so a count of 2 lets two appends succeed and fails the third.
  if (t_appendsBeforeFailure == 0) return false;
  if (t_appendsBeforeFailure > 0) --t_appendsBeforeFailure;
  try {
    target.append(piece);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Bytes that need no entity give an empty view, which callers test with empty().
std::string_view EntityFor(unsigned char byte) {
  switch (byte) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

}  // namespace

void RequestWriter::FailAppendAfterForTest(int appends) { t_appendsBeforeFailure = appends; }

int EscapeXmlText(std::string& target, std::string_view text, int codePage) {
  std::size_t run = 0;  // start of the bytes still to copy unchanged
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Plain bytes are printable ASCII and tab, line feed and carriage return. Those without an
    // entity stay in the pending run and are later copied in a single append.
    const bool plain = (byte >= 32 && byte < 128) || byte == '\t' || byte == '\n' || byte == '\r';
    const std::string_view entity = EntityFor(byte);
    if (plain && entity.empty()) {
      ++i;
      continue;
    }
    // The pending run is copied before its replacement, so the output keeps the input's order.
    if (!TryAppend(target, text.substr(run, i - run))) return kWriterOutOfMemory;
    std::size_t length = 1;
    if (!entity.empty()) {
      if (!TryAppend(target, entity)) return kWriterOutOfMemory;
    } else {
      // One reference per character, holding its code point, whatever bytes the code page writes it with.
      const char32_t cp = byte < 128 ? byte : DecodeCodePoint(text, i, codePage, length);
      // A control byte such as 0x01 gives "&#1;". DecodeCodePoint sets length to the number of
      // bytes the character took, so all of them are skipped; for a byte below 128, length stays
      // 1.
      if (!TryAppend(target, "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";")) {
        return kWriterOutOfMemory;
      }
    }
    i += length;
    run = i;
  }
  // The bytes after the last replacement are copied here; when nothing needed escaping, the whole
  // text goes in this one append.
  return TryAppend(target, text.substr(run)) ? kOk : kWriterOutOfMemory;
}

int UnescapeXmlText(std::string& target, std::string_view text, int codePage) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::size_t p = 0;
  std::size_t run = 0;
  auto flush = [&](std::size_t end) { return TryAppend(target, text.substr(run, end - run)); };
  while (p < text.size()) {
    // find gives npos when no "&" is left, and min turns that into size, which ends the loop.
    p = std::min(text.find('&', p), text.size());
    if (p == text.size()) break;
    if (!flush(p)) return kWriterOutOfMemory;
    bool matched = false;
    for (const auto& [entity, ch] : kEntities) {
      // The second byte is checked first to skip mismatches quickly; the whole entity must then
      // match, so a "&lt" at the very end is not decoded, because its substring is shorter.
      if (p + 1 < text.size() && text[p + 1] == entity[1] && text.substr(p, entity.size()) == entity) {
        if (!TryAppend(target, std::string_view(&ch, 1))) return kWriterOutOfMemory;
        p += entity.size();
        matched = true;
        break;
      }
    }
    if (!matched && p + 1 < text.size() && text[p + 1] == '#') {
      std::size_t q = p + 2;
      // The hex form needs an "x" or "X" followed by at least one hex digit; "&#x;" is read as
      // decimal with no digits and gives 0.
      const bool hex = q + 1 < text.size() && (text[q] == 'x' || text[q] == 'X') &&
                       std::isxdigit(static_cast<unsigned char>(text[q + 1]));
      if (hex) ++q;
      std::uint32_t n = 0;
      for (; q < text.size() && std::isxdigit(static_cast<unsigned char>(text[q])) &&
             (hex || (text[q] >= '0' && text[q] <= '9'));
           ++q) {
        const char c = text[q];
        const std::uint32_t d = c <= '9' ? static_cast<std::uint32_t>(c - '0')
                                         : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        // The value is capped at 0x110000, one past the highest code point, so a long run of
        // digits cannot wrap the 32-bit value.
        n = std::min<std::uint32_t>(n * (hex ? 16u : 10u) + d, 0x110000);
      }
      const auto encoded = EncodeCodePoint(n, codePage);
      if (!TryAppend(target, encoded ? std::string_view(*encoded) : std::string_view("?"))) {
        return kWriterOutOfMemory;
      }
      // Whatever byte follows the digits is dropped with them, so "&#65x" also drops the "x"; min
      // keeps p within the text when the text ends right after the digits.
      p = std::min(q + 1, text.size());  // the digits and one more byte, normally the ";"
      matched = true;
    }
    // Moving p past the "&" and starting the next run after it drops that byte from the output.
    if (!matched) ++p;  // a lone "&" is dropped
    run = p;
  }
  // Copies what remains after the last reference.
  return flush(p) ? kOk : kWriterOutOfMemory;
}

// WipeText also runs on destruction, so credentials in the request are not left behind in freed
// memory.
RequestWriter::~RequestWriter() { WipeText(m_text); }

void RequestWriter::Clear() { WipeText(m_text); }

int RequestWriter::Append(std::string_view piece) {
  return TryAppend(m_text, piece) ? kOk : kWriterOutOfMemory;
}

int RequestWriter::AppendName(std::string_view name) {
  return m_escape != 0 ? EscapeXmlText(m_text, name, m_codePage) : Append(name);
}

int RequestWriter::WriteStartElement(std::string_view name, int lineBreak) {
  // The name goes through Append, not AppendName, so a start tag's name is never escaped, even
  // when the end tag's name is.
  if (int rc = Append("<"); rc != kOk) return rc;
  if (int rc = Append(name); rc != kOk) return rc;
  if (int rc = Append(">"); rc != kOk) return rc;
  return lineBreak != 0 ? Append("\r\n") : kOk;
}

int RequestWriter::WriteEndElement(std::string_view name) {
  if (int rc = Append("</"); rc != kOk) return rc;
  if (int rc = AppendName(name); rc != kOk) return rc;
  return Append(">\r\n");
}

int RequestWriter::WriteElement(std::string_view name, std::string_view value, int always) {
  // With `always` 0 and an empty value, nothing is written and kOk is returned.
  if (always == 0 && value.empty()) return kOk;
  if (int rc = Append("<"); rc != kOk) return rc;
  if (int rc = AppendName(name); rc != kOk) return rc;
  if (int rc = Append(">"); rc != kOk) return rc;
  if (int rc = AppendName(value); rc != kOk) return rc;
  // The end tag is written by WriteEndElement, so it escapes the name the same way and adds the
  // "\r\n".
  return WriteEndElement(name);
}

int RequestWriter::WriteIntElement(std::string_view name, std::int32_t value, int always) {
  // to_string never yields an empty text (-42 gives "-42"), so the element is written whatever
  // `always` is.
  return WriteElement(name, std::to_string(value), always);
}

int RequestWriter::WriteElementIfSet(std::string_view name, std::string_view value) {
  return WriteElement(name, value, 0);
}

}  // namespace gantry
