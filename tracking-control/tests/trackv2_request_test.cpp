// The TrackV2 request end to end against the local HTTPS fake of the service: the exact documents, the
// fixtures' answers field by field, test mode, and failures that must leave the previous events readable.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/SocketErrors.h"
#include "pindrel/TrackingComponent.h"
#include "postal/AnswerChecks.h"
#include "testsupport/FakeWebTools.h"
#include "testsupport/HidingAnswers.h"

namespace gantry {
namespace {

using testsupport::Fault;
using testsupport::FakeWebTools;

class TrackV2RequestTest : public ::testing::Test {
 protected:
  // The fake's certificate comes from a CA made for this test run.
  static void SetUpTestSuite() { FakeWebTools::TrustTestCa(); }

  void SetUp() override {
    ASSERT_EQ(m_c.TrackingReset(), 0);
    m_c.Credentials().USPSServer = m_fake.ServerUrl();
    m_c.Credentials().USPSUserId = "USER1";
    m_c.Credentials().USPSPassword = "PW1";
  }

  // Reads one field of the event at position i, counted from 0; every event check below goes
  // through it.
  std::string Field(TrackEventField f, int i) { return m_c.GetTrackEventField(f, i); }
  // Gathers the Status of each event in order, from 0 to TrackEventCount() - 1, and gives an empty
  // list when there are none. The failure tests compare it to the known three-event list to show
  // the earlier events survived.
  std::vector<std::string> Statuses() {
    std::vector<std::string> all;
    for (int i = 0; i < m_c.TrackEventCount(); ++i) all.push_back(Field(TrackEventField::Status, i));
    return all;
  }
  // Applies one configuration setting and returns its result text. EXPECT rather than ASSERT
  // reports a refused setting with its text while the test goes on.
  std::string Config(const std::string& text) {
    std::string result;
    EXPECT_EQ(m_c.Config(text, result), 0) << text;
    return result;
  }

  // Declared before the component, the fake is built first and destroyed last, so it outlives
  // every request the component makes.
  FakeWebTools m_fake;
  TrackingComponent m_c;
};

TEST_F(TrackV2RequestTest, WritesTheDocumentByteForByte) {
  // One row per request: credentials, number, request type and code page go in, and the exact XML
  // value of the posted form comes out.
  struct Row {
    const char* name;
    std::int32_t requestType;
    const char* user;
    const char* password;
    const char* number;
    int codePage;
    const char* xml;
  };
  // Detail writes TrackFieldRequest and summary writes TrackRequest. Empty values still appear as
  // empty attributes. Each of & < > " ' in any value becomes its entity, and bytes outside ASCII
  // become decimal character references, read by the row's code page.
  const Row rows[] = {
      {"detail", rtDetail, "USER1", "PW1", "9400111899223197428490", 0,
       R"(<TrackFieldRequest USERID="USER1" PASSWORD="PW1"><TrackID ID="9400111899223197428490"></TrackID></TrackFieldRequest>)"},
      {"summary", rtSummary, "USER1", "PW1", "9400111899223197428490", 0,
       R"(<TrackRequest USERID="USER1" PASSWORD="PW1"><TrackID ID="9400111899223197428490"></TrackID></TrackRequest>)"},
      {"empty password still written", rtDetail, "USER1", "", "N1", 0,
       R"(<TrackFieldRequest USERID="USER1" PASSWORD=""><TrackID ID="N1"></TrackID></TrackFieldRequest>)"},
      {"empty number", rtSummary, "USER1", "PW1", "", 0,
       R"(<TrackRequest USERID="USER1" PASSWORD="PW1"><TrackID ID=""></TrackID></TrackRequest>)"},
      {"specials in every value", rtDetail, "U&<", "P\">'", "A&B\"C<D>E'F", 0,
       R"(<TrackFieldRequest USERID="U&amp;&lt;" PASSWORD="P&quot;&gt;&apos;"><TrackID ID="A&amp;B&quot;C&lt;D&gt;E&apos;F"></TrackID></TrackFieldRequest>)"},
      {"UTF-8 character is one reference", rtDetail, "U", "P", "N\xC3\xA9\xF0\x9F\x93\xA6", kCodePageUtf8,
       R"(<TrackFieldRequest USERID="U" PASSWORD="P"><TrackID ID="N&#233;&#128230;"></TrackID></TrackFieldRequest>)"},
      {"Windows-1252 characters", rtDetail, "U", "P", "\xE9\x80", kCodePage1252,
       R"(<TrackFieldRequest USERID="U" PASSWORD="P"><TrackID ID="&#233;&#8364;"></TrackID></TrackFieldRequest>)"},
  };
  // One minimal answer with a single TrackInfo serves every row, so each request succeeds and only
  // what was sent is checked.
  m_fake.Answer("TrackV2", "<TrackResponse><TrackInfo ID=\"x\"/></TrackResponse>");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing the fake's records leaves only this row's post in Requests(), hence the expected
    // size of exactly 1.
    m_fake.ClearRecords();
    m_c.SetCodePage(row.codePage);
    m_c.SetRequestType(row.requestType);
    m_c.Credentials().USPSUserId = row.user;
    m_c.Credentials().USPSPassword = row.password;
    // ASSERT stops the loop at the first failing row and prints the component's error text.
    ASSERT_EQ(m_c.RequestTrackV2(row.number), 0) << m_c.LastErrorText();
    const auto requests = m_fake.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Outside test mode the post goes to /ShippingAPI.dll, with the API name and the document as
    // form fields.
    EXPECT_EQ(requests[0].path, "/ShippingAPI.dll");
    EXPECT_EQ(requests[0].Field("API"), "TrackV2");
    EXPECT_EQ(requests[0].Field("XML"), row.xml);
    // The stored number is the one passed, even when it is empty.
    EXPECT_EQ(m_c.TrackingNumber(), row.number);
  }
}

// The delivered detail fixture yields ten events, newest first. Each has Other set to
// "AuthorizedAgent=false", and the fields the fixture leaves out come back empty.
TEST_F(TrackV2RequestTest, DetailFixtureFillsTheEventsFieldByField) {
  struct Event {
    const char *status, *date, *time, *city, *state, *zip;
  };
  const Event expected[] = {
      {"Delivered, In/At Mailbox", "April 28, 2015", "9:01 am", "HANNA CITY", "IL", "61536"},
      {"Out for Delivery", "April 28, 2015", "8:29 am", "HANNA CITY", "IL", "61536"},
      {"Sorting Complete", "April 28, 2015", "8:19 am", "HANNA CITY", "IL", "61536"},
      {"Arrived at Post Office", "April 28, 2015", "7:03 am", "HANNA CITY", "IL", "61536"},
      {"Departed USPS Facility", "April 28, 2015", "4:05 am", "HAZELWOOD", "MO", "63042"},
      {"Arrived at USPS Facility", "April 27, 2015", "4:04 pm", "HAZELWOOD", "MO", "63042"},
      {"Departed USPS Facility", "April 26, 2015", "12:18 am", "COPPELL", "TX", "75099"},
      {"Arrived at USPS Origin Facility", "April 25, 2015", "7:19 pm", "COPPELL", "TX", "75099"},
      {"Accepted at USPS Origin Sort Facility", "April 25, 2015", "6:04 pm", "ARGYLE", "TX", "76226"},
      {"Shipping Label Created", "April 23, 2015", "11:36 pm", "ARGYLE", "TX", "76226"},
  };
  m_fake.AnswerFixture("TrackV2", "trackv2-detail-delivered.xml");
  ASSERT_EQ(m_c.RequestTrackV2("9102901000462189604217"), 0) << m_c.LastErrorText();
  ASSERT_EQ(m_c.TrackEventCount(), 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Field(TrackEventField::Status, i), expected[i].status);
    EXPECT_EQ(Field(TrackEventField::Date, i), expected[i].date);
    EXPECT_EQ(Field(TrackEventField::Time, i), expected[i].time);
    EXPECT_EQ(Field(TrackEventField::City, i), expected[i].city);
    EXPECT_EQ(Field(TrackEventField::State, i), expected[i].state);
    EXPECT_EQ(Field(TrackEventField::ZipCode, i), expected[i].zip);
    EXPECT_EQ(Field(TrackEventField::Other, i), "AuthorizedAgent=false");
    // Fields absent from every event of this fixture read as empty strings, not as errors.
    for (auto f : {TrackEventField::CountryCode, TrackEventField::Company, TrackEventField::Address1,
                   TrackEventField::Address2, TrackEventField::Exception, TrackEventField::Location}) {
      EXPECT_EQ(Field(f, i), "");
    }
  }
  EXPECT_EQ(m_c.PackageSignedBy(), "");
}

// Empty element forms in the short fixture read as empty fields: none of its three events has
// Other, Company or CountryCode.
TEST_F(TrackV2RequestTest, ShortDetailFixtureWithEmptyElementForms) {
  m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0) << m_c.LastErrorText();
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
  EXPECT_EQ(Field(TrackEventField::City, 1), "DES MOINES");
  EXPECT_EQ(Field(TrackEventField::Time, 2), "10:00 pm");
  EXPECT_EQ(Field(TrackEventField::ZipCode, 2), "98231");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Field(TrackEventField::Other, i), "");
    EXPECT_EQ(Field(TrackEventField::Company, i), "");
    EXPECT_EQ(Field(TrackEventField::CountryCode, i), "");
  }
}

// In summary mode each line of the answer becomes one event whose only filled field is Status. The
// first line is the summary sentence and the rest are the history lines, newest first.
TEST_F(TrackV2RequestTest, SummaryFixtureGivesOneStatusPerLine) {
  m_fake.AnswerFixture("TrackV2", "trackv2-summary-delivered.xml");
  // Set before the request; SetUp's reset left the type at detail, as the first test-mode post
  // shows.
  m_c.SetRequestType(rtSummary);
  ASSERT_EQ(m_c.RequestTrackV2("9361289949034102283511"), 0) << m_c.LastErrorText();
  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{
                "Your item was delivered at 2:16 pm on October 12, 2013 in BROOKLYN, NY 11201.",
                "Out for Delivery, October 12, 2013, 10:16 am, BROOKLYN, NY 11201",
                "Sorting Complete, October 12, 2013, 10:06 am, BROOKLYN, NY 11201",
                "Arrival at Post Office, October 12, 2013, 6:32 am, BROOKLYN, NY 11201",
                "Acceptance, October 12, 2013, 6:26 am, BROOKLYN, NY 11201",
                "Electronic Shipping Info Received, October 12, 2013",
            }));
  // Date and Other stay empty because summary lines are not split into fields.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Field(TrackEventField::Date, i), "");
    EXPECT_EQ(Field(TrackEventField::Other, i), "");
  }
}

TEST_F(TrackV2RequestTest, TrackInfoErrorGives527WithTheServiceText) {
  // A good request comes first, so there are events that the error must leave in place.
  m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0);
  // This Error sits inside TrackInfo, and its description holds escaped markup and a character
  // reference.
  m_fake.Answer("TrackV2",
                "<?xml version=\"1.0\"?><TrackResponse><TrackInfo ID=\"EZ123\"><Error><Number>-2147219283</Number>"
                "<Description>A status update is not yet available on your Priority Mail Express&lt;SUP&gt;"
                "&#174;&lt;/SUP&gt; item.</Description><HelpFile/><HelpContext/></Error></TrackInfo></TrackResponse>");
  m_c.SetCodePage(kCodePageUtf8);
  // A TrackInfo Error gives 527, as a root Error does further down. The text is the number in
  // brackets, then the description with its entities decoded; the reference is written in UTF-8
  // because of the code page set just before.
  EXPECT_EQ(m_c.RequestTrackV2("EZ123"), 527);
  EXPECT_EQ(m_c.LastErrorText(),
            "[-2147219283] A status update is not yet available on your Priority Mail Express<SUP>\xC2\xAE</SUP> item.");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
}

TEST_F(TrackV2RequestTest, TestModePostsTheTestNumberToTheTestPath) {
  // The fake's address takes the place of the service host, so the test endpoint that test mode
  // builds still reaches the fake.
  const std::string host = "127.0.0.1:" + std::to_string(m_fake.Port());
  const std::string testUrl = "https://" + host + "/ShippingAPITest.dll";
  m_c.SetTestWebToolsHostForTest(host);
  // TESTMODE=1 makes the next request go to the test path and use the fixed number EJ958083578US
  // instead of the one passed.
  Config("TESTMODE=1");
  m_fake.AnswerFixture("TrackV2", "trackv2-summary-testmode.xml");
  ASSERT_EQ(m_c.RequestTrackV2("9400111899223197428490"), 0) << m_c.LastErrorText();
  EXPECT_EQ(m_c.Credentials().USPSServer, testUrl);
  // The stored number is the test number, not the one passed to RequestTrackV2.
  EXPECT_EQ(m_c.TrackingNumber(), "EJ958083578US");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{
                            "Your item was delivered at 8:10 am on June 1 in Wilmington DE 19801.",
                            "May 30 11:07 am NOTICE LEFT WILMINGTON DE 19801.",
                            "May 30 10:08 am ARRIVAL AT UNIT WILMINGTON DE 19850.",
                            "May 29 9:55 am ACCEPT OR PICKUP EDGEWATER NJ 07020.",
                        }));

  // Switching test mode off does not undo it: the server stays the test endpoint until it is set or reset.
  Config("TESTMODE=0");
  // This request is sent with the number passed, yet still to the test path.
  ASSERT_EQ(m_c.RequestTrackV2("9400111899223197428490"), 0) << m_c.LastErrorText();
  const auto requests = m_fake.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/ShippingAPITest.dll");
  EXPECT_EQ(requests[0].Field("API"), "TrackV2");
  // The first post carries the test number as a detail request, the type SetUp's reset left.
  EXPECT_EQ(requests[0].Field("XML"),
            R"(<TrackFieldRequest USERID="USER1" PASSWORD="PW1"><TrackID ID="EJ958083578US"></TrackID></TrackFieldRequest>)");
  EXPECT_EQ(requests[1].path, "/ShippingAPITest.dll");
  EXPECT_NE(requests[1].Field("XML").find("ID=\"9400111899223197428490\""), std::string::npos);

  // Only a reset brings back the service's own URL.
  ASSERT_EQ(m_c.TrackingReset(), 0);
  EXPECT_EQ(m_c.Credentials().USPSServer, "https://secure.shippingapis.com/ShippingAPI.dll");
}

// Without the host override, test mode builds its URL on the service's host. Calling ApplyTestMode
// directly sets the server and the number without sending anything.
TEST(TrackV2TestModeTest, UsesTheServiceHostByDefault) {
  TrackingComponent c;
  ASSERT_EQ(c.TrackingReset(), 0);
  std::string result;
  ASSERT_EQ(c.Config("TESTMODE=1", result), 0);
  ASSERT_EQ(c.ApplyTestMode(), 0);
  EXPECT_EQ(c.Credentials().USPSServer, "https://secure.shippingapis.com/ShippingAPITest.dll");
  EXPECT_EQ(c.TrackingNumber(), "EJ958083578US");
}

// Each row first loads three events with a good request, then breaks the next request in one way.
// The events must read the same afterwards.
TEST_F(TrackV2RequestTest, FailuresLeaveThePreviousEventsReadable) {
  struct Row {
    const char* name;
    Fault fault;
    const char* errorFixture;  // a root Error answer instead of a fault
    // A code of 0 means the test only checks that the result is nonzero, not which code it is.
    int code;
  };
  const Row rows[] = {
      {"stall past the timeout", Fault::Stall, nullptr, kErrTimeout},
      {"status 500", Fault::Status500, nullptr, kErrHttpStatus},
      {"answer not XML", Fault::NonXml, nullptr, 0},
      {"root Error", Fault::None, "error-invalid-xml.xml", 527},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from the same state: no fault, the short fixture, the fake's URL and a
    // 60-second timeout.
    m_fake.SetFault(Fault::None);
    m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
    m_c.Credentials().USPSServer = m_fake.ServerUrl();
    m_c.SetTimeout(60);
    ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0) << m_c.LastErrorText();
    ASSERT_EQ(m_c.TrackEventCount(), 3);

    // The root Error row needs no fault, because the fake answers normally with an error document.
    if (row.errorFixture) m_fake.AnswerFixture("TrackV2", row.errorFixture);
    // The stall lasts 3 seconds, longer than the 1-second timeout that row gets just below, which
    // forces kErrTimeout.
    m_fake.SetFault(row.fault, std::chrono::seconds(3));
    // Only the stall is meant to run out of time: every other request keeps the usual minute, which no loaded
    // machine comes near, so it ends as its row says rather than in a timeout.
    m_c.SetTimeout(row.fault == Fault::Stall ? 1 : 60);
    const int code = m_c.RequestTrackV2("01805213907042762274");
    EXPECT_NE(code, 0);
    if (row.code != 0) {
      EXPECT_EQ(code, row.code) << m_c.LastErrorText();
    }
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
    EXPECT_EQ(Field(TrackEventField::City, 2), "BLAINE");
  }
  m_fake.SetFault(Fault::None);
}

// Answers that parse but cannot be taken are refused before anything is cleared, with a code and text of their
// own: what stood before stays readable.
TEST_F(TrackV2RequestTest, RefusedAnswersLeaveThePreviousEventsReadable) {
  // body and text are std::string because one body is read from a fixture and another is built at
  // run time from repeated lines.
  struct Row {
    const char* name;
    std::string body;
    int code;
    std::string text;
  };
  std::string manyLines;
  // kMaxEvents + 1 TrackDetail lines: with the limit of 32767 that the expected text states, that
  // makes 32768, one over.
  for (int i = 0; i < TrackEventList::kMaxEvents + 1; ++i) manyLines += "<TrackDetail>line</TrackDetail>";
  const std::vector<Row> rows = {
      {"a proxy's HTML page", "<html><head><title>502</title></head><body>Bad Gateway</body></html>",
       kErrUnexpectedAnswer,
       "Unexpected answer from the postal service: its root element is \"html\" instead of \"TrackResponse\"."},
      {"another API's answer", m_fake.Fixture("standardb.xml"), kErrUnexpectedAnswer,
       "Unexpected answer from the postal service: its root element is \"StandardBResponse\" instead of "
       "\"TrackResponse\"."},
      {"more events than the list keeps",
       "<TrackResponse><TrackInfo ID=\"X\">" + manyLines + "</TrackInfo></TrackResponse>", kErrTooManyEntries, "Too many events in the answer: 32768, more than the 32767 a list can hold."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row reloads the three events, so its refusal is measured against a known list.
    m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
    ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0) << m_c.LastErrorText();
    m_fake.Answer("TrackV2", row.body);
    // Each refusal has its own code and text, and the events loaded just before remain.
    EXPECT_EQ(m_c.RequestTrackV2("01805213907042762274"), row.code);
    EXPECT_EQ(m_c.LastErrorText(), row.text);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
    EXPECT_EQ(Field(TrackEventField::City, 2), "BLAINE");
  }
}

// "<!--" outside any comment before far more events than an answer may hold: the parse itself refuses them, and the
// previous events stay readable.
class TrackV2HiddenEventsTest : public TrackV2RequestTest,
                                public testing::WithParamInterface<testsupport::HidingForm> {};

TEST_P(TrackV2HiddenEventsTest, AreRefusedAsTooLargeAndThePreviousEventsStay) {
  m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0) << m_c.LastErrorText();
  // Half again as many hidden elements as an answer may hold.
  const std::size_t count = static_cast<std::size_t>(kMaxAnswerElements) * 3 / 2;
  m_fake.Answer("TrackV2", testsupport::HidingAnswer(GetParam(), "TrackResponse", "TrackInfo", "X", count));
  // The parse itself refuses the answer, with the too-many-entries code and a memory-limit text.
  EXPECT_EQ(m_c.RequestTrackV2("01805213907042762274"), kErrTooManyEntries);
  EXPECT_EQ(m_c.LastErrorText(),
            "The answer is too large: reading it takes more than the 80 MiB of memory an answer may take.");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
  EXPECT_EQ(Field(TrackEventField::City, 2), "BLAINE");
}

// Runs the test once for each hiding form; the name generator turns each form into a readable test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackV2HiddenEventsTest,
    testing::Values(testsupport::HidingForm::ProcessingInstruction, testsupport::HidingForm::EntityValue,
                    testsupport::HidingForm::AttributeValue),
    [](const auto& p) { return std::string(testsupport::NameOf(p.param)); });

TEST_F(TrackV2RequestTest, RootErrorTextIsTheServicesOwn) {
  m_fake.AnswerFixture("TrackV2", "error-invalid-xml.xml");
  // A root Error gives the same 527 as a TrackInfo Error, and its text is again the bracketed
  // number followed by the description.
  EXPECT_EQ(m_c.RequestTrackV2("X"), 527);
  EXPECT_EQ(m_c.LastErrorText(), "[-2147219067] Invalid XML A name contained an invalid character.");
}

TEST_F(TrackV2RequestTest, ProviderPathsAreRefusedWithoutSending) {
  m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0) << m_c.LastErrorText();
  // Setting each provider succeeds (0), but the request is then refused with 528 before anything
  // is posted.
  for (const std::int32_t provider : {ppEndicia, ppStamps}) {
    ASSERT_EQ(m_c.SetPostageProvider(provider), 0);
    EXPECT_EQ(m_c.RequestTrackV2("X"), 528);
  }
  // Only the first, good request reached the fake, and its three events remain.
  EXPECT_EQ(m_fake.RequestCount(), 1u);
  EXPECT_EQ(m_c.TrackEventCount(), 3);
}

}  // namespace
}  // namespace gantry

namespace gantry {
namespace {

// A second request made from the pump of a running one, as a second button press would make it: Reset, the
// credentials, then the request. It is refused with 143 and the running request still fills its events.
TEST_F(TrackV2RequestTest, SecondRequestDuringARunningOneIsRefused) {
  m_fake.AnswerFixture("TrackV2", "trackv2-detail-short.xml");
  int secondCode = -1;
  bool pressed = false;
  // The hook runs while the first request waits for its answer. pressed limits it to one extra
  // press, and GoOn lets the running request go on.
  m_c.SetPumpHook([&] {
    if (!pressed) {
      pressed = true;
      (void)m_c.TrackingReset();
      // A different URL and credentials: had the second request been sent, the fake would have
      // recorded a second post, which the RequestCount check rules out.
      m_c.Credentials().USPSServer = m_fake.ServerUrl() + "?second";
      m_c.Credentials().USPSUserId = "USER2";
      m_c.Credentials().USPSPassword = "PW2";
      secondCode = m_c.RequestTrackV2("SECOND");
    }
    return PumpAction::GoOn;
  });
  // The running request still succeeds and fills its events, even though Reset ran inside it.
  ASSERT_EQ(m_c.RequestTrackV2("01805213907042762274"), 0) << m_c.LastErrorText();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(secondCode, kErrBusy);
  // The Reset emptied the stored number; the refused request did not store its own.
  EXPECT_EQ(m_c.TrackingNumber(), "");
  EXPECT_EQ(m_fake.RequestCount(), 1u);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"DELIVERED", "ENROUTE", "ACCEPTANCE"}));
}

}  // namespace
}  // namespace gantry
