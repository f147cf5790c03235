#pragma once
// The base a control derives from: late binding from a compiled-in member table, the error convention, the
// accessor families, design mode from the container, events and persistence.
//
// A control `MyControl final : public gantry::DispatchControl<MyControl>` lists its members once, in a static
// table, with a handler per get, put or method (a capture-less lambda or a function taking the control and the
// call), and hands the table to the base in a constructor defined after the table. The entry builders are
// constexpr and take everything by value, so a table can be constant data (constinit) that holds nothing but
// values and pointers to string literals and functions:
//
//   constinit const MyControl::Entry MyControl::kMembers[] = {
//     Property(1, "UserId", VarType::Bstr, 24101,
//         [](MyControl& c, Call& call) { return c.ReturnText(call, c.m_userId); },
//         [](MyControl& c, Call& call) { return c.PutText(call, [&](std::string_view v) { return c.SetUserId(v); }); }),
//     IndexedProperty(2, "EventCity", VarType::Bstr, "EventIdx", 24102, &MyControl::GetCity, nullptr,
//                     kMemberRuntimeGet),   // no put handler: read-only
//     Method(502, "Config", 44101, &MyControl::CallConfig, VarType::Bstr, {VarType::Bstr, "ConfigurationString"}),
//   };
//   MyControl::MyControl() : DispatchControl(kClassInfo, kMembers) {}
//
// The control also overrides DispatchComponent() to name the component whose last error and code page the
// accessor families use. platform/tests/testcontrol/TestControl.cpp is a complete small example.
//
// Invoke finds the member (DISP_E_MEMBERNOTFOUND), checks the argument count (DISP_E_BADPARAMCOUNT), converts
// every argument to its declared type (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW), refuses run-time-only members in
// design mode (DesignTimeError) and puts without a handler (ReadOnlyError), then calls the handler. Indexed
// handlers read the index with call.Index(); puts read the value with call.Value(), already converted.
// No exception leaves Invoke: std::bad_alloc becomes "Out of memory." 0x800A0007.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/ComError.h"
#include "gantry/Component.h"
#include "gantry/ConnectionPoints.h"
#include "gantry/Control.h"
#include "gantry/Dispatch.h"

namespace gantry {

// What a member handler sees of one call.
struct Call {
  const MemberInfo& member;
  std::span<Variant> args;  // converted to the declared types: the index first, then a put's value
  Variant& result;          // a get's or method's result; a scratch value when the caller passed none
  bool resultWanted = true; // false when the caller passed no result: a get then succeeds without reading

  [[nodiscard]] std::int32_t Index() const { return args.empty() ? 0 : args.front().I4(); }
  [[nodiscard]] const Variant& Value() const { return args.back(); }
  [[nodiscard]] std::uint32_t HelpContext() const { return member.helpContext; }
};

class ControlBase : public IControl {
 public:
  ControlBase(const ControlBase&) = delete;
  ControlBase& operator=(const ControlBase&) = delete;
  ~ControlBase() override;

  [[nodiscard]] HResult Invoke(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                               ExcepInfo* excepInfo) final;
  [[nodiscard]] HResult GetIDsOfNames(std::span<const std::u16string_view> names, std::span<DispId> ids) final;
  [[nodiscard]] TypeDescription Describe() const final;

  [[nodiscard]] const ControlClassInfo& ClassInfo() const final { return m_info; }
  void SetClientSite(std::shared_ptr<IDispatchLike> ambientProperties) final { m_site = std::move(ambientProperties); }
  [[nodiscard]] bool DesignMode() const final;
  [[nodiscard]] HResult Advise(std::shared_ptr<IDispatchLike> sink, std::uint32_t& cookie) final;
  [[nodiscard]] HResult Unadvise(std::uint32_t cookie) final;
  [[nodiscard]] HResult Save(std::vector<std::uint8_t>& stream) final;
  [[nodiscard]] HResult Load(std::span<const std::uint8_t> stream) final;
  [[nodiscard]] HResult Save(PropertyBag& bag) final;
  [[nodiscard]] HResult Load(const PropertyBag& bag) final;

  // The error convention, bound to this control's class and component.
  [[nodiscard]] HResult ReportComError(int code, std::uint32_t helpContext);
  [[nodiscard]] HResult RaiseComError(std::string_view text, std::uint32_t helpContext, HResult hr);
  [[nodiscard]] HResult DesignTimeError(std::uint32_t helpContext);
  [[nodiscard]] HResult ArrayIndexError(std::uint32_t helpContext);
  [[nodiscard]] HResult ReadOnlyError(std::uint32_t helpContext);
  [[nodiscard]] HResult ByteArrayError(std::uint32_t helpContext);
  [[nodiscard]] HResult RangeError(std::uint32_t helpContext);

  // Accessor families. Gets report a code met while reading with help context 0; puts report the store's
  // code with the member's help context. Texts cross with the component's CodePage.
  // Text get: the bytes up to the first NUL as a BSTR (never a null one).
  [[nodiscard]] HResult ReturnText(Call& call, int code, std::string_view bytes);
  [[nodiscard]] HResult ReturnText(Call& call, std::string_view bytes) { return ReturnText(call, 0, bytes); }
  // Exact-bytes get: every byte, NULs included.
  [[nodiscard]] HResult ReturnExactText(Call& call, int code, std::string_view bytes);
  [[nodiscard]] HResult ReturnBool(Call& call, int code, bool value);
  // An integer in the member's type (I2, I4 or INT).
  [[nodiscard]] HResult ReturnNumber(Call& call, std::int32_t value);
  // A one-dimensional byte array (lower bound 0), or EMPTY when there are no bytes.
  [[nodiscard]] HResult ReturnBytes(Call& call, int code, std::string_view bytes);

  // Text put: store(std::string_view) -> int gets the text up to its first NUL (a null BSTR is "").
  template <class Store> [[nodiscard]] HResult PutText(Call& call, Store store) {
    return ReportComError(store(std::string_view(PutTextBytes(call, false))), call.HelpContext());
  }
  // Exact-bytes put: every character, NULs included.
  template <class Store> [[nodiscard]] HResult PutExactText(Call& call, Store store) {
    return ReportComError(store(std::string_view(PutTextBytes(call, true))), call.HelpContext());
  }
  // store(bool) -> int; any non-zero value is true.
  template <class Store> [[nodiscard]] HResult PutBool(Call& call, Store store) {
    return ReportComError(store(call.Value().BoolValue()), call.HelpContext());
  }
  // store(std::int32_t) -> int, without a check.
  template <class Store> [[nodiscard]] HResult PutNumber(Call& call, Store store) {
    return ReportComError(store(ValueAsInt(call)), call.HelpContext());
  }
  // A value above `bound`, compared unsigned (so negative values too), fails with RangeError and stores nothing.
  template <class Store> [[nodiscard]] HResult PutChoice(Call& call, std::uint32_t bound, Store store) {
    const std::int32_t value = ValueAsInt(call);
    if (static_cast<std::uint32_t>(value) > bound) return RangeError(call.HelpContext());
    return ReportComError(store(value), call.HelpContext());
  }
  // A one-dimensional array of bytes, or of VARIANTs whose low bytes are taken; anything else fails with
  // ByteArrayError and stores nothing. store(std::string_view bytes) -> int.
  template <class Store> [[nodiscard]] HResult PutBytes(Call& call, Store store) {
    std::string bytes;
    if (!ByteArrayArgument(call.Value(), bytes)) return ByteArrayError(call.HelpContext());
    return ReportComError(store(std::string_view(bytes)), call.HelpContext());
  }
  // S_OK when 0 <= call.Index() < count, else ArrayIndexError with the member's help context.
  [[nodiscard]] HResult CheckIndex(const Call& call, std::int32_t count);
  // Clears the component's last code, keeping its text, as the gets do before they read.
  void ClearLastCode();

  // Raises event `dispId` of the events interface on every connected sink.
  [[nodiscard]] HResult FireEvent(DispId dispId, std::span<Variant> args) { return m_events.Fire(dispId, args); }

 protected:
  enum class Slot { Get, Put, Call };

  explicit ControlBase(const ControlClassInfo& info) : m_info(info) {}

  // The component whose last error and code page the accessors use.
  [[nodiscard]] virtual Component& DispatchComponent() = 0;

  [[nodiscard]] virtual const MemberInfo* FindMember(DispId dispId) const = 0;
  [[nodiscard]] virtual const MemberInfo* FindMemberByName(std::u16string_view name) const = 0;
  [[nodiscard]] virtual std::vector<MemberInfo> MemberList() const = 0;
  [[nodiscard]] virtual bool HasHandler(const MemberInfo& member, Slot slot) const = 0;
  [[nodiscard]] virtual HResult CallHandler(const MemberInfo& member, Slot slot, Call& call) = 0;

 private:
  [[nodiscard]] HResult Dispatch(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result);
  [[nodiscard]] HResult OutOfMemory();
  [[nodiscard]] std::string PutTextBytes(const Call& call, bool exact);
  [[nodiscard]] static std::int32_t ValueAsInt(const Call& call);
  [[nodiscard]] static bool ByteArrayArgument(const Variant& value, std::string& bytes);

  const ControlClassInfo& m_info;
  std::shared_ptr<IDispatchLike> m_site;
  ConnectionPoints m_events;
};

template <class T>
struct MemberEntry : MemberInfo {
  using Handler = HResult (*)(T&, Call&);
  Handler get = nullptr;
  Handler put = nullptr;
  Handler call = nullptr;
};

template <class T>
class DispatchControl : public ControlBase {
 public:
  using Entry = MemberEntry<T>;
  using Handler = typename Entry::Handler;

  // A property; a null `put` makes it read-only.
  [[nodiscard]] static constexpr Entry Property(DispId id, std::string_view name, VarType type,
                                                std::uint32_t helpContext, Handler get, Handler put,
                                                std::uint32_t flags = 0) {
    Entry e;
    e.id = id;
    e.name = name;
    e.kind = MemberKind::Property;
    e.type = type;
    e.helpContext = helpContext;
    e.flags = flags | (put == nullptr ? kMemberReadOnly : 0);
    e.get = get;
    e.put = put;
    return e;
  }
  // A property indexed by a 32-bit integer named `indexName`.
  [[nodiscard]] static constexpr Entry IndexedProperty(DispId id, std::string_view name, VarType type,
                                                       std::string_view indexName, std::uint32_t helpContext,
                                                       Handler get, Handler put, std::uint32_t flags = 0) {
    Entry e = Property(id, name, type, helpContext, get, put, flags);
    e.paramCount = 1;
    e.paramTypes[0] = VarType::I4;
    e.paramNames[0] = indexName;
    return e;
  }
  // A method with a result of `resultType` (Empty for none) and up to kMaxMemberParams parameters, in
  // declaration order. The parameters come by value, one argument each: never through a std::initializer_list,
  // whose backing array an optimizing compiler was seen to leave unwritten in a static table's initializer.
  [[nodiscard]] static constexpr Entry Method(DispId id, std::string_view name, std::uint32_t helpContext,
                                              Handler call, VarType resultType = VarType::Empty, ParamSpec p0 = {},
                                              ParamSpec p1 = {}, ParamSpec p2 = {}, ParamSpec p3 = {},
                                              ParamSpec p4 = {}) {
    Entry e;
    e.id = id;
    e.name = name;
    e.kind = MemberKind::Method;
    e.type = resultType;
    e.helpContext = helpContext;
    AddParams(e, {p0, p1, p2, p3, p4});
    e.call = call;
    return e;
  }

 protected:
  DispatchControl(const ControlClassInfo& info, std::span<const Entry> members)
      : ControlBase(info), m_members(members) {}

  [[nodiscard]] const MemberInfo* FindMember(DispId dispId) const final {
    for (const Entry& e : m_members) {
      if (e.id == dispId) return &e;
    }
    return nullptr;
  }
  [[nodiscard]] const MemberInfo* FindMemberByName(std::u16string_view name) const final {
    for (const Entry& e : m_members) {
      if (MemberNameEquals(name, e.name)) return &e;
    }
    return nullptr;
  }
  [[nodiscard]] std::vector<MemberInfo> MemberList() const final {
    return std::vector<MemberInfo>(m_members.begin(), m_members.end());
  }
  [[nodiscard]] bool HasHandler(const MemberInfo& member, Slot slot) const final {
    return HandlerFor(member, slot) != nullptr;
  }
  [[nodiscard]] HResult CallHandler(const MemberInfo& member, Slot slot, Call& call) final {
    const Handler handler = HandlerFor(member, slot);
    return handler ? handler(static_cast<T&>(*this), call) : kDispEMemberNotFound;
  }

 private:
  [[nodiscard]] static Handler HandlerFor(const MemberInfo& member, Slot slot) {
    const Entry& e = static_cast<const Entry&>(member);
    return slot == Slot::Get ? e.get : slot == Slot::Put ? e.put : e.call;
  }

  std::span<const Entry> m_members;
};

}  // namespace gantry
