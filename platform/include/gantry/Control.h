#pragma once
// What a host needs of a control beyond late binding: its class, its container site (design mode), its
// events and the persistence of its properties. Every control library's objects implement it; a host gets it
// from the object that CreateObject returns with std::dynamic_pointer_cast<IControl>.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "gantry/Dispatch.h"
#include "gantry/Guid.h"
#include "gantry/Persistence.h"

namespace gantry {

// The identities and registration data of a control class.
struct ControlClassInfo {
  Guid clsid;
  Guid typeLibId;
  std::string_view progId;                    // "Gantry.Molvane.1": the error source
  std::string_view versionIndependentProgId;  // "Gantry.Molvane"
  std::span<const std::string_view> otherProgIds;  // further ProgIDs pointing at the class ("Gantry16.Molvane")
  std::string_view displayName;               // default value of the ProgID keys and the class key
  std::string_view version = "1.0";
  std::span<const PersistedProperty> persisted;  // saved and restored in this order
  // What a type library would add: the names of the class and its interfaces, the events and enumerations.
  std::string_view className;                 // "Molvane"
  std::string_view interfaceName;             // "IMolvane"
  std::string_view eventsInterfaceName;       // "_IMolvaneEvents"
  std::span<const MemberInfo> events;
  std::span<const EnumInfo> enumerations;
};

class IControl : public IDispatchLike {
 public:
  [[nodiscard]] virtual const ControlClassInfo& ClassInfo() const = 0;

  // The container's ambient properties (see HostSite.h); nullptr detaches the control from its container.
  virtual void SetClientSite(std::shared_ptr<IDispatchLike> ambientProperties) = 0;
  [[nodiscard]] virtual bool DesignMode() const = 0;

  // The events interface's connection point.
  [[nodiscard]] virtual HResult Advise(std::shared_ptr<IDispatchLike> sink, std::uint32_t& cookie) = 0;
  [[nodiscard]] virtual HResult Unadvise(std::uint32_t cookie) = 0;

  // Persistence of the class's persisted properties (Persistence.h explains the stream form).
  [[nodiscard]] virtual HResult Save(std::vector<std::uint8_t>& stream) = 0;
  [[nodiscard]] virtual HResult Load(std::span<const std::uint8_t> stream) = 0;
  [[nodiscard]] virtual HResult Save(PropertyBag& bag) = 0;
  [[nodiscard]] virtual HResult Load(const PropertyBag& bag) = 0;
};

}  // namespace gantry
