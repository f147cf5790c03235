#pragma once
// Reads of the last answer by absolute path. A missing element reads as the empty text: the path reads never
// select a path that PathExists denied.
#include <cstdint>
#include <string>
#include <string_view>

#include "gantry/XmlReader.h"

namespace gantry {

inline constexpr int kErrInvalidAttributeIndex = 101;  // "Invalid attribute index."
inline constexpr int kErrNoAttributes = 102;           // "No attributes available."

// True when `path` selects an element; the reader is then put back on its former path (when it had one).
[[nodiscard]] bool PathExists(XmlReader& reader, std::string_view path);
// 0, or the reader's code with its message as the reader's error text.
[[nodiscard]] int SelectPath(XmlReader& reader, std::string_view path);
// The text of the element at `path`; empty when there is none (the reader then stays where it was).
[[nodiscard]] std::string TextAtPath(XmlReader& reader, std::string_view path);
// `format` with its "%i" filled with i + 1 (then j + 1).
[[nodiscard]] std::string TextAtIndexedPath(XmlReader& reader, std::string_view format, int i);
[[nodiscard]] std::string TextAtTwoIndexedPath(XmlReader& reader, std::string_view format, int i, int j);
// TextToInt of TextAtIndexedPath; 0 when the path does not exist.
[[nodiscard]] std::int32_t IntAtIndexedPath(std::string_view format, int i, XmlReader& reader);
// TextAtPath of prefix + suffix; an empty prefix stands for "/" and the root element's name, so the suffix
// "/Days" reads Days under the root whatever its name. Empty when "/" cannot be selected.
[[nodiscard]] std::string TextAtJoinedPath(XmlReader& reader, std::string_view prefix, std::string_view suffix);

// 0; 102 "No attributes available." on an element without attributes; 101 "Invalid attribute index." for an
// index outside 0..count-1. Only the low 16 bits of the index count.
[[nodiscard]] int CheckAttributeIndex(XmlReader& reader, int index);
// The name / value of attribute `index` of the current element; empty when CheckAttributeIndex fails.
[[nodiscard]] std::string AttributeName(XmlReader& reader, int index);
[[nodiscard]] std::string AttributeValue(XmlReader& reader, int index);

// `format` with each "%i" replaced, in order, by the given numbers.
[[nodiscard]] std::string FormatIndexedPath(std::string_view format, std::int64_t first, std::int64_t second = 0);

}  // namespace gantry
