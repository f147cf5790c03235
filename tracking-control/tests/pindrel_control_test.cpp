// The tracking control through the class registry and late binding by DISPID: identities, defaults, the
// accessor families' bounds and errors, design mode, byte arrays, Config, Reset, TrackShipment against the local
// fake service, a second request from the pump, and persistence.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gantry/ClassRegistry.h"
#include "gantry/CodePage.h"
#include "gantry/ComError.h"
#include "gantry/Control.h"
#include "gantry/ControlExports.h"
#include "gantry/DispatchClient.h"
#include "gantry/FormPostClient.h"
#include "gantry/HostSite.h"
#include "gantry/Persistence.h"
#include "pindrel/PindrelControl.h"
#include "testsupport/FakeWebTools.h"
#include "testsupport/MemberTableCheck.h"
#include "testsupport/TempDataHome.h"
#include "testsupport/UmaskTreeRegistration.h"

extern "C" std::int32_t GantryRegisterServer(gantry::RegistryStore* store, const char* libraryPath);

namespace gantry::pindrel {
namespace {

using testsupport::FakeWebTools;

constexpr HResult kHrBusy = MakeHResult(0x800A4EB0u);
constexpr HResult kHrInterrupted = MakeHResult(0x800A4F4Eu);
constexpr HResult kHrServiceError = MakeHResult(0x800A5030u);
constexpr HResult kHrUnknownSetting = MakeHResult(0x800A4E20u);

constexpr DispId kIdTrackEventCity = 28;
constexpr DispId kIdTrackEventStatus = 36;

// The whole number a get returned, whether the member's type is I2 or I4.
std::int32_t Number(const Variant& v) { return v.Type() == VarType::I2 ? v.I2() : v.I4(); }

class PindrelControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FakeWebTools::TrustTestCa(); }

  void SetUp() override {
    ASSERT_EQ(RegistryStore::Edit(RegistryStore::DefaultPath(),
                                  [](RegistryStore& store) { return GantryRegisterServer(&store, GANTRY_PINDREL_PATH); }),
              kSOk);
    m_client.SetObject(Create("Gantry.Pindrel"));
    ASSERT_NE(m_client.Object(), nullptr);
  }
  void TearDown() override { SetProcessPumpHook({}); }

  static std::shared_ptr<IDispatchLike> Create(std::string_view progId) {
    std::shared_ptr<IDispatchLike> object;
    EXPECT_EQ(CreateObject(progId, object), kSOk) << progId;
    return object;
  }
  Variant Get(DispId id, std::initializer_list<Variant> index = {}) {
    Variant v;
    EXPECT_EQ(m_client.Get(id, v, index), kSOk) << "get " << id;
    return v;
  }
  std::string Text(DispId id, std::initializer_list<Variant> index = {}) {
    return Utf16ToUtf8(Get(id, index).Str().View());
  }
  // Points the control at `fake` with the credentials Brisklow sets, and the request form.
  void PrepareRequest(FakeWebTools& fake, std::int32_t requestType) {
    ASSERT_EQ(m_client.Call(kIdReset), kSOk);
    ASSERT_EQ(m_client.Put(kIdUSPSServer, Variant(Utf8ToUtf16(fake.ServerUrl()))), kSOk);
    ASSERT_EQ(m_client.Put(kIdUSPSUserId, Variant(u"USER1")), kSOk);
    ASSERT_EQ(m_client.Put(kIdUSPSPassword, Variant(u"PW1")), kSOk);
    ASSERT_EQ(m_client.Put(kIdRequestType, Variant(requestType)), kSOk);
  }
  void ExpectError(HResult hr, HResult expected, std::u16string_view description, std::uint32_t help) {
    EXPECT_EQ(hr, expected);
    const CallError& e = m_client.LastError();
    EXPECT_EQ(e.hr, expected);
    EXPECT_EQ(e.description, description);
    EXPECT_EQ(e.helpContext, help);
    EXPECT_EQ(e.helpFile, help ? u"gantry.chm" : u"");
    EXPECT_EQ(e.source, u"Gantry.Pindrel.1");
    m_client.ClearError();
  }

  testsupport::TempDataHome m_home{"pindrel-control"};
  DispatchClient m_client;
};

TEST_F(PindrelControlTest, RegistersUnderItsThreeProgIds) {
  RegistryStore store;
  ASSERT_EQ(store.Open(RegistryStore::DefaultPath(), false), kSOk);
  for (const char* progId : {"Gantry.Pindrel", "Gantry.Pindrel.1", "Gantry16.Pindrel"}) {
    SCOPED_TRACE(progId);
    EXPECT_EQ(store.Value(std::string(progId) + "\\CLSID"), FormatGuid(kClsid));
    EXPECT_EQ(store.Value(std::string(progId) + "\\CurVer"), "Gantry.Pindrel.1");
    EXPECT_NE(Create(progId), nullptr);
  }
  const std::string classKey = "CLSID\\" + FormatGuid(kClsid);
  EXPECT_EQ(store.Value(classKey + "\\ProgID"), "Gantry.Pindrel.1");
  EXPECT_EQ(store.Value(classKey + "\\VersionIndependentProgID"), "Gantry.Pindrel");
  EXPECT_EQ(store.Value(classKey + "\\InprocServer32"), std::string(GANTRY_PINDREL_PATH));
}

// A build made under umask 002 is registered and created until another user can write its folder.
TEST(PindrelRegistration, ABuildMadeUnderUmask002IsCreatedUntilAnotherUserCanWriteIt) {
  testsupport::ExpectUmaskTreeCreatedUntilAnotherUserCanWriteIt(
      GANTRY_PINDREL_PATH, "Gantry.Pindrel", GANTRY_REGSVR_PATH);
}

TEST_F(PindrelControlTest, EveryMemberResolvesByItsOwnNames) {
  testsupport::ExpectMemberTableResolves(*m_client.Object());
}

TEST_F(PindrelControlTest, NewControlHasItsDefaults) {
  EXPECT_EQ(Text(kIdUSPSServer), "https://secure.shippingapis.com/ShippingAPI.dll");
  EXPECT_EQ(Text(kIdSSLCertStore), "MY");
  EXPECT_EQ(Text(kIdUSPSUserId), "");
  struct Row {
    DispId id;
    VarType type;
    std::int32_t value;
  };
  const Row rows[] = {
      {kIdProxyPort, VarType::I4, 80},       {kIdTimeout, VarType::I2, 60},    {kIdRequestType, VarType::I4, 0},
      {kIdTrackEventCount, VarType::I2, 0},  {kIdPostageProvider, VarType::I4, 0}, {kIdFirewallPort, VarType::I4, 0},
      {kIdSSLCertStoreType, VarType::I4, 0}, {kIdProxyAuthScheme, VarType::I4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const Variant v = Get(row.id);
    EXPECT_EQ(v.Type(), row.type);
    EXPECT_EQ(Number(v), row.value);
  }
  EXPECT_FALSE(Get(kIdProxyAutoDetect).BoolValue());
  Variant v;
  ExpectError(m_client.Get(kIdTrackEventStatus, v, {Variant(0)}), kHResultArrayIndex, u"Invalid array index.", 24436);
}

TEST_F(PindrelControlTest, ChoicePutsKeepToTheirBounds) {
  struct Row {
    const char* name;
    DispId id;
    std::int32_t value;
    bool stored;
  };
  const Row rows[] = {
      {"RequestType 1", kIdRequestType, 1, true},        {"RequestType 2", kIdRequestType, 2, false},
      {"RequestType -1", kIdRequestType, -1, false},     {"PostageProvider 3", kIdPostageProvider, 3, false},
      {"PostageProvider 2", kIdPostageProvider, 2, true}, {"ProxyAuthScheme 200", kIdProxyAuthScheme, 200, true},
      {"ProxyAuthScheme 256", kIdProxyAuthScheme, 256, false}, {"FirewallType 4", kIdFirewallType, 4, false},
      {"ProxySSL 3", kIdProxySSL, 3, true},              {"SSLCertStoreType 18", kIdSSLCertStoreType, 18, false},
      {"SSLCertStoreType 17", kIdSSLCertStoreType, 17, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::int32_t before = Get(row.id).I4();
    const HResult hr = m_client.Put(row.id, Variant(row.value));
    if (row.stored) {
      EXPECT_EQ(hr, kSOk);
      EXPECT_EQ(Get(row.id).I4(), row.value);
    } else {
      ExpectError(hr, kHResultRange, u"Value is out of range.", 24400 + static_cast<std::uint32_t>(row.id));
      EXPECT_EQ(Get(row.id).I4(), before);
    }
  }
}

TEST_F(PindrelControlTest, ReadOnlyPropertiesRefuseEveryPut) {
  struct Row {
    DispId id;
    bool indexed;
    std::uint32_t help;
  };
  const Row rows[] = {{kIdTrackEventCount, false, 24425}, {kIdTrackEventStatus, true, 24436},
                      {kIdPackageSignedBy, false, 24407}, {kIdSSLServerCertEncoded, false, 24423},
                      {kIdSSLServerCertEncodedB, false, 24404}, {kIdSSLServerAuthenticationCertEncodedB, false, 34400}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const Variant value(std::int32_t{1});
    const HResult hr = row.indexed ? m_client.Put(row.id, value, {Variant(0)}) : m_client.Put(row.id, value);
    ExpectError(hr, kHResultReadOnly, u"Property is read-only.", row.help);
  }
}

TEST_F(PindrelControlTest, EventIndexOutsideTheEventsIsAnArrayIndexError) {
  for (const std::int32_t index : {-1, 0}) {
    SCOPED_TRACE(index);
    Variant v;
    ExpectError(m_client.Get(kIdTrackEventCity, v, {Variant(index)}), kHResultArrayIndex, u"Invalid array index.", 24428);
    Variant last;
    ASSERT_EQ(m_client.Call(kIdConfig, {Variant(u"LastError")}, &last), kSOk);
    EXPECT_EQ(last.Str().View(), u"Invalid TrackEventIdx (out of bounds).");
  }
}

TEST_F(PindrelControlTest, RunTimeOnlyGetsRefuseInDesignMode) {
  auto control = std::dynamic_pointer_cast<IControl>(m_client.Object());
  ASSERT_NE(control, nullptr);
  auto site = std::make_shared<AmbientProperties>();
  site->SetUserMode(false);
  control->SetClientSite(site);
  struct Row {
    DispId id;
    std::uint32_t help;
  };
  for (const Row row : {Row{kIdTrackEventCount, 24425}, Row{kIdPackageSignedBy, 24407}, Row{kIdSSLCertEncoded, 24418},
                        Row{kIdSSLCertStoreB, 24403}}) {
    SCOPED_TRACE(row.id);
    Variant v;
    ExpectError(m_client.Get(row.id, v), kHResultDesignTime,
                u"Property is runtime only (no supported in design time).", row.help);
  }
  EXPECT_EQ(Text(kIdUSPSServer), "https://secure.shippingapis.com/ShippingAPI.dll");
  EXPECT_EQ(Text(kIdSSLCertStore), "MY");
  ExpectError(m_client.Put(kIdSSLServerAuthenticationCertEncodedB, Variant(std::int32_t{1})), kHResultDesignTime,
              u"Property is runtime only (no supported in design time).", 34400);
}

TEST_F(PindrelControlTest, ByteArrayPropertiesTakeOnlyOneDimensionalByteArrays) {
  SafeArray twoDim;
  ASSERT_EQ(SafeArray::Create(VarType::UI1, {{0, 2}, {0, 2}}, twoDim), kSOk);
  struct Row {
    const char* name;
    Variant value;
  };
  const Row refused[] = {{"two dimensions", Variant(twoDim)}, {"a string", Variant(u"AB")},
                         {"a number", Variant(std::int32_t{65})}};
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    ExpectError(m_client.Put(kIdSSLCertEncodedB, row.value), kHResultByteArray,
                u"Property accepts only one-dimensional byte arrays.", 24402);
  }
  const std::uint8_t bytes[] = {'A', 0, 'B'};
  ASSERT_EQ(m_client.Put(kIdSSLCertEncodedB, Variant(SafeArray::FromBytes(bytes))), kSOk);
  EXPECT_EQ(Get(kIdSSLCertEncoded).Str().View(), std::u16string_view(u"A\0B", 3));
  ASSERT_EQ(m_client.Put(kIdSSLCertEncodedB,
                         Variant(SafeArray::FromVariants({Variant(std::int32_t{0x143}), Variant(std::uint8_t{'D'})}))),
            kSOk);
  EXPECT_EQ(Text(kIdSSLCertEncoded), "CD");
  const Variant back = Get(kIdSSLCertEncodedB);
  ASSERT_NE(back.Array(), nullptr);
  EXPECT_EQ(back.Array()->Bytes().size(), 2u);
}

TEST_F(PindrelControlTest, ConfigSetsPostalSettingsAndRefusesTheRatesOnes) {
  Variant result(u"stale");
  ASSERT_EQ(m_client.Call(kIdConfig, {Variant(u"TESTMODE=1")}, &result), kSOk);
  EXPECT_EQ(result.Type(), VarType::Bstr);
  EXPECT_EQ(result.Str().View(), u"");
  ASSERT_EQ(m_client.Call(kIdConfig, {Variant(u"TESTMODE")}, &result), kSOk);
  EXPECT_EQ(result.Str().View(), u"1");
  ExpectError(m_client.Call(kIdConfig, {Variant(u"CommercialRate[0]")}, &result), kHrUnknownSetting,
              u"Unknown config setting.", 44401);
}

TEST_F(PindrelControlTest, ResetRestoresThePostalLayerButKeepsTheProvider) {
  ASSERT_EQ(m_client.Put(kIdPostageProvider, Variant(std::int32_t{1})), kSOk);
  ASSERT_EQ(m_client.Put(kIdRequestType, Variant(std::int32_t{1})), kSOk);
  ASSERT_EQ(m_client.Put(kIdUSPSServer, Variant(u"https://example.invalid/x")), kSOk);
  ASSERT_EQ(m_client.Put(kIdTimeout, Variant(std::int16_t{5})), kSOk);
  ASSERT_EQ(m_client.Put(kIdProxyPort, Variant(std::int32_t{8080})), kSOk);
  ASSERT_EQ(m_client.Call(kIdReset), kSOk);
  EXPECT_EQ(Get(kIdPostageProvider).I4(), 1);
  EXPECT_EQ(Get(kIdRequestType).I4(), 0);
  EXPECT_EQ(Text(kIdUSPSServer), "https://secure.shippingapis.com/ShippingAPI.dll");
  EXPECT_EQ(Number(Get(kIdTimeout)), 60);
  EXPECT_EQ(Get(kIdProxyPort).I4(), 8080);
}

TEST_F(PindrelControlTest, TrackShipmentByDispidFillsTheEvents) {
  FakeWebTools fake;
  fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml", "<TrackFieldRequest ");
  fake.AnswerFixture("TrackV2", "trackv2-summary-delivered.xml", "<TrackRequest ");

  PrepareRequest(fake, rtSummary);
  ASSERT_EQ(m_client.Call(kIdTrackShipment, {Variant(u"N\u00e9")}), kSOk)
      << Utf16ToUtf8(m_client.LastError().description);
  EXPECT_EQ(Get(kIdTrackEventCount).I2(), 6);
  EXPECT_EQ(Text(kIdTrackEventStatus, {Variant(5)}), "Electronic Shipping Info Received, October 12, 2013");

  PrepareRequest(fake, rtDetail);
  ASSERT_EQ(m_client.Call(kIdTrackShipment, {Variant(u"01805213907042762274")}), kSOk);
  const Variant count = Get(kIdTrackEventCount);
  EXPECT_EQ(count.Type(), VarType::I2);
  EXPECT_EQ(count.I2(), 3);
  struct Row {
    DispId id;
    std::int32_t index;
    const char* text;
  };
  const Row rows[] = {{36, 0, "DELIVERED"}, {31, 0, "May 21, 2001"}, {37, 1, "9:24 pm"}, {28, 1, "DES MOINES"},
                      {35, 2, "WA"},        {38, 2, "98231"},        {29, 2, ""},        {34, 0, ""},
                      {26, 1, ""},          {33, 2, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(Text(row.id, {Variant(row.index)}), row.text);
  }
  EXPECT_EQ(Text(kIdPackageSignedBy), "");

  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Field("XML"),
            R"(<TrackRequest USERID="USER1" PASSWORD="PW1"><TrackID ID="N&#233;"></TrackID></TrackRequest>)");
  EXPECT_EQ(requests[1].Field("XML"),
            R"(<TrackFieldRequest USERID="USER1" PASSWORD="PW1"><TrackID ID="01805213907042762274"></TrackID></TrackFieldRequest>)");
}

TEST_F(PindrelControlTest, ServiceErrorReachesTheCallerWithItsText) {
  FakeWebTools fake;
  fake.Answer("TrackV2",
              "<TrackResponse><TrackInfo ID=\"X1\"><Error><Number>-2147219302</Number><Description>No record of that "
              "item.</Description></Error></TrackInfo></TrackResponse>");
  PrepareRequest(fake, rtDetail);
  ExpectError(m_client.Call(kIdTrackShipment, {Variant(u"X1")}), kHrServiceError,
              u"[-2147219302] No record of that item.", 44403);
  EXPECT_EQ(Get(kIdTrackEventCount).I2(), 0);
}

// A tracking number is taken as every text put takes its text: up to its first zero character, so the request
// document stays well-formed.
TEST_F(PindrelControlTest, TrackShipmentStopsTheNumberAtItsFirstZeroCharacter) {
  FakeWebTools fake;
  fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  PrepareRequest(fake, rtDetail);
  const std::u16string number(u"0180\0<x>&\0", 10);
  ASSERT_EQ(m_client.Call(kIdTrackShipment, {Variant(std::u16string_view(number))}), kSOk)
      << Utf16ToUtf8(m_client.LastError().description);
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Field("XML"),
            R"(<TrackFieldRequest USERID="USER1" PASSWORD="PW1"><TrackID ID="0180"></TrackID></TrackFieldRequest>)");
  EXPECT_EQ(Get(kIdTrackEventCount).I2(), 3);
}

// Answers the control cannot take reach the caller with their own code and text, and the events stay.
TEST_F(PindrelControlTest, RefusedAnswersReachTheCallerAndKeepTheEvents) {
  struct Row {
    const char* name;
    std::string body;
    HResult hr;
    std::u16string description;
  };
  std::string manyLines;
  for (int i = 0; i < 40000; ++i) manyLines += "<L/>";
  const Row rows[] = {
      {"a proxy's HTML page", "<html><body>Bad Gateway</body></html>", MakeHResult(0x800A5032u),
       u"Unexpected answer from the postal service: its root element is \"html\" instead of \"TrackResponse\"."},
      {"more events than the list keeps", "<TrackResponse><TrackInfo>" + manyLines + "</TrackInfo></TrackResponse>",
       MakeHResult(0x800A5033u), u"Too many events in the answer: 40000, more than the 32767 a list can hold."},
  };
  FakeWebTools fake;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
    PrepareRequest(fake, rtDetail);
    ASSERT_EQ(m_client.Call(kIdTrackShipment, {Variant(u"01805213907042762274")}), kSOk);
    fake.Answer("TrackV2", row.body);
    ExpectError(m_client.Call(kIdTrackShipment, {Variant(u"01805213907042762274")}), row.hr, row.description,
                44403);
    EXPECT_EQ(Get(kIdTrackEventCount).I2(), 3);
    EXPECT_EQ(Text(kIdTrackEventStatus, {Variant(0)}), "DELIVERED");
  }
}

// A second press of Brisklow's Track button while its first request waits: Reset, the credentials and
// TrackShipment, all from the pump. The second request is refused; the first completes with its events.
TEST_F(PindrelControlTest, SecondPressDuringARunningRequestGetsBusy) {
  FakeWebTools fake;
  fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  PrepareRequest(fake, rtDetail);
  DispatchClient second(m_client.Object());
  std::optional<HResult> secondResult;
  SetProcessPumpHook([&] {
    if (!secondResult) {
      secondResult = kSOk;
      (void)second.Call(kIdReset);
      (void)second.Put(kIdUSPSServer, Variant(Utf8ToUtf16(fake.ServerUrl())));
      (void)second.Put(kIdUSPSUserId, Variant(u"USER2"));
      (void)second.Put(kIdUSPSPassword, Variant(u"PW2"));
      secondResult = second.Call(kIdTrackShipment, {Variant(u"SECOND")});
    }
    return PumpAction::GoOn;
  });
  ASSERT_EQ(m_client.Call(kIdTrackShipment, {Variant(u"01805213907042762274")}), kSOk)
      << Utf16ToUtf8(m_client.LastError().description);
  SetProcessPumpHook({});
  ASSERT_TRUE(secondResult.has_value());
  EXPECT_EQ(*secondResult, kHrBusy);
  EXPECT_EQ(second.LastError().description, u"Busy performing current action.");
  EXPECT_EQ(second.LastError().helpContext, 44403u);
  EXPECT_EQ(fake.RequestCount(), 1u);
  EXPECT_EQ(Get(kIdTrackEventCount).I2(), 3);
  EXPECT_EQ(Text(kIdTrackEventStatus, {Variant(2)}), "ACCEPTANCE");
  EXPECT_EQ(Text(kIdTrackEventCity, {Variant(1)}), "DES MOINES");
}

// A host that drops its last reference to the control from the pump while TrackShipment waits: the control
// lives until the call has returned, and the request completes or ends with "Interrupted." as the pump says.
TEST_F(PindrelControlTest, ReleasedFromThePumpWhileItsRequestWaits) {
  struct Row {
    const char* name;
    PumpAction afterRelease;
    HResult hr;
  };
  const Row rows[] = {{"completes", PumpAction::GoOn, kSOk}, {"interrupted", PumpAction::Stop, kHrInterrupted}};
  FakeWebTools fake;
  fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  fake.SetAnswerDelay(std::chrono::milliseconds(200));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_client.SetObject(Create("Gantry.Pindrel"));
    PrepareRequest(fake, rtDetail);
    const std::weak_ptr<IDispatchLike> control = m_client.Object();
    bool released = false;
    SetProcessPumpHook([&] {
      if (!released) m_client.SetObject(nullptr);
      released = true;
      return row.afterRelease;
    });
    const HResult hr = m_client.Call(kIdTrackShipment, {Variant(u"01805213907042762274")});
    SetProcessPumpHook({});
    EXPECT_TRUE(released);
    EXPECT_EQ(hr, row.hr);
    EXPECT_EQ(m_client.LastError().description, Failed(hr) ? u"Interrupted." : u"");
    EXPECT_TRUE(control.expired());
    m_client.ClearError();
  }
}

TEST_F(PindrelControlTest, PersistedPropertiesRoundTrip) {
  ASSERT_EQ(m_client.Put(kIdUSPSUserId, Variant(u"U1")), kSOk);
  ASSERT_EQ(m_client.Put(kIdRequestType, Variant(std::int32_t{1})), kSOk);
  ASSERT_EQ(m_client.Put(kIdTimeout, Variant(std::int16_t{30})), kSOk);
  ASSERT_EQ(m_client.Put(kIdProxyPort, Variant(std::int32_t{8080})), kSOk);
  auto first = std::dynamic_pointer_cast<IControl>(m_client.Object());
  std::vector<std::uint8_t> stream;
  ASSERT_EQ(first->Save(stream), kSOk);
  PropertyBag bag;
  ASSERT_EQ(first->Save(bag), kSOk);
  EXPECT_EQ(bag.Size(), 24u);

  for (const bool fromStream : {true, false}) {
    SCOPED_TRACE(fromStream ? "stream" : "bag");
    auto object = Create("Gantry.Pindrel");
    auto control = std::dynamic_pointer_cast<IControl>(object);
    ASSERT_EQ(fromStream ? control->Load(stream) : control->Load(bag), kSOk);
    DispatchClient loaded(object);
    Variant v;
    ASSERT_EQ(loaded.Get(kIdUSPSUserId, v), kSOk);
    EXPECT_EQ(v.Str().View(), u"U1");
    ASSERT_EQ(loaded.Get(kIdRequestType, v), kSOk);
    EXPECT_EQ(v.I4(), 1);
    ASSERT_EQ(loaded.Get(kIdTimeout, v), kSOk);
    EXPECT_EQ(Number(v), 30);
    ASSERT_EQ(loaded.Get(kIdProxyPort, v), kSOk);
    EXPECT_EQ(v.I4(), 8080);
  }
}

// A server URL is saved without the password of its user information, in the stream and in the property bag;
// the rest of it stays as it was, and the control keeps the whole URL.
TEST_F(PindrelControlTest, SavedServerUrlHoldsNoPassword) {
  const std::pair<std::u16string, std::u16string> rows[] = {
      {u"https://user:secret@host.example/ShippingAPI.dll", u"https://user@host.example/ShippingAPI.dll"},
      {u"https://user:p@ss:w0rd@host.example:8443/x?y=1", u"https://user@host.example:8443/x?y=1"},
      {u"https://:secret@host.example/", u"https://host.example/"},
      {u"https://host.example/ShippingAPI.dll", u"https://host.example/ShippingAPI.dll"},
  };
  constexpr std::size_t kServerIndex = 22;  // USPSServer, the 23rd of the 24
  auto control = std::dynamic_pointer_cast<IControl>(m_client.Object());
  for (const auto& [url, saved] : rows) {
    SCOPED_TRACE(Utf16ToUtf8(url));
    ASSERT_EQ(m_client.Put(kIdUSPSServer, Variant(url)), kSOk);
    std::vector<std::uint8_t> stream;
    ASSERT_EQ(control->Save(stream), kSOk);
    std::vector<Variant> values;
    ASSERT_EQ(ReadPropertyStream(stream, 24, values), kSOk);
    EXPECT_EQ(values[kServerIndex].Str().View(), saved);
    PropertyBag bag;
    ASSERT_EQ(control->Save(bag), kSOk);
    ASSERT_NE(bag.Read("USPSServer"), nullptr);
    EXPECT_EQ(bag.Read("USPSServer")->Str().View(), saved);
    Variant kept;
    ASSERT_EQ(m_client.Get(kIdUSPSServer, kept), kSOk);
    EXPECT_EQ(kept.Str().View(), url);
  }
}

// Passwords never reach saved data: each is saved as an empty text in its place, so the stream keeps its layout.
// Data saved before, with a password in it, still restores that password.
TEST_F(PindrelControlTest, SavedDataHoldsNoPasswords) {
  struct Secret {
    DispId id;
    const char* name;
    std::u16string value;
  };
  const Secret secrets[] = {{kIdFirewallPassword, "FirewallPassword", u"FwSecret1"},
                            {kIdProxyPassword, "ProxyPassword", u"PxSecret2"},
                            {kIdSSLCertStorePassword, "SSLCertStorePassword", u"CsSecret3"},
                            {kIdUSPSPassword, "USPSPassword", u"UspsSecret4"}};
  for (const Secret& s : secrets) ASSERT_EQ(m_client.Put(s.id, Variant(s.value)), kSOk) << s.name;
  ASSERT_EQ(m_client.Put(kIdUSPSUserId, Variant(u"U1")), kSOk);
  auto control = std::dynamic_pointer_cast<IControl>(m_client.Object());
  std::vector<std::uint8_t> stream;
  ASSERT_EQ(control->Save(stream), kSOk);
  PropertyBag bag;
  ASSERT_EQ(control->Save(bag), kSOk);

  const std::string bytes(stream.begin(), stream.end());
  for (const Secret& s : secrets) {
    SCOPED_TRACE(s.name);
    for (const std::string& form : {Utf16ToUtf8(s.value), std::string(reinterpret_cast<const char*>(s.value.data()),
                                                                      s.value.size() * sizeof(char16_t))}) {
      EXPECT_EQ(bytes.find(form), std::string::npos);
    }
    const Variant* inBag = bag.Read(s.name);
    ASSERT_NE(inBag, nullptr);
    EXPECT_EQ(inBag->Type(), VarType::Bstr);
    EXPECT_EQ(inBag->Str().View(), u"");
  }

  // Every value still sits in its place; a stream saved with a password in it restores that password.
  std::vector<Variant> values;
  ASSERT_EQ(ReadPropertyStream(stream, 24, values), kSOk);
  for (const std::size_t i : {3u, 9u, 16u, 21u}) EXPECT_EQ(values[i].Str().View(), u"") << i;
  EXPECT_EQ(values[23].Str().View(), u"U1");  // USPSUserId, the last
  values[21] = Variant(std::u16string(u"OldStored"));  // USPSPassword
  std::vector<std::uint8_t> old;
  ASSERT_EQ(WritePropertyStream(values, old), kSOk);
  auto object = Create("Gantry.Pindrel");
  ASSERT_EQ(std::dynamic_pointer_cast<IControl>(object)->Load(old), kSOk);
  DispatchClient loaded(object);
  Variant v;
  ASSERT_EQ(loaded.Get(kIdUSPSPassword, v), kSOk);
  EXPECT_EQ(v.Str().View(), u"OldStored");
  ASSERT_EQ(loaded.Get(kIdUSPSUserId, v), kSOk);
  EXPECT_EQ(v.Str().View(), u"U1");
}

}  // namespace
}  // namespace gantry::pindrel
