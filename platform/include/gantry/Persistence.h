#pragma once
// Saving and restoring a control's persisted properties: the stream form of the stored property data and a
// property bag, both filled from the properties' gets and restored through their puts, in a given order.
//
// Stream form (little-endian): a 32-bit version word 0x00000900, then per property its 16-bit VARIANT type and
// value: BOOL and I2 as 2 bytes (true is 0xFFFF), I4 as 4 bytes, BSTR as a 32-bit byte count that includes a
// 2-byte terminator followed by that many bytes of UTF-16 ending in the terminator, DECIMAL as its decimal text
// written like a BSTR after the type word.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/Dispatch.h"

namespace gantry {

inline constexpr std::uint32_t kStoredPropertyVersion = 0x00000900;

// How a property's value is saved. A secret (a password) is saved as an empty text in its place, so the stream
// keeps its layout and no secret reaches stored data; a URL is saved without the password of its user
// information. Restoring takes whatever is stored, so data saved with the value still loads.
enum class PersistAs : std::uint8_t { Value, Secret, UrlWithoutPassword };

struct PersistedProperty {
  std::string_view name;  // the property bag key
  DispId id = 0;
  VarType storedType = VarType::Empty;  // Bool, I2, I4, Bstr or Decimal
  PersistAs how = PersistAs::Value;
};

// For table rows: {"USPSPassword", kIdUSPSPassword, VarType::Bstr, kPersistSecret},
// {"USPSServer", kIdUSPSServer, VarType::Bstr, kPersistUrl}.
inline constexpr PersistAs kPersistSecret = PersistAs::Secret;
inline constexpr PersistAs kPersistUrl = PersistAs::UrlWithoutPassword;

// `url` with the password of its user information removed and everything else as it was:
// "https://user:secret@host/path" gives "https://user@host/path", "https://:secret@host/" gives "https://host/".
[[nodiscard]] std::u16string UrlWithoutPassword(std::u16string_view url);

// Writes `values` (already of their stored types) after the version word. E_INVALIDARG for a value of a type
// the stream form does not hold.
[[nodiscard]] HResult WritePropertyStream(std::span<const Variant> values, std::vector<std::uint8_t>& out);
// Reads `count` values. STG_E_OLDFORMAT for another version word, STG_E_READFAULT for truncated or malformed
// data; `why` (when given) receives a one-line explanation.
[[nodiscard]] HResult ReadPropertyStream(std::span<const std::uint8_t> data, std::size_t count,
                                         std::vector<Variant>& out, std::string* why = nullptr);

// Name -> value, names compared without regard to case.
class PropertyBag {
 public:
  void Write(std::string_view name, Variant value);
  // nullptr when the bag holds no value of that name.
  [[nodiscard]] const Variant* Read(std::string_view name) const;
  [[nodiscard]] std::size_t Size() const { return m_values.size(); }

 private:
  struct NoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::map<std::string, Variant, NoCase> m_values;
};

// Reads every property through its get, converted to its stored type; a secret is not read and gives an empty
// text. Stops at the first failing get.
[[nodiscard]] HResult SaveProperties(IDispatchLike& object, std::span<const PersistedProperty> properties,
                                     std::vector<Variant>& values, ExcepInfo* excepInfo = nullptr);
// Puts every value in order. A failing put does not stop the load: the others are still restored, and the
// first failure is returned at the end with its error information as the thread's record.
[[nodiscard]] HResult LoadProperties(IDispatchLike& object, std::span<const PersistedProperty> properties,
                                     std::span<const Variant> values, ExcepInfo* excepInfo = nullptr);

[[nodiscard]] HResult SaveToStream(IDispatchLike& object, std::span<const PersistedProperty> properties,
                                   std::vector<std::uint8_t>& out, ExcepInfo* excepInfo = nullptr);
[[nodiscard]] HResult LoadFromStream(IDispatchLike& object, std::span<const PersistedProperty> properties,
                                     std::span<const std::uint8_t> data, ExcepInfo* excepInfo = nullptr);
[[nodiscard]] HResult SaveToPropertyBag(IDispatchLike& object, std::span<const PersistedProperty> properties,
                                        PropertyBag& bag, ExcepInfo* excepInfo = nullptr);
// A property the bag does not hold keeps its current value.
[[nodiscard]] HResult LoadFromPropertyBag(IDispatchLike& object, std::span<const PersistedProperty> properties,
                                          const PropertyBag& bag, ExcepInfo* excepInfo = nullptr);

}  // namespace gantry
