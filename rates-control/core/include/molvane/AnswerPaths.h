#pragma once
// Reads below one element of the answer, by absolute path, with a single selection per read. A selection that
// fails leaves the reader where it was, so a read gives exactly what TextAtPath gives without first testing the
// path; and the path is built in one reused buffer.
#include <string>
#include <string_view>

#include "gantry/XmlReader.h"

namespace gantry {

class AnswerPaths {
 public:
  explicit AnswerPaths(XmlReader& reader) : m_reader(reader) {}

  // The element the reads start from, such as "/RateV4Response/Package[3]".
  void SetBase(std::string_view base) {
    m_path.assign(base);
    m_baseLength = m_path.size();
  }
  // Makes base + `relative` current; false (the reader unmoved) when there is no such element.
  [[nodiscard]] bool Select(std::string_view relative = {}) {
    m_path.resize(m_baseLength);
    m_path.append(relative);
    return m_reader.SelectPath(m_path) == 0;
  }
  // The text of base + `relative`; empty when there is no such element.
  [[nodiscard]] std::string Text(std::string_view relative) {
    return Select(relative) ? m_reader.ElementText() : std::string();
  }
  // As Text, and also empty when the element is empty: then `fallback`.
  [[nodiscard]] std::string TextOr(std::string_view relative, std::string_view fallback) {
    std::string text = Text(relative);
    if (text.empty()) text.assign(fallback);
    return text;
  }

  [[nodiscard]] XmlReader& Reader() { return m_reader; }

 private:
  XmlReader& m_reader;
  std::string m_path;
  std::size_t m_baseLength = 0;
};

}  // namespace gantry
