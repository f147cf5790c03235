// The domestic rate request: input checks and the RateV4Request document, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RatesFakeFixture.h"
#include "molvane/RateV4Request.h"
#include "molvane/RatesCodes.h"
#include "postal/RequestWriter.h"

namespace gantry {
namespace {

using ratestest::CrLfLines;

// Single-bit mask (bit 38) passed to SetShipmentSpecialServices. The rows that set it expect the
// service name to take its COMMERCIAL form, as in PRIORITY COMMERCIAL, FIRST CLASS COMMERCIAL and
// EXPRESS COMMERCIAL.
constexpr std::int64_t kCommercial = std::int64_t{1} << 38;

class RateV4RequestTest : public ratestest::RatesFakeTest {
 protected:
  // Writes into a fresh RequestWriter and copies its text out whatever the return code is. The
  // result is BuildRateV4Request's own code, which every test here expects to be 0.
  int Build(std::string& document) {
    RequestWriter writer;
    const int rc = BuildRateV4Request(rates, writer);
    document = writer.Text();
    return rc;
  }
};

// One package from Service to Size and Machinable, no dimensions and no special services.
std::string SimpleDocument(std::string_view service, std::string_view container, std::string_view size) {
  // The first two CrLfLines calls pass true and are followed directly by another element, so true
  // ends the block with CRLF. The last call passes false, matching documents that end at
  // </RateV4Request> with no line break.
  std::string doc = CrLfLines({"<RateV4Request USERID=\"TESTUSER\">", "<Revision>2</Revision>", "<Package ID=\"0\">"},
                              true);
  doc += "<Service>" + std::string(service) + "</Service>\r\n";
  doc += CrLfLines({"<ZipOrigination>90210</ZipOrigination>", "<ZipDestination>10017</ZipDestination>",
                    "<Pounds>2</Pounds>", "<Ounces>3</Ounces>"},
                   true);
  doc += "<Container>" + std::string(container) + "</Container>\r\n";
  doc += "<Size>" + std::string(size) + "</Size>\r\n";
  doc += CrLfLines({"<Machinable>TRUE</Machinable>", "</Package>", "</RateV4Request>"}, false);
  return doc;
}

// Every row starts from the same domestic package (90210 to 10017, 2 lbs 3 oz) and changes only
// what its lambda sets. Its expected document therefore differs from SimpleDocument only in the
// elements that row touches.
TEST_F(RateV4RequestTest, WritesTheDocumentOfOnePackage) {
  struct Row {
    const char* name;
    std::function<void(RatesComponent&)> describe;
    std::string document;
  };
  // The header, zips and end strings are the fixed parts shared by rows that add or drop elements
  // and so cannot use SimpleDocument.
  const auto header = [](std::string_view userId) {
    return "<RateV4Request USERID=\"" + std::string(userId) + "\">\r\n<Revision>2</Revision>\r\n<Package ID=\"0\">\r\n";
  };
  const std::string zips = "<ZipOrigination>90210</ZipOrigination>\r\n<ZipDestination>10017</ZipDestination>\r\n";
  const std::string end = "<Machinable>TRUE</Machinable>\r\n</Package>\r\n</RateV4Request>";
  const std::vector<Row> rows = {
      {"all services, list prices", [](RatesComponent&) {}, SimpleDocument("ALL", "", "REGULAR")},
      {"priority, commercial, large, with dimensions",
       [](RatesComponent& r) {
         // An ASSERT inside a lambda returns only from the lambda; the failure is still recorded
         // and reported under the row's SCOPED_TRACE.
         ASSERT_EQ(r.SetRequestedService(stUSPSPriority), 0);
         r.SetShipmentSpecialServices(kCommercial);
         PackageRecord& p = *r.PackageAt(0);
         p.PackageSize = psLarge;
         p.PackageType = ptNonRectangular;
         // Length and Girth have no text here, so their numbers 15 and 40 are written, while
         // Height comes from its text alone. The dimensions follow Size in the order Width,
         // Length, Height, Girth.
         p.WidthText = "10.5";
         p.Width = 7;  // the text wins
         p.Length = 15;
         p.HeightText = "10";
         p.Girth = 40;
       },
       header("TESTUSER") + "<Service>PRIORITY COMMERCIAL</Service>\r\n" + zips +
           "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container>NONRECTANGULAR</Container>\r\n"
           "<Size>LARGE</Size>\r\n<Width>10.5</Width>\r\n<Length>15</Length>\r\n<Height>10</Height>\r\n"
           "<Girth>40</Girth>\r\n" + end},
      {"priority, large, girth only",
       [](RatesComponent& r) {
         // GirthText alone is enough for a large Priority package. Compare the row in
         // RefusesMissingInputsInTheirOrder where large Priority with no dimension at all is
         // refused.
         ASSERT_EQ(r.SetRequestedService(stUSPSPriority), 0);
         r.PackageAt(0)->PackageSize = psLarge;
         r.PackageAt(0)->GirthText = "40";
       },
       header("TESTUSER") + "<Service>PRIORITY</Service>\r\n" + zips +
           "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container></Container>\r\n<Size>LARGE</Size>\r\n"
           "<Girth>40</Girth>\r\n" + end},
      {"express, oversize, no dimensions needed",
       [](RatesComponent& r) {
         // psOversize is written as Size LARGE, and Express needs no dimensions for it, unlike
         // Priority.
         ASSERT_EQ(r.SetRequestedService(stUSPSExpress), 0);
         r.PackageAt(0)->PackageSize = psOversize;
       },
       SimpleDocument("EXPRESS", "", "LARGE")},
      {"first-class letter",
       [](RatesComponent& r) {
         // First-class rows add FirstClassMailType right after Service: LETTER for ptLetter,
         // PARCEL for ptYourPackaging, FLAT for ptLargeEnvelope, and an empty element when no type
         // is set. The other services' rows write no such element.
         ASSERT_EQ(r.SetRequestedService(stUSPSFirstClass), 0);
         r.PackageAt(0)->PackageType = ptLetter;
       },
       header("TESTUSER") + "<Service>FIRST CLASS</Service>\r\n<FirstClassMailType>LETTER</FirstClassMailType>\r\n" +
           zips + "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container></Container>\r\n<Size>REGULAR</Size>\r\n" +
           end},
      {"first-class without a mail type",
       [](RatesComponent& r) { ASSERT_EQ(r.SetRequestedService(stUSPSFirstClass), 0); },
       header("TESTUSER") + "<Service>FIRST CLASS</Service>\r\n<FirstClassMailType></FirstClassMailType>\r\n" +
           zips + "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container></Container>\r\n<Size>REGULAR</Size>\r\n" +
           end},
      {"first-class commercial parcel",
       [](RatesComponent& r) {
         ASSERT_EQ(r.SetRequestedService(stUSPSFirstClass), 0);
         r.SetShipmentSpecialServices(kCommercial);
         // ptYourPackaging also sets Container to VARIABLE, while the letter and flat rows leave
         // Container empty.
         r.PackageAt(0)->PackageType = ptYourPackaging;
       },
       header("TESTUSER") +
           "<Service>FIRST CLASS COMMERCIAL</Service>\r\n<FirstClassMailType>PARCEL</FirstClassMailType>\r\n" +
           zips + "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container>VARIABLE</Container>\r\n" +
           "<Size>REGULAR</Size>\r\n" + end},
      {"first-class flat, commercial off",
       [](RatesComponent& r) {
         ASSERT_EQ(r.SetRequestedService(stUSPSFirstClass), 0);
         r.PackageAt(0)->PackageType = ptLargeEnvelope;
       },
       header("TESTUSER") + "<Service>FIRST CLASS</Service>\r\n<FirstClassMailType>FLAT</FirstClassMailType>\r\n" +
           zips + "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container></Container>\r\n<Size>REGULAR</Size>\r\n" +
           end},
      {"express flat rate envelope, commercial",
       [](RatesComponent& r) {
         ASSERT_EQ(r.SetRequestedService(stUSPSExpress), 0);
         r.SetShipmentSpecialServices(kCommercial);
         // A flat rate envelope keeps Size REGULAR with no dimensions, so SimpleDocument fits this
         // row.
         r.PackageAt(0)->PackageType = ptFlatRateEnvelope;
       },
       SimpleDocument("EXPRESS COMMERCIAL", "FLAT RATE ENVELOPE", "REGULAR")},
      {"special services and not machinable",
       [](RatesComponent& r) {
         // The single list entry "70" expands into the three SpecialService elements shown, placed
         // between Size and Machinable. SetMachinable(false) turns the closing flag to FALSE.
         ASSERT_EQ(r.List(RatesList::RatesSpecialServices).Set(0, "70"), 0);
         ASSERT_EQ(r.SetMachinable(false), 0);
       },
       header("TESTUSER") + "<Service>ALL</Service>\r\n" + zips +
           "<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n<Container></Container>\r\n<Size>REGULAR</Size>\r\n"
           "<SpecialServices>\r\n<SpecialService>101</SpecialService>\r\n<SpecialService>103</SpecialService>\r\n"
           "<SpecialService>107</SpecialService>\r\n</SpecialServices>\r\n"
           "<Machinable>FALSE</Machinable>\r\n</Package>\r\n</RateV4Request>"},
      {"structure characters and non-ASCII text are escaped",
       [](RatesComponent& r) {
         // The quote, ampersand, angle brackets and apostrophe in the user ID are written as
         // entity references inside the USERID attribute.
         r.Credentials().USPSUserId = "a\"b&c<d>'";
         // Markup inside a ZIP code stays text: its angle brackets are escaped, so no extra Pounds
         // element appears and the weight stays 2 lbs 3 oz.
         ASSERT_EQ(r.SetSenderZipCode("90210</ZipOrigination><Pounds>99"), 0);
         // The non-ASCII UTF-8 bytes come out as decimal numeric character references, one per
         // character, as the expected row shows.
         ASSERT_EQ(r.SetRecipientZipCode("Z\xC3\xBCrich \xE2\x84\xA2"), 0);
       },
       "<RateV4Request USERID=\"a&quot;b&amp;c&lt;d&gt;&apos;\">\r\n<Revision>2</Revision>\r\n<Package ID=\"0\">\r\n"
       "<Service>ALL</Service>\r\n<ZipOrigination>90210&lt;/ZipOrigination&gt;&lt;Pounds&gt;99</ZipOrigination>\r\n"
       "<ZipDestination>Z&#252;rich &#8482;</ZipDestination>\r\n<Pounds>2</Pounds>\r\n<Ounces>3</Ounces>\r\n"
       "<Container></Container>\r\n<Size>REGULAR</Size>\r\n" + end},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The reset keeps one row's settings from reaching the next. PointAtFake and DescribeDomestic
    // then rebuild the common starting point before the row's own changes.
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    DescribeDomestic("90210", "10017", "2 lbs 3 oz");
    row.describe(rates);
    std::string document;
    // The error text is streamed only when the build fails, so the message names the check that
    // refused the row.
    ASSERT_EQ(Build(document), 0) << rates.LastErrorText();
    EXPECT_EQ(document, row.document);
  }
}

// No reset between rows: each row sets both PackageType and PackageSize on package 0, overwriting
// the previous row. Size follows PackageSize except that psOversize is written as LARGE and
// psIrregular as REGULAR. ptBox writes an empty Container, like ptNone.
TEST_F(RateV4RequestTest, SendsEachContainerAndSizeByItsName) {
  struct Row {
    std::int32_t type;
    std::int32_t size;
    const char* container;
    const char* sizeName;
  };
  const std::vector<Row> rows = {
      {ptNone, psRegular, "", "REGULAR"},
      {ptFlatRateEnvelope, psRegular, "FLAT RATE ENVELOPE", "REGULAR"},
      {ptFlatRateLegalEnvelope, psRegular, "LEGAL FLAT RATE ENVELOPE", "REGULAR"},
      {ptFlatRatePaddedEnvelope, psRegular, "PADDED FLAT RATE ENVELOPE", "REGULAR"},
      {ptFlatRateGiftCardEnvelope, psRegular, "GIFT CARD FLAT RATE ENVELOPE", "REGULAR"},
      {ptFlatRateWindowEnvelope, psRegular, "WINDOW FLAT RATE ENVELOPE", "REGULAR"},
      {ptSmallFlatRateEnvelope, psRegular, "SM FLAT RATE ENVELOPE", "REGULAR"},
      {ptFlatRateBox, psRegular, "FLAT RATE BOX", "REGULAR"},
      {ptSmallFlatRateBox, psRegular, "SM FLAT RATE BOX", "REGULAR"},
      {ptMediumFlatRateBox, psRegular, "MD FLAT RATE BOX", "REGULAR"},
      {ptLargeFlatRateBox, psRegular, "LG FLAT RATE BOX", "REGULAR"},
      {ptRegionalRateBoxA, psRegular, "REGIONALRATEBOXA", "REGULAR"},
      {ptRegionalRateBoxB, psRegular, "REGIONALRATEBOXB", "REGULAR"},
      {ptRegionalRateBoxC, psRegular, "REGIONALRATEBOXC", "REGULAR"},
      {ptRectangular, psLarge, "RECTANGULAR", "LARGE"},
      {ptNonRectangular, psOversize, "NONRECTANGULAR", "LARGE"},
      {ptYourPackaging, psIrregular, "VARIABLE", "REGULAR"},
      {ptBox, psRegular, "", "REGULAR"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.container);
    DescribeDomestic("90210", "10017", "2 lbs 3 oz");
    rates.PackageAt(0)->PackageType = row.type;
    rates.PackageAt(0)->PackageSize = row.size;
    std::string document;
    ASSERT_EQ(Build(document), 0) << rates.LastErrorText();
    EXPECT_EQ(document, SimpleDocument("ALL", row.container, row.sizeName));
  }
}

// The rows expect the weight totalled in ounces and split by 16. "34" gives 2 lbs 2 oz, and "1 lbs
// 20 oz" is 36 oz, giving 2 and 4. "-5" gives 0 and -5 because the division truncates toward zero,
// and the unspaced "2lbs 3oz" is read as 2 ounces only.
TEST_F(RateV4RequestTest, SplitsTheBillableWeightIntoPoundsAndOunces) {
  struct Row {
    const char* weight;
    const char* pounds;
    const char* ounces;
  };
  // Worked wraps: 99999999999 modulo 2^32 is 1215752191, which is 75984511 lbs and 15 oz.
  // 134217728 lbs is 2^31 ounces, which wraps to -2^31 and splits into -134217728 lbs and 0 oz.
  const std::vector<Row> rows = {
      {"34", "2", "2"},         {"1 lbs 20 oz", "2", "4"}, {"-5", "0", "-5"},
      {"0 lbs 1 oz", "0", "1"}, {"2lbs 3oz", "0", "2"},
      // Absurd weights wrap in 32 bits exactly as the weight text reads.
      {"99999999999", "75984511", "15"}, {"134217728 lbs 0 oz", "-134217728", "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.weight);
    DescribeDomestic("90210", "10017", row.weight);
    std::string document;
    ASSERT_EQ(Build(document), 0) << rates.LastErrorText();
    const std::string expected =
        "<Pounds>" + std::string(row.pounds) + "</Pounds>\r\n<Ounces>" + std::string(row.ounces) + "</Ounces>\r\n";
    // Only the Pounds and Ounces pair is checked, by substring; the rest of the document is the
    // same as SimpleDocument's.
    EXPECT_NE(document.find(expected), std::string::npos) << document;
  }
}

// With MultipleRates each package carries its own ZIP codes, service and machinable flag. The
// document writes one Package element per package, with IDs 0 to 2 in index order.
TEST_F(RateV4RequestTest, WritesEveryPackageWithMultipleRates) {
  rates.SetMultipleRates(true);
  ASSERT_EQ(rates.SetPackageCount(3), 0);
  const char* senders[] = {"27703", "27704", "27705"};
  const char* recipients[] = {"45342", "45343", "45344"};
  const std::int32_t services[] = {stUSPSPriority, stUSPSExpressMailInternational, stUSPSMedia};
  for (std::int32_t i = 0; i < 3; ++i) {
    // The setters below act on the package this index selects, so it must be set before them.
    rates.SetServicePackageIndex(i);
    ASSERT_EQ(rates.SetSenderZipCode(senders[i]), 0);
    ASSERT_EQ(rates.SetRecipientZipCode(recipients[i]), 0);
    ASSERT_EQ(rates.SetRequestedService(services[i]), 0);
    ASSERT_EQ(rates.SetMachinable(i < 2), 0);
    // Weights of 1, 2 and 3 lbs show which package's data landed in each Package element.
    rates.PackageAt(i)->PackageWeight = std::to_string(i + 1) + " lbs 0 oz";
  }
  // Returning to package 0 before building shows that the build walks the index itself.
  rates.SetServicePackageIndex(0);
  std::string document;
  ASSERT_EQ(Build(document), 0) << rates.LastErrorText();
  // International services pass the check on a package other than the current one, and have no domestic name.
  const std::string expected = CrLfLines(
      {"<RateV4Request USERID=\"TESTUSER\">", "<Revision>2</Revision>",
       "<Package ID=\"0\">", "<Service>PRIORITY</Service>", "<ZipOrigination>27703</ZipOrigination>",
       "<ZipDestination>45342</ZipDestination>", "<Pounds>1</Pounds>", "<Ounces>0</Ounces>",
       "<Container></Container>", "<Size>REGULAR</Size>", "<Machinable>TRUE</Machinable>", "</Package>",
       "<Package ID=\"1\">", "<Service></Service>", "<ZipOrigination>27704</ZipOrigination>",
       "<ZipDestination>45343</ZipDestination>", "<Pounds>2</Pounds>", "<Ounces>0</Ounces>",
       "<Container></Container>", "<Size>REGULAR</Size>", "<Machinable>TRUE</Machinable>", "</Package>",
       "<Package ID=\"2\">", "<Service>MEDIA</Service>", "<ZipOrigination>27705</ZipOrigination>",
       "<ZipDestination>45344</ZipDestination>", "<Pounds>3</Pounds>", "<Ounces>0</Ounces>",
       "<Container></Container>", "<Size>REGULAR</Size>", "<Machinable>FALSE</Machinable>", "</Package>",
       "</RateV4Request>"},
      false);
  EXPECT_EQ(document, expected);
  // The build leaves the index on the last package it wrote.
  EXPECT_EQ(rates.ServicePackageIndex(), 2);
}

// With MultipleRates on and no packages, only the root and Revision are written, and the build
// still returns 0.
TEST_F(RateV4RequestTest, MultipleRatesWithoutPackagesWritesTheRootOnly) {
  rates.SetMultipleRates(true);
  std::string document;
  ASSERT_EQ(Build(document), 0);
  EXPECT_EQ(document, "<RateV4Request USERID=\"TESTUSER\">\r\n<Revision>2</Revision>\r\n</RateV4Request>");
}

// Each row breaks one input of an otherwise valid package. The first row breaks three at once and
// expects only the user ID message, so the checks run in a fixed order and report the first that
// fails.
TEST_F(RateV4RequestTest, RefusesMissingInputsInTheirOrder) {
  struct Row {
    const char* name;
    std::function<void(RatesComponent&)> describe;
    const char* text;
    std::int32_t packageIndex;
  };
  const std::vector<Row> rows = {
      {"no user ID comes first",
       [](RatesComponent& r) {
         r.Credentials().USPSUserId.clear();
         ASSERT_EQ(r.SetSenderZipCode(""), 0);
         ASSERT_EQ(r.SetRecipientZipCode(""), 0);
       },
       "UserId is a required property.", 0},
      {"international service",
       [](RatesComponent& r) { ASSERT_EQ(r.SetRequestedService(stUSPSPriorityMailInternational), 0); },
       "The requested service type is not available for domestic rates.", 0},
      {"no sender ZIP code", [](RatesComponent& r) { ASSERT_EQ(r.SetSenderZipCode(""), 0); },
       "Sender ZipCode is a required property.", 0},
      {"no recipient ZIP code", [](RatesComponent& r) { ASSERT_EQ(r.SetRecipientZipCode(""), 0); },
       "Recipient ZipCode is a required property.", 0},
      {"zero weight", [](RatesComponent& r) { r.PackageAt(0)->PackageWeight = "0 lbs 0 oz"; },
       "You must specify a weight for this package in format \"N lbs N oz\".", 0},
      {"new package weight", [](RatesComponent& r) { r.PackageAt(0)->PackageWeight = "0.0"; },
       "You must specify a weight for this package in format \"N lbs N oz\".", 0},
      {"large priority without dimensions",
       [](RatesComponent& r) {
         ASSERT_EQ(r.SetRequestedService(stUSPSPriority), 0);
         r.PackageAt(0)->PackageSize = psLarge;
       },
       "Dimensions are required for large and oversized Priority Mail packages.", 0},
      {"third package without a recipient",
       [](RatesComponent& r) {
         // Only package 2 lacks a recipient. The refusal leaves ServicePackageIndex at 2, although
         // the row set it back to 0 before the request.
         r.SetMultipleRates(true);
         ASSERT_EQ(r.SetPackageCount(3), 0);
         for (std::int32_t i = 0; i < 3; ++i) {
           r.SetServicePackageIndex(i);
           ASSERT_EQ(r.SetSenderZipCode("27703"), 0);
           if (i < 2) {
             ASSERT_EQ(r.SetRecipientZipCode("45342"), 0);
           }
           r.PackageAt(i)->PackageWeight = "1 lbs 0 oz";
         }
         r.SetServicePackageIndex(0);
       },
       "Recipient ZipCode is a required property.", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    DescribeDomestic("90210", "10017", "2 lbs 3 oz");
    row.describe(rates);
    // RequestRateV4 runs these checks before posting and returns 593 for each refusal, with the
    // row's message in LastErrorText.
    EXPECT_EQ(RequestRateV4(rates), 593);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    EXPECT_EQ(rates.ServicePackageIndex(), row.packageIndex);
  }
  // Checked once after all rows: none of them reached the fake server.
  EXPECT_EQ(fake.RequestCount(), 0u);  // nothing was sent
}

// A password in the credentials is not written at first. Only after a request has been posted to a
// server URL with user information does a later request add a PASSWORD attribute, escaped like the
// user ID.
TEST_F(RateV4RequestTest, SendsThePasswordOnlyWhileTheClientHoldsOneFromTheUrl) {
  fake.AnswerFixture("RateV4", "ratev4-multi-package.xml");
  rates.Credentials().USPSPassword = "pw\"1";
  DescribeDomestic("90210", "10017", "2 lbs 3 oz");
  ASSERT_EQ(RequestRateV4(rates), 0) << rates.LastErrorText();
  EXPECT_EQ(LastXml().find("PASSWORD"), std::string::npos);

  // A server URL with user information: the client takes the password when the first request is posted.
  std::string url = fake.ServerUrl();
  // Inserts the user information right after the "//" of the fake's URL.
  url.insert(url.find("//") + 2, "webuser:secret@");
  rates.Credentials().USPSServer = url;
  ASSERT_EQ(RequestRateV4(rates), 0) << rates.LastErrorText();
  EXPECT_EQ(LastXml().find("PASSWORD"), std::string::npos);
  // The second request to that server is the first to carry the password, in the root's opening
  // line.
  ASSERT_EQ(RequestRateV4(rates), 0) << rates.LastErrorText();
  // rfind at position 0 checks that the document starts with this line.
  EXPECT_EQ(LastXml().rfind("<RateV4Request USERID=\"TESTUSER\" PASSWORD=\"pw&quot;1\">\r\n", 0), 0u) << LastXml();

  // Reset forgets it.
  ASSERT_EQ(rates.ResetComponent(), 0);
  // After the reset, the plain fake URL is used again and the password is left out, as before the
  // URL change.
  PointAtFake();
  rates.Credentials().USPSPassword = "pw\"1";
  DescribeDomestic("90210", "10017", "2 lbs 3 oz");
  ASSERT_EQ(RequestRateV4(rates), 0) << rates.LastErrorText();
  EXPECT_EQ(LastXml().find("PASSWORD"), std::string::npos);
}

// The post carries exactly two form fields, API then XML, and the XML is the same text Build
// writes. FullRequest holds the form-encoded body of that post.
TEST_F(RateV4RequestTest, PostsTheDocumentAsTheRateV4Api) {
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  DescribeDomestic("90210", "10017", "2 lbs 3 oz");
  std::string expected;
  ASSERT_EQ(Build(expected), 0);
  ASSERT_EQ(RequestRateV4(rates), 0) << rates.LastErrorText();
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].fields.size(), 2u);
  EXPECT_EQ(requests[0].fields[0], std::make_pair(std::string("API"), std::string("RateV4")));
  EXPECT_EQ(requests[0].fields[1], std::make_pair(std::string("XML"), expected));
  EXPECT_EQ(rates.FullRequest(), "API=RateV4&XML=" + FormPostClient::FormEncode(expected));
}

}  // namespace
}  // namespace gantry
