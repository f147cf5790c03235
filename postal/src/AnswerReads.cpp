/*
 * Reads values out of a parsed answer through its XmlReader by path. FormatIndexedPath fills the
 * "%i" placeholders of a path pattern, and the indexed readers give it 1-based numbers by adding 1
 * to their zero-based indices. TextAtPath checks that the path exists before it selects the path,
 * and returns empty text when either step fails, so a missing element reads as empty and, through
 * TextToInt, as 0. The attribute reads first check the index against the current element's
 * attribute count and leave an error text on the reader when it fails.
 */
#include "postal/AnswerReads.h"

#include <charconv>

#include "gantry/Component.h"
#include "postal/TextToNumber.h"

namespace gantry {

// Only the first two "%i" are filled, the first with `first` and the second with `second`; any
// later "%i" is copied as it stands. For example, "/A/B[%i]/C[%i]" with 3 and 1 gives
// "/A/B[3]/C[1]".
std::string FormatIndexedPath(std::string_view format, std::int64_t first, std::int64_t second) {
  std::string path;
  path.reserve(format.size() + 16);
  int filled = 0;
  std::size_t start = 0;
  for (std::size_t at = format.find("%i"); at != std::string_view::npos && filled < 2;
       at = format.find("%i", start)) {
    path.append(format.substr(start, at - start));
    char digits[24];
    // 24 bytes hold any 64-bit value in decimal, sign included, so the conversion always fits.
    const auto end = std::to_chars(digits, digits + sizeof digits, filled++ == 0 ? first : second).ptr;
    path.append(digits, end);
    start = at + 2;
  }
  path.append(format.substr(start));
  return path;
}

bool PathExists(XmlReader& reader, std::string_view path) {
  if (path.empty()) return false;
  // Selecting the path and then the former path again ends where the reader was, so a reader with a former
  // path only tests. Without one, the reader stays where the selection left it.
  if (!reader.CurrentPath().empty()) return reader.TestPath(path) == kOk;
  return reader.SelectPath(path) == kOk;
}

int SelectPath(XmlReader& reader, std::string_view path) { return reader.SelectPath(path); }

std::string TextAtPath(XmlReader& reader, std::string_view path) {
  if (!PathExists(reader, path)) return {};
  // PathExists may only test the path and leave the reader where it was, so the path is selected
  // again before its text is read.
  if (SelectPath(reader, path) != kOk) return {};
  return reader.ElementText();
}

std::string TextAtIndexedPath(XmlReader& reader, std::string_view format, int i) {
  // i is widened before the 1 is added, so an i of 2147483647 gives 2147483648 instead of
  // overflowing.
  return TextAtPath(reader, FormatIndexedPath(format, std::int64_t{i} + 1));
}

std::string TextAtTwoIndexedPath(XmlReader& reader, std::string_view format, int i, int j) {
  return TextAtPath(reader, FormatIndexedPath(format, std::int64_t{i} + 1, std::int64_t{j} + 1));
}

std::int32_t IntAtIndexedPath(std::string_view format, int i, XmlReader& reader) {
  return TextToInt(TextAtIndexedPath(reader, format, i));
}

std::string TextAtJoinedPath(XmlReader& reader, std::string_view prefix, std::string_view suffix) {
  std::string path;
  if (prefix.empty()) {
    if (SelectPath(reader, "/") != kOk) return {};
    // An empty prefix stands for the root: the path becomes "/", the root's name, then the suffix,
    // so root "Root" with suffix "/Item" gives "/Root/Item". Selecting "/" moves the reader to the
    // root.
    path = "/" + reader.ElementName();
  } else {
    path = prefix;
  }
  path += suffix;
  return TextAtPath(reader, path);
}

int CheckAttributeIndex(XmlReader& reader, int index) {
  const int count = reader.AttributeCount();
  if (count == 0) {
    reader.SetErrorText("No attributes available.");
    return kErrNoAttributes;
  }
  // Only the low 16 bits count, read as signed: 65537 becomes 1, while 40000 becomes negative and
  // is refused.
  const auto index16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(index & 0xFFFF));
  if (index16 >= 0 && index16 < count) return kOk;
  reader.SetErrorText("Invalid attribute index.");
  return kErrInvalidAttributeIndex;
}

std::string AttributeName(XmlReader& reader, int index) {
  if (CheckAttributeIndex(reader, index) != kOk) return {};
  // The index is cut down exactly as CheckAttributeIndex cuts it, so the attribute read is the one
  // that was checked.
  return reader.AttributeName(static_cast<std::int16_t>(static_cast<std::uint16_t>(index & 0xFFFF)));
}

std::string AttributeValue(XmlReader& reader, int index) {
  if (CheckAttributeIndex(reader, index) != kOk) return {};
  return reader.AttributeValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(index & 0xFFFF)));
}

}  // namespace gantry
