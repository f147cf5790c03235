// GetRates at the component level against the local HTTPS fake: the domestic and the international request
// chosen by the recipient country, the postage providers' refusals and the codes of failing requests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RatesFakeFixture.h"
#include "molvane/RatesCodes.h"
#include "postal/PostalBase.h"

namespace gantry {
namespace {

// Every test starts with canned answers for both the domestic and the international API, so a
// dispatch finds an answer whichever request the component picks.
class GetRatesTest : public ratestest::RatesFakeTest {
 protected:
  void SetUp() override {
    RatesFakeTest::SetUp();
    fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
    fake.AnswerFixture("IntlRateV2", "intlratev2-canada.xml");
  }
  // These are the same sender ZIP, recipient ZIP and weight texts for package 0 in every test that
  // calls this.
  void DescribePackage0() { DescribeDomestic("90210", "10017", "2 lbs 3 oz"); }
};

TEST_F(GetRatesTest, DomesticPackageGetsTheDomesticServices) {
  DescribePackage0();
  ASSERT_EQ(rates.DispatchGetRates(), 0) << rates.LastErrorText();
  EXPECT_EQ(LastRequest().Field("API"), "RateV4");
  // The retail fixture's answer yields 24 services, and its postal zone is 8.
  EXPECT_EQ(rates.GetServiceCount(), 24);
  EXPECT_EQ(rates.CurrentEntry(RatesList::PostalZone), "8");
  EXPECT_FALSE(rates.ServiceAt(0).ServiceTypeDescription.empty());
}

TEST_F(GetRatesTest, InternationalPackageGetsServicesAndCountryNotes) {
  ASSERT_EQ(rates.SetRecipientCountryCode("Canada"), 0);
  rates.PackageAt(0)->PackageWeight = "1 lbs 0 oz";
  ASSERT_EQ(rates.DispatchGetRates(), 0) << rates.LastErrorText();
  EXPECT_EQ(LastRequest().Field("API"), "IntlRateV2");
  // The country goes into the request XML as given, full name included.
  EXPECT_NE(LastRequest().Field("XML").find("<Country>Canada</Country>"), std::string::npos);
  EXPECT_EQ(rates.GetServiceCount(), 5);
  EXPECT_FALSE(rates.CurrentEntry(RatesList::Prohibitions).empty());
}

TEST_F(GetRatesTest, RecipientCountryChoosesTheRequest) {
  struct Row {
    const char* name;
    std::function<void(RatesComponent&)> describe;
    std::string api;
  };
  // Turns MultipleRates on and adds one package per country. For each index, it selects that
  // package and then writes its list entries, and at the end it selects package 0 again. An ASSERT
  // failing here returns from the lambda only.
  const auto multiple = [](RatesComponent& r, std::vector<std::string> countries) {
    r.SetMultipleRates(true);
    ASSERT_EQ(r.SetPackageCount(static_cast<std::int32_t>(countries.size())), 0);
    for (std::size_t i = 0; i < countries.size(); ++i) {
      r.SetServicePackageIndex(static_cast<std::int32_t>(i));
      ASSERT_EQ(r.SetRecipientCountryCode(countries[i]), 0);
      ASSERT_EQ(r.SetSenderZipCode("90210"), 0);
      ASSERT_EQ(r.SetRecipientZipCode("10017"), 0);
      r.PackageAt(static_cast<std::int32_t>(i))->PackageWeight = "1 lbs 2 oz";
    }
    r.SetServicePackageIndex(0);
  };
  // The choice of API depends on the recipient country. An empty entry, US and lowercase "us" all
  // count as domestic. With MultipleRates on, only list entry 0 decides: MX,US goes international,
  // while US,MX and an empty entry 0 stay domestic, even when the address record holds CA.
  const std::vector<Row> rows = {
      {"default US", [](RatesComponent&) {}, "RateV4"},
      {"us in lower case", [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientCountryCode("us"), 0); }, "RateV4"},
      {"empty country", [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientCountryCode(""), 0); }, "RateV4"},
      {"CA", [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientCountryCode("CA"), 0); }, "IntlRateV2"},
      {"Canada", [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientCountryCode("Canada"), 0); }, "IntlRateV2"},
      {"MultipleRates: empty entry 0, whatever the address record holds",
       [&](RatesComponent& r) {
         r.Recipient().SetCountry("CA");
         multiple(r, {"", "MX"});
       },
       "RateV4"},
      {"MultipleRates: MX then US goes abroad for both",
       [&](RatesComponent& r) { multiple(r, {"MX", "US"}); }, "IntlRateV2"},
      {"MultipleRates: US then MX stays at home", [&](RatesComponent& r) { multiple(r, {"US", "MX"}); }, "RateV4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a reset component that is pointed at the fake again.
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    DescribePackage0();
    row.describe(rates);
    // Records are cleared just before the dispatch, so the count below shows that the dispatch
    // sent exactly one request.
    fake.ClearRecords();
    (void)rates.DispatchGetRates();
    ASSERT_EQ(fake.RequestCount(), 1u) << rates.LastErrorText();
    EXPECT_EQ(LastRequest().Field("API"), row.api);
  }
}

TEST_F(GetRatesTest, OtherPostageProvidersAreRefusedAndEarlierResultsStay) {
  struct Row {
    std::int32_t provider;
    std::string text;
  };
  const std::vector<Row> rows = {
      {ppEndicia, "Endicia rate requests are not supported."},
      {ppStamps, "Stamps rate requests are not supported."},
  };
  DescribePackage0();
  // The successful dispatch leaves 24 services, which each refusal below must keep.
  ASSERT_EQ(rates.DispatchGetRates(), 0);
  fake.ClearRecords();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.provider);
    ASSERT_EQ(rates.SetPostageProvider(row.provider), 0);
    // The refusal returns kErrInvalidValue with that provider's own text, and no request is sent.
    EXPECT_EQ(rates.DispatchGetRates(), kErrInvalidValue);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    EXPECT_EQ(rates.GetServiceCount(), 24);
  }
  // Reset keeps the provider, so the refusal stays.
  ASSERT_EQ(rates.ResetComponent(), 0);
  PointAtFake();
  DescribePackage0();
  EXPECT_EQ(rates.DispatchGetRates(), kErrInvalidValue);
  // Reset kept the provider, so this dispatch is refused too, and the fake records no request.
  EXPECT_EQ(fake.RequestCount(), 0u);
}

TEST_F(GetRatesTest, FailingRequestsGiveTheirCodeAndText) {
  struct Row {
    const char* name;
    std::function<void(GetRatesTest&)> describe;
    int code;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"no user ID", [](GetRatesTest& t) { t.rates.Credentials().USPSUserId.clear(); }, kErrMissingInput,
       "UserId is a required property."},
      {"service error", [](GetRatesTest& t) { t.fake.AnswerFixture("RateV4", "error-invalid-xml.xml"); },
       kErrServiceError, "[-2147219067] Invalid XML A name contained an invalid character."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    DescribePackage0();
    row.describe(*this);
    EXPECT_EQ(rates.DispatchGetRates(), row.code);
    // rfind(text, 0) == 0 checks only that the error text starts with the expected text; more text
    // may follow it.
    EXPECT_EQ(rates.LastErrorText().rfind(row.text, 0), 0u) << rates.LastErrorText();
  }
}

TEST_F(GetRatesTest, RatesAndShippingTimeLeaveEachOthersResults) {
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  DescribePackage0();
  ASSERT_EQ(rates.SetRequestedService(stUSPSPriority), 0);
  fake.AnswerFixture("RateV4", "ratev4-multi-package.xml");
  ASSERT_EQ(rates.DispatchGetRates(), 0) << rates.LastErrorText();
  // The service count is kept so the shipping-time request can be shown not to change it.
  const std::int32_t services = rates.GetServiceCount();
  ASSERT_GT(services, 0);
  ASSERT_EQ(rates.RequestShippingTime(), 0) << rates.LastErrorText();
  EXPECT_EQ(rates.Days(), "4");
  // The shipping-time request left the rates results in place.
  EXPECT_EQ(rates.GetServiceCount(), services);
  ASSERT_EQ(rates.DispatchGetRates(), 0);
  // A second rates dispatch leaves the Days value from the shipping-time answer in place.
  EXPECT_EQ(rates.Days(), "4");
}

}  // namespace
}  // namespace gantry
