// The domestic rate answer, served by the local HTTPS fake: echoes written back, zone, restrictions, services,
// and the state a failure leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RatesFakeFixture.h"
#include "gantry/XmlReader.h"
#include "molvane/RateV4Answer.h"
#include "molvane/RateV4Request.h"
#include "molvane/RatesAnswerRoot.h"
#include "molvane/RatesCodes.h"
#include "testsupport/HidingAnswers.h"
#include "testsupport/HostParser.h"

namespace gantry {
namespace {

// Each test's `fake` serves the RateV4 answer, and `rates` sends the request. Both helpers hand
// back RequestRateV4's code, which is 0 on success. The nonzero codes seen below are 527 for an
// error the service reports, plus the kErr* codes.
class RateV4AnswerTest : public ratestest::RatesFakeTest {
 protected:
  int Request(std::string_view fixture) {
    fake.AnswerFixture("RateV4", fixture);
    return RequestRateV4(rates);
  }
  int RequestInline(std::string body) {
    fake.Answer("RateV4", std::move(body));
    return RequestRateV4(rates);
  }
  // The ZIP setters act on the package picked by the service package index, so the index is moved
  // to each package in turn. "1 lbs 13 oz" is 29 oz.
  void DescribeMultiple(std::int32_t count) {
    rates.SetMultipleRates(true);
    ASSERT_EQ(rates.SetPackageCount(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
      rates.SetServicePackageIndex(i);
      ASSERT_EQ(rates.SetSenderZipCode("27703"), 0);
      ASSERT_EQ(rates.SetRecipientZipCode("45342"), 0);
      rates.PackageAt(i)->PackageWeight = "1 lbs 13 oz";
    }
    // The index goes back to 0 so that later reads and CurrentEntry address the first package.
    rates.SetServicePackageIndex(0);
  }
};

// The retail fixture answers with 24 services for one package. Zone, restrictions and the echoed
// package fields are read from the same package element.
TEST_F(RateV4AnswerTest, RetailAnswerFillsServicesZoneAndEchoes) {
  DescribeDomestic("90210", "10017-1234", "0 lbs 9 oz");
  ASSERT_EQ(Request("ratev4-retail-all.xml"), 0) << rates.LastErrorText();
  EXPECT_EQ(rates.ServicePackageIndex(), 0);
  ASSERT_EQ(rates.GetServiceCount(), 24);
  const ServiceRecord& first = rates.ServiceAt(0);
  // The name comes escaped twice: one level is decoded and the sup tags go, "&reg;" stays as the service sent it.
  EXPECT_EQ(first.ServiceTypeDescription, "Express Mail&reg;");
  EXPECT_EQ(first.ServiceListNetCharge, "31.60");
  EXPECT_EQ(first.CommercialRate, "0.00");
  EXPECT_EQ(first.ServiceClassId, 3);
  EXPECT_EQ(first.ServiceType, stUSPSExpress);
  EXPECT_EQ(rates.ServiceAt(1).ServiceTypeDescription, "Express Mail&reg; Hold For Pickup");
  EXPECT_EQ(rates.ServiceAt(9).ServiceType, stUSPSPriority);
  EXPECT_EQ(rates.CurrentEntry(RatesList::PostalZone), "8");
  EXPECT_EQ(rates.CurrentEntry(RatesList::Restrictions), "");
  // The restriction list exists even when the answer lists no restriction.
  ASSERT_NE(rates.RestrictionListAt(0), nullptr);
  EXPECT_EQ(rates.RestrictionListAt(0)->Count(), 0);
  // Echoes: the ZIP code as the service returns it, the decimal ounces cut to whole ones.
  EXPECT_EQ(rates.GetRecipientZipCode(), "10017");
  // The echo replaces the whole recipient ZIP, so the +4 part set from "10017-1234" is cleared.
  EXPECT_EQ(rates.Recipient().Zip4, "");
  EXPECT_EQ(rates.GetSenderZipCode(), "90210");
  EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "0 lbs 8 oz");
  EXPECT_TRUE(rates.IsMachinable());
  EXPECT_EQ(rates.PackageAt(0)->PackageSize, psRegular);
  EXPECT_EQ(rates.PackageAt(0)->PackageType, ptNone);
}

// The same answer is decoded into each code page. The trade mark sign is E2 84 A2 in UTF-8 and
// 0x99 in code page 1252. The registered sign is C2 AE and AE.
TEST_F(RateV4AnswerTest, DescriptionsDecodeToTheCodePage) {
  struct Row {
    int codePage;
    std::string first;
    std::string postcards;
  };
  const std::vector<Row> rows = {
      {kCodePageUtf8, "Priority Mail Express 1-Day\xE2\x84\xA2", "First-Class Mail\xC2\xAE Postcards"},
      {kCodePage1252, "Priority Mail Express 1-Day\x99", "First-Class Mail\xAE Postcards"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.codePage);
    DescribeDomestic("90210", "10017", "0 lbs 9 oz");
    rates.SetCodePage(row.codePage);
    ASSERT_EQ(Request("ratev4-online-2day-fees.xml"), 0) << rates.LastErrorText();
    ASSERT_EQ(rates.GetServiceCount(), 44);
    EXPECT_EQ(rates.ServiceAt(0).ServiceTypeDescription, row.first);
    EXPECT_EQ(rates.ServiceAt(0).ServiceListNetCharge, "36.60");
    EXPECT_EQ(rates.ServiceAt(0).CommercialRate, "30.00");
    // The postcards service is not at a fixed position, so the whole list is scanned.
    bool found = false;
    for (std::int32_t i = 0; i < rates.GetServiceCount(); ++i) {
      found = found || rates.ServiceAt(i).ServiceTypeDescription == row.postcards;
    }
    EXPECT_TRUE(found);
  }
}

// The container and weight of each package come from its own element in the answer. The type set
// on package 1 before the request is overwritten by the echo.
TEST_F(RateV4AnswerTest, MultiplePackagesFillTheirOwnEntries) {
  DescribeMultiple(2);
  rates.PackageAt(1)->PackageType = ptRegionalRateBoxA;
  ASSERT_EQ(Request("ratev4-multi-package.xml"), 0) << rates.LastErrorText();
  EXPECT_EQ(rates.ServicePackageIndex(), 0);
  EXPECT_EQ(rates.PackageAt(0)->PackageType, ptRegionalRateBoxA);
  EXPECT_EQ(rates.PackageAt(1)->PackageType, ptRegionalRateBoxB);
  EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "0 lbs 29 oz");
  EXPECT_EQ(rates.PackageAt(1)->PackageWeight, "0 lbs 12 oz");
  EXPECT_EQ(rates.List(RatesList::PostalZone).Get(1), "4");
  EXPECT_EQ(rates.List(RatesList::Machinable).Get(1), "False");  // not echoed
  ASSERT_EQ(rates.PackageServiceLists().Count(), 2);
  EXPECT_EQ(rates.ServiceListAt(0).Find(0)->CommercialRate, "8.12");
  EXPECT_EQ(rates.ServiceListAt(1).Find(0)->CommercialRate, "9.40");
  EXPECT_EQ(rates.ServiceListAt(1).Find(0)->ServiceListNetCharge, "0.00");
  EXPECT_EQ(rates.ServiceListAt(1).Find(0)->ServiceTypeDescription,
            "Priority Mail 2-Day\xE2\x84\xA2 Regional Rate Box B");
  EXPECT_EQ(rates.ServiceListAt(1).Find(0)->ServiceType, stUSPSPriority);
}

// One package built to test the reader. Its services carry ID before CLASSID, a lower-case
// classid, no values at all, and a name whose sup groups are escaped twice. A second package
// carries only a zone. The test below expects class 0 from every one of these services.
constexpr const char* kEdgeAnswer =
    "<RateV4Response><Package ID=\"1\">"
    "<ZipOrigination>90210</ZipOrigination><Machinable>true</Machinable><Size>large</Size>"
    "<Container>FLAT RATE BOX</Container><FirstClassMailType>PARCEL</FirstClassMailType>"
    "<Width>12</Width><Girth>30</Girth><Zone>3</Zone>"
    "<Restriction><Restrictions>A1. Not to APO.</Restrictions><Restrictions>B2. Keep dry.</Restrictions>"
    "</Restriction>"
    "<Postage><MailService>Plain</MailService><Rate>1.00</Rate><CommercialRate></CommercialRate></Postage>"
    "<Postage ID=\"1\" CLASSID=\"1\"><MailService>Id first</MailService></Postage>"
    "<Postage classid=\"1\"><MailService>Lower case</MailService></Postage>"
    "<Postage><MailService>&amp;lt;sup&amp;gt;1&amp;lt;/sup&amp;gt;A&amp;lt;sup&amp;gt;2"
    "&amp;lt;/sup&amp;gt;B&amp;lt;sup&amp;gt;1&amp;lt;/sup&amp;gt;</MailService></Postage>"
    "</Package><Package ID=\"2\"><Zone>9</Zone></Package></RateV4Response>";

// The same raw name in two packages must clean the same way in both. A CDATA name arrives escaped
// once. A name split by a comment is joined.
TEST_F(RateV4AnswerTest, ServiceNamesRepeatedAcrossPackagesAndSplitNamesAreCleaned) {
  DescribeMultiple(2);
  const std::string repeated =
      "<Postage><MailService>A&amp;lt;sup&amp;gt;&amp;#174;&amp;lt;/sup&amp;gt;</MailService></Postage>";
  ASSERT_EQ(RequestInline("<RateV4Response><Package ID=\"0\">" + repeated +
                          "<Postage><MailService><![CDATA[B&lt;sup&gt;x&lt;/sup&gt;]]></MailService></Postage>"
                          "</Package><Package ID=\"1\"><Postage><MailService>A<!-- c -->Z</MailService></Postage>" +
                          repeated + "</Package></RateV4Response>"),
            0)
      << rates.LastErrorText();
  ASSERT_EQ(rates.PackageServiceLists().Count(), 2);
  // "&amp;#174;" is decoded once by the reader into "&#174;", and cleaning turns that into the
  // registered sign.
  EXPECT_EQ(rates.ServiceListAt(0).Find(0)->ServiceTypeDescription, "A\xC2\xAE");
  EXPECT_EQ(rates.ServiceListAt(0).Find(1)->ServiceTypeDescription, "Bx");
  EXPECT_EQ(rates.ServiceListAt(1).Find(0)->ServiceTypeDescription, "AZ");
  EXPECT_EQ(rates.ServiceListAt(1).Find(1)->ServiceTypeDescription, "A\xC2\xAE");
}

// Where the reader stands after an answer is read: on the last element read of the last service (or on the
// package's last element read before the services), with the failed selection past the last service as its
// error text, whatever way the services were read.
struct FinalPositionCase {
  const char* name;
  std::string services;
  std::string path;
};

// Each case puts different services after a Zone element and gives the path the reader should end
// on.
class RateV4FinalPositionTest : public RateV4AnswerTest, public testing::WithParamInterface<FinalPositionCase> {};

// Zone comes before the services, so an answer with no Postage leaves the reader on Zone.
TEST_P(RateV4FinalPositionTest, ReaderStandsWherePathReadsLeaveIt) {
  DescribeDomestic("11111", "22222", "1 lbs 0 oz");
  ASSERT_EQ(RequestInline("<RateV4Response><Package ID=\"0\"><Zone>3</Zone>" + GetParam().services +
                          "</Package></RateV4Response>"),
            0)
      << rates.LastErrorText();
  EXPECT_EQ(rates.AnswerReader().CurrentPath(), GetParam().path);
  // The selection that looks for one service past the last one fails with this text.
  EXPECT_EQ(rates.AnswerReader().ErrorText(), "No such child.");
}

// The case name becomes the test name suffix, so it must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateV4FinalPositionTest,
    testing::Values(
        FinalPositionCase{"AllThree",
                          "<Postage><MailService>A</MailService><Rate>1</Rate><CommercialRate>2</CommercialRate>"
                          "</Postage><Postage><Rate>1</Rate><CommercialRate>2</CommercialRate></Postage>",
                          "/RateV4Response/Package[1]/Postage[2]/CommercialRate"},
        FinalPositionCase{"NoCommercialRate", "<Postage/><Postage><MailService>A</MailService><Rate>1</Rate></Postage>",
                          "/RateV4Response/Package[1]/Postage[2]/Rate"},
        FinalPositionCase{"OnlyMailService", "<Postage CLASSID=\"1\"><MailService>A</MailService></Postage>",
                          "/RateV4Response/Package[1]/Postage[1]/MailService"},
        FinalPositionCase{"EmptyService", "<Postage><CommercialRate>2</CommercialRate></Postage><Postage/>",
                          "/RateV4Response/Package[1]/Postage[2]"},
        FinalPositionCase{"NoService", "<Other/>", "/RateV4Response/Package[1]/Zone"}),
    [](const auto& p) { return std::string(p.param.name); });

// The edge answer lacks a destination ZIP, pounds, ounces and length. Each missing element resets
// its field: the ZIP to empty, the weight to "0 lbs 0 oz", the length to 0. The echoed width goes
// only into the integer field, and the width text stays "11".
TEST_F(RateV4AnswerTest, ReadsByPositionAndDefaultsMissingElements) {
  DescribeDomestic("11111", "22222-3333", "5 lbs 1 oz");
  rates.PackageAt(0)->WidthText = "11";
  rates.PackageAt(0)->PackageSize = psOversize;
  ASSERT_EQ(RequestInline(kEdgeAnswer), 0) << rates.LastErrorText();
  const PackageRecord& p = *rates.PackageAt(0);
  EXPECT_EQ(rates.GetRecipientZipCode(), "");
  EXPECT_EQ(rates.Recipient().Zip5, "");
  EXPECT_EQ(rates.GetSenderZipCode(), "90210");
  EXPECT_EQ(p.PackageWeight, "0 lbs 0 oz");
  EXPECT_EQ(p.Width, 12);
  EXPECT_EQ(p.WidthText, "11");
  EXPECT_EQ(p.Girth, 30);
  EXPECT_EQ(p.Length, 0);
  EXPECT_TRUE(rates.IsMachinable());
  EXPECT_EQ(p.PackageSize, psOversize);  // LARGE is shared: the current value is kept
  EXPECT_EQ(p.PackageType, ptYourPackaging);
  EXPECT_EQ(rates.CurrentEntry(RatesList::PostalZone), "3");  // the second package is not read
  EXPECT_EQ(rates.CurrentEntry(RatesList::Restrictions), "A1. Not to APO.");
  ASSERT_EQ(rates.RestrictionListAt(0)->Count(), 2);
  EXPECT_EQ(rates.RestrictionListAt(0)->Get(1), "B2. Keep dry.");
  ASSERT_EQ(rates.GetServiceCount(), 4);
  // An empty CommercialRate element reads as "0.00".
  EXPECT_EQ(rates.ServiceAt(0).CommercialRate, "0.00");
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rates.ServiceAt(i).ServiceType, stUnspecified) << i;
    EXPECT_EQ(rates.ServiceAt(i).ServiceClassId, 0) << i;
  }
  // After one level of decoding, the name is "<sup>1</sup>A<sup>2</sup>B<sup>1</sup>". Both
  // "<sup>1</sup>" groups lose their tags, and the different group keeps them.
  EXPECT_EQ(rates.ServiceAt(3).ServiceTypeDescription, "1A<sup>2</sup>B1");
}

TEST(RateV4AnswerMatchTest, EchoedSizeAndContainerKeepTheCurrentCodeWhenShared) {
  struct Row {
    const char* text;
    std::int32_t current;
    std::int32_t size;  // MatchPackageSize
    std::int32_t type;  // MatchPackageType
  };
  // A text that matches no code returns the current code, as "UNKNOWN" keeps 3. Matching ignores
  // case, as "regular" gives psRegular. When several codes share a text, a current code among them
  // is kept. "REGULAR" keeps psIrregular and "LARGE" keeps psOversize. Otherwise the matching code
  // is taken, as "LARGE" over psRegular gives psLarge. The empty text keeps ptBox but turns
  // ptFlatRateBox into ptNone for the type.
  const std::vector<Row> rows = {
      {"REGULAR", psIrregular, psIrregular, psIrregular},
      {"regular", psLarge, psRegular, psLarge},
      {"LARGE", psOversize, psOversize, psOversize},
      {"LARGE", psRegular, psLarge, psRegular},
      {"", ptBox, ptBox, ptBox},
      {"", ptFlatRateBox, ptFlatRateBox, ptNone},
      {"VARIABLE", ptNone, ptNone, ptYourPackaging},
      {"sm flat rate box", ptNone, ptNone, ptSmallFlatRateBox},
      {"UNKNOWN", 3, 3, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " " + std::to_string(row.current));
    EXPECT_EQ(MatchPackageSize(row.text, row.current), row.size);
    EXPECT_EQ(MatchPackageType(row.text, row.current), row.type);
  }
}

TEST(RateV4AnswerMatchTest, CleansMailServiceTexts) {
  struct Row {
    const char* name;
    std::string text;
    std::string description;
  };
  // One level of entities is decoded, so "&amp;lt;" ends as "&lt;". The rows show a single group
  // losing its tags, the same as the first group does. A group different from the first, an
  // unclosed tag and a tag closed before it opens stay as text.
  const std::vector<Row> rows = {
      {"registered sign", "A&lt;sup&gt;&#174;&lt;/sup&gt; B", "A\xC2\xAE B"},
      {"trade mark", "Priority Mail Express 1-Day&lt;sup&gt;&#8482;&lt;/sup&gt;",
       "Priority Mail Express 1-Day\xE2\x84\xA2"},
      {"escaped twice stays escaped once", "A&amp;lt;sup&amp;gt;x", "A&lt;sup&gt;x"},
      {"two different groups", "&lt;sup&gt;1&lt;/sup&gt;&lt;sup&gt;2&lt;/sup&gt;", "1<sup>2</sup>"},
      {"the same group twice", "a&lt;sup&gt;1&lt;/sup&gt;b&lt;sup&gt;1&lt;/sup&gt;", "a1b1"},
      {"no closing tag", "a&lt;sup&gt;1", "a<sup>1"},
      {"closing tag first", "&lt;/sup&gt;a&lt;sup&gt;", "</sup>a<sup>"},
      {"plain", "Media Mail Parcel", "Media Mail Parcel"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CleanMailServiceText(row.text, kCodePageUtf8), row.description) << row.name;
  }
}

// The one-pass cleaning from the text as it stands in the answer gives what the reader's decoding and the cleaning
// give, or leaves the text to them.
TEST(RateV4AnswerMatchTest, CleansRawMailServiceTextsAsTheReaderAndTheCleaningDo) {
  // Each raw text is run two ways. The two-step result is DecodeXmlReferences followed by
  // CleanMailServiceText. The one pass returns true when it took the text, and must then match
  // that result. On false it leaves the text to the two steps, so its output is not checked.
  struct Row {
    const char* name;
    std::string raw;
    bool oneStep;  // taken by the one pass
  };
  const std::vector<Row> rows = {
      {"trade mark escaped twice", "Priority Mail Express 2-Day&amp;lt;sup&amp;gt;&amp;#8482;&amp;lt;/sup&amp;gt;", true},
      {"registered sign escaped twice", "Parcel Post&amp;lt;sup&amp;gt;&amp;#174;&amp;lt;/sup&amp;gt; Box", true},
      {"escaped once", "A&lt;sup&gt;x&lt;/sup&gt; &quot;B&apos;", true},
      {"entities escaped twice", "&amp;amp;lt; &amp;quot;&amp;apos;&amp;amp;", true},
      {"the same group twice", "a&amp;lt;sup&amp;gt;1&amp;lt;/sup&amp;gt;b&amp;lt;sup&amp;gt;1&amp;lt;/sup&amp;gt;", true},
      {"a number past the last character", "x&amp;#99999999;y", true},
      {"a number for an ampersand", "x&amp;#38;lt;", true},
      {"plain", "Media Mail Parcel", true},
      {"empty", "", true},
      {"hexadecimal escaped twice", "x&amp;#x2122;y", false},
      {"number without a semicolon", "x&amp;#174y", false},
      {"number without digits", "x&amp;#;y", false},
      {"number escaped once", "x&#174;y", false},
      {"unknown entity", "x&reg;y", false},
      {"unknown entity escaped twice", "x&amp;reg;y", false},
      {"lone ampersand", "x & y", false},
      {"ampersand at the end", "x&", false},
  };
  for (const Row& row : rows) {
    std::string decoded;
    DecodeXmlReferences(row.raw, kCodePageUtf8, decoded);
    const std::string expected = CleanMailServiceText(decoded, kCodePageUtf8);
    // The start value shows that a taken text replaces `text` rather than adding to it.
    std::string text = "left over";
    const bool oneStep = CleanRawMailServiceText(text, row.raw, kCodePageUtf8);
    EXPECT_EQ(oneStep, row.oneStep) << row.name;
    if (oneStep) {
      EXPECT_EQ(text, expected) << row.name;
    }
  }
}

// A second answer reuses the first one's service records: nothing of the first may show through.
TEST_F(RateV4AnswerTest, ShorterAnswerAfterAFullOneLeavesNothingOfIt) {
  // The first answer fills 44 service records. The edge answer's four services must show only
  // their own values.
  DescribeDomestic("11111", "22222-3333", "5 lbs 1 oz");
  ASSERT_EQ(Request("ratev4-online-2day-fees.xml"), 0) << rates.LastErrorText();
  ASSERT_EQ(rates.GetServiceCount(), 44);
  ASSERT_EQ(RequestInline(kEdgeAnswer), 0) << rates.LastErrorText();
  ASSERT_EQ(rates.PackageServiceLists().Count(), 1);
  ASSERT_EQ(rates.GetServiceCount(), 4);
  EXPECT_EQ(rates.ServiceAt(0).ServiceListNetCharge, "1.00");
  EXPECT_EQ(rates.ServiceAt(0).ServiceTypeDescription, "Plain");
  for (std::int32_t i = 1; i < 4; ++i) {
    // Services without a Rate element come out with an empty net charge, not the first answer's
    // value.
    EXPECT_EQ(rates.ServiceAt(i).ServiceListNetCharge, "") << i;
    EXPECT_EQ(rates.ServiceAt(i).CommercialRate, "0.00") << i;
    EXPECT_EQ(rates.ServiceAt(i).ServiceClassId, 0) << i;
    EXPECT_EQ(rates.ServiceAt(i).ServiceType, stUnspecified) << i;
  }
  EXPECT_EQ(rates.ServiceAt(3).ServiceTypeDescription, "1A<sup>2</sup>B1");
}

TEST_F(RateV4AnswerTest, PackageErrorAfterAGoodPackageLeavesThePackagesBefore) {
  // First a good answer for three packages, so that there are results to replace.
  DescribeMultiple(3);
  // The good answer gets a third package by copying the second package, ID 1 included, right after
  // itself.
  const std::string good = fake.Fixture("ratev4-multi-package.xml");
  const std::size_t second = good.find("<Package ID=\"1\">");
  // 10 is the length of "</Package>", so secondEnd points just past the second package.
  const std::size_t secondEnd = good.find("</Package>", second) + 10;
  std::string answer = good;
  answer.insert(secondEnd, good.substr(second, secondEnd - second));
  ASSERT_EQ(RequestInline(answer), 0) << rates.LastErrorText();
  ASSERT_EQ(rates.PackageServiceLists().Count(), 3);

  // Now the second of the three packages holds an error.
  const std::string error =
      "<Package ID=\"1\"><Error><Number>-2147219497</Number><Source>RateEngineV4</Source>"
      "<Description>Please enter a valid ZIP Code for the recipient.  </Description></Error></Package>";
  std::string failing = answer;
  failing.replace(second, secondEnd - second, error);
  // The weights are set to a value no answer echoes, which tells read packages from unread ones.
  for (std::int32_t i = 0; i < 3; ++i) rates.PackageAt(i)->PackageWeight = "3 lbs 0 oz";
  // The error in package 1 stops the read there. The code is 527, and the text is "[number]
  // description" with trailing blanks dropped. The index points at the failing package, whose list
  // is empty, and only package 0's service and restriction lists remain.
  EXPECT_EQ(RequestInline(failing), 527);
  EXPECT_EQ(rates.LastErrorText(), "[-2147219497] Please enter a valid ZIP Code for the recipient.");
  EXPECT_EQ(rates.ServicePackageIndex(), 1);
  EXPECT_EQ(rates.GetServiceCount(), 0);
  EXPECT_EQ(rates.PackageServiceLists().Count(), 1);
  EXPECT_EQ(rates.RestrictionLists().Count(), 1);
  EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "0 lbs 29 oz");  // package 0 was read
  EXPECT_EQ(rates.PackageAt(1)->PackageWeight, "3 lbs 0 oz");   // packages 1 and 2 were not
  EXPECT_EQ(rates.PackageAt(2)->PackageWeight, "3 lbs 0 oz");
  rates.SetServicePackageIndex(0);
  EXPECT_EQ(rates.GetServiceCount(), 1);
  EXPECT_EQ(rates.ServiceAt(0).CommercialRate, "8.12");
}

// Each row first loads a good answer, then changes the weight and ZIP locally. A refused answer
// must leave those local values, the 24 services and the zone as they were.
TEST_F(RateV4AnswerTest, FailuresBeforeTheAnswerIsReadKeepEverything) {
  struct Row {
    const char* name;
    std::string body;
    int code;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"root Error", fake.Fixture("error-invalid-xml.xml"), 527,
       "[-2147219067] Invalid XML A name contained an invalid character."},
      {"HTML error page", "<html><head><title>502</title></head><body>Bad Gateway</body></html>",
       kErrUnexpectedAnswer,
       "Unexpected answer from the postal service: its root element is \"html\" instead of \"RateV4Response\"."},
      {"another API's answer", fake.Fixture("intlratev2-canada.xml"), kErrUnexpectedAnswer,
       "Unexpected answer from the postal service: its root element is \"IntlRateV2Response\" instead of "
       "\"RateV4Response\"."},
      // A list keeps 32,767 entries: one more is refused as too many, not as a lack of memory.
      {"more services than a list keeps",
       "<RateV4Response><Package ID=\"0\">" + ratestest::Repeated("<Postage/>", 32768) + "</Package></RateV4Response>",
       kErrTooManyEntries, "Too many services in the answer: 32768, more than the 32767 a list can hold."},
      {"more restriction items than a list keeps",
       "<RateV4Response><Package ID=\"0\"><Restriction>" +
           ratestest::Repeated("<Restrictions>r</Restrictions>", 32768) + "</Restriction><Postage/></Package>" +
           "</RateV4Response>",
       kErrTooManyEntries, "Too many restrictions in the answer: 32768, more than the 32767 a list can hold."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DescribeDomestic("90210", "10017", "0 lbs 9 oz");
    ASSERT_EQ(Request("ratev4-retail-all.xml"), 0) << rates.LastErrorText();
    rates.PackageAt(0)->PackageWeight = "2 lbs 0 oz";
    ASSERT_EQ(rates.SetRecipientZipCode("30301"), 0);
    EXPECT_EQ(RequestInline(row.body), row.code);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "2 lbs 0 oz");
    EXPECT_EQ(rates.GetRecipientZipCode(), "30301");
    EXPECT_EQ(rates.GetServiceCount(), 24);
    EXPECT_EQ(rates.CurrentEntry(RatesList::PostalZone), "8");
  }
}

// "<!--" outside any comment before far more elements than an answer may hold: the parse itself refuses them, and
// what stood before stays readable.
class RateV4HiddenElementsTest : public RateV4AnswerTest,
                                 public testing::WithParamInterface<testsupport::HidingForm> {
 protected:
  // A good answer is read first, so a refusal can be shown to keep it.
  void SetUp() override {
    RateV4AnswerTest::SetUp();
    DescribeDomestic("90210", "10017", "0 lbs 9 oz");
    ASSERT_EQ(Request("ratev4-retail-all.xml"), 0) << rates.LastErrorText();
    rates.PackageAt(0)->PackageWeight = "2 lbs 0 oz";
  }

  void ExpectRefusedAsTooLargeKeepingEverything() {
    // Half as many elements again as an answer may hold.
    const std::size_t count = static_cast<std::size_t>(kMaxAnswerElements) * 3 / 2;
    EXPECT_EQ(RequestInline(testsupport::HidingAnswer(GetParam(), "RateV4Response", "Package", "0", count)),
              kErrTooManyEntries);
    EXPECT_EQ(rates.LastErrorText(),
              "The answer is too large: reading it takes more than the 80 MiB of memory an answer may take.");
    EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "2 lbs 0 oz");
    EXPECT_EQ(rates.GetServiceCount(), 24);
    EXPECT_EQ(rates.CurrentEntry(RatesList::PostalZone), "8");
  }
};

TEST_P(RateV4HiddenElementsTest, AreRefusedAsTooLargeAndKeepEverything) { ExpectRefusedAsTooLargeKeepingEverything(); }

// The host program uses the shared pugixml too, and a thread of it keeps setting allocation functions of its own
// there (a header before each block) while the answer is read: the control's parse is bounded all the same, and
// takes nothing from the host's functions nor gives them anything.
TEST_P(RateV4HiddenElementsTest, AreRefusedAsTooLargeWhileTheHostSetsItsParserFunctions) {
  {
    // The host object lives only inside this block, so the counts are read after its thread has
    // stopped setting functions.
    testsupport::HostSettingItsParserFunctions host;
    ExpectRefusedAsTooLargeKeepingEverything();
  }
  const testsupport::HostAllocator::Counts counts = testsupport::HostAllocator::Read();
  // Neither count may move: the control's parse must not use the host's allocation functions.
  EXPECT_EQ(counts.handedOut, 0u);
  EXPECT_EQ(counts.foreign, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateV4HiddenElementsTest,
    testing::Values(testsupport::HidingForm::ProcessingInstruction, testsupport::HidingForm::EntityValue,
                    testsupport::HidingForm::AttributeValue),
    [](const auto& p) { return std::string(testsupport::NameOf(p.param)); });

// `packages` packages of the multi-package answer's first one, its Postage repeated as the rows ask: `services(k)`
// copies in package k.
template <class Services>
std::string PackagesOf(const std::string& fixture, std::int32_t packages, Services services) {
  // The copied package is split at its first Postage element that has attributes. The text before
  // that Postage, the Postage repeated `services(k)` times, and the text after it up to </Package>
  // make up package k.
  constexpr std::string_view kStart = "<Package ID=\"0\">";
  const std::size_t begin = fixture.find(kStart) + kStart.size();
  const std::size_t postage = fixture.find("<Postage ", begin);
  const std::size_t postageEnd = fixture.find("</Postage>", postage) + std::string_view("</Postage>").size();
  const std::size_t end = fixture.find("</Package>", begin);
  std::string answer = "<RateV4Response>";
  for (std::int32_t k = 0; k < packages; ++k) {
    answer += "<Package ID=\"" + std::to_string(k) + "\">";
    answer.append(fixture, begin, postage - begin);
    answer += ratestest::Repeated(std::string_view(fixture).substr(postage, postageEnd - postage), services(k));
    answer.append(fixture, postageEnd, end - postageEnd);
    answer += "</Package>";
  }
  return answer + "</RateV4Response>";
}

// The services of all packages together fit one list: an answer of the most packages a request carries, each within
// a list but all together past it, is refused before anything is read, and the previous results stay readable.
TEST_F(RateV4AnswerTest, ServicesOfAllPackagesTogetherFitAList) {
  // The first answer gives package k exactly k + 1 services, 325 in all. The refused rows must
  // leave those counts as they are.
  constexpr std::int32_t kPackages = 25;
  DescribeMultiple(kPackages);
  const std::string fixture = fake.Fixture("ratev4-multi-package.xml");
  ASSERT_EQ(RequestInline(PackagesOf(fixture, kPackages, [](std::int32_t k) { return k + 1; })), 0)
      << rates.LastErrorText();
  struct Row {
    const char* name;
    std::string body;
    std::string text;
  };
  // In the first row, package 0 has 1 + 32767 − 24 × 1311 = 1304 services and the other 24 have
  // 1311 each, 31464 in all. That makes 32768, one past a list. In the second row, every package
  // stays within a list, but 25 × 32767 = 819175.
  const std::vector<Row> rows = {
      {"one service past a list in all",
       PackagesOf(fixture, kPackages, [](std::int32_t k) { return k == 0 ? 1 + 32767 - 24 * 1311 : 1311; }),
       "Too many services in the answer: 32768, more than the 32767 a list can hold."},
      {"a list of tiny services in every package",
       "<RateV4Response>" +
           ratestest::Repeated("<Package ID=\"0\">" + ratestest::Repeated("<Postage/>", 32767) + "</Package>",
                               kPackages) +
           "</RateV4Response>",
       "Too many services in the answer: 819175, more than the 32767 a list can hold."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::int32_t i = 0; i < kPackages; ++i) rates.PackageAt(i)->PackageWeight = "2 lbs 0 oz";
    EXPECT_EQ(RequestInline(row.body), kErrTooManyEntries);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    ASSERT_EQ(rates.PackageServiceLists().Count(), kPackages);
    for (std::int32_t i = 0; i < kPackages; ++i) {
      EXPECT_EQ(rates.PackageAt(i)->PackageWeight, "2 lbs 0 oz") << i;
      EXPECT_EQ(rates.ServiceListAt(i).Count(), i + 1) << i;
      EXPECT_EQ(rates.ServiceListAt(i).Find(i)->CommercialRate, "8.12") << i;
    }
  }
  // All packages together may hold as many services as a list.
  const auto most = [](std::int32_t k) { return k == 0 ? 32767 - 24 * 1311 : 1311; };
  EXPECT_EQ(RequestInline(PackagesOf(fixture, kPackages, most)), 0) << rates.LastErrorText();
  EXPECT_EQ(rates.ServiceListAt(24).Count(), 1311);
}

// An error in the only package returns 527 and leaves the index on 0 with no services. No ZIP is
// echoed, so the recipient ZIP keeps "00000".
TEST_F(RateV4AnswerTest, PackageErrorOfTheOnlyPackage) {
  DescribeDomestic("90210", "00000", "0 lbs 9 oz");
  EXPECT_EQ(Request("error-invalid-zip.xml"), 527);
  EXPECT_EQ(rates.LastErrorText(), "[-2147219497] Please enter a valid ZIP Code for the recipient.");
  EXPECT_EQ(rates.ServicePackageIndex(), 0);
  EXPECT_EQ(rates.GetServiceCount(), 0);
  EXPECT_EQ(rates.GetRecipientZipCode(), "00000");
}

}  // namespace
}  // namespace gantry
