// The rates control end to end: registered into a temporary store with the registrar, created by ProgID,
// driven by DISPID against the local HTTPS fake of the postal service.
#include <gtest/gtest.h>


#include "MolvaneTestSupport.h"
#include "gantry/ErrorInfo.h"
#include "gantry/FormPostClient.h"
#include "molvane/control/MolvaneIds.h"
#include "testsupport/FakeWebTools.h"
#include "testsupport/MemberTableCheck.h"
#include "testsupport/UmaskTreeRegistration.h"

namespace gantry::molvanetest {
namespace {

using namespace gantry::molvane;

[[maybe_unused]] const bool kRegistered = EnsureRegistered();

class MolvaneEndToEndTest : public MolvaneTest {
 protected:
  static void SetUpTestSuite() { testsupport::FakeWebTools::TrustTestCa(); }

  // What Ferrolin sets for one domestic package.
  void DescribeDomesticPackage() {
    ASSERT_EQ(Method(kReset).hr, kSOk);
    const std::string url = fake.ServerUrl();
    ASSERT_EQ(Put(kUSPSServer, Text(std::u16string(url.begin(), url.end()))).hr, kSOk);
    ASSERT_EQ(Put(kUSPSUserId, Text(u"TESTUSER")).hr, kSOk);
    ASSERT_EQ(Put(kSenderZipCode, Text(u"90210")).hr, kSOk);
    ASSERT_EQ(Put(kRecipientZipCode, Text(u"10017")).hr, kSOk);
    ASSERT_EQ(Put(kPackageWeight, Text(u"0 lbs 8.8 oz"), {Index(0)}).hr, kSOk);
    ASSERT_EQ(Put(kPackageSize, I4(0), {Index(0)}).hr, kSOk);
    ASSERT_EQ(Put(kMachinable, Variant::Bool(true)).hr, kSOk);
    ASSERT_EQ(Method(kConfig, {Text(u"ShipmentSpecialServices=0x004000000000")}).hr, kSOk);
    ASSERT_EQ(Put(kRequestedService, I4(0)).hr, kSOk);
  }

  testsupport::FakeWebTools fake;
};

TEST_F(MolvaneEndToEndTest, DomesticRatesReadBackByDispId) {
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  DescribeDomesticPackage();

  const Outcome rates = Method(kGetRates);
  ASSERT_EQ(rates.hr, kSOk) << std::string(rates.error.description.begin(), rates.error.description.end());
  ASSERT_EQ(fake.RequestCount(), 1u);
  EXPECT_EQ(fake.Requests().front().Field("API"), "RateV4");

  const Outcome count = Get(kServiceCount);
  ASSERT_EQ(count.hr, kSOk);
  EXPECT_EQ(count.value.Type(), VarType::I2);
  EXPECT_EQ(count.value.I2(), 24);
  EXPECT_EQ(Get(kServiceTypeDescription, {Index(0)}).value.Str().Text(), u"Express Mail&reg;");
  EXPECT_EQ(Get(kServiceTypeDescription, {Index(1)}).value.Str().Text(), u"Express Mail&reg; Hold For Pickup");
  EXPECT_EQ(Get(kServiceListNetCharge, {Index(0)}).value.Str().Text(), u"31.60");
  EXPECT_EQ(Get(kPostalZone).value.Str().Text(), u"8");
  const Outcome commercial = Method(kConfig, {Text(u"CommercialRate[0]")});
  EXPECT_EQ(commercial.hr, kSOk);
  EXPECT_EQ(commercial.value.Type(), VarType::Bstr);
}

TEST_F(MolvaneEndToEndTest, FailingRequestGivesTheCallerTheErrorInformation) {
  fake.AnswerFixture("RateV4", "error-invalid-zip.xml");
  DescribeDomesticPackage();

  const Outcome rates = Method(kGetRates);
  EXPECT_EQ(rates.hr, MakeHResult(0x800A5030u));
  EXPECT_EQ(ErrorNumber(rates.hr), 20528);
  EXPECT_EQ(rates.error.scode, rates.hr);
  EXPECT_EQ(rates.error.source, u"Gantry.Molvane.1");
  EXPECT_EQ(rates.error.helpFile, u"gantry.chm");
  EXPECT_EQ(rates.error.helpContext, kHelpGetRates);
  EXPECT_EQ(rates.error.description.rfind(u"[-2147219497] Please enter a valid ZIP Code for the recipient.", 0), 0u)
      << std::string(rates.error.description.begin(), rates.error.description.end());
  // The thread's error information says the same.
  const ErrorInfo* info = PeekErrorInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->description, rates.error.description);
  EXPECT_EQ(info->source, u"Gantry.Molvane.1");
}

TEST_F(MolvaneEndToEndTest, ShippingTimeByDispId) {
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  DescribeDomesticPackage();
  ASSERT_EQ(Put(kRequestedService, I4(72)).hr, kSOk);
  const Outcome days = Method(kGetShippingTime);
  ASSERT_EQ(days.hr, kSOk) << std::string(days.error.description.begin(), days.error.description.end());
  EXPECT_EQ(fake.Requests().back().Field("API"), "PriorityMail");
  EXPECT_EQ(Get(kDays).value.Str().Text(), u"4");
  EXPECT_EQ(Get(kSenderZipCode).value.Str().Text(), u"90201");
}

// A page that is no delivery-days answer reaches the caller as 529 with the root it found, and Days and the ZIP
// codes keep what the last answer left.
TEST_F(MolvaneEndToEndTest, ShippingTimeRefusesAPageThatIsNoAnswer) {
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  DescribeDomesticPackage();
  ASSERT_EQ(Put(kRequestedService, I4(72)).hr, kSOk);
  ASSERT_EQ(Method(kGetShippingTime).hr, kSOk);

  fake.Answer("PriorityMail", "<html><body>Bad Gateway</body></html>");
  const Outcome days = Method(kGetShippingTime);
  EXPECT_EQ(days.hr, MakeHResult(0x800A5032u));
  EXPECT_EQ(days.error.description,
            u"Unexpected answer from the postal service: its root element is \"html\" instead of "
            u"\"PriorityMailResponse\".");
  EXPECT_EQ(days.error.source, u"Gantry.Molvane.1");
  EXPECT_EQ(days.error.helpContext, kHelpGetShippingTime);
  EXPECT_EQ(Get(kDays).value.Str().Text(), u"4");
  EXPECT_EQ(Get(kSenderZipCode).value.Str().Text(), u"90201");
  EXPECT_EQ(Get(kRecipientZipCode).value.Str().Text(), u"21114");
}

// A commitment sequence shorter than three characters fails with 432 and no text of its own: the caller sees the
// text the control keeps at that time, or the bracketed code when it keeps none, never "Invalid array index.".
TEST_F(MolvaneEndToEndTest, ShortCommitmentIsDescribedByTheKeptText) {
  fake.Answer("ExpressMailCommitment",
              "<ExpressMailCommitmentResponse><Commitment><CommitmentSequence>A0</CommitmentSequence></Commitment>"
              "</ExpressMailCommitmentResponse>");
  const auto lastError = [&] { return Method(kConfig, {Text(u"LastError")}).value.Str().Text(); };

  DescribeDomesticPackage();
  ASSERT_EQ(Put(kRequestedService, I4(70)).hr, kSOk);
  ASSERT_EQ(Method(kConfig, {Text(u"NoSuchSetting=1")}).hr, MakeHResult(0x800A4E20u));
  const Outcome kept = Method(kGetShippingTime);
  EXPECT_EQ(kept.hr, MakeHResult(0x800A4FD1u));
  EXPECT_EQ(kept.error.description, u"Unknown config setting.");
  EXPECT_EQ(kept.error.helpContext, kHelpGetShippingTime);
  EXPECT_EQ(lastError(), u"Unknown config setting.");
  EXPECT_EQ(Get(kDays).value.Str().Text(), u"A0");

  DescribeDomesticPackage();  // begins with Reset, which drops the kept text
  ASSERT_EQ(Put(kRequestedService, I4(70)).hr, kSOk);
  const Outcome none = Method(kGetShippingTime);
  EXPECT_EQ(none.hr, MakeHResult(0x800A4FD1u));
  EXPECT_EQ(none.error.description, u"[432] (no description available)");
  EXPECT_EQ(none.error.source, u"Gantry.Molvane.1");
  EXPECT_EQ(lastError(), u"");
  EXPECT_EQ(fake.RequestCount(), 2u);
}

// A host that drops its last reference to the control from the pump while GetRates waits: the control lives
// until the call has returned, and the request completes or ends with "Interrupted." as the pump says.
TEST_F(MolvaneEndToEndTest, ReleasedFromThePumpWhileItsRequestWaits) {
  struct Row {
    const char* name;
    PumpAction afterRelease;
    HResult hr;
    std::u16string description;
  };
  const Row rows[] = {{"completes", PumpAction::GoOn, kSOk, u""},
                      {"interrupted", PumpAction::Stop, MakeHResult(0x800A4F4Eu), u"Interrupted."}};
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  fake.SetAnswerDelay(std::chrono::milliseconds(200));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    control.reset();
    ASSERT_EQ(CreateObject("Gantry.Molvane", object), kSOk);
    DescribeDomesticPackage();
    const std::weak_ptr<IDispatchLike> watch = object;
    IDispatchLike* host = object.get();
    bool released = false;
    SetProcessPumpHook([&] {
      object.reset();
      released = true;
      return row.afterRelease;
    });
    ExcepInfo error;
    const HResult hr = host->Invoke(kGetRates, kDispatchMethod, {}, nullptr, &error);
    SetProcessPumpHook({});
    EXPECT_TRUE(released);
    EXPECT_EQ(hr, row.hr);
    EXPECT_EQ(error.description, row.description);
    EXPECT_TRUE(watch.expired());
  }
}

TEST_F(MolvaneEndToEndTest, MissingInputFailsBeforeAnyRequest) {
  ASSERT_EQ(Method(kReset).hr, kSOk);
  const std::string url = fake.ServerUrl();
  ASSERT_EQ(Put(kUSPSServer, Text(std::u16string(url.begin(), url.end()))).hr, kSOk);
  const Outcome rates = Method(kGetRates);
  EXPECT_EQ(rates.hr, MakeHResult(0x800A5072u));
  EXPECT_EQ(rates.error.helpContext, kHelpGetRates);
  EXPECT_EQ(fake.RequestCount(), 0u);
}

TEST_F(MolvaneEndToEndTest, EveryMemberResolvesByItsOwnNames) { testsupport::ExpectMemberTableResolves(*object); }

TEST(MolvaneRegistration, RegistrarWritesEveryKeyAndRemovesThem) {
  RegistryStore store;
  ASSERT_EQ(store.Open(RegistryStore::DefaultPath(), false), kSOk);
  const std::string key = std::string("CLSID\\") + kClsidText;
  for (const char* progId : {"Gantry.Molvane", "Gantry.Molvane.1", "Gantry16.Molvane"}) {
    EXPECT_EQ(store.Value(std::string(progId) + "\\CLSID"), kClsidText) << progId;
    EXPECT_EQ(store.Value(std::string(progId) + "\\CurVer"), "Gantry.Molvane.1") << progId;
  }
  EXPECT_EQ(store.Value(key + "\\ProgID"), "Gantry.Molvane.1");
  EXPECT_EQ(store.Value(key + "\\VersionIndependentProgID"), "Gantry.Molvane");
  EXPECT_EQ(store.Value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(store.Value(key + "\\MiscStatus\\1"), "132497");
  EXPECT_EQ(store.Value(key + "\\TypeLib"), "{37568523-AB4D-4C73-A96F-8D40CAE4A659}");
  EXPECT_EQ(store.Value(key + "\\Version"), "1.0");
  for (const char* empty : {"Programmable", "Control", "Insertable"}) EXPECT_TRUE(store.KeyExists(key + "\\" + empty));
  const auto library = store.Value(key + "\\InprocServer32");
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(store.Value(key + "\\ToolboxBitmap32"), *library + ", 101");

  // Unregistering into a copy of the store removes the class and ProgID keys and keeps the CLSID root.
  const std::string copy = RegisteredMolvane::DataHome() + "/copy-registry";
  std::filesystem::copy_file(RegistryStore::DefaultPath(), copy);
  ASSERT_EQ(RunRegistrar({"-s", "-u", "--store", copy, GANTRY_MOLVANE_LIBRARY}), 0);
  RegistryStore after;
  ASSERT_EQ(after.Open(copy, false), kSOk);
  EXPECT_FALSE(after.KeyExists(key));
  EXPECT_FALSE(after.KeyExists("Gantry.Molvane"));
  EXPECT_FALSE(after.KeyExists("Gantry16.Molvane"));
  EXPECT_TRUE(after.KeyExists("CLSID"));
}

TEST(MolvaneRegistration, CreatesByEveryProgIdAndByClassId) {
  for (const char* name : {"Gantry.Molvane", "Gantry.Molvane.1", "Gantry16.Molvane", kClsidText}) {
    std::shared_ptr<IDispatchLike> object;
    EXPECT_EQ(CreateObject(name, object), kSOk) << name;
    EXPECT_TRUE(std::dynamic_pointer_cast<IControl>(object)) << name;
  }
}

// A build made under umask 002 is registered and created until another user can write its folder.
TEST(MolvaneRegistration, ABuildMadeUnderUmask002IsCreatedUntilAnotherUserCanWriteIt) {
  testsupport::ExpectUmaskTreeCreatedUntilAnotherUserCanWriteIt(
      GANTRY_MOLVANE_LIBRARY, "Gantry.Molvane", GANTRY_REGSVR_PATH);
}

}  // namespace
}  // namespace gantry::molvanetest
