// Feeds arbitrary bytes to the XML reader, its path walker and the answer reads, and to the reference decoding
// and escaping of texts. Input: an optional path, a zero byte, then the document; the first byte also picks the
// code page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gantry/XmlReader.h"
#include "postal/AnswerReads.h"
#include "postal/RequestWriter.h"

namespace {

// Indexed by the input's first byte modulo 4, so when a path is given its first character also
// picks the code page.
constexpr int kCodePages[] = {65001, 1252, 0, 1251};

// Both conversions run over the whole raw input, path and zero byte included, and their results
// are dropped; only crashes and sanitizer reports count.
void ExerciseTexts(std::string_view bytes, int codePage) {
  std::string out;
  (void)gantry::UnescapeXmlText(out, bytes, codePage);
  // Cleared so the escaping starts from an empty output rather than appending to the decoded text.
  out.clear();
  (void)gantry::EscapeXmlText(out, bytes, codePage);
}

void ExerciseReader(gantry::XmlReader& reader, std::string_view path) {
  (void)reader.ElementText();
  (void)gantry::PathExists(reader, path);
  (void)gantry::TextAtPath(reader, path);
  (void)gantry::TextAtJoinedPath(reader, "", path);
  // The indexed reads below are capped at eight children to keep each run short.
  if (gantry::SelectPath(reader, path) == 0) {
    (void)reader.ElementText();
    (void)reader.ElementName();
    const int children = reader.ChildElementCount();
    const std::string here = reader.CurrentPath().empty() ? "/" : reader.CurrentPath();
    // The root's path "/" is spelled "/[1]" so that appending "/[%i]" gives "/[1]/[%i]" rather
    // than "//[%i]".
    const std::string base = here == "/" ? "/[1]" : here;
    for (int i = 0; i < children && i < 8; ++i) {
      (void)gantry::TextAtIndexedPath(reader, base + "/[%i]", i);
      (void)gantry::TextAtTwoIndexedPath(reader, base + "/[%i]/[%i]", i, 0);
    }
    (void)gantry::SelectPath(reader, path);
    // Runs from -1 to one past the last index, so both out-of-range indices are asked for too.
    for (int i = -1; i <= reader.AttributeCount(); ++i) {
      (void)gantry::AttributeName(reader, i);
      (void)gantry::AttributeValue(reader, i);
    }
  }
}

// Every element through handles, depth first, each text and name checked against the same element selected by
// its path.
void ExerciseHandles(gantry::XmlReader& reader) {
  std::string scratch;
  // A stack: popping from the back makes the walk depth first, and each element's last child is
  // visited first.
  std::vector<std::pair<gantry::XmlElement, std::string>> pending = {{reader.ElementAt("/"), "/[1]"}};
  // The 4096 cap bounds the time spent on wide or deeply nested documents.
  for (int visited = 0; !pending.empty() && visited < 4096; ++visited) {
    const auto [element, path] = pending.back();
    pending.pop_back();
    if (!element) continue;
    // Copied because the same scratch buffer is handed to AttributeValueOf next.
    const std::string text(reader.TextOf(element, scratch));
    std::string_view raw;
    (void)reader.RawTextOf(element, raw);
    (void)reader.AttributeValueOf(element, 0, scratch);
    (void)reader.NextElementOfName(element);
    const bool same = reader.SelectPath(path) == 0 && text == reader.ElementText() &&
                      reader.NameOf(element) == reader.ElementName();
    if (!same) __builtin_trap();
    int k = 0;
    for (gantry::XmlElement child = reader.ChildElement(element, {}); child; child = reader.NextElement(child)) {
      // Child positions count from 1, matching the "/[1]" given to the root.
      pending.emplace_back(child, path + "/[" + std::to_string(++k) + "]");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const int codePage = size > 0 ? kCodePages[data[0] % 4] : 65001;
  ExerciseTexts(input, codePage);

  std::string_view path = "/";
  std::string_view document = input;
  // A zero within the first 256 bytes splits off the path: "a\0<r/>" gives path "a" and document
  // "<r/>"; otherwise the whole input is the document.
  if (const auto zero = input.find('\0'); zero != std::string_view::npos && zero < 256) {
    path = input.substr(0, zero);
    document = input.substr(zero + 1);
  }
  gantry::XmlReader reader(codePage);
  if (reader.Parse(document) == 0) {
    ExerciseReader(reader, path);
    ExerciseReader(reader, "/");
    ExerciseHandles(reader);
  }
  return 0;
}
