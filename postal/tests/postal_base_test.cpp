// The postal request path against the local HTTPS fake of the service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gantry/XmlReader.h"
#include "postal/AnswerChecks.h"
#include "postal/PostalBase.h"
#include "testsupport/FakeWebTools.h"

namespace gantry {
namespace {

using testsupport::FakeWebTools;
using testsupport::Fault;

// A postal component that records what reaches HandleAnswer.
class RecordingPostal : public PostalBase {
 public:
  // Counts each answer that reaches this stage and accepts it. Rows can then tell a reply stopped
  // by an error check (count 0) from one that went through (count 1).
  int HandleAnswer() override {
    ++answers;
    return kOk;
  }
  int answers = 0;
};

class PostalBaseTest : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, ahead of every connection to a fake.
  static void SetUpTestSuite() { FakeWebTools::TrustTestCa(); }

  // ResetComponent puts USPSServer back to its default URL, so it must run before the fake's URL
  // is set, or that URL would be overwritten.
  void SetUp() override {
    ASSERT_EQ(postal.ResetComponent(), 0);
    postal.Credentials().USPSServer = fake.ServerUrl();
    postal.SetTimeout(10);
  }

  // Returns the setting's output text and checks the return code against expectedCode, which is 0
  // unless given. On failure it names the setting.
  std::string Config(const std::string& text, int expectedCode = 0) {
    std::string result;
    EXPECT_EQ(postal.Config(text, result), expectedCode) << text;
    return result;
  }

  FakeWebTools fake;  // declared first: outlives the component's kept connection
  RecordingPostal postal;
};

// `piece` written `times` times over.
std::string Repeated(std::string_view piece, std::int64_t times) {
  // A count of zero or less gives an empty string.
  std::string text;
  for (std::int64_t i = 0; i < times; ++i) text.append(piece);
  return text;
}

TEST_F(PostalBaseTest, AnswersAreCheckedForServiceErrors) {
  // The parse bounds the elements; markup inside comments, CDATA and instructions is no element.
  const std::string flood = "<R>" + Repeated("<a/>", kMaxAnswerElements) + "</R>";
  const std::string quoted = "<?pi <a/>?><R><!--" + Repeated("<a/>", kMaxAnswerElements) + "--><![CDATA[<b>]]></R>";
  struct Row {
    const char* name;
    std::string body;
    int code;
    std::string text;
    int answers;
  };
  // A service error at the root gives 527 and "[Number] Description". For -2147219494 and its
  // unsigned spelling 2147747802 (the same value modulo 2^32), the text is a fixed dimensions
  // message instead of the "x" that was sent. The number always stays as written, hex included.
  const std::vector<Row> rows = {
      {"good answer", fake.Fixture("ratev4-online-2day-fees.xml"), 0, "", 1},
      {"root error", fake.Fixture("error-invalid-xml.xml"), 527,
       "[-2147219067] Invalid XML A name contained an invalid character.", 0},
      {"root error with help", fake.Fixture("error-toplevel-intl-mail-type.xml"), 527,
       "[-2147218040] Invalid International Mail Type", 0},
      {"package too large", "<Error><Number>-2147219494</Number><Description>x</Description></Error>", 527,
       "[-2147219494] Package dimensions exceed maximum allowed.", 0},
      {"package too large unsigned", "<Error><Number>2147747802</Number><Description>x</Description></Error>",
       527, "[2147747802] Package dimensions exceed maximum allowed.", 0},
      {"hexadecimal number", "<Error><Number>80040B1A</Number><Description>Authorization failure.</Description>"
                             "</Error>",
       527, "[80040B1A] Authorization failure.", 0},
      {"more elements than an answer may hold", flood, kErrTooManyEntries,
       "Too many elements in the answer: more than the 1048576 an answer may hold.", 0},
      {"markup that is no element", quoted, 0, "", 1},
      {"package error is not a root error", fake.Fixture("error-invalid-zip.xml"), 0, "", 1},
  };
  // The counter and last error are reset for each row, so every row is judged alone. FullResponse
  // keeps the body even when the answer fails a check.
  for (const Row& row : rows) {
    fake.Answer("RateV4", row.body);
    postal.answers = 0;
    postal.ClearLastError();
    EXPECT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), row.code) << row.name;
    EXPECT_EQ(postal.LastErrorText(), row.text) << row.name;
    EXPECT_EQ(postal.answers, row.answers) << row.name;
    EXPECT_EQ(postal.FullResponse(), row.body) << row.name;
  }
  // The last answer holds an Error inside its first package.
  EXPECT_EQ(postal.CheckPackageError("/RateV4Response/Package[%i]/Error", 0), 527);
  EXPECT_EQ(postal.LastErrorText(), "[-2147219497] Please enter a valid ZIP Code for the recipient.");
  EXPECT_EQ(postal.CheckPackageError("/RateV4Response/Package[%i]/Error", 1), 0);
}

// The expected code and text come from parsing the same body with a standalone XmlReader, so the
// request must pass the reader's failure on unchanged.
TEST_F(PostalBaseTest, NonXmlAnswerGivesTheReadersFailure) {
  fake.SetFault(Fault::NonXml);
  const std::string body = "Service temporarily unavailable, please try later.";
  XmlReader reader;
  const int readerCode = reader.Parse(body);
  ASSERT_NE(readerCode, 0);
  EXPECT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), readerCode);
  EXPECT_EQ(postal.LastErrorText(), reader.ErrorText());
  EXPECT_EQ(postal.FullResponse(), body);
  EXPECT_EQ(postal.answers, 0);
}

TEST_F(PostalBaseTest, TransportFailuresLeaveNoAnswer) {
  struct Row {
    const char* name;
    Fault fault;
    int code;
  };
  // A first good request leaves a parsed answer, so the rows can show that each failure drops it.
  fake.Answer("RateV4", "<RateV4Response/>");
  ASSERT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), 0);
  // Status 500 gives 151, and a stall past the one-second limit gives 301.
  for (const Row row : {Row{"status 500", Fault::Status500, 151}, Row{"stall", Fault::Stall, 301}}) {
    fake.SetFault(row.fault);
    // Only the stall is meant to run out of time; the status 500 keeps the fixture's limit, so that a loaded
    // machine cannot turn it into a timeout.
    postal.SetTimeout(row.fault == Fault::Stall ? 1 : 10);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), row.code) << row.name;
    if (row.fault == Fault::Stall) {
      EXPECT_EQ(postal.LastErrorText(), "Timeout.");
      // 900 ms leaves slack under the one-second timeout while still proving that the call waited
      // for it.
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }
    // After a failure no body is kept and XPath reads nothing, not even from the earlier answer.
    EXPECT_TRUE(postal.FullResponse().empty()) << row.name;
    EXPECT_EQ(Config("XPath=/RateV4Response"), "") << row.name;
  }
  // Only the first good request reached HandleAnswer.
  EXPECT_EQ(postal.answers, 1);
}

TEST_F(PostalBaseTest, UnsafeServersAreRefusedWithNothingSent) {
  FakeWebTools::Options options;
  options.otherHostCertificate = true;
  FakeWebTools otherHost(options);
  struct Row {
    const char* name;
    std::string url;
    int code;
  };
  // The http row reuses the fake's own host and port, so only the scheme differs from a working
  // URL.
  const std::vector<Row> rows = {
      {"plain http", "http://127.0.0.1:" + std::to_string(fake.Port()) + "/ShippingAPI.dll", kErrBadUrl},
      {"certificate for another host", otherHost.ServerUrl(), kErrCertificateRejected},
  };
  for (const Row& row : rows) {
    postal.Credentials().USPSServer = row.url;
    EXPECT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), row.code) << row.name;
    EXPECT_EQ(postal.answers, 0);
  }
  // Neither server saw a request, so both refusals happen before anything is sent.
  EXPECT_EQ(fake.RequestCount(), 0u);
  EXPECT_EQ(otherHost.RequestCount(), 0u);
}

TEST_F(PostalBaseTest, EnvelopeFieldsArriveAsApiThenXml) {
  fake.Answer("PriorityMail", fake.Fixture("prioritymail-days.xml"));
  // The XML carries an escaped ampersand, a space and CRLFs, which must come back byte for byte
  // after form encoding.
  const std::string xml = "<PriorityMailRequest USERID=\"A&amp;B\" PASSWORD=\"p w\">\r\n"
                          "<OriginZip>20008</OriginZip>\r\n</PriorityMailRequest>\r\n";
  ASSERT_EQ(postal.PostWebToolsRequest(xml, "PriorityMail"), 0) << postal.LastErrorText();
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The fields are compared as an ordered list: API first, then XML decoded back to the original
  // text.
  const std::vector<std::pair<std::string, std::string>> fields = {{"API", "PriorityMail"}, {"XML", xml}};
  EXPECT_EQ(requests[0].fields, fields);
  // FullRequest is the encoded body as sent, and FullRequestFriendly is its decoded form. A
  // missing XPath reads as empty.
  EXPECT_EQ(Config("FullRequest"), requests[0].body);
  EXPECT_EQ(Config("FullRequestFriendly"), "API=PriorityMail&XML=" + xml);
  EXPECT_EQ(Config("XPath=/PriorityMailResponse/Days"), "4");
  EXPECT_EQ(Config("XPath=/PriorityMailResponse/Nothing"), "");
}

// The fake counts connections, so eleven requests over one connection means the component keeps
// and reuses it between calls.
TEST_F(PostalBaseTest, ElevenRequestsShareOneConnection) {
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml");
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), 0) << i << ": " << postal.LastErrorText();
  }
  EXPECT_EQ(fake.RequestCount(), 11u);
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

TEST_F(PostalBaseTest, RequestFromThePumpIsRefusedAndTheFirstAnswerIsIntact) {
  const std::string body = fake.Fixture("ratev4-online-2day-fees.xml");
  fake.Answer("RateV4", body);
  fake.Answer("IntlRateV2", "<IntlRateV2Response/>");
  // The delay keeps the first request in flight, so the hook runs while it waits. nested starts at
  // -2, so only the hook's first call posts.
  fake.SetAnswerDelay(std::chrono::milliseconds(300));
  int nested = -2;
  postal.SetPumpHook([&] {
    if (nested == -2) nested = postal.PostWebToolsRequest("<IntlRateV2Request/>", "IntlRateV2");
    return PumpAction::GoOn;
  });
  EXPECT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), 0);
  EXPECT_EQ(nested, kErrBusy);
  // The outer request's success leaves the nested refusal's text as the last error. Its answer,
  // request and parsed document are those of the RateV4 call.
  EXPECT_EQ(postal.LastErrorText(), "Busy performing current action.");
  EXPECT_EQ(postal.answers, 1);
  EXPECT_EQ(postal.FullResponse(), body);
  EXPECT_EQ(Config("XPath=/RateV4Response/Package/Zone"), "8");
  EXPECT_EQ(Config("FullRequest"), "API=RateV4&XML=%3CRateV4Request%2F%3E");
  // Only the outer request reached the fake.
  ASSERT_EQ(fake.RequestCount(), 1u);
}

TEST_F(PostalBaseTest, PostalResetRestoresTheTableAndKeepsTheProvider) {
  const std::vector<std::string> changes = {
      "TESTMODE=1", "EscapeEndiciaXML=1", "UseStandardPost=1", "RectangularShaped=0", "Certify=1",
      "ShipmentSpecialServices=7", "EndiciaInsuranceType=3", "EndiciaInsuredMail=0", "RequesterId=ABCD",
      "RequestId=kept", "StampsNamespace=ns", "StampsAuthenticator=a", "DeclaredValue=1.00",
      "IntegratorTxID=tx", "PostageProvider=2", "Timeout=5", "CodePage=65001"};
  // Every setting is moved off its default, and credentials and an error are set too, so the reset
  // has something to undo in each.
  for (const std::string& change : changes) Config(change);
  postal.Credentials().USPSUserId = "user";
  postal.Credentials().USPSPassword = "secret";
  postal.Credentials().USPSAccountNumber = "1234";
  fake.Answer("RateV4", "<RateV4Response/>");
  ASSERT_EQ(postal.PostWebToolsRequest("<RateV4Request/>", "RateV4"), 0);
  (void)postal.FailWith(527, "old");

  ASSERT_EQ(postal.ResetComponent(), 0);
  struct Row {
    std::string name;
    std::string value;
  };
  // RequestId, PostageProvider and CodePage keep their changed values. The rest return to
  // defaults, with booleans read back in each setting's own form (0, False, True, true).
  const std::vector<Row> rows = {
      {"TESTMODE", "0"}, {"EscapeEndiciaXML", "False"}, {"UseStandardPost", "False"},
      {"RectangularShaped", "True"}, {"Certify", "0"}, {"ShipmentSpecialServices", "0"},
      {"EndiciaInsuranceType", "0"}, {"EndiciaInsuredMail", "true"}, {"RequesterId", "GNTY"},
      {"RequestId", "kept"}, {"StampsNamespace", std::string(kDefaultStampsNamespace)},
      {"StampsAuthenticator", ""}, {"DeclaredValue", ""}, {"IntegratorTxID", ""}, {"PostageProvider", "2"},
      {"Timeout", "60"}, {"CodePage", "65001"}, {"FullRequest", ""}, {"FullResponse", ""}, {"LastError", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(Config(row.name), row.value) << row.name;
  EXPECT_EQ(postal.Credentials().USPSServer, "https://secure.shippingapis.com/ShippingAPI.dll");
  EXPECT_TRUE(postal.Credentials().USPSUserId.empty());
  EXPECT_TRUE(postal.Credentials().USPSPassword.empty());
  EXPECT_TRUE(postal.Credentials().USPSAccountNumber.empty());
  EXPECT_EQ(postal.LastErrorCode(), 0);
  // The reset also drops the parsed answer.
  EXPECT_EQ(Config("XPath=/RateV4Response"), "");
}

TEST_F(PostalBaseTest, PostageProviderAcceptsOnlyKnownValues) {
  struct Row {
    std::int32_t value;
    int code;
    std::string provider;
  };
  // 0, 1 and 2 are accepted, while 3 and -1 give 528 and leave the provider at its previous value.
  const std::vector<Row> rows = {{1, 0, "1"}, {3, 528, "1"}, {-1, 528, "1"}, {2, 0, "2"}, {0, 0, "0"}};
  for (const Row& row : rows) {
    postal.ClearLastError();
    EXPECT_EQ(postal.SetPostageProvider(row.value), row.code) << row.value;
    EXPECT_EQ(postal.LastErrorText(), row.code == 0 ? "" : "Invalid postage provider.") << row.value;
    EXPECT_EQ(Config("PostageProvider"), row.provider) << row.value;
  }
  // The Config route refuses 3 the same way and keeps the 0 set by the last row.
  EXPECT_EQ(Config("PostageProvider=3", 528), "");
  EXPECT_EQ(postal.LastErrorText(), "Invalid postage provider.");
  EXPECT_EQ(Config("PostageProvider"), "0");
}

TEST_F(PostalBaseTest, ConfigSettingsReadBackInTheirForms) {
  struct Row {
    std::string set;
    std::string read;
    std::string value;
  };
  // 0x004000000000 is 2^38 = 274877906944 and reads back in decimal, and "yes" reads back as 1.
  // Blanks around a quoted value are cut and the quotes removed, while inner blanks are kept.
  // Writing FullResponse is ignored.
  const std::vector<Row> rows = {
      {"ShipmentSpecialServices=0x004000000000", "ShipmentSpecialServices", "274877906944"},
      {"TESTMODE=yes", "TESTMODE", "1"},
      {"EndiciaInsuredMail=FALSE", "EndiciaInsuredMail", "false"},
      {"UseStandardPost=true", "UseStandardPost", "True"},
      {"RequesterId=  \" a b \"  ", "RequesterId", " a b "},
      {"FullResponse=ignored", "FullResponse", ""},
      {"Timeout=7", "Timeout", "7"},
  };
  for (const Row& row : rows) {
    Config(row.set);
    EXPECT_EQ(Config(row.read), row.value) << row.set;
  }
  EXPECT_EQ(postal.ShipmentSpecialServices(), std::int64_t{1} << 38);
  // A blank before "=" makes the name unknown, which gives -1.
  EXPECT_EQ(Config("TESTMODE =1", -1), "");
  EXPECT_EQ(postal.LastErrorText(), "Unknown config setting.");
}

TEST(PostalUrlDecodeTest, DecodesTheFriendlyView) {
  struct Row {
    std::string body;
    std::string decoded;
  };
  // "+" becomes a space, hex digits match in either case, and an escape cut off at the end is
  // dropped.
  const std::vector<Row> rows = {
      {"API=RateV4&XML=%3CA+b%3e", "API=RateV4&XML=<A b>"},
      {"%C3%A9x", "x"},     // escapes of bytes above 127 disappear
      {"%Z41", "A"},        // a bad escape drops "%" and one character, then tries a bare pair
      {"%ZZ41", "41"},
      {"ab%", "ab"},
      {"ab%4", "ab"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(PostalBase::UrlDecode(row.body), row.decoded) << row.body;
}

}  // namespace
}  // namespace gantry
