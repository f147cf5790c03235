// The international rate request: the IntlRateV2Request document, byte for byte, and its post.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RatesFakeFixture.h"
#include "molvane/IntlRateV2.h"
#include "molvane/RatesCodes.h"
#include "postal/RequestWriter.h"

namespace gantry {
namespace {

using ratestest::CrLfLines;

// Bit 38 of the shipment special services; each row that sets it gets
// <CommercialFlag>Y</CommercialFlag> after the Girth and OriginZip lines.
constexpr std::int64_t kCommercial = std::int64_t{1} << 38;

// These tests only build or post the request; the answers served are not examined here.
class IntlRateV2RequestTest : public ratestest::RatesFakeTest {
 protected:
  // Builds the document into a local RequestWriter without posting it. The text is copied out even
  // when the build fails, and the build's code is returned.
  int Build(std::string& document) {
    RequestWriter writer;
    const int rc = BuildIntlRateV2Request(rates, writer);
    document = writer.Text();
    return rc;
  }
};

// One package with the given lines between <Package ID="0"> and </Package>.
std::string OnePackage(std::string_view userId, std::initializer_list<std::string_view> lines) {
  // Every line, the opening and closing tags included, ends in CR LF. The user id goes into the
  // USERID attribute as given, so an empty one gives USERID="".
  return "<IntlRateV2Request USERID=\"" + std::string(userId) + "\">\r\n<Revision>2</Revision>\r\n" +
         "<Package ID=\"0\">\r\n" + CrLfLines(lines, true) + "</Package>\r\n</IntlRateV2Request>\r\n";
}

// Each row resets the component, describes one package and compares the built document byte for
// byte.
TEST_F(IntlRateV2RequestTest, WritesTheDocumentOfOnePackage) {
  struct Row {
    const char* name;
    std::function<void(RatesComponent&)> describe;
    std::string document;
  };
  const std::vector<Row> rows = {
      {"the international program's request for Canada",
       [](RatesComponent& r) {
         r.SetShipmentSpecialServices(kCommercial);
         ASSERT_EQ(r.SetRecipientCountryCode("Canada"), 0);
       },
       OnePackage("TESTUSER", {"<Pounds>2</Pounds>", "<Ounces>3</Ounces>", "<Machinable>TRUE</Machinable>",
                               "<MailType>All</MailType>", "<ValueOfContents></ValueOfContents>",
                               "<Country>Canada</Country>", "<Container></Container>", "<Size>REGULAR</Size>",
                               "<Width></Width>", "<Length></Length>", "<Height></Height>", "<Girth></Girth>",
                               "<CommercialFlag>Y</CommercialFlag>"})},
      {"a two-letter code becomes the country's name",
       [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientCountryCode("gb"), 0); },
       OnePackage("TESTUSER", {"<Pounds>2</Pounds>", "<Ounces>3</Ounces>", "<Machinable>TRUE</Machinable>",
                               "<MailType>All</MailType>", "<ValueOfContents></ValueOfContents>",
                               "<Country>United Kingdom</Country>", "<Container></Container>",
                               "<Size>REGULAR</Size>", "<Width></Width>", "<Length></Length>", "<Height></Height>",
                               "<Girth></Girth>"})},
      {"a name goes unchanged, escaped",
       [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientCountryCode("C\xC3\xB4te d'Ivoire & <Co>"), 0); },
       OnePackage("TESTUSER", {"<Pounds>2</Pounds>", "<Ounces>3</Ounces>", "<Machinable>TRUE</Machinable>",
                               "<MailType>All</MailType>", "<ValueOfContents></ValueOfContents>",
                               "<Country>C&#244;te d&apos;Ivoire &amp; &lt;Co&gt;</Country>",
                               "<Container></Container>", "<Size>REGULAR</Size>", "<Width></Width>",
                               "<Length></Length>", "<Height></Height>", "<Girth></Girth>"})},
      {"nothing is checked",
       [](RatesComponent& r) {
         // An empty user id and a weight of "0.0" still build with code 0. The builder writes 0
         // pounds and 0 ounces, and with no country set after the reset it writes "United States".
         r.Credentials().USPSUserId.clear();
         r.PackageAt(0)->PackageWeight = "0.0";
       },
       OnePackage("", {"<Pounds>0</Pounds>", "<Ounces>0</Ounces>", "<Machinable>TRUE</Machinable>",
                       "<MailType>All</MailType>", "<ValueOfContents></ValueOfContents>",
                       "<Country>United States</Country>", "<Container></Container>", "<Size>REGULAR</Size>",
                       "<Width></Width>", "<Length></Length>", "<Height></Height>", "<Girth></Girth>"})},
      {"every optional element",
       [](RatesComponent& r) {
         // "CA" is written as "Canada". Each setter below adds or fills one element, and the
         // expected list shows their fixed order after Girth: OriginZip, CommercialFlag,
         // ExtraServices, AcceptanceDateTime, DestinationPostalCode.
         ASSERT_EQ(r.SetRecipientCountryCode("CA"), 0);
         PackageRecord& p = *r.PackageAt(0);
         p.PackageType = ptRectangular;
         p.PackageSize = psLarge;
         p.WidthText = "10.5";
         p.Length = 15;
         p.Height = 4;
         p.GirthText = "29";
         // Machinable false writes FALSE, where the default after a reset writes TRUE.
         ASSERT_EQ(r.SetMachinable(false), 0);
         ASSERT_EQ(r.SetTotalValue("95.75"), 0);
         ASSERT_EQ(r.SetCurrentEntry(RatesList::IntlOriginZip, "90210"), 0);
         ASSERT_EQ(r.SetCurrentEntry(RatesList::RatesSpecialServices, "20"), 0);
         ASSERT_EQ(r.SetCurrentEntry(RatesList::IntlAcceptanceDateTime, "2026-12-15T13:15:00-06:00"), 0);
         ASSERT_EQ(r.SetCurrentEntry(RatesList::IntlDestinationPostalCode, "K1A 0B1"), 0);
         r.SetShipmentSpecialServices(kCommercial);
       },
       OnePackage("TESTUSER", {"<Pounds>2</Pounds>", "<Ounces>3</Ounces>", "<Machinable>FALSE</Machinable>",
                               "<MailType>All</MailType>", "<ValueOfContents>95.75</ValueOfContents>",
                               "<Country>Canada</Country>", "<Container>RECTANGULAR</Container>",
                               "<Size>LARGE</Size>", "<Width>10.5</Width>", "<Length>15</Length>",
                               "<Height>4</Height>", "<Girth>29</Girth>", "<OriginZip>90210</OriginZip>",
                               "<CommercialFlag>Y</CommercialFlag>", "<ExtraServices>",
                               "<ExtraService>0</ExtraService>", "<ExtraService>1</ExtraService>",
                               "</ExtraServices>", "<AcceptanceDateTime>2026-12-15T13:15:00-06:00</AcceptanceDateTime>",
                               "<DestinationPostalCode>K1A 0B1</DestinationPostalCode>"})},
      {"flat rate envelope, oversize",
       [](RatesComponent& r) {
         ASSERT_EQ(r.SetRecipientCountryCode("MX"), 0);
         r.PackageAt(0)->PackageType = ptFlatRateEnvelope;
         // psOversize is written as Size LARGE, and the flat rate envelope gives MailType Envelope
         // with Container NONRECTANGULAR.
         r.PackageAt(0)->PackageSize = psOversize;
       },
       OnePackage("TESTUSER", {"<Pounds>2</Pounds>", "<Ounces>3</Ounces>", "<Machinable>TRUE</Machinable>",
                               "<MailType>Envelope</MailType>", "<ValueOfContents></ValueOfContents>",
                               "<Country>Mexico</Country>", "<Container>NONRECTANGULAR</Container>",
                               "<Size>LARGE</Size>", "<Width></Width>", "<Length></Length>", "<Height></Height>",
                               "<Girth></Girth>"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Reset clears the previous row's settings and restores the default server, so PointAtFake
    // must follow it. The weight is then set again before the row's own settings.
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    rates.PackageAt(0)->PackageWeight = "2 lbs 3 oz";
    row.describe(rates);
    std::string document;
    ASSERT_EQ(Build(document), 0) << rates.LastErrorText();
    EXPECT_EQ(document, row.document);
  }
}

TEST_F(IntlRateV2RequestTest, SendsEveryPackageInOneDocument) {
  // The served answer fails, so the request's return value is ignored; only the document the fake
  // received is checked.
  fake.AnswerFixture("IntlRateV2", "intlratev2-package-error.xml");
  rates.SetMultipleRates(true);
  ASSERT_EQ(rates.SetPackageCount(2), 0);
  const char* countries[] = {"MX", "CA"};
  for (std::int32_t i = 0; i < 2; ++i) {
    // The index picks the package whose country and machinable flag the following setters write.
    rates.SetServicePackageIndex(i);
    ASSERT_EQ(rates.SetRecipientCountryCode(countries[i]), 0);
    ASSERT_EQ(rates.SetMachinable(true), 0);
    // Package i weighs i + 1 pounds, so the two package blocks differ in Pounds as well as
    // Country.
    rates.PackageAt(i)->PackageWeight = std::to_string(i + 1) + " lbs 0 oz";
  }
  (void)RequestIntlRateV2(rates);
  // packageLines holds the lines shared by both packages between Ounces and Country; tail holds
  // those after Country.
  const std::string packageLines = "<Machinable>TRUE</Machinable>\r\n<MailType>All</MailType>\r\n"
                                   "<ValueOfContents></ValueOfContents>\r\n";
  const std::string tail = "<Container></Container>\r\n<Size>REGULAR</Size>\r\n<Width></Width>\r\n"
                           "<Length></Length>\r\n<Height></Height>\r\n<Girth></Girth>\r\n</Package>\r\n";
  const std::string expected = "<IntlRateV2Request USERID=\"TESTUSER\">\r\n<Revision>2</Revision>\r\n"
                               "<Package ID=\"0\">\r\n<Pounds>1</Pounds>\r\n<Ounces>0</Ounces>\r\n" +
                               packageLines + "<Country>Mexico</Country>\r\n" + tail +
                               "<Package ID=\"1\">\r\n<Pounds>2</Pounds>\r\n<Ounces>0</Ounces>\r\n" + packageLines +
                               "<Country>Canada</Country>\r\n" + tail + "</IntlRateV2Request>\r\n";
  const auto requests = fake.Requests();
  // Both packages go in a single post, carried in its API and XML form fields.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Field("API"), "IntlRateV2");
  EXPECT_EQ(requests[0].Field("XML"), expected);
}

// The server URL gets the user info "webuser:secret" spliced in after the scheme's "//". The first
// post carries no PASSWORD attribute; the second one does.
TEST_F(IntlRateV2RequestTest, SendsThePasswordOnlyWhileTheClientHoldsOneFromTheUrl) {
  fake.AnswerFixture("IntlRateV2", "intlratev2-canada.xml");
  rates.Credentials().USPSPassword = "s&cret";
  std::string url = fake.ServerUrl();
  url.insert(url.find("//") + 2, "webuser:secret@");
  rates.Credentials().USPSServer = url;
  ASSERT_EQ(RequestIntlRateV2(rates), 0) << rates.LastErrorText();
  EXPECT_EQ(LastXml().find("PASSWORD"), std::string::npos);
  ASSERT_EQ(RequestIntlRateV2(rates), 0) << rates.LastErrorText();
  // rfind with position 0 tests that the document starts with this line, and the password's "&" is
  // escaped as "&amp;".
  EXPECT_EQ(LastXml().rfind("<IntlRateV2Request USERID=\"TESTUSER\" PASSWORD=\"s&amp;cret\">\r\n", 0), 0u)
      << LastXml();
}

}  // namespace
}  // namespace gantry
