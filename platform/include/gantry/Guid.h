#pragma once
// A 128-bit class or interface identifier and its registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gantry {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  [[nodiscard]] bool IsNull() const { return *this == Guid{}; }
  friend bool operator==(const Guid&, const Guid&) = default;
};

inline constexpr Guid kGuidNull{};

// Upper-case braced text, as the registry stores it.
[[nodiscard]] std::string FormatGuid(const Guid& guid);
// Accepts the braced form in either case (braces required); std::nullopt for anything else.
[[nodiscard]] std::optional<Guid> ParseGuid(std::string_view text);

}  // namespace gantry
