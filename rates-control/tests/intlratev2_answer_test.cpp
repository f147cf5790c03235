// The international rate answer, served by the local HTTPS fake: country notes, services and their prices, and
// the state a failure leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RatesFakeFixture.h"
#include "molvane/IntlRateV2.h"
#include "molvane/RateV4Request.h"
#include "molvane/RatesAnswerRoot.h"
#include "molvane/RatesCodes.h"

namespace gantry {
namespace {

// Each test starts from one package to Canada weighing "2 lbs 3 oz". The helpers below queue an
// answer on the fake for the "IntlRateV2" API, then run the request against the shared `rates`
// component.
class IntlRateV2AnswerTest : public ratestest::RatesFakeTest {
 protected:
  // The base SetUp runs first because the country and weight are written into the component it
  // prepares. An ASSERT failing here ends SetUp, and gtest then skips the test body.
  void SetUp() override {
    RatesFakeTest::SetUp();
    ASSERT_EQ(rates.SetRecipientCountryCode("Canada"), 0);
    rates.PackageAt(0)->PackageWeight = "2 lbs 3 oz";
  }
  // Queues the named fixture file as the fake's answer and returns the request's code: 0 on
  // success, or an error code such as 527 with the text left in LastErrorText.
  int Request(std::string_view fixture) {
    fake.AnswerFixture("IntlRateV2", fixture);
    return RequestIntlRateV2(rates);
  }
  // Same as Request, but serves the given body as written, for answers too small or too large to
  // keep as fixtures.
  int RequestInline(std::string body) {
    fake.Answer("IntlRateV2", std::move(body));
    return RequestIntlRateV2(rates);
  }
  // The text of `element` in the fixture, as the reader gives it: blanks next to the tags dropped.
  std::string FixtureText(std::string_view fixture, std::string_view element) {
    const std::string text = fake.Fixture(fixture);
    const std::string open = "<" + std::string(element) + ">";
    // Only the first occurrence of the element is read, and begin points just past its opening
    // tag.
    const std::size_t begin = text.find(open) + open.size();
    // The length runs from begin up to the first closing tag, so the value is everything between
    // the two tags.
    std::string value = text.substr(begin, text.find("</" + std::string(element) + ">") - begin);
    // Trailing spaces, tabs, CR and LF are popped one at a time, so "Sample\r\n  " becomes
    // "Sample"; leading blanks are kept.
    while (!value.empty() && std::string_view(" \t\r\n").find(value.back()) != std::string_view::npos) {
      value.pop_back();
    }
    return value;
  }
};

TEST_F(IntlRateV2AnswerTest, CanadaAnswerFillsNotesAndServices) {
  ASSERT_EQ(Request("intlratev2-canada.xml"), 0) << rates.LastErrorText();
  // A one-package answer leaves the service package index on package 0.
  EXPECT_EQ(rates.ServicePackageIndex(), 0);
  // Each note list is paired with its element in the fixture; ExpressMailInfo is filled from the
  // element named "ExpressMail".
  const std::vector<std::pair<RatesList, const char*>> notes = {
      {RatesList::Restrictions, "Restrictions"}, {RatesList::Prohibitions, "Prohibitions"},
      {RatesList::Observations, "Observations"}, {RatesList::CustomsForms, "CustomsForms"},
      {RatesList::ExpressMailInfo, "ExpressMail"}, {RatesList::AreasServed, "AreasServed"},
  };
  for (const auto& [list, element] : notes) {
    // Comparing with the fixture text rather than a literal ties the check to the served file. The
    // empty test that follows stops the comparison from passing when the element and the entry are
    // both empty.
    EXPECT_EQ(rates.CurrentEntry(list), FixtureText("intlratev2-canada.xml", element)) << element;
    EXPECT_FALSE(rates.CurrentEntry(list).empty()) << element;
  }
  // Later tests check this same literal to see that the Canada results are still in place after a
  // failed request.
  EXPECT_EQ(rates.CurrentEntry(RatesList::AreasServed), "Please reference Express Mail for Areas Served.");

  // Services are stored in answer order; the first is Global Express Guaranteed, whose fields are
  // checked one by one.
  ASSERT_EQ(rates.GetServiceCount(), 5);
  const ServiceRecord& gxg = rates.ServiceAt(0);
  EXPECT_EQ(gxg.ServiceListNetCharge, "88.00");
  EXPECT_EQ(gxg.CommercialRate, "77.44");
  EXPECT_EQ(gxg.ServiceCommitments, "1 - 3 business days");
  // International descriptions stay as the reader returns them.
  EXPECT_EQ(gxg.ServiceTypeDescription, "Global Express Guaranteed&lt;sup&gt;&amp;reg;&lt;/sup&gt; (GXG)**");
  // The inch marks stay as plain double quotes in the stored text.
  EXPECT_EQ(gxg.ServiceMaxDimensions,
            "Max. length 46\", width 35\", height 46\" and max. length plus girth combined 108\"");
  EXPECT_EQ(gxg.ServiceMaxWeight, "70");
  EXPECT_EQ(gxg.ServicePackagingType, "Package");
  EXPECT_EQ(gxg.ServiceClassId, 0);
  // The expected ServiceType of each service in answer order; the first two services both map to
  // stUSPSGlobalExpress.
  const std::vector<std::int32_t> types = {stUSPSGlobalExpress, stUSPSGlobalExpress,
                                           stUSPSExpressMailInternational, stUSPSPriorityMailInternational,
                                           stUSPSFirstClassMailInternational};
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(rates.ServiceAt(i).ServiceType, types[i]) << i;
  EXPECT_EQ(rates.ServiceAt(3).ServiceIndemnityCoverage, "86.64");
  EXPECT_EQ(rates.ServiceAt(4).ServiceListNetCharge, "17.95");
  EXPECT_EQ(rates.ServiceAt(4).CommercialRate, "0.00");
  // As with the first service, the entity text in the description is kept as served rather than
  // turned into markup.
  EXPECT_EQ(rates.ServiceAt(4).ServiceTypeDescription,
            "First-Class Package International Service&lt;sup&gt;&#8482;&lt;/sup&gt;**");
}

// Only a Service whose first attribute is ID in capitals gets a service type. Here ID="2" maps to
// stUSPSPriorityMailInternational. A lower-case id, no attribute, or ID after another attribute
// each leave stUnspecified, yet all four services are still stored.
TEST_F(IntlRateV2AnswerTest, ServiceIdMustBeTheFirstAttributeInCapitals) {
  ASSERT_EQ(RequestInline("<IntlRateV2Response><Package ID=\"0\">"
                          "<Service ID=\"2\"><Postage>1</Postage><CommercialPostage/></Service>"
                          "<Service id=\"2\"><Postage>2</Postage></Service>"
                          "<Service><Postage>3</Postage></Service>"
                          "<Service Kind=\"x\" ID=\"2\"><Postage>4</Postage>"
                          "<SvcDescription>a &amp;lt; b</SvcDescription><Insurance>1.10</Insurance>"
                          "<InsComment>SERVICE</InsComment></Service>"
                          "</Package></IntlRateV2Response>"),
            0)
      << rates.LastErrorText();
  ASSERT_EQ(rates.GetServiceCount(), 4);
  EXPECT_EQ(rates.ServiceAt(0).ServiceType, stUSPSPriorityMailInternational);
  // An empty CommercialPostage element reads as "0.00".
  EXPECT_EQ(rates.ServiceAt(0).CommercialRate, "0.00");
  for (std::int32_t i = 1; i < 4; ++i) EXPECT_EQ(rates.ServiceAt(i).ServiceType, stUnspecified) << i;
  // The body's "a &amp;lt; b" is decoded once by the reader to "a &lt; b" and not again.
  EXPECT_EQ(rates.ServiceAt(3).ServiceTypeDescription, "a &lt; b");
  EXPECT_EQ(rates.ServiceAt(3).ServiceInsuranceCost, "1.10");
  EXPECT_EQ(rates.ServiceAt(3).ServiceInsuranceComment, "SERVICE");
  // The package has no Prohibitions element, so that note reads empty.
  EXPECT_EQ(rates.CurrentEntry(RatesList::Prohibitions), "");
}

// Two packages to "AL" at 2 oz each, answered by a fixture that, as the checks below show, fails
// at package 1 after package 0 has been read.
TEST_F(IntlRateV2AnswerTest, PackageErrorLeavesThePackagesBefore) {
  rates.SetMultipleRates(true);
  ASSERT_EQ(rates.SetPackageCount(2), 0);
  for (std::int32_t i = 0; i < 2; ++i) {
    // The index picks the package that the following country setter writes, so each package
    // carries its own country.
    rates.SetServicePackageIndex(i);
    ASSERT_EQ(rates.SetRecipientCountryCode("AL"), 0);
    rates.PackageAt(i)->PackageWeight = "0 lbs 2 oz";
  }
  rates.SetServicePackageIndex(0);
  // The failure returns 527, with the service's error number in brackets ahead of its text in
  // LastErrorText.
  EXPECT_EQ(Request("intlratev2-package-error.xml"), 527);
  EXPECT_EQ(rates.LastErrorText(), "[-2147218040] Invalid International Mail Type");
  // The read stops with the index on package 1, the failing one, which holds no services and no
  // notes.
  EXPECT_EQ(rates.ServicePackageIndex(), 1);
  EXPECT_EQ(rates.GetServiceCount(), 0);
  EXPECT_EQ(rates.CurrentEntry(RatesList::Prohibitions), "");
  // Moving back to package 0 shows what was read before the error: its Prohibitions note, one
  // First-Class service and that service's fields.
  rates.SetServicePackageIndex(0);
  EXPECT_EQ(rates.CurrentEntry(RatesList::Prohibitions), "Sample");
  ASSERT_EQ(rates.GetServiceCount(), 1);
  EXPECT_EQ(rates.ServiceAt(0).ServiceType, stUSPSFirstClassMailInternational);
  EXPECT_EQ(rates.ServiceAt(0).ServiceListNetCharge, "1.15");
  EXPECT_EQ(rates.ServiceAt(0).ServiceInsuranceComment, "SERVICE");
  EXPECT_EQ(rates.ServiceAt(0).ServiceMaxDimensions, "Maximum size 6\" length x 4-1/4\" height");
}

// Each row first loads the Canada answer, then serves a body that is refused before any of it is
// stored. It checks the code, the text and that the previous results are unchanged.
TEST_F(IntlRateV2AnswerTest, FailuresBeforeTheAnswerIsReadKeepEverything) {
  struct Row {
    const char* name;
    std::string body;
    int code;
    std::string text;
  };
  // A root Error element gives the service's code 527. A foreign root element gives
  // kErrUnexpectedAnswer. 32768 services in one package, one more than a list holds, give
  // kErrTooManyEntries.
  const std::vector<Row> rows = {
      {"root Error", fake.Fixture("error-toplevel-intl-mail-type.xml"), 527,
       "[-2147218040] Invalid International Mail Type"},
      {"proxy page", "<?xml version=\"1.0\"?><ProxyError><Reason>denied</Reason></ProxyError>",
       kErrUnexpectedAnswer,
       "Unexpected answer from the postal service: its root element is \"ProxyError\" instead of "
       "\"IntlRateV2Response\"."},
      {"more services than a list keeps", "<IntlRateV2Response><Package ID=\"0\">" +
       ratestest::Repeated("<Service ID=\"1\"/>", 32768) + "</Package></IntlRateV2Response>", kErrTooManyEntries,
       "Too many services in the answer: 32768, more than the 32767 a list can hold."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Loading Canada again for every row keeps each row independent of what the row before it
    // left.
    ASSERT_EQ(Request("intlratev2-canada.xml"), 0) << rates.LastErrorText();
    EXPECT_EQ(RequestInline(row.body), row.code);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    // Still five services and the Canada AreasServed text, so the refused answer cleared nothing.
    EXPECT_EQ(rates.GetServiceCount(), 5);
    EXPECT_EQ(rates.CurrentEntry(RatesList::AreasServed), "Please reference Express Mail for Areas Served.");
  }
}

// The services of all packages together fit one list: an answer of the most packages a request carries, each within
// a list but all together past it, is refused before anything is read, and the previous results stay readable.
TEST_F(IntlRateV2AnswerTest, ServicesOfAllPackagesTogetherFitAList) {
  constexpr std::int32_t kPackages = 25;
  // The Canada results are loaded while there is one package, so the refusals below can be seen to
  // leave them in place.
  ASSERT_EQ(Request("intlratev2-canada.xml"), 0) << rates.LastErrorText();
  rates.SetMultipleRates(true);
  ASSERT_EQ(rates.SetPackageCount(kPackages), 0);
  // Builds an answer of kPackages packages. Package k gets the note "P" and services(k) copies of
  // a one-service element.
  const auto packages = [](auto services) {
    std::string answer = "<IntlRateV2Response>";
    for (std::int32_t k = 0; k < kPackages; ++k) {
      answer += "<Package ID=\"" + std::to_string(k) + "\"><Prohibitions>P</Prohibitions>" +
                ratestest::Repeated("<Service ID=\"1\"><Postage>1.00</Postage></Service>", services(k)) +
                "</Package>";
    }
    return answer + "</IntlRateV2Response>";
  };
  struct Row {
    const char* name;
    std::string body;
    std::string text;
  };
  // Row one: package 0 gets 1 + 32767 − 24·1311 = 1304 services and the other 24 get 1311 each, so
  // 1304 + 31464 = 32768 in all, one past a list while every package stays within it. Row two: 25
  // packages of 32767 empty services each, 25·32767 = 819175.
  const std::vector<Row> rows = {
      {"one service past a list in all",
       packages([](std::int32_t k) { return k == 0 ? 1 + 32767 - 24 * 1311 : 1311; }),
       "Too many services in the answer: 32768, more than the 32767 a list can hold."},
      {"a list of tiny services in every package",
       "<IntlRateV2Response>" +
           ratestest::Repeated("<Package ID=\"0\">" + ratestest::Repeated("<Service/>", 32767) + "</Package>",
                               kPackages) +
           "</IntlRateV2Response>",
       "Too many services in the answer: 819175, more than the 32767 a list can hold."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows are refused with the same code, and the text gives the total over all packages.
    EXPECT_EQ(RequestInline(row.body), kErrTooManyEntries);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    // Package 0 holds the Canada results; reading them there shows the refused answers stored
    // nothing.
    rates.SetServicePackageIndex(0);
    EXPECT_EQ(rates.GetServiceCount(), 5);
    EXPECT_EQ(rates.CurrentEntry(RatesList::AreasServed), "Please reference Express Mail for Areas Served.");
  }
  // All packages together may hold as many services as a list.
  ASSERT_EQ(RequestInline(packages([](std::int32_t k) { return k == 0 ? 32767 - 24 * 1311 : 1311; })), 0)
      << rates.LastErrorText();
  // With 1303 services in package 0 the total is exactly 32767, so the answer is accepted. The
  // last package, 24, holds its 1311 services and its note.
  rates.SetServicePackageIndex(24);
  EXPECT_EQ(rates.GetServiceCount(), 1311);
  EXPECT_EQ(rates.CurrentEntry(RatesList::Prohibitions), "P");
}

// A domestic RateV4 request from 90210 to 10017 runs first, then the Canada request. The
// international answer replaces the services but leaves the fields it does not carry.
TEST_F(IntlRateV2AnswerTest, LeavesTheDomesticResultsItDoesNotCover) {
  ASSERT_EQ(rates.SetRecipientCountryCode("US"), 0);
  ASSERT_EQ(rates.SetSenderZipCode("90210"), 0);
  ASSERT_EQ(rates.SetRecipientZipCode("10017"), 0);
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  ASSERT_EQ(RequestRateV4(rates), 0) << rates.LastErrorText();
  ASSERT_EQ(rates.SetRecipientCountryCode("Canada"), 0);
  ASSERT_EQ(Request("intlratev2-canada.xml"), 0) << rates.LastErrorText();
  // The zone, the package weight "0 lbs 8 oz" that took the place of the SetUp weight, and the
  // empty restriction list of package 0 stay as the RateV4 exchange left them. The service count
  // is the Canada answer's five.
  EXPECT_EQ(rates.CurrentEntry(RatesList::PostalZone), "8");
  EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "0 lbs 8 oz");
  EXPECT_EQ(rates.RestrictionListAt(0)->Count(), 0);
  EXPECT_EQ(rates.GetServiceCount(), 5);
}

}  // namespace
}  // namespace gantry
