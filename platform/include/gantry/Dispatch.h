#pragma once
// Late binding: the dispatch interface every control and event sink implements, and the member descriptions
// that stand in for a type library (names, DISPIDs, kinds, types, help contexts, enumerations).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/HResult.h"
#include "gantry/Variant.h"

namespace gantry {

using DispId = std::int32_t;

inline constexpr DispId kDispIdUnknown = -1;
inline constexpr DispId kDispIdAmbientUserMode = -709;

// What an Invoke asks for; a caller may combine Method and PropertyGet, as late-binding callers do.
enum DispatchFlags : std::uint16_t {
  kDispatchMethod = 0x1,
  kDispatchPropertyGet = 0x2,
  kDispatchPropertyPut = 0x4,
  kDispatchPropertyPutRef = 0x8,
};

// What a failing Invoke hands back to its caller, as EXCEPINFO does: the error information of that call.
struct ExcepInfo {
  std::u16string source;
  std::u16string description;
  std::u16string helpFile;
  std::uint32_t helpContext = 0;
  HResult scode = kSOk;
};

// Base of every object that crosses the interface; objects are shared through std::shared_ptr, and an object
// owned that way can take a reference to itself for as long as a call into it runs.
class IUnknownLike : public std::enable_shared_from_this<IUnknownLike> {
 public:
  virtual ~IUnknownLike();
};

enum class MemberKind : std::uint8_t { Property, Method };

// Member flags.
inline constexpr std::uint32_t kMemberReadOnly = 0x1;     // every put fails with ReadOnlyError
inline constexpr std::uint32_t kMemberRuntimeGet = 0x2;   // the get fails with DesignTimeError in design mode
inline constexpr std::uint32_t kMemberRuntimePut = 0x4;   // the put fails with DesignTimeError in design mode

inline constexpr std::size_t kMaxMemberParams = 5;  // SSLServerAuthentication has five

// One member of a dispatch interface.
struct MemberInfo {
  DispId id = 0;
  std::string_view name;
  MemberKind kind = MemberKind::Property;
  // Property: the value's type (VarType::Variant takes any value unconverted); method: the result type
  // (VarType::Empty for none).
  VarType type = VarType::Empty;
  // Property index (VarType::Empty when not indexed) or the method's parameters, in declaration order.
  std::uint8_t paramCount = 0;
  VarType paramTypes[kMaxMemberParams] = {};
  std::string_view paramNames[kMaxMemberParams] = {};
  std::uint32_t helpContext = 0;  // the help context the member's errors carry
  std::uint32_t flags = 0;
  std::string_view enumeration;   // the enumeration the value belongs to, if any
};

// One parameter of a method or event: its type and name. An empty name marks an unused place.
struct ParamSpec {
  VarType type = VarType::Variant;
  std::string_view name;
};

// Gives `member` the parameters of `params` that carry a name, in order. The parameters are taken by value:
// member tables never point into a std::initializer_list or any other temporary.
constexpr void AddParams(MemberInfo& member, std::array<ParamSpec, kMaxMemberParams> params) {
  for (const ParamSpec& p : params) {
    if (p.name.empty() || member.paramCount == kMaxMemberParams) break;
    member.paramTypes[member.paramCount] = p.type;
    member.paramNames[member.paramCount] = p.name;
    ++member.paramCount;
  }
}

struct EnumValue {
  std::string_view name;
  std::int32_t value = 0;
};

struct EnumInfo {
  std::string_view name;
  std::span<const EnumValue> values;
};

// What a type library would say about an object's interfaces.
struct TypeDescription {
  std::string_view className;
  std::string_view interfaceName;
  std::string_view eventsInterfaceName;
  std::vector<MemberInfo> members;
  std::vector<MemberInfo> events;
  std::vector<EnumInfo> enumerations;
};

class IDispatchLike : public IUnknownLike {
 public:
  // Calls member `dispId`. `args` are in declaration order: the index (when indexed) then, for a put, the
  // value; a method's parameters. BYREF arguments are dereferenced on entry. `result` may be null for any
  // call. A failure returns its HRESULT and, when `excepInfo` is given, fills it with the error information
  // the call left (only the scode when it left none).
  [[nodiscard]] virtual HResult Invoke(DispId dispId, std::uint16_t flags, std::span<Variant> args,
                                       Variant* result, ExcepInfo* excepInfo) = 0;

  // Maps names[0] to its member's DISPID and the following names to its parameters' positions, ignoring case.
  // DISP_E_UNKNOWNNAME when any name is unknown (its id is then kDispIdUnknown).
  [[nodiscard]] virtual HResult GetIDsOfNames(std::span<const std::u16string_view> names,
                                              std::span<DispId> ids) = 0;

  [[nodiscard]] virtual TypeDescription Describe() const = 0;
};

// Case-insensitive comparison of a wide member name with an ASCII table name.
[[nodiscard]] bool MemberNameEquals(std::u16string_view name, std::string_view tableName);

}  // namespace gantry
