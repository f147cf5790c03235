// Config texts of the rates control: every setting set and read back in its own form, the reads of the last
// answer's services and restrictions, the diagnostic views of the last request, and the failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RatesFakeFixture.h"
#include "molvane/RatesCodes.h"
#include "postal/PostalBase.h"

namespace gantry {
namespace {

// Adds nothing to the fake fixture. The tests below use its `rates` component, its `fake` server
// and its Config helper; where the helper is given a second argument, that argument is the code
// the call must return.
class ConfigRatesTest : public ratestest::RatesFakeTest {};

// Each row runs against its own fresh RatesComponent, not the fixture's `rates`. Defaults are
// therefore read untouched, and no setting carries over from one row to the next.
TEST_F(ConfigRatesTest, SettingsReadBackInTheirForms) {
  struct Row {
    const char* name;
    std::vector<std::string> sets;  // each must succeed
    // `read` is a config text with no '='. `expected` is the exact text Config must put into its
    // result.
    std::string read;
    std::string expected;
  };
  // Rows with several sets check that the last set wins. ZeroMemory set to yes and then no reads
  // "False", and ShipDate set to x and then to nothing reads "". Booleans read back as "1"/"0",
  // "True"/"False" or "true"/"false", depending on the setting. Hex values are not cut to 32 bits:
  // 0x004000000000 is 2^38 = 274877906944, and 0x100000000 is 2^32 = 4294967296.
  const std::vector<Row> rows = {
      // Booleans in their three read-back forms.
      {"TESTMODE yes", {"TESTMODE=yes"}, "TESTMODE", "1"},
      {"testmode name in any case", {"testmode=TRUE"}, "TestMode", "1"},
      {"TESTMODE anything else", {"TESTMODE=1", "TESTMODE=on"}, "TESTMODE", "0"},
      {"Certify", {"Certify=Yes"}, "Certify", "1"},
      {"UseDimensionalWeight", {"UseDimensionalWeight=true"}, "UseDimensionalWeight", "1"},
      {"MultipleRates 1", {"MultipleRates=1"}, "MultipleRates", "True"},
      {"MultipleRates default", {}, "MultipleRates", "False"},
      {"EscapeEndiciaXML default of the rates control", {}, "EscapeEndiciaXML", "True"},
      {"UseStandardPost", {"UseStandardPost=yes"}, "UseStandardPost", "True"},
      {"RectangularShaped", {"RectangularShaped=0"}, "RectangularShaped", "False"},
      {"EndiciaInsuredMail FALSE", {"EndiciaInsuredMail=FALSE"}, "EndiciaInsuredMail", "false"},
      {"EndiciaInsuredMail default", {}, "EndiciaInsuredMail", "true"},
      {"ZeroMemory", {"ZeroMemory=yes", "ZeroMemory=no"}, "ZeroMemory", "False"},
      // Integers, hex and decimal.
      {"ShipmentSpecialServices hex, 64-bit", {"ShipmentSpecialServices=0x004000000000"}, "ShipmentSpecialServices",
       "274877906944"},
      {"ShipmentSpecialServices negative", {"ShipmentSpecialServices=-5"}, "ShipmentSpecialServices", "-5"},
      {"SortType hex", {"SortType=0x1F"}, "SortType", "31"},
      {"SortType read as far as it goes", {"SortType=12abc"}, "SortType", "12"},
      {"EntryFacility no digits", {"EntryFacility=abc"}, "EntryFacility", "0"},
      {"EntryFacility negative", {"EntryFacility=-7"}, "EntryFacility", "-7"},
      {"ServicePackageIndex any integer", {"ServicePackageIndex=123456"}, "ServicePackageIndex", "123456"},
      {"ServiceIndex", {"ServiceIndex=2"}, "ServiceIndex", "2"},
      {"EndiciaInsuranceType", {"EndiciaInsuranceType=0x10"}, "EndiciaInsuranceType", "16"},
      {"PostageProvider", {"PostageProvider=2"}, "PostageProvider", "2"},
      {"RatesSpecialServices as a number", {"RatesSpecialServices=0x20"}, "RatesSpecialServices", "32"},
      {"CodePage", {"CodePage=1252"}, "CodePage", "1252"},
      {"CharsetMode", {"CharsetMode=2"}, "CharsetMode", "2"},
      {"LogDebugOption 64-bit", {"LogDebugOption=0x100000000"}, "LogDebugOption", "4294967296"},
      {"Timeout of the form-post client", {"Timeout=0"}, "Timeout", "0"},
      // Texts: outer blanks and one pair of quotes dropped, inner blanks kept.
      {"RateType quoted", {"RateType=  \"Retail  Rate\"  "}, "RateType", "Retail  Rate"},
      {"ShipDate", {"ShipDate=2026-12-14"}, "ShipDate", "2026-12-14"},
      {"empty value", {"ShipDate=x", "ShipDate="}, "ShipDate", ""},
      {"RequesterId default", {}, "RequesterId", std::string(kDefaultRequesterId)},
      {"RequestId", {"RequestId=r-1"}, "RequestId", "r-1"},
      {"StampsNamespace", {"StampsNamespace=urn:x"}, "StampsNamespace", "urn:x"},
      {"StampsAuthenticator", {"StampsAuthenticator=a"}, "StampsAuthenticator", "a"},
      {"DeclaredValue", {"DeclaredValue=12.50"}, "DeclaredValue", "12.50"},
      {"IntegratorTxID", {"IntegratorTxID=t"}, "IntegratorTxID", "t"},
      // The list-based settings use the current package's list entry.
      {"SenderZipCode", {"SenderZipCode=20008"}, "SenderZipCode", "20008"},
      {"RecipientCountryCode default", {}, "RecipientCountryCode", "US"},
      {"IntlOriginZip", {"IntlOriginZip=10022"}, "IntlOriginZip", "10022"},
      {"IntlAcceptanceDateTime", {"IntlAcceptanceDateTime=2026-12-14T13:15:00"}, "IntlAcceptanceDateTime",
       "2026-12-14T13:15:00"},
      {"IntlDestinationPostalCode", {"IntlDestinationPostalCode=K1A 0B1"}, "IntlDestinationPostalCode", "K1A 0B1"},
      // Indexes in [] and (); a package index outside 0..PackageCount-1 does nothing.
      {"PackageWidth past PackageCount 0", {"PackageWidth[0]=10"}, "PackageWidth[0]", ""},
      {"PackageSize past PackageCount 0", {"MultipleRates=1", "PackageSize(0)=1"}, "PackageSize(0)", ""},
      {"DimensionalWeight read-only", {"DimensionalWeight[0]=5"}, "DimensionalWeight[0]", ""},
      // Read-only settings ignore a set.
      {"CommercialRate without services", {"CommercialRate[0]=5"}, "CommercialRate[7]", "0.00"},
      {"ServiceClassId without services", {"ServiceClassId(0)=5"}, "ServiceClassId(0)", ""},
      {"RestrictionsCount", {"RestrictionsCount=3"}, "RestrictionsCount", "0"},
      {"AddOnCount", {"AddOnCount=3"}, "AddOnCount", "0"},
      {"AddOnType past the add-ons", {}, "AddOnType[0]", ""},
      {"FullRequest ignores a set", {"FullRequest=abc"}, "FullRequest", ""},
      {"XPath read", {}, "XPath", ""},
  };
  // SCOPED_TRACE adds the row's name to any failure. An ASSERT failing inside the loop ends the
  // whole test, not just that row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RatesComponent component;
    std::string result;
    for (const std::string& set : row.sets) {
      // Every set in a row must return 0. The streamed error text shows why a set was refused.
      ASSERT_EQ(component.Config(set, result), 0) << set << ": " << component.LastErrorText();
      // A set writes the empty text into `result`, never the value it stored.
      EXPECT_EQ(result, "") << set;
    }
    // The read comes after all the row's sets, so it sees the final state.
    ASSERT_EQ(component.Config(row.read, result), 0) << component.LastErrorText();
    EXPECT_EQ(result, row.expected);
  }
}

// Both bracket forms, [n] and (n), address package n. Indexes are checked against PackageCount.
TEST_F(ConfigRatesTest, PackageSettingsTakeTheIndexedPackage) {
  // Two packages make indexes 0 and 1 valid, so index 2 and index -1 fall outside.
  ASSERT_EQ(rates.SetPackageCount(2), 0);
  Config("PackageWidth(1)=10.5");
  // Package height is stored as text without a number check, so "abc" reads back unchanged.
  Config("PackageHeight[1]=abc");
  // Writing 2 to PackageSize stores the enum value psOversize on package 1, as the next check on
  // the package itself shows.
  Config("PackageSize[1]=2");
  Config("PackageLength[0]=12");
  Config("PackageWidth[0]=12");
  Config("PackageHeight[0]=12");
  Config("PackageGirth[0]=40");
  EXPECT_EQ(Config("PackageWidth[1]"), "10.5");
  EXPECT_EQ(Config("PackageHeight(1)"), "abc");
  EXPECT_EQ(rates.PackageAt(1)->PackageSize, psOversize);
  // Package 0's size was never set, so it reads back as its default, 0.
  EXPECT_EQ(Config("PackageSize[0]"), "0");
  EXPECT_EQ(Config("PackageGirth[0]"), "40");
  // 12 x 12 x 12 inches: 1728 / 194 rounds up to 9 pounds.
  EXPECT_EQ(Config("DimensionalWeight[0]"), "144");
  // A read at an index outside 0..1 gives the empty text rather than failing.
  EXPECT_EQ(Config("PackageWidth[2]"), "");
  EXPECT_EQ(Config("PackageWidth[-1]"), "");
  // A set outside the range neither fails the helper nor adds a package, so the count stays 2.
  Config("PackageWidth[2]=9");
  EXPECT_EQ(rates.PackageCount(), 2);
}

TEST_F(ConfigRatesTest, ListSettingsUseTheCurrentPackage) {
  // MultipleRates off: the property goes to the address record, the setting to the list.
  Config("SenderZipCode=20008");
  EXPECT_EQ(rates.GetSenderZipCode(), "");
  // Entry 0 is written because ServicePackageIndex still has its default of 0.
  EXPECT_EQ(rates.List(RatesList::SenderZipCode).Get(0), "20008");
  // Off and past the list's end: the set fails without text of its own, the read gives the empty text.
  Config("ServicePackageIndex=2");
  (void)rates.FailWith(1, "kept");
  // With MultipleRates off, the list has one entry, so index 2 is past its end and the set returns
  // kErrListIndex.
  Config("SenderZipCode=1", kErrListIndex);
  EXPECT_EQ(rates.LastErrorText(), "kept");
  EXPECT_EQ(Config("RecipientZipCode"), "");
  // With MultipleRates off, the read at index 2 did not grow the list; it still holds one entry.
  EXPECT_EQ(rates.List(RatesList::RecipientZipCode).Count(), 1);
  // RatesSpecialServices is list-based too, so it fails the same way at index 2.
  Config("RatesSpecialServices=4", kErrListIndex);
  // On: a read grows the list to the package count.
  Config("MultipleRates=yes");
  // The package count must be raised after MultipleRates is turned on, so that index 3 is valid.
  ASSERT_EQ(rates.SetPackageCount(5), 0);
  Config("ServicePackageIndex=3");
  EXPECT_EQ(Config("RecipientZipCode"), "");
  // With MultipleRates on, one read at index 3 grew the list to all 5 packages.
  EXPECT_EQ(rates.List(RatesList::RecipientZipCode).Count(), 5);
  Config("RecipientCountryCode=MX");
  // With MultipleRates on, the property getter returns the value just set through the list.
  EXPECT_EQ(rates.GetRecipientCountryCode(), "MX");
  // A negative special-services value is stored and read back as it was given.
  Config("RatesSpecialServices=-3");
  EXPECT_EQ(Config("RatesSpecialServices"), "-3");
}

TEST_F(ConfigRatesTest, ServiceSettingsReadTheLastAnswer) {
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml");
  ASSERT_EQ(rates.SetSenderZipCode("90210"), 0);
  ASSERT_EQ(rates.SetRecipientZipCode("10017"), 0);
  rates.PackageAt(0)->PackageWeight = "2 lbs 3 oz";
  ASSERT_EQ(rates.DispatchGetRates(), 0) << rates.LastErrorText();
  // The fixture's answer yields 44 services, so valid service indexes run 0..43.
  ASSERT_EQ(rates.GetServiceCount(), 44);
  EXPECT_EQ(Config("CommercialRate[0]"), "30.00");
  EXPECT_EQ(Config("CommercialRate(2)"), "44.95");
  // Out-of-range service indexes, 44 and -1, read as "0.00" for the rate.
  EXPECT_EQ(Config("CommercialRate[44]"), "0.00");
  EXPECT_EQ(Config("CommercialRate[-1]"), "0.00");
  EXPECT_EQ(Config("ServiceClassId[0]"), "3");
  EXPECT_EQ(Config("ServiceClassId[2]"), "55");
  // ServiceClassId reads an out-of-range index as the empty text, not as "0".
  EXPECT_EQ(Config("ServiceClassId[44]"), "");
  // A package without a service list.
  Config("ServicePackageIndex=1");
  // Package 1 has no service list, so its rate reads as "0.00".
  EXPECT_EQ(Config("CommercialRate[0]"), "0.00");

  // This inline answer carries two Restrictions texts under one Restriction element for package 0.
  fake.Answer("RateV4",
              "<RateV4Response><Package ID=\"0\"><Zone>3</Zone><Restriction><Restrictions>A1. Not to APO."
              "</Restrictions><Restrictions>B2. Keep dry.</Restrictions></Restriction>"
              "<Postage><MailService>Plain</MailService><Rate>1.00</Rate></Postage></Package></RateV4Response>");
  // The package index goes back to 0 before dispatch, so the restriction reads below look at the
  // package the answer describes.
  Config("ServicePackageIndex=0");
  ASSERT_EQ(rates.DispatchGetRates(), 0) << rates.LastErrorText();
  EXPECT_EQ(Config("RestrictionsCount"), "2");
  EXPECT_EQ(Config("Restrictions[1]"), "B2. Keep dry.");
  // Restrictions are indexed from 0, so with two entries index 2 is past the end and reads empty.
  EXPECT_EQ(Config("Restrictions[2]"), "");
}

TEST_F(ConfigRatesTest, DiagnosticViewsOfTheLastRequestAndAnswer) {
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  ASSERT_EQ(rates.SetRequestedService(stUSPSPriority), 0);
  ASSERT_EQ(rates.SetSenderZipCode("20008"), 0);
  ASSERT_EQ(rates.RequestShippingTime(), 0) << rates.LastErrorText();
  // This is the XML text the component sent: lines end in CR LF and the password attribute is
  // empty.
  const std::string document =
      "<PriorityMailRequest USERID=\"TESTUSER\" PASSWORD=\"\"><OriginZip>20008</OriginZip>\r\n"
      "</PriorityMailRequest>\r\n";
  // FullRequest is the form body: the API name, then the XML form-encoded by the client's own
  // encoder.
  EXPECT_EQ(Config("FullRequest"), "API=PriorityMail&XML=" + FormPostClient::FormEncode(document));
  EXPECT_EQ(Config("RawRequest"), Config("FullRequest"));
  // FullRequestFriendly is the same body with the XML left unencoded, for reading.
  EXPECT_EQ(Config("FullRequestFriendly"), "API=PriorityMail&XML=" + document);
  EXPECT_EQ(Config("FullResponse"), fake.Fixture("prioritymail-days.xml"));
  EXPECT_EQ(Config("RawResponse"), Config("FullResponse"));
  // An XPath read carries its path after '='. It is evaluated against the last response, and a
  // path that matches nothing gives the empty text.
  EXPECT_EQ(Config("XPath=/PriorityMailResponse/Days"), "4");
  EXPECT_EQ(Config("XPath=/PriorityMailResponse/Nothing"), "");
  EXPECT_EQ(Config("XPath=/PriorityMailResponse/OriginZip"), "90201");
}

// Setting names must match exactly. A blank before '=' or at the start makes the name unknown, and
// so does the empty text.
TEST_F(ConfigRatesTest, FailuresAndUnknownNames) {
  struct Row {
    const char* text;
    int code;
    std::string errorText;
  };
  const std::vector<Row> rows = {
      {"NoSuchSetting", kErrUnknownSetting, "Unknown config setting."},
      {"NoSuchSetting=1", kErrUnknownSetting, "Unknown config setting."},
      {"TESTMODE =1", kErrUnknownSetting, "Unknown config setting."},
      {" TESTMODE", kErrUnknownSetting, "Unknown config setting."},
      {"", kErrUnknownSetting, "Unknown config setting."},
      {"PostageProvider=3", kErrInvalidValue, "Invalid postage provider."},
      {"PostageProvider=-1", kErrInvalidValue, "Invalid postage provider."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The result starts as "stale" so the test can show that a failing call clears it.
    std::string result = "stale";
    EXPECT_EQ(rates.Config(row.text, result), row.code);
    EXPECT_EQ(result, "");
    EXPECT_EQ(rates.LastErrorText(), row.errorText);
    // The LastError setting reads back the same text as LastErrorText.
    EXPECT_EQ(Config("LastError"), row.errorText);
  }
  // The refused provider values 3 and -1 left the provider at its default of 0.
  EXPECT_EQ(Config("PostageProvider"), "0");
}

TEST_F(ConfigRatesTest, ResetRestoresTheSettingsItOwns) {
  // Every one of these settings is set away from its default before the reset.
  for (const char* set : {"TESTMODE=1", "MultipleRates=1", "EscapeEndiciaXML=0", "UseStandardPost=1",
                          "ShipmentSpecialServices=7", "PostageProvider=1", "RequestId=kept", "SortType=4",
                          "RateType=kept", "ServicePackageIndex=2", "RequesterId=ABCD", "UseDimensionalWeight=1"}) {
    Config(set);
  }
  // After the reset, most settings return to their defaults. PostageProvider, RequestId and
  // RateType keep the values set above, while RequesterId returns to kDefaultRequesterId.
  ASSERT_EQ(rates.ResetComponent(), 0);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"TESTMODE", "0"},        {"MultipleRates", "False"}, {"EscapeEndiciaXML", "True"},
      {"UseStandardPost", "False"}, {"ShipmentSpecialServices", "0"}, {"PostageProvider", "1"},
      {"RequestId", "kept"},    {"SortType", "0"},          {"RateType", "kept"},
      {"ServicePackageIndex", "0"}, {"RequesterId", std::string(kDefaultRequesterId)},
      {"UseDimensionalWeight", "0"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Config(name), value) << name;
}

}  // namespace
}  // namespace gantry
