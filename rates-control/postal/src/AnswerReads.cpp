#include "postal/AnswerReads.h"

#include "gantry/Component.h"
#include "postal/TextToNumber.h"

namespace gantry {

std::string FormatIndexedPath(std::string_view format, std::int64_t first, std::int64_t second) {
  std::string path;
  path.reserve(format.size() + 8);
  int filled = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'i' && filled < 2) {
      path += std::to_string(filled++ == 0 ? first : second);
      ++i;
    } else {
      path += format[i];
    }
  }
  return path;
}

bool PathExists(XmlReader& reader, std::string_view path) {
  if (path.empty()) return false;
  const std::string former = reader.CurrentPath();
  const bool exists = reader.SelectPath(path) == kOk;
  if (!former.empty()) (void)reader.SelectPath(former);
  return exists;
}

int SelectPath(XmlReader& reader, std::string_view path) { return reader.SelectPath(path); }

std::string TextAtPath(XmlReader& reader, std::string_view path) {
  if (!PathExists(reader, path)) return {};
  if (SelectPath(reader, path) != kOk) return {};
  return reader.ElementText();
}

std::string TextAtIndexedPath(XmlReader& reader, std::string_view format, int i) {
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
  const auto index16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(index & 0xFFFF));
  if (index16 >= 0 && index16 < count) return kOk;
  reader.SetErrorText("Invalid attribute index.");
  return kErrInvalidAttributeIndex;
}

std::string AttributeName(XmlReader& reader, int index) {
  if (CheckAttributeIndex(reader, index) != kOk) return {};
  return reader.AttributeName(static_cast<std::int16_t>(static_cast<std::uint16_t>(index & 0xFFFF)));
}

std::string AttributeValue(XmlReader& reader, int index) {
  if (CheckAttributeIndex(reader, index) != kOk) return {};
  return reader.AttributeValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(index & 0xFFFF)));
}

}  // namespace gantry
