/*
 * Implements the dispatch value container and its array type. A Variant pairs a 16-bit type code,
 * which may carry array or by-reference flag bits, with a std::variant storage. Integer, boolean
 * and error kinds all share its int64 alternative, and other alternatives hold an owned SafeArray,
 * a shared object pointer or a raw pointer to another Variant. Copying goes through Clone, which
 * deep-copies arrays and shares objects. Accessors return zero or empty values on a type mismatch
 * instead of failing. Deref follows by-reference chains, and Assign writes through them with
 * conversion.
 */
#include "gantry/Variant.h"

#include <new>

#include "gantry/Dispatch.h"

namespace gantry {
namespace {

// Str() returns this default BStr for non-text variants; being static, it can be returned by
// reference.
const BStr kNullText;

}  // namespace

// ---- SafeArray ----

SafeArray::SafeArray() = default;

// The element count is the product of the bound counts. No bounds gives 0 elements, and any zero
// count gives 0. The check before each multiply caps the total at 2^31. With bounds of 65536 and
// 65536, the second step sees 65536 > 2^31/65536 = 32768 and returns out-of-memory.
HResult SafeArray::Create(VarType elementType, std::vector<ArrayBound> bounds, SafeArray& out) {
  std::size_t count = bounds.empty() ? 0 : 1;
  for (const ArrayBound& b : bounds) {
    if (b.count != 0 && count > (std::size_t{1} << 31) / b.count) return kEOutOfMemory;
    count *= b.count;
  }
  SafeArray array;
  array.m_elementType = elementType;
  array.m_bounds = std::move(bounds);
  try {
    // Byte arrays are kept compactly in m_bytes. Other types fill m_elements with zero converted
    // to the element type, so every slot already has that type. For the Variant element type, or a
    // failed conversion, slots start Empty.
    if (elementType == VarType::UI1) {
      array.m_bytes.assign(count, 0);
    } else {
      Variant zero;
      if (elementType != VarType::Variant) (void)Variant(std::int32_t{0}).ChangeType(elementType, zero);
      array.m_elements.assign(count, zero);
    }
  } catch (const std::bad_alloc&) {
    // Allocation failure becomes an error code, and `out` is left untouched.
    return kEOutOfMemory;
  }
  out = std::move(array);
  return kSOk;
}

SafeArray SafeArray::FromBytes(std::span<const std::uint8_t> bytes) {
  SafeArray array;
  array.m_elementType = VarType::UI1;
  array.m_bounds = {ArrayBound{0, static_cast<std::uint32_t>(bytes.size())}};
  array.m_bytes.assign(bytes.begin(), bytes.end());
  return array;
}

SafeArray SafeArray::FromVariants(std::vector<Variant> elements) {
  SafeArray array;
  array.m_elementType = VarType::Variant;
  array.m_bounds = {ArrayBound{0, static_cast<std::uint32_t>(elements.size())}};
  array.m_elements = std::move(elements);
  return array;
}

std::size_t SafeArray::ElementCount() const {
  return m_elementType == VarType::UI1 ? m_bytes.size() : m_elements.size();
}

// Out-of-range reads return an Empty variant rather than an error, and byte elements come back as
// UI1 variants.
Variant SafeArray::Element(std::size_t index) const {
  if (index >= ElementCount()) return Variant();
  if (m_elementType == VarType::UI1) return Variant(m_bytes[index]);
  return m_elements[index];
}

// Converting the value to the element type first keeps the array uniform. A bad index or a failed
// conversion leaves the slot unchanged.
HResult SafeArray::SetElement(std::size_t index, const Variant& value) {
  if (index >= ElementCount()) return kDispEBadIndex;
  Variant converted;
  const HResult hr = value.ChangeType(m_elementType, converted);
  if (Failed(hr)) return hr;
  if (m_elementType == VarType::UI1) {
    m_bytes[index] = converted.UI1();
  } else {
    m_elements[index] = std::move(converted);
  }
  return kSOk;
}

bool operator==(const SafeArray& a, const SafeArray& b) {
  return a.m_elementType == b.m_elementType && a.m_bounds == b.m_bounds && a.m_bytes == b.m_bytes &&
         a.m_elements == b.m_elements;
}

// ---- Variant ----

Variant::Storage Variant::Clone(const Storage& storage) {
  // Arrays are deep-copied and a null array pointer stays null. Every other alternative is copied
  // by value, so objects are shared and by-reference pointers still point at the same target.
  if (const auto* array = std::get_if<std::unique_ptr<SafeArray>>(&storage)) {
    return *array ? std::make_unique<SafeArray>(**array) : std::unique_ptr<SafeArray>();
  }
  return std::visit(
      [](const auto& v) -> Storage {
        using V = std::decay_t<decltype(v)>;
        // Keeps the generic lambda compiling for the non-copyable unique_ptr alternative; the
        // early return above means this branch is never reached.
        if constexpr (std::is_same_v<V, std::unique_ptr<SafeArray>>) {
          return Storage();  // handled above
        } else {
          return Storage(v);
        }
      },
      storage);
}

Variant::Variant(const Variant& other) : m_type(other.m_type), m_value(Clone(other.m_value)) {}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // Cloning before touching any member leaves this variant unchanged if the copy throws.
    Storage copy = Clone(other.m_value);
    m_type = other.m_type;
    m_value = std::move(copy);
  }
  return *this;
}

Variant::~Variant() = default;

Variant::Variant(SafeArray array)
    : m_type(static_cast<std::uint16_t>(kVtArray | std::uint16_t(array.ElementType()))),
      m_value(std::make_unique<SafeArray>(std::move(array))) {}

Variant::Variant(std::shared_ptr<IUnknownLike> object)
    : m_type(std::uint16_t(VarType::Unknown)), m_value(std::move(object)) {}

// Dispatch objects are stored as IUnknownLike pointers and only the type code remembers Dispatch;
// ChangeType gets the interface back with a dynamic cast.
Variant::Variant(std::shared_ptr<IDispatchLike> object)
    : m_type(std::uint16_t(VarType::Dispatch)), m_value(std::shared_ptr<IUnknownLike>(std::move(object))) {}

Variant Variant::Bool(bool value) {
  Variant v;
  v.m_type = std::uint16_t(VarType::Bool);
  v.m_value = std::int64_t{value ? kVariantTrue : kVariantFalse};
  return v;
}

Variant Variant::Int(std::int32_t value) {
  Variant v;
  v.m_type = std::uint16_t(VarType::Int);
  v.m_value = std::int64_t{value};
  return v;
}

Variant Variant::Error(HResult scode) {
  Variant v;
  v.m_type = std::uint16_t(VarType::Error);
  v.m_value = std::int64_t{scode};
  return v;
}

Variant Variant::NullValue() {
  Variant v;
  v.m_type = std::uint16_t(VarType::Null);
  return v;
}

// The new variant does not own the target, so the target must outlive it and every copy of it.
Variant Variant::ByRef(Variant* target) {
  Variant v;
  v.m_type = static_cast<std::uint16_t>(kVtByRef | std::uint16_t(VarType::Variant));
  v.m_value = target;
  return v;
}

// True only for an Error variant whose code is kDispEParamNotFound.
bool Variant::IsMissing() const { return m_type == std::uint16_t(VarType::Error) && Scode() == kDispEParamNotFound; }

namespace {
template <class T, class S>
T IntOf(const S& storage) {
  const auto* v = std::get_if<std::int64_t>(&storage);
  return v ? static_cast<T>(*v) : T{};
}
}  // namespace

std::int16_t Variant::I2() const { return m_type == std::uint16_t(VarType::I2) ? IntOf<std::int16_t>(m_value) : 0; }
std::int32_t Variant::I4() const {
  return (m_type == std::uint16_t(VarType::I4) || m_type == std::uint16_t(VarType::Int))
             ? IntOf<std::int32_t>(m_value)
             : 0;
}
std::uint8_t Variant::UI1() const {
  return m_type == std::uint16_t(VarType::UI1) ? IntOf<std::uint8_t>(m_value) : 0;
}
bool Variant::BoolValue() const {
  return m_type == std::uint16_t(VarType::Bool) && IntOf<std::int64_t>(m_value) != 0;
}
// Unlike the integer readers, this checks the storage alternative rather than the type code, and
// it excludes array and by-reference variants.
double Variant::R8() const {
  const auto* v = std::get_if<double>(&m_value);
  return (v && !IsArray() && !IsByRef()) ? *v : 0.0;
}
Currency Variant::Cy() const {
  const auto* v = std::get_if<Currency>(&m_value);
  return v ? *v : Currency{};
}
Decimal Variant::Dec() const {
  const auto* v = std::get_if<Decimal>(&m_value);
  return v ? *v : Decimal{};
}
HResult Variant::Scode() const {
  return m_type == std::uint16_t(VarType::Error) ? IntOf<HResult>(m_value) : kSOk;
}
const BStr& Variant::Str() const {
  const auto* v = std::get_if<BStr>(&m_value);
  return v ? *v : kNullText;
}
const SafeArray* Variant::Array() const {
  const auto* v = std::get_if<std::unique_ptr<SafeArray>>(&m_value);
  return v ? v->get() : nullptr;
}
SafeArray* Variant::Array() {
  auto* v = std::get_if<std::unique_ptr<SafeArray>>(&m_value);
  return v ? v->get() : nullptr;
}
std::shared_ptr<IUnknownLike> Variant::Object() const {
  const auto* v = std::get_if<std::shared_ptr<IUnknownLike>>(&m_value);
  return v ? *v : nullptr;
}
Variant* Variant::Target() const {
  const auto* v = std::get_if<Variant*>(&m_value);
  return v ? *v : nullptr;
}

const Variant& Variant::Deref() const {
  const Variant* v = this;
  // A reference chain is short; the bound stops a cycle a caller built by mistake.
  for (int depth = 0; depth < 16 && v->IsByRef() && v->Target() != nullptr; ++depth) v = v->Target();
  return *v;
}

// A plain variant is replaced by a copy of the dereferenced value. A by-reference variant writes
// to the end of its chain: an Empty or array target takes the value as is, and any other target
// keeps its type. For example, assigning 70000 through a reference to an I2 fails with overflow
// and leaves the I2 unchanged.
HResult Variant::Assign(const Variant& value) {
  if (!IsByRef()) {
    *this = value.Deref();
    return kSOk;
  }
  Variant* target = Target();
  if (target == nullptr) return kEPointer;
  Variant& end = const_cast<Variant&>(target->Deref());
  if (end.IsEmpty() || end.IsArray()) {
    end = value.Deref();
    return kSOk;
  }
  Variant converted;
  const HResult hr = value.ChangeType(end.Type(), converted);
  if (Failed(hr)) return hr;
  end = std::move(converted);
  return kSOk;
}

// Arrays compare by content, not by pointer. Other storage uses std::variant equality, so objects
// are equal only when they are the same pointer.
bool operator==(const Variant& a, const Variant& b) {
  if (a.m_type != b.m_type) return false;
  const SafeArray* x = a.Array();
  const SafeArray* y = b.Array();
  if (x || y) return x && y && *x == *y;
  return a.m_value == b.m_value;
}

}  // namespace gantry
