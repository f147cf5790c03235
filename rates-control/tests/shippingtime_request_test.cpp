// The delivery-time requests against the local HTTPS fake: the three documents byte for byte, and the answers'
// Days, commitment reads, ZIP code echoes and failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RatesFakeFixture.h"
#include "molvane/RatesCodes.h"
#include "postal/AnswerChecks.h"
#include "postal/PostalBase.h"

namespace gantry {
namespace {

// Which of the three delivery-time APIs a request goes to depends on the requested service set
// through Describe.
class ShippingTimeTest : public ratestest::RatesFakeTest {
 public:
  // Queues one answer per API so a request for any service gets one. Rows that need other bodies
  // replace them with fake.Answer.
  void AnswerAllThree() {
    fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
    fake.AnswerFixture("StandardB", "standardb.xml");
    fake.AnswerFixture("ExpressMailCommitment", "expresscommitment.xml");
  }
  // An ASSERT in this void helper returns only from the helper; the calling test goes on with the
  // failure recorded.
  void Describe(std::int32_t service, std::string_view from, std::string_view to) {
    ASSERT_EQ(rates.SetRequestedService(service), 0);
    ASSERT_EQ(rates.SetSenderZipCode(from), 0);
    ASSERT_EQ(rates.SetRecipientZipCode(to), 0);
  }
};

// Priority goes to PriorityMail and Express to ExpressMailCommitment; Online, First Class and
// Unspecified go to StandardB. PASSWORD is always written, empty when none is set. Each ZIP
// element ends with CRLF, and so does the document.
TEST_F(ShippingTimeTest, WritesTheDocumentOfEachMailClass) {
  struct Row {
    const char* name;
    std::function<void(ShippingTimeTest&)> describe;
    std::string api;
    std::string document;
  };
  const std::string zips = "<OriginZip>20008</OriginZip>\r\n<DestinationZip>10022</DestinationZip>\r\n";
  // Shared by the three StandardB rows, which write identical documents.
  const std::string standardB = "<StandardBRequest USERID=\"TESTUSER\" PASSWORD=\"\">" + zips + "</StandardBRequest>\r\n";
  const std::vector<Row> rows = {
      {"priority", [](ShippingTimeTest& t) { t.Describe(stUSPSPriority, "20008", "10022"); }, "PriorityMail",
       "<PriorityMailRequest USERID=\"TESTUSER\" PASSWORD=\"\">" + zips + "</PriorityMailRequest>\r\n"},
      {"express spells ZIP in capitals and adds an empty Date",
       [](ShippingTimeTest& t) { t.Describe(stUSPSExpress, "20008", "10022"); }, "ExpressMailCommitment",
       "<ExpressMailCommitmentRequest USERID=\"TESTUSER\" PASSWORD=\"\"><OriginZIP>20008</OriginZIP>\r\n"
       "<DestinationZIP>10022</DestinationZIP>\r\n<Date></Date></ExpressMailCommitmentRequest>\r\n"},
      {"online", [](ShippingTimeTest& t) { t.Describe(stUSPSOnline, "20008", "10022"); }, "StandardB", standardB},
      {"first class", [](ShippingTimeTest& t) { t.Describe(stUSPSFirstClass, "20008", "10022"); }, "StandardB",
       standardB},
      {"unspecified", [](ShippingTimeTest& t) { t.Describe(stUnspecified, "20008", "10022"); }, "StandardB",
       standardB},
      {"no sender ZIP code: no origin element, still sent",
       [](ShippingTimeTest& t) { t.Describe(stUSPSPriority, "", "10022"); }, "PriorityMail",
       "<PriorityMailRequest USERID=\"TESTUSER\" PASSWORD=\"\"><DestinationZip>10022</DestinationZip>\r\n"
       "</PriorityMailRequest>\r\n"},
      {"credentials and ZIP codes escaped",
       [](ShippingTimeTest& t) {
         t.rates.Credentials().USPSUserId = "A&B";
         t.rates.Credentials().USPSPassword = "p<\"w";
         // An empty ZIP code drops its element, here the destination. The user ID, password and
         // origin are escaped.
         t.Describe(stUnspecified, "1<2", "");
       },
       "StandardB",
       "<StandardBRequest USERID=\"A&amp;B\" PASSWORD=\"p&lt;&quot;w\"><OriginZip>1&lt;2</OriginZip>\r\n"
       "</StandardBRequest>\r\n"},
      {"MultipleRates on: the per-package ZIP codes are not read",
       [](ShippingTimeTest& t) {
         // With MultipleRates on, no ZIP element is written, even though Describe set both codes.
         t.rates.SetMultipleRates(true);
         ASSERT_EQ(t.rates.SetPackageCount(2), 0);
         t.Describe(stUSPSPriority, "20008", "10022");
       },
       "PriorityMail", "<PriorityMailRequest USERID=\"TESTUSER\" PASSWORD=\"\"></PriorityMailRequest>\r\n"},
  };
  // Queued once, before the loop. Every row's request still expects 0 after ResetComponent, so the
  // fake's answers outlast the reset.
  AnswerAllThree();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    row.describe(*this);
    ASSERT_EQ(rates.RequestShippingTime(), 0) << rates.LastErrorText();
    EXPECT_EQ(LastRequest().Field("API"), row.api);
    EXPECT_EQ(LastRequest().Field("XML"), row.document);
  }
}

// Requests go out with 11111 and 22222, but the rows expect the ZIP codes the answer echoes: a
// read answer overwrites sender and recipient. The sender echo is also split into Zip5 and Zip4,
// so "20008-1234" gives 20008 and 1234, and a missing destination empties the recipient.
TEST_F(ShippingTimeTest, ReadsDaysAndEchoedZipCodes) {
  struct Row {
    const char* name;
    std::int32_t service;
    std::string body;  // empty: the fixture of the API
    int code;
    std::string days;
    std::string senderZip, senderZip5, senderZip4, recipientZip;
  };
  const auto express = [](std::string_view commitments) {
    return "<ExpressMailCommitmentResponse><OriginZIP>20008</OriginZIP><DestinationZIP>10022</DestinationZIP>" +
           std::string(commitments) + "</ExpressMailCommitmentResponse>";
  };
  // For Express, Days is the third character of the first CommitmentSequence: "AB1CD" gives "1",
  // and "XY3ZZ" is ignored. A two-character sequence returns 432 with Days holding it whole; no
  // commitment returns 432 with Days empty.
  const std::vector<Row> rows = {
      {"priority fixture", stUSPSPriority, "", 0, "4", "90201", "90201", "", "21114"},
      {"standard fixture", stUSPSOnline, "", 0, "7", "90201", "90201", "", "21114"},
      {"express fixture: third character of the first sequence", stUSPSExpress, "", 0, "2", "90201", "90201", "",
       "21114"},
      {"express: the first commitment counts", stUSPSExpress,
       express("<Commitment><CommitmentSequence>AB1CD</CommitmentSequence></Commitment>"
               "<Commitment><CommitmentSequence>XY3ZZ</CommitmentSequence></Commitment>"),
       0, "1", "20008", "20008", "", "10022"},
      {"express: a two-character sequence fails and is kept whole", stUSPSExpress,
       express("<Commitment><CommitmentSequence>A0</CommitmentSequence></Commitment>"), 432, "A0", "20008",
       "20008", "", "10022"},
      {"express: no commitment fails with empty days", stUSPSExpress, express(""), 432, "", "20008", "20008", "",
       "10022"},
      {"standard: no Days is no failure", stUSPSOnline,
       "<StandardBResponse><OriginZip>20008</OriginZip><DestinationZip>10022</DestinationZip></StandardBResponse>", 0,
       "", "20008", "20008", "", "10022"},
      {"ZIP+4 echo split, missing destination emptied", stUSPSPriority,
       "<PriorityMailResponse><OriginZip>20008-1234</OriginZip><Days>2</Days></PriorityMailResponse>", 0, "2",
       "20008-1234", "20008", "1234", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    AnswerAllThree();
    // An empty body leaves the fixtures just queued by AnswerAllThree in place.
    if (!row.body.empty()) {
      fake.Answer("PriorityMail", row.body);
      fake.Answer("StandardB", row.body);
      fake.Answer("ExpressMailCommitment", row.body);
    }
    Describe(row.service, "11111", "22222");
    EXPECT_EQ(rates.RequestShippingTime(), row.code);
    EXPECT_EQ(rates.Days(), row.days);
    EXPECT_EQ(rates.GetSenderZipCode(), row.senderZip);
    EXPECT_EQ(rates.Sender().Zip5, row.senderZip5);
    EXPECT_EQ(rates.Sender().Zip4, row.senderZip4);
    EXPECT_EQ(rates.GetRecipientZipCode(), row.recipientZip);
  }
}

// The 432 from a short sequence sets the error code but writes no text, so the text from the
// earlier FailWith stays.
TEST_F(ShippingTimeTest, ShortCommitmentKeepsCodeWithoutTextOfItsOwn) {
  fake.Answer("ExpressMailCommitment",
              "<ExpressMailCommitmentResponse><Commitment><CommitmentSequence>A0</CommitmentSequence></Commitment>"
              "</ExpressMailCommitmentResponse>");
  Describe(stUSPSExpress, "20008", "10022");
  (void)rates.FailWith(1, "kept earlier");
  EXPECT_EQ(rates.RequestShippingTime(), 432);
  EXPECT_EQ(rates.LastErrorCode(), 432);
  EXPECT_EQ(rates.LastErrorText(), "kept earlier");
}

// Only the answer root of the API asked is an answer: any other root (a proxy's HTML page, another API's answer)
// fails with 529 before anything is written, so Days and both ZIP codes keep what they held. A proper root with
// missing elements is still read: its missing ZIP codes empty the records, a missing Days is empty.
TEST_F(ShippingTimeTest, OnlyTheAnswerRootOfTheApiAskedIsRead) {
  struct Row {
    const char* name;
    std::int32_t service;
    std::string body;
    int code;
    std::string text;
    std::string days, senderZip, recipientZip;  // afterwards
  };
  const std::string html = "<html><head><title>502</title></head><body>Bad Gateway</body></html>";
  const auto unexpected = [](std::string_view found, std::string_view expected) {
    return "Unexpected answer from the postal service: its root element is \"" + std::string(found) +
           "\" instead of \"" + std::string(expected) + "\".";
  };
  const std::vector<Row> rows = {
      {"priority: HTML page", stUSPSPriority, html, kErrUnexpectedAnswer, unexpected("html", "PriorityMailResponse"),
       "4", "20008", "10022"},
      {"standard: HTML page", stUSPSOnline, html, kErrUnexpectedAnswer, unexpected("html", "StandardBResponse"), "7",
       "20008", "10022"},
      {"express: HTML page", stUSPSExpress, html, kErrUnexpectedAnswer,
       unexpected("html", "ExpressMailCommitmentResponse"), "2", "20008", "10022"},
      {"priority: the StandardB answer", stUSPSPriority, fake.Fixture("standardb.xml"), kErrUnexpectedAnswer,
       unexpected("StandardBResponse", "PriorityMailResponse"), "4", "20008", "10022"},
      {"standard: the PriorityMail answer", stUSPSFirstClass, fake.Fixture("prioritymail-days.xml"),
       kErrUnexpectedAnswer, unexpected("PriorityMailResponse", "StandardBResponse"), "7", "20008", "10022"},
      {"express: a rates answer", stUSPSExpress, fake.Fixture("ratev4-retail-all.xml"), kErrUnexpectedAnswer,
       unexpected("RateV4Response", "ExpressMailCommitmentResponse"), "2", "20008", "10022"},
      {"priority: proper root, nothing in it", stUSPSPriority, "<PriorityMailResponse/>", 0, "", "", "", ""},
      {"standard: proper root, only the origin", stUSPSOnline,
       "<StandardBResponse><OriginZip>30301</OriginZip></StandardBResponse>", 0, "", "", "30301", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(rates.ResetComponent(), 0);
    PointAtFake();
    AnswerAllThree();
    Describe(row.service, "11111", "22222");
    // This first request fills Days and the ZIP codes from the fixtures, whose echoes are 90201
    // and 21114.
    ASSERT_EQ(rates.RequestShippingTime(), 0) << rates.LastErrorText();
    // Codes that differ from the fixtures' echoes, so a row expecting 20008 and 10022 afterwards
    // shows that the failing answer wrote nothing.
    ASSERT_EQ(rates.SetSenderZipCode("20008"), 0);
    ASSERT_EQ(rates.SetRecipientZipCode("10022"), 0);
    // All three answers are replaced because the row's service decides which API is asked.
    fake.Answer("PriorityMail", row.body);
    fake.Answer("StandardB", row.body);
    fake.Answer("ExpressMailCommitment", row.body);
    EXPECT_EQ(rates.RequestShippingTime(), row.code);
    if (row.code != 0) {
      EXPECT_EQ(rates.LastErrorText(), row.text);
    }
    EXPECT_EQ(rates.Days(), row.days);
    EXPECT_EQ(rates.GetSenderZipCode(), row.senderZip);
    EXPECT_EQ(rates.GetRecipientZipCode(), row.recipientZip);
  }
}

TEST_F(ShippingTimeTest, ServiceErrorAndTransportFailureKeepDaysAndZipCodes) {
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  Describe(stUSPSPriority, "20008", "10022");
  ASSERT_EQ(rates.RequestShippingTime(), 0);
  ASSERT_EQ(rates.Days(), "4");
  // 20008 differs from the fixture's sender echo 90201, so the checks below show that neither
  // failure wrote the sender ZIP.
  ASSERT_EQ(rates.SetSenderZipCode("20008"), 0);

  fake.AnswerFixture("PriorityMail", "error-invalid-xml.xml");
  // A service error returns kErrServiceError, with text that starts with the answer's bracketed
  // number and description.
  EXPECT_EQ(rates.RequestShippingTime(), kErrServiceError);
  EXPECT_EQ(rates.LastErrorText().rfind("[-2147219067] Invalid XML", 0), 0u) << rates.LastErrorText();
  EXPECT_EQ(rates.Days(), "4");
  EXPECT_EQ(rates.GetSenderZipCode(), "20008");

  // A 500 status fails with some nonzero code; the test pins only that Days and the sender ZIP
  // survive it.
  fake.SetFault(testsupport::Fault::Status500);
  EXPECT_NE(rates.RequestShippingTime(), 0);
  EXPECT_EQ(rates.Days(), "4");
  EXPECT_EQ(rates.GetSenderZipCode(), "20008");
}

// Endicia and Stamps are refused with kErrInvalidValue and a message naming the provider.
TEST_F(ShippingTimeTest, OtherPostageProvidersAreRefusedWithoutSending) {
  struct Row {
    std::int32_t provider;
    std::string text;
  };
  const std::vector<Row> rows = {
      {ppEndicia, "Endicia does not support this functionality."},
      {ppStamps, "Stamps does not support this functionality."},
  };
  AnswerAllThree();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.provider);
    // Days is set through its writable reference, so the refusal can be shown to leave it at "3".
    rates.Days() = "3";
    ASSERT_EQ(rates.SetPostageProvider(row.provider), 0);
    EXPECT_EQ(rates.RequestShippingTime(), kErrInvalidValue);
    EXPECT_EQ(rates.LastErrorText(), row.text);
    EXPECT_EQ(rates.Days(), "3");
  }
  // No request reached the fake for either provider.
  EXPECT_EQ(fake.RequestCount(), 0u);
}

}  // namespace
}  // namespace gantry
