// A control driven late-bound by DISPID: the test control library, registered and created through the store.
#include "dispatch_test_support.h"
#include "gantry/ComError.h"
#include "gantry/DispatchClient.h"
#include "gantry/HostSite.h"
#include "testsupport/MemberTableCheck.h"

namespace gantry {
namespace {

using namespace testcontrol;

// Each test gets a freshly created test control with a DispatchClient bound to it. m_home is
// declared first, so it is built before the control and destroyed after the control is released.
class DispatchControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_control = testing::CreateTestControl();
    ASSERT_TRUE(m_control);
    m_client.SetObject(m_control);
  }

  // Calls the control directly, without the client; args is taken by value so the control can
  // write through the copy it receives.
  HResult Invoke(DispId id, std::uint16_t flags, std::vector<Variant> args, Variant* result = nullptr,
                 ExcepInfo* excep = nullptr) {
    return m_control->Invoke(id, flags, args, result, excep);
  }
  // Checks a failure as the client saw it: HRESULT, description, help context, the help file that
  // comes only with a non-zero help context, and the test control's ProgID as source.
  void ExpectError(HResult hr, std::uint32_t wantHr, const char16_t* text, std::uint32_t helpContext) {
    EXPECT_EQ(static_cast<std::uint32_t>(hr), wantHr);
    EXPECT_EQ(m_client.LastError().description, text);
    EXPECT_EQ(m_client.LastError().helpContext, helpContext);
    EXPECT_EQ(m_client.LastError().helpFile, helpContext ? u"gantry.chm" : u"");
    EXPECT_EQ(m_client.LastError().source, u"Gantry.TestControl.1");
  }

  testing::TempDataHome m_home;
  std::shared_ptr<IControl> m_control;
  DispatchClient m_client;
};

// Puts are converted to the property's type: the I4 7 reads back as I2, any non-zero flag reads
// back as a boolean true, and a null string is stored as an empty one rather than null.
TEST_F(DispatchControlTest, GetAndPutByDispId) {
  Variant v;
  ASSERT_EQ(m_client.Put(kIdName, Variant(u"Ferrolin")), kSOk);
  ASSERT_EQ(m_client.Get(kIdName, v), kSOk);
  EXPECT_EQ(v, Variant(u"Ferrolin"));
  ASSERT_EQ(m_client.Put(kIdCount, Variant(std::int32_t{7})), kSOk);  // converted to I2
  ASSERT_EQ(m_client.Get(kIdCount, v), kSOk);
  EXPECT_EQ(v, Variant(std::int16_t{7}));
  ASSERT_EQ(m_client.Put(kIdFlag, Variant(std::int32_t{5})), kSOk);  // any non-zero is true
  ASSERT_EQ(m_client.Get(kIdFlag, v), kSOk);
  EXPECT_EQ(v.RawType(), std::uint16_t(VarType::Bool));
  EXPECT_EQ(v.I2(), 0);
  EXPECT_TRUE(v.BoolValue());
  ASSERT_EQ(m_client.Put(kIdName, Variant(BStr::Null())), kSOk);  // a null text stores ""
  ASSERT_EQ(m_client.Get(kIdName, v), kSOk);
  EXPECT_FALSE(v.Str().IsNull());
  EXPECT_TRUE(v.Str().Empty());
  EXPECT_EQ(m_client.LastError().number, 0);
}

// The stored name is the target's text, so the put followed the reference instead of storing the
// reference itself.
TEST_F(DispatchControlTest, ByRefArgumentsAreDereferenced) {
  Variant target(u"by reference");
  ASSERT_EQ(m_client.Put(kIdName, Variant::ByRef(&target)), kSOk);
  Variant v;
  ASSERT_EQ(m_client.Get(kIdName, v), kSOk);
  EXPECT_EQ(v, Variant(u"by reference"));
}

// Refused indexes fail with the array index error and help context 24005, while the component
// keeps its own text, readable through the LastError setting.
TEST_F(DispatchControlTest, IndexedGetAndPut) {
  Variant v;
  // With Count 0, puts below 20 are taken and gets refused.
  EXPECT_EQ(m_client.Put(kIdItem, Variant(u"zero"), {Variant(std::int32_t{0})}), kSOk);
  EXPECT_EQ(m_client.Put(kIdItem, Variant(u"last"), {Variant(std::int32_t{19})}), kSOk);
  ExpectError(m_client.Put(kIdItem, Variant(u"x"), {Variant(std::int32_t{20})}), 0x800A017D, u"Invalid array index.",
              24005);
  ExpectError(m_client.Put(kIdItem, Variant(u"x"), {Variant(std::int32_t{-1})}), 0x800A017D, u"Invalid array index.",
              24005);
  ExpectError(m_client.Get(kIdItem, v, {Variant(std::int32_t{0})}), 0x800A017D, u"Invalid array index.", 24005);
  // The component kept its own text for the failed index check.
  Variant lastError;
  ASSERT_EQ(m_client.Call(kIdConfig, {Variant(u"LastError")}, &lastError), kSOk);
  EXPECT_EQ(lastError, Variant(u"Invalid ItemIdx (out of bounds)."));

  // After Count becomes 25, the item put at index 0 earlier is readable through an I2 index, and
  // index 24 is taken while 25 is refused.
  ASSERT_EQ(m_client.Put(kIdCount, Variant(std::int16_t{25})), kSOk);
  ASSERT_EQ(m_client.Get(kIdItem, v, {Variant(std::int16_t{0})}), kSOk);  // index converted to I4
  EXPECT_EQ(v, Variant(u"zero"));
  EXPECT_EQ(m_client.Put(kIdItem, Variant(u"x"), {Variant(std::int32_t{24})}), kSOk);
  EXPECT_NE(m_client.Put(kIdItem, Variant(u"x"), {Variant(std::int32_t{25})}), kSOk);
}

// Config returns "" after a set and the value after a read; Fail turns a component code into the
// HRESULT, text and error number that ReportComError gives, using this control's help contexts,
// and code 0 succeeds.
TEST_F(DispatchControlTest, MethodsAndComponentCodes) {
  Variant result;
  ASSERT_EQ(m_client.Call(kIdConfig, {Variant(u"CodePage=65001")}, &result), kSOk);
  EXPECT_EQ(result, Variant(u""));
  ASSERT_EQ(m_client.Call(kIdConfig, {Variant(u"CodePage")}, &result), kSOk);
  EXPECT_EQ(result, Variant(u"65001"));
  ExpectError(m_client.Call(kIdConfig, {Variant(u"NoSuchSetting")}, &result), 0x800A4E20, u"Unknown config setting.",
              44001);
  EXPECT_EQ(m_client.LastError().number, 20000);
  ExpectError(m_client.Call(kIdFail, {Variant(std::int32_t{527}), Variant(u"Invalid ZIP Code.")}), 0x800A5030,
              u"Invalid ZIP Code.", 44003);
  EXPECT_EQ(m_client.LastError().number, 20528);
  ExpectError(m_client.Call(kIdFail, {Variant(std::int32_t{200}), Variant(u"")}), 0x800A0007, u"Out of memory.", 0);
  EXPECT_EQ(m_client.Call(kIdFail, {Variant(std::int32_t{0}), Variant(u"")}), kSOk);
  EXPECT_EQ(m_client.Call(kIdReset), kSOk);
}

// Failures caught by the dispatch layer itself: unknown members, wrong flags, wrong argument
// counts and argument types that cannot convert.
TEST_F(DispatchControlTest, DispatchLevelFailures) {
  struct Row {
    const char* what;
    DispId id;
    std::uint16_t flags;
    std::vector<Variant> args;
    HResult hr;
  };
  const Row rows[] = {
      {"unknown DISPID", 999, kDispatchPropertyGet, {}, kDispEMemberNotFound},
      {"method flag on a property", kIdName, kDispatchMethod, {}, kDispEMemberNotFound},
      {"get of a method", kIdConfig, kDispatchPropertyGet, {Variant(u"x")}, kDispEMemberNotFound},
      {"get with an index it lacks", kIdName, kDispatchPropertyGet, {Variant(std::int32_t{1})}, kDispEBadParamCount},
      {"indexed get without index", kIdItem, kDispatchPropertyGet, {}, kDispEBadParamCount},
      {"put without value", kIdName, kDispatchPropertyPut, {}, kDispEBadParamCount},
      {"method with too many", kIdReset, kDispatchMethod, {Variant(std::int32_t{1})}, kDispEBadParamCount},
      {"method with too few", kIdFail, kDispatchMethod, {Variant(std::int32_t{1})}, kDispEBadParamCount},
      {"text for a number", kIdCount, kDispatchPropertyPut, {Variant(u"many")}, kDispETypeMismatch},
      {"number too large for I2", kIdCount, kDispatchPropertyPut, {Variant(std::int32_t{40000})}, kDispEOverflow},
      {"missing argument", kIdCount, kDispatchPropertyPut, {Variant::Missing()}, kDispETypeMismatch},
      {"array for a text", kIdName, kDispatchPropertyPut, {Variant(SafeArray::FromBytes({}))}, kDispETypeMismatch},
  };
  // Each row plants earlier error information to show that a failure clears it and fills ExcepInfo
  // with only the HRESULT and no description.
  for (const Row& row : rows) {
    ErrorInfo earlier;
    earlier.description = u"earlier";
    SetErrorInfo(earlier);
    ExcepInfo excep;
    // A copy, because Invoke receives the arguments as a writable span.
    std::vector<Variant> args = row.args;
    EXPECT_EQ(m_control->Invoke(row.id, row.flags, args, nullptr, &excep), row.hr) << row.what;
    // A failure hands over only what this call set: nothing stale.
    EXPECT_EQ(excep.scode, row.hr) << row.what;
    EXPECT_EQ(excep.description, u"") << row.what;
    EXPECT_EQ(PeekErrorInfo(), nullptr) << row.what;
  }
}

// A successful call leaves error information set before it untouched.
TEST_F(DispatchControlTest, SuccessLeavesEarlierErrorInformation) {
  ErrorInfo earlier;
  earlier.description = u"earlier";
  SetErrorInfo(earlier);
  Variant v;
  ASSERT_EQ(Invoke(kIdName, kDispatchPropertyGet, {}, &v), kSOk);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_EQ(*PeekErrorInfo(), earlier);
}

// Gets and methods alike accept a null result pointer; a refused index is still reported with the
// array index HRESULT.
TEST_F(DispatchControlTest, NullResultPointerIsAccepted) {
  EXPECT_EQ(Invoke(kIdName, kDispatchPropertyGet, {}, nullptr), kSOk);
  EXPECT_EQ(Invoke(kIdConfig, kDispatchMethod, {Variant(u"CodePage")}, nullptr), kSOk);
  // The get still runs: its checks still apply.
  EXPECT_EQ(Invoke(kIdItem, kDispatchPropertyGet, {Variant(std::int32_t{5})}, nullptr), kHResultArrayIndex);
}

// Method and get flags together are taken as a property get, returning the read-only text.
TEST_F(DispatchControlTest, MethodAndGetFlagsTogetherReadAProperty) {
  Variant v;
  EXPECT_EQ(Invoke(kIdReadOnlyText, kDispatchMethod | kDispatchPropertyGet, {}, &v), kSOk);
  EXPECT_EQ(v, Variant(u"fixed"));
}

// The read-only text refuses puts, and Kind refuses 4 and -1 with the range error but stores 3,
// which reads back as an I4.
TEST_F(DispatchControlTest, ReadOnlyAndRangeChecks) {
  ExpectError(m_client.Put(kIdReadOnlyText, Variant(u"x")), 0x800A017F, u"Property is read-only.", 24006);
  Variant v;
  for (std::int32_t bad : {4, -1}) {
    ExpectError(m_client.Put(kIdKind, Variant(bad)), 0x800A017C, u"Value is out of range.", 24004);
  }
  ASSERT_EQ(m_client.Put(kIdKind, Variant(std::int32_t{3})), kSOk);
  ASSERT_EQ(m_client.Get(kIdKind, v), kSOk);
  EXPECT_EQ(v, Variant(std::int32_t{3}));
}

// DesignMode follows the site's ambient user mode: only a boolean false means design mode, while a
// missing property, a value of another type or no site at all means run mode.
TEST_F(DispatchControlTest, DesignModeFromTheAmbientUserMode) {
  auto site = std::make_shared<AmbientProperties>();
  m_control->SetClientSite(site);
  Variant v;
  struct Row {
    const char* what;
    std::optional<Variant> userMode;  // nullopt: the site lacks the property
    bool design;
  };
  const Row rows[] = {
      {"user mode false", Variant::Bool(false), true},
      {"user mode true", Variant::Bool(true), false},
      {"no such ambient property", std::nullopt, false},
      {"answer of another type", std::optional<Variant>(std::in_place, std::int32_t{0}), false},
  };
  // All rows share one site, so each sets or removes the property before asking; Blob's get is
  // refused only in design mode.
  for (const Row& row : rows) {
    if (row.userMode) site->Set(kDispIdAmbientUserMode, *row.userMode);
    else site->Remove(kDispIdAmbientUserMode);
    EXPECT_EQ(m_control->DesignMode(), row.design) << row.what;
    const HResult hr = m_client.Get(kIdBlob, v);
    if (row.design) {
      ExpectError(hr, 0x800A018A, u"Property is runtime only (no supported in design time).", 24107);
    } else {
      EXPECT_EQ(hr, kSOk) << row.what;
    }
    // Persisted properties work in both modes.
    EXPECT_EQ(m_client.Put(kIdName, Variant(u"x")), kSOk) << row.what;
    EXPECT_EQ(m_client.Get(kIdName, v), kSOk) << row.what;
  }
  m_control->SetClientSite(nullptr);
  EXPECT_FALSE(m_control->DesignMode());
}

// With no bytes stored the blob reads as EMPTY; stored bytes, a zero byte included, come back as a
// one-dimensional UI1 array.
TEST_F(DispatchControlTest, ByteArrays) {
  Variant v;
  ASSERT_EQ(m_client.Get(kIdBlob, v), kSOk);
  EXPECT_TRUE(v.IsEmpty());  // no bytes: EMPTY

  const std::uint8_t bytes[] = {0x30, 0x00, 0x82};
  ASSERT_EQ(m_client.Put(kIdBlob, Variant(SafeArray::FromBytes(bytes))), kSOk);
  ASSERT_EQ(m_client.Get(kIdBlob, v), kSOk);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.RawType(), kVtArray | std::uint16_t(VarType::UI1));
  ASSERT_EQ(v.Array()->Dimensions(), 1u);
  EXPECT_EQ(v.Array()->Bounds()[0], (ArrayBound{0, 3}));
  EXPECT_EQ(std::vector<std::uint8_t>(v.Array()->Bytes().begin(), v.Array()->Bytes().end()),
            std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));

  // VARIANT elements give their low bytes.
  ASSERT_EQ(m_client.Put(kIdBlob, Variant(SafeArray::FromVariants({Variant(std::int32_t{0x141}), Variant(std::uint8_t{7})}))),
            kSOk);
  ASSERT_EQ(m_client.Get(kIdBlob, v), kSOk);
  // 0x141 keeps only its low byte 0x41, beside the byte 7.
  EXPECT_EQ(std::vector<std::uint8_t>(v.Array()->Bytes().begin(), v.Array()->Bytes().end()),
            (std::vector<std::uint8_t>{0x41, 0x07}));

  // A two-dimensional byte array, a string array, a single byte and a string are each refused with
  // the byte array error and help context 24107.
  SafeArray twoDimensions;
  ASSERT_EQ(SafeArray::Create(VarType::UI1, {ArrayBound{0, 2}, ArrayBound{0, 2}}, twoDimensions), kSOk);
  SafeArray texts;
  ASSERT_EQ(SafeArray::Create(VarType::Bstr, {ArrayBound{0, 2}}, texts), kSOk);
  for (const Variant& bad : {Variant(std::uint8_t{1}), Variant(twoDimensions), Variant(texts), Variant(u"ab")}) {
    ExpectError(m_client.Put(kIdBlob, bad), 0x800A017C, u"Property accepts only one-dimensional byte arrays.", 24107);
  }
  // Nothing was stored by the refused puts.
  ASSERT_EQ(m_client.Get(kIdBlob, v), kSOk);
  // The two bytes from the VARIANT array put above are still stored.
  EXPECT_EQ(v.Array()->ElementCount(), 2u);
}

// The exact text property keeps an embedded NUL, while the plain Name keeps only the text before
// it.
TEST_F(DispatchControlTest, ExactTextKeepsNuls) {
  const std::u16string withNul(u"a\0b", 3);
  ASSERT_EQ(m_client.Put(kIdExact, Variant(withNul)), kSOk);
  Variant v;
  ASSERT_EQ(m_client.Get(kIdExact, v), kSOk);
  EXPECT_EQ(v.Str().Text(), withNul);
  ASSERT_EQ(m_client.Put(kIdName, Variant(withNul)), kSOk);  // a plain text stops at the NUL
  ASSERT_EQ(m_client.Get(kIdName, v), kSOk);
  EXPECT_EQ(v.Str().Text(), u"a");
}

// Each put reads back as a Decimal of scale 0; rows run in order, so a refused put leaves the
// previous row's 18446744073709551615 in place.
TEST_F(DispatchControlTest, DecimalProperty) {
  struct Row {
    Variant put;
    HResult hr;
    std::uint64_t stored;
  };
  const Row rows[] = {
      {Variant(u"274877906944"), kSOk, 274877906944ull},
      {Variant(1.5), kSOk, 15},
      {Variant(std::int32_t{-5}), kSOk, 5},
      {Variant(u"18446744073709551615"), kSOk, 18446744073709551615ull},
      {Variant(u"not a number"), kDispETypeMismatch, 18446744073709551615ull},
      {Variant(u"1e40"), kDispEOverflow, 18446744073709551615ull},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(m_client.Put(kIdSpecial, row.put), row.hr);
    Variant v;
    ASSERT_EQ(m_client.Get(kIdSpecial, v), kSOk);
    EXPECT_EQ(v.Type(), VarType::Decimal);
    EXPECT_EQ(v.Dec().lo, row.stored);
    EXPECT_EQ(v.Dec().scale, 0);
  }
}

// Lookup ignores letter case; an unknown name fails with kDispEUnknownName and sets its slot to
// kDispIdUnknown.
TEST_F(DispatchControlTest, GetIDsOfNamesFromTheMemberTable) {
  const std::u16string_view names[] = {u"fAIL", u"text", u"CODE"};
  DispId ids[3] = {};
  ASSERT_EQ(m_control->GetIDsOfNames(names, ids), kSOk);
  EXPECT_EQ(ids[0], kIdFail);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  const std::u16string_view unknown[] = {u"NoSuchMember"};
  EXPECT_EQ(m_control->GetIDsOfNames(unknown, std::span<DispId>(ids, 1)), kDispEUnknownName);
  EXPECT_EQ(ids[0], kDispIdUnknown);

  // Describe gives the interface name, one enumeration of four values, the Notification event, and
  // for Item its single parameter, help context and runtime get flag.
  const TypeDescription d = m_control->Describe();
  EXPECT_EQ(d.interfaceName, "ITestControl");
  ASSERT_EQ(d.enumerations.size(), 1u);
  EXPECT_EQ(d.enumerations[0].values.size(), 4u);
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].name, "Notification");
  const auto item = std::find_if(d.members.begin(), d.members.end(), [](const MemberInfo& m) { return m.id == kIdItem; });
  ASSERT_NE(item, d.members.end());
  EXPECT_EQ(item->paramCount, 1);
  EXPECT_EQ(item->paramNames[0], "ItemIdx");
  EXPECT_EQ(item->helpContext, 24005u);
  EXPECT_NE(item->flags & kMemberRuntimeGet, 0u);
}

// Every member, parameter and event name of the table is intact, also in an optimized build.
TEST_F(DispatchControlTest, EveryMemberResolvesByItsOwnNames) { testsupport::ExpectMemberTableResolves(*m_control); }

// An event sink that records the events and changes the BYREF message.
class RecordingSink final : public IDispatchLike {
 public:
  // Records the DISPID and the first argument's text through its reference, then writes a new text
  // back into it, so a later sink and the caller see the change.
  HResult Invoke(DispId id, std::uint16_t, std::span<Variant> args, Variant*, ExcepInfo*) override {
    events.push_back(id);
    if (!args.empty()) {
      seen.push_back(args[0].Deref().Str().Text());
      (void)args[0].Assign(Variant(u"changed by " + name));
    }
    return kSOk;
  }
  // Unused: events reach the sink by DISPID through Invoke alone.
  HResult GetIDsOfNames(std::span<const std::u16string_view>, std::span<DispId>) override { return kENotImpl; }
  TypeDescription Describe() const override { return {}; }

  // name tags the text this sink writes back; events and seen record each call in order.
  std::u16string name;
  std::vector<DispId> events;
  std::vector<std::u16string> seen;
};

// Sinks are called in the order they were advised, each seeing the message as the one before left
// it, and the last sink's text comes back as Notify's result.
TEST_F(DispatchControlTest, EventsReachConnectedSinks) {
  auto first = std::make_shared<RecordingSink>();
  first->name = u"first";
  auto second = std::make_shared<RecordingSink>();
  second->name = u"second";
  std::uint32_t c1 = 0, c2 = 0;
  ASSERT_EQ(m_control->Advise(first, c1), kSOk);
  ASSERT_EQ(m_control->Advise(second, c2), kSOk);
  EXPECT_NE(c1, c2);
  Variant result;
  ASSERT_EQ(m_client.Call(kIdNotify, {Variant(u"hello")}, &result), kSOk);
  EXPECT_EQ(first->seen, std::vector<std::u16string>{u"hello"});
  EXPECT_EQ(second->seen, std::vector<std::u16string>{u"changed by first"});
  EXPECT_EQ(result, Variant(u"changed by second"));  // handed back by reference

  ASSERT_EQ(m_control->Unadvise(c1), kSOk);
  // A connection can be removed once; afterwards only the second sink gets events, and advising a
  // null sink fails with kEPointer.
  EXPECT_EQ(m_control->Unadvise(c1), kConnectENoConnection);
  ASSERT_EQ(m_client.Call(kIdNotify, {Variant(u"again")}, &result), kSOk);
  EXPECT_EQ(first->events.size(), 1u);
  EXPECT_EQ(second->events, (std::vector<DispId>{kEventNotification, kEventNotification}));
  EXPECT_EQ(m_control->Advise(nullptr, c1), kEPointer);
}

}  // namespace
}  // namespace gantry
