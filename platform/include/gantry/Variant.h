#pragma once
// VARIANT-like values that cross the dispatch interface, with the conversions the property accessors need.
// The type tags carry the numbers of the stored property data, so a tag can be written to a stream as it is.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gantry/BStr.h"
#include "gantry/HResult.h"

namespace gantry {

class IUnknownLike;
class IDispatchLike;
class Variant;

enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  Cy = 6,
  Bstr = 8,
  Dispatch = 9,
  Error = 10,
  Bool = 11,
  Variant = 12,
  Unknown = 13,
  Decimal = 14,
  UI1 = 17,
  Int = 22,
};

// Flags on top of the base tag.
inline constexpr std::uint16_t kVtArray = 0x2000;
inline constexpr std::uint16_t kVtByRef = 0x4000;
inline constexpr std::uint16_t kVtTypeMask = 0x0FFF;

inline constexpr std::int16_t kVariantTrue = -1;
inline constexpr std::int16_t kVariantFalse = 0;

// Currency: a 64-bit integer scaled by 10 000.
struct Currency {
  std::int64_t value = 0;
  friend bool operator==(const Currency&, const Currency&) = default;
};

// A 96-bit unsigned integer (hi:lo), a sign and a power-of-ten scale 0..28.
struct Decimal {
  std::uint8_t scale = 0;
  bool negative = false;
  std::uint32_t hi = 0;
  std::uint64_t lo = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

inline constexpr std::uint8_t kDecimalMaxScale = 28;

// Decimal text ("-12.50"); the scale's trailing zeros are kept.
[[nodiscard]] std::string DecimalToText(const Decimal& value);
// Parses blanks, an optional sign, digits with an optional point and an optional exponent.
// DISP_E_TYPEMISMATCH for a text that is not a number, DISP_E_OVERFLOW for one beyond 96 bits.
[[nodiscard]] HResult DecimalFromText(std::string_view text, Decimal& out);

struct ArrayBound {
  std::int32_t lowerBound = 0;
  std::uint32_t count = 0;
  friend bool operator==(const ArrayBound&, const ArrayBound&) = default;
};

// A SAFEARRAY-like array: element type, one or more dimensions with lower bounds, elements in one flat list
// (first dimension fastest). Byte arrays keep their elements as bytes.
class SafeArray {
 public:
  SafeArray();
  // E_OUTOFMEMORY is reported by Create when the element count cannot be had.
  [[nodiscard]] static HResult Create(VarType elementType, std::vector<ArrayBound> bounds, SafeArray& out);
  [[nodiscard]] static SafeArray FromBytes(std::span<const std::uint8_t> bytes);
  [[nodiscard]] static SafeArray FromVariants(std::vector<Variant> elements);

  [[nodiscard]] VarType ElementType() const { return m_elementType; }
  [[nodiscard]] std::size_t Dimensions() const { return m_bounds.size(); }
  [[nodiscard]] const std::vector<ArrayBound>& Bounds() const { return m_bounds; }
  [[nodiscard]] std::size_t ElementCount() const;

  // Element at flat position `index` (0 .. ElementCount()-1) as a VARIANT; EMPTY outside.
  [[nodiscard]] Variant Element(std::size_t index) const;
  // Stores `value` converted to the element type; DISP_E_BADINDEX outside.
  [[nodiscard]] HResult SetElement(std::size_t index, const Variant& value);
  // The elements of a byte array; empty for any other element type.
  [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return m_bytes; }

  friend bool operator==(const SafeArray& a, const SafeArray& b);

 private:
  VarType m_elementType = VarType::UI1;
  std::vector<ArrayBound> m_bounds;
  std::vector<std::uint8_t> m_bytes;  // UI1 elements
  std::vector<Variant> m_elements;    // every other element type
};

class Variant {
 public:
  Variant() = default;  // EMPTY
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  Variant(Variant&&) noexcept = default;
  Variant& operator=(Variant&&) noexcept = default;
  ~Variant();

  explicit Variant(std::int16_t value) : m_type(std::uint16_t(VarType::I2)), m_value(std::int64_t{value}) {}
  explicit Variant(std::int32_t value) : m_type(std::uint16_t(VarType::I4)), m_value(std::int64_t{value}) {}
  explicit Variant(std::uint8_t value) : m_type(std::uint16_t(VarType::UI1)), m_value(std::int64_t{value}) {}
  explicit Variant(float value) : m_type(std::uint16_t(VarType::R4)), m_value(double{value}) {}
  explicit Variant(double value) : m_type(std::uint16_t(VarType::R8)), m_value(value) {}
  explicit Variant(Currency value) : m_type(std::uint16_t(VarType::Cy)), m_value(value) {}
  explicit Variant(Decimal value) : m_type(std::uint16_t(VarType::Decimal)), m_value(value) {}
  explicit Variant(BStr value) : m_type(std::uint16_t(VarType::Bstr)), m_value(std::move(value)) {}
  explicit Variant(std::u16string_view text) : Variant(BStr(text)) {}
  explicit Variant(std::u16string text) : Variant(BStr(std::move(text))) {}
  explicit Variant(const char16_t* text) : Variant(BStr(text)) {}
  explicit Variant(SafeArray array);
  explicit Variant(std::shared_ptr<IUnknownLike> object);  // UNKNOWN
  explicit Variant(std::shared_ptr<IDispatchLike> object); // DISPATCH

  [[nodiscard]] static Variant Bool(bool value);
  [[nodiscard]] static Variant Int(std::int32_t value);  // INT: the 32-bit index type
  [[nodiscard]] static Variant Error(HResult scode);
  // An omitted optional argument: ERROR holding DISP_E_PARAMNOTFOUND.
  [[nodiscard]] static Variant Missing() { return Error(kDispEParamNotFound); }
  [[nodiscard]] static Variant NullValue();
  // A reference to `target`, which must outlive the reference (event arguments the sink may change).
  [[nodiscard]] static Variant ByRef(Variant* target);

  // The whole 16-bit tag, flags included.
  [[nodiscard]] std::uint16_t RawType() const { return m_type; }
  // The base tag (ARRAY and BYREF flags removed).
  [[nodiscard]] VarType Type() const { return VarType(m_type & kVtTypeMask); }
  [[nodiscard]] bool IsArray() const { return (m_type & kVtArray) != 0; }
  [[nodiscard]] bool IsByRef() const { return (m_type & kVtByRef) != 0; }
  [[nodiscard]] bool IsEmpty() const { return m_type == std::uint16_t(VarType::Empty); }
  [[nodiscard]] bool IsMissing() const;

  // Typed reads: the stored value when the tag matches, else zero / the null text / nullptr.
  [[nodiscard]] std::int16_t I2() const;
  [[nodiscard]] std::int32_t I4() const;  // I4 and INT
  [[nodiscard]] std::uint8_t UI1() const;
  [[nodiscard]] bool BoolValue() const;   // any non-zero BOOL is true
  [[nodiscard]] double R8() const;        // R4 and R8
  [[nodiscard]] Currency Cy() const;
  [[nodiscard]] Decimal Dec() const;
  [[nodiscard]] HResult Scode() const;
  [[nodiscard]] const BStr& Str() const;
  [[nodiscard]] const SafeArray* Array() const;
  [[nodiscard]] SafeArray* Array();
  [[nodiscard]] std::shared_ptr<IUnknownLike> Object() const;
  [[nodiscard]] Variant* Target() const;  // BYREF target, else nullptr

  // The value a BYREF refers to (followed through every level); the variant itself otherwise.
  [[nodiscard]] const Variant& Deref() const;

  // Writes `value` through a BYREF (converted to the target's type), or replaces this value otherwise.
  [[nodiscard]] HResult Assign(const Variant& value);

  // Converts to `to` (a base tag, or VARIANT for "any"), dereferencing first. DISP_E_TYPEMISMATCH when the kinds
  // do not convert, DISP_E_OVERFLOW when the value does not fit. Arrays convert only to VARIANT.
  [[nodiscard]] HResult ChangeType(VarType to, Variant& out) const;

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  using Storage = std::variant<std::monostate, std::int64_t, double, Currency, Decimal, BStr,
                               std::shared_ptr<IUnknownLike>, std::unique_ptr<SafeArray>, Variant*>;
  static Storage Clone(const Storage& storage);

  std::uint16_t m_type = std::uint16_t(VarType::Empty);
  Storage m_value;
};

}  // namespace gantry
