// A small control for the platform tests: one member of each accessor family, persisted properties,
// a method that fails with any component code, and an event.
#include "TestControl.h"

#include <string>
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/ControlBase.h"
#include "gantry/ControlExports.h"

namespace gantry::testcontrol {
namespace {

// Properties saved and restored with the control, each by name, DISPID and stored type; Item,
// ReadOnlyText, Blob and Exact are not among them, so their values are not kept.
constexpr PersistedProperty kPersisted[] = {
    {"Name", kIdName, VarType::Bstr},
    {"Count", kIdCount, VarType::I2},
    {"Flag", kIdFlag, VarType::Bool},
    {"Kind", kIdKind, VarType::I4},
    {"Special", kIdSpecial, VarType::Decimal},
};

// The single further ProgID the class answers to; kInfo takes it as a span.
constexpr std::string_view kOtherProgIds[] = {kOtherProgId};

// Named values for Kind, whose setter passes 3 as its bound to PutChoice.
constexpr EnumValue kKinds[] = {{"tkNone", 0}, {"tkOne", 1}, {"tkTwo", 2}, {"tkThree", 3}};
constexpr EnumInfo kEnums[] = {{"TestKinds", kKinds}};

// Built at compile time so kEvents can be constexpr: its id is kEventNotification, the same number
// Notify fires, and it takes one BSTR parameter named Message.
constexpr MemberInfo NotificationEvent() {
  MemberInfo e;
  e.id = kEventNotification;
  e.name = "Notification";
  e.kind = MemberKind::Method;
  AddParams(e, {{{VarType::Bstr, "Message"}}});
  return e;
}
constexpr MemberInfo kEvents[] = {NotificationEvent()};

// Describes the class to the base and to the exported entry points; each span member points at a
// constant array above, so the description refers to nothing that goes away.
const ControlClassInfo kInfo{
    .clsid = kClsid,
    .typeLibId = Guid{0x6B1C4E21, 0x51A3, 0x4D7E, {0x9A, 0x10, 0x2F, 0x47, 0x3C, 0x88, 0x01, 0x5D}},
    .progId = kProgId,
    .versionIndependentProgId = kVersionIndependentProgId,
    .otherProgIds = kOtherProgIds,
    .displayName = "Gantry test control",
    .version = "1.0",
    .persisted = kPersisted,
    .className = "TestControl",
    .interfaceName = "ITestControl",
    .eventsInterfaceName = "_ITestControlEvents",
    .events = kEvents,
    .enumerations = kEnums,
};

class TestControl final : public DispatchControl<TestControl> {
 public:
  TestControl();

 protected:
  Component& DispatchComponent() override { return m_component; }

 private:
  // The answer becomes the result before the component's code is reported, so it is set whatever
  // that code is; text crosses between wide strings and bytes in the component's code page both
  // ways.
  static HResult Config(TestControl& c, Call& call) {
    std::string answer;
    const int code = c.m_component.Config(WideToBytes(c, call.args[0]), answer);
    call.result = Variant(BStr(CodePageToWide(answer, c.m_component.CodePage())));
    return c.ReportComError(code, call.HelpContext());
  }
  static HResult Fail(TestControl& c, Call& call) {
    const std::string text = WideToBytes(c, call.args[1]);
    // An empty Text reports the number alone through FailCode; any other text goes with the number
    // through FailWith.
    const int code = text.empty() ? c.m_component.FailCode(call.args[0].I4())
                                  : c.m_component.FailWith(call.args[0].I4(), text);
    return c.ReportComError(code, call.HelpContext());
  }
  static HResult Notify(TestControl& c, Call& call) {
    // Handlers get a reference to this copy, not to the caller's argument, so whatever they write
    // into it is what Notify returns; both locals outlive the FireEvent call that uses them.
    Variant message = call.args[0];
    Variant byRef = Variant::ByRef(&message);
    const HResult hr = c.FireEvent(kEventNotification, std::span<Variant>(&byRef, 1));
    call.result = message;
    return hr;
  }
  static std::string WideToBytes(TestControl& c, const Variant& v) {
    return WideToCodePage(v.Str().View(), c.m_component.CodePage());
  }

  // The member table, defined below the class once TestControl is complete.
  static const Entry kMembers[];

  Component m_component;
  std::string m_name;
  std::int32_t m_count = 0;
  bool m_flag = true;
  std::int32_t m_kind = 0;
  // Starts with 20 empty texts, the least room Item's setter allows; Count only ever grows it.
  std::vector<std::string> m_items = std::vector<std::string>(20);
  // Blob and Exact both read and write this one string, Blob through the byte helpers and Exact
  // through the exact-text helpers.
  std::string m_exact;
  // Special's value, kept only as the lo field of a DECIMAL.
  std::uint64_t m_special = 0;
};

// Constant data: built at compile time, so it can hold nothing that dangles.
constinit const TestControl::Entry TestControl::kMembers[] = {
    Property(kIdName, "Name", VarType::Bstr, 24001,
             [](TestControl& c, Call& call) { return c.ReturnText(call, c.m_name); },
             [](TestControl& c, Call& call) {
               // The comma expression assigns and then yields 0 as the lambda's code.
               return c.PutText(call, [&](std::string_view v) { return c.m_name = v, 0; });
             }),
    Property(kIdCount, "Count", VarType::I2, 24002,
             [](TestControl& c, Call& call) { return c.ReturnNumber(call, c.m_count); },
             [](TestControl& c, Call& call) {
               return c.PutNumber(call, [&](std::int32_t v) {
                 c.m_count = v;
                 // Grows the list when Count passes its size and never shrinks it: Count 25 over
                 // 20 items resizes to 25, a later Count 10 leaves 25, and zero or negative counts
                 // change nothing; so reads below Count and writes below max(Count, 20) stay
                 // within the list.
                 if (v > 0 && static_cast<std::size_t>(v) > c.m_items.size()) c.m_items.resize(static_cast<std::size_t>(v));
                 return 0;
               });
             }),
    Property(kIdFlag, "Flag", VarType::Bool, 24003,
             [](TestControl& c, Call& call) { return c.ReturnBool(call, 0, c.m_flag); },
             [](TestControl& c, Call& call) { return c.PutBool(call, [&](bool v) { return c.m_flag = v, 0; }); }),
    Property(kIdKind, "Kind", VarType::I4, 24004,
             [](TestControl& c, Call& call) { return c.ReturnNumber(call, c.m_kind); },
             [](TestControl& c, Call& call) { return c.PutChoice(call, 3, [&](std::int32_t v) { return c.m_kind = v, 0; }); }),
    IndexedProperty(kIdItem, "Item", VarType::Bstr, "ItemIdx", 24005,
                    [](TestControl& c, Call& call) {
                      // Reads are bounded by Count, not the list's size: with Count 0 every index
                      // fails, and a failure leaves 432 and its text in the component before the
                      // array-index error is returned.
                      if (Failed(c.CheckIndex(call, c.m_count))) {
                        (void)c.m_component.FailWith(432, "Invalid ItemIdx (out of bounds).");
                        return c.ArrayIndexError(call.HelpContext());
                      }
                      // A successful read clears the code an earlier failing read left.
                      c.ClearLastCode();
                      return c.ReturnText(call, c.m_items[static_cast<std::size_t>(call.Index())]);
                    },
                    [](TestControl& c, Call& call) {
                      // Writes may go past Count up to 20 entries: with Count 5 the room is 20, so
                      // index 19 is written but stays unreadable until Count passes it; with Count
                      // 30 the room is 30.
                      const std::int32_t room = std::max<std::int32_t>(c.m_count, 20);
                      if (Failed(c.CheckIndex(call, room))) return c.ArrayIndexError(call.HelpContext());
                      return c.PutText(call, [&](std::string_view v) {
                        return c.m_items[static_cast<std::size_t>(call.Index())] = v, 0;
                      });
                    },
                    kMemberRuntimeGet),
    Property(kIdReadOnlyText, "ReadOnlyText", VarType::Bstr, 24006,
             [](TestControl& c, Call& call) { return c.ReturnText(call, "fixed"); }, nullptr),
    Property(kIdBlob, "Blob", VarType::Variant, 24107,
             [](TestControl& c, Call& call) { return c.ReturnBytes(call, 0, c.m_exact); },
             [](TestControl& c, Call& call) { return c.PutBytes(call, [&](std::string_view v) { return c.m_exact = v, 0; }); },
             kMemberRuntimeGet),
    Property(kIdSpecial, "Special", VarType::Variant, 0,
             [](TestControl& c, Call& call) {
               // Only lo is set; the other DECIMAL fields keep what a default Decimal holds.
               Decimal d;
               d.lo = c.m_special;
               call.result = Variant(d);
               return kSOk;
             },
             [](TestControl& c, Call& call) {
               Variant d;
               // Any value convertible to DECIMAL is accepted; a failed conversion returns its
               // code and leaves m_special as it was, and of a success only the lo field is kept.
               const HResult hr = call.Value().ChangeType(VarType::Decimal, d);
               if (Failed(hr)) return hr;
               c.m_special = d.Dec().lo;
               return kSOk;
             }),
    Property(kIdExact, "Exact", VarType::Bstr, 24009,
             [](TestControl& c, Call& call) { return c.ReturnExactText(call, 0, c.m_exact); },
             [](TestControl& c, Call& call) {
               return c.PutExactText(call, [&](std::string_view v) { return c.m_exact = v, 0; });
             }),
    Method(kIdConfig, "Config", 44001, &TestControl::Config, VarType::Bstr, {VarType::Bstr, "ConfigurationString"}),
    Method(kIdFail, "Fail", 44003, &TestControl::Fail, VarType::Empty, {VarType::I4, "Code"}, {VarType::Bstr, "Text"}),
    Method(kIdReset, "Reset", 44004,
           [](TestControl& c, Call&) {
             // Clears Name and Count only; Items, Flag, Kind, Exact and Special keep their values,
             // and the item list keeps its size.
             c.m_name.clear();
             c.m_count = 0;
             return kSOk;
           }),
    Method(kIdNotify, "Notify", 0, &TestControl::Notify, VarType::Bstr, {VarType::Bstr, "Message"}),
};

// Defined after the table: the member list must be complete where the base takes it.
TestControl::TestControl() : DispatchControl(kInfo, kMembers) {}

}  // namespace
}  // namespace gantry::testcontrol

// Hands the class description and the type to the export macro by their full names; both sit in an
// unnamed namespace of this same file.
GANTRY_CONTROL_EXPORTS(gantry::testcontrol::kInfo, gantry::testcontrol::TestControl)
