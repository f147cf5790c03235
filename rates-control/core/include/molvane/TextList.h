#pragma once
// TextList: the counted list of texts behind the per-package values. Reading past the end gives the empty text;
// writing past the end fails with 432 and sets no error text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gantry {

inline constexpr int kErrListIndex = 432;

class TextList {
 public:
  [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(m_entries.size()); }
  // Entry i, or the empty text for an index outside 0..count-1.
  [[nodiscard]] const std::string& Get(std::int32_t i) const;
  // Replaces entry i: 0, 432 outside 0..count-1, 200 when memory runs out.
  [[nodiscard]] int Set(std::int32_t i, std::string_view text);
  // Entry i := the decimal text of `value`.
  [[nodiscard]] int SetInt(std::int32_t i, std::int32_t value);
  [[nodiscard]] int Append(std::string_view text);
  // Truncates or appends empty entries; a negative n changes nothing. 200 past kMaxListEntries or when memory
  // runs out, the list then unchanged.
  [[nodiscard]] int Resize(std::int32_t n);
  void Clear() { m_entries.clear(); }
  // Empty the list, then give it one empty entry.
  [[nodiscard]] int ResetToOneEntry();

  [[nodiscard]] const std::vector<std::string>& Entries() const { return m_entries; }

 private:
  std::vector<std::string> m_entries;
};

}  // namespace gantry
