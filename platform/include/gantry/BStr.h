#pragma once
// The interface's wide text: UTF-16 that tells a null text from an empty one and holds embedded NULs.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace gantry {

class BStr {
 public:
  BStr() = default;  // the null text
  BStr(std::u16string text) : m_text(std::move(text)), m_null(false) {}
  BStr(std::u16string_view text) : m_text(text), m_null(false) {}
  BStr(const char16_t* text) : m_text(text ? std::u16string(text) : std::u16string()), m_null(text == nullptr) {}

  [[nodiscard]] static BStr Null() { return BStr(); }

  [[nodiscard]] bool IsNull() const { return m_null; }
  // A null text reads as the empty text.
  [[nodiscard]] const std::u16string& Text() const { return m_text; }
  [[nodiscard]] std::u16string_view View() const { return m_text; }
  [[nodiscard]] std::size_t Length() const { return m_text.size(); }
  [[nodiscard]] bool Empty() const { return m_text.empty(); }

  friend bool operator==(const BStr&, const BStr&) = default;

 private:
  std::u16string m_text;
  bool m_null = true;
};

}  // namespace gantry
