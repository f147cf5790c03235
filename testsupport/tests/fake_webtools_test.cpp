// The fake postal service itself: routing, recording and connection counting, seen from a plain HTTPS client.
#include <gtest/gtest.h>
#include <httplib.h>
#include <pugixml.hpp>

#include <cctype>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/FakeWebTools.h"
#include "testsupport/SandboxRoutes.h"

namespace gantry::testsupport {
namespace {

// The client verifies the fake's certificate against its CA file; keep-alive lets successive posts
// reuse one connection, which the first test counts.
std::unique_ptr<httplib::SSLClient> ClientFor(const FakeWebTools& fake) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", fake.Port());
  client->set_ca_cert_path(FakeWebTools::CaFile().c_str());
  client->enable_server_certificate_verification(true);
  client->set_keep_alive(true);
  return client;
}

// Only the XML value is encoded; the API names used here need no escaping.
std::string FormBody(const std::string& api, const std::string& xml) {
  return "API=" + api + "&XML=" + httplib::detail::encode_query_param(xml);
}

// Routes pick an answer by API and by text the decoded XML holds: "%3CTrackRequest%3E" decodes to
// "<TrackRequest>", which holds "<TrackRequest" but not "<TrackFieldRequest", and the second row
// the reverse. An API with no route still gets status 200 with an Error document.
TEST(FakeWebToolsTest, RoutesByApiAndXmlAndRecordsRequests) {
  FakeWebTools fake;
  fake.AnswerFixture("TrackV2", "trackv2-summary-delivered.xml", "<TrackRequest");
  fake.AnswerFixture("TrackV2", "trackv2-detail-delivered.xml", "<TrackFieldRequest");
  fake.Answer("RateV4", "<RateV4Response/>");
  struct Row {
    std::string body;
    std::string answerStart;
  };
  const std::vector<Row> rows = {
      {"API=TrackV2&XML=%3CTrackRequest%3E", fake.Fixture("trackv2-summary-delivered.xml").substr(0, 60)},
      {"API=TrackV2&XML=%3CTrackFieldRequest%3E", fake.Fixture("trackv2-detail-delivered.xml").substr(0, 60)},
      {"API=RateV4&XML=a+b%26c", "<RateV4Response/>"},
      {"API=Unknown&XML=", "<?xml version=\"1.0\"?><Error>"},
  };
  auto client = ClientFor(fake);
  for (const Row& row : rows) {
    auto result = client->Post("/ShippingAPI.dll", row.body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << row.body;
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body.substr(0, row.answerStart.size()), row.answerStart) << row.body;
  }
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), rows.size());
  // Recorded fields are decoded, in posted order: in "a+b%26c" the plus becomes a space and %26 an
  // ampersand, giving "a b&c".
  const std::vector<std::pair<std::string, std::string>> fields = {{"API", "RateV4"}, {"XML", "a b&c"}};
  EXPECT_EQ(requests[2].fields, fields);
  EXPECT_EQ(requests[2].contentType, "application/x-www-form-urlencoded");
  // All four posts used one kept-alive connection, so the first and last requests share its id.
  EXPECT_EQ(fake.ConnectionCount(), 1u);
  EXPECT_EQ(requests[0].connectionId, requests[3].connectionId);
}

// The destructor must end the server also when no request ever reached it, however soon it comes.
TEST(FakeWebToolsTest, StopsWithoutHavingServedARequest) {
  // Twenty quick construct-and-destroy cycles; each destructor must return, and a positive Port
  // shows the server was listening.
  for (int i = 0; i < 20; ++i) {
    FakeWebTools fake;
    EXPECT_GT(fake.Port(), 0);
  }
}

// The test-environment path routes like the production path; any other path gets 404, and its body
// is not checked.
TEST(FakeWebToolsTest, TestPathTakesTheSameRoutesAndOtherPathsAreNotFound) {
  FakeWebTools fake;
  fake.Answer("TrackV2", "<TrackResponse/>");
  struct Row {
    const char* path;
    int status;
  };
  const Row rows[] = {{"/ShippingAPI.dll", 200}, {"/ShippingAPITest.dll", 200}, {"/Other.dll", 404}};
  auto client = ClientFor(fake);
  for (const Row& row : rows) {
    auto result = client->Post(row.path, FormBody("TrackV2", "<TrackRequest/>"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << row.path;
    EXPECT_EQ(result->status, row.status) << row.path;
    if (row.status == 200) {
      EXPECT_EQ(result->body, "<TrackResponse/>") << row.path;
    }
  }
}

// AnswerWhenAll matches only when the XML holds every listed text. Row two lacks "N1"; row three
// has "N1", but "<TrackFieldRequest" does not contain "<TrackRequest"; both fall back to the
// catch-all. Row one matches both routes and gets "<Both/>", though the catch-all was added first.
TEST(FakeWebToolsTest, RouteWithSeveralTextsNeedsAllOfThem) {
  FakeWebTools fake;
  fake.Answer("TrackV2", "<Any/>");
  fake.AnswerWhenAll("TrackV2", "<Both/>", {"<TrackRequest", "N1"});
  struct Row {
    const char* xml;
    const char* answer;
  };
  const Row rows[] = {{"<TrackRequest><TrackID ID=\"N1\"/>", "<Both/>"},
                      {"<TrackRequest><TrackID ID=\"N2\"/>", "<Any/>"},
                      {"<TrackFieldRequest><TrackID ID=\"N1\"/>", "<Any/>"}};
  auto client = ClientFor(fake);
  for (const Row& row : rows) {
    auto result = client->Post("/ShippingAPI.dll", FormBody("TrackV2", row.xml), "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << row.xml;
    EXPECT_EQ(result->body, row.answer) << row.xml;
  }
}

// What the fake-webtools program answers: every rates API for any ZIP pair, Canada's answer for Canada; the
// service's test number's summary is its canned answer and its detail the same delivery in the detail form.
TEST(FakeWebToolsTest, SandboxRoutesAnswerAnyRequest) {
  // Each answer must equal its fixture byte for byte. Different ZIP pairs get the same rates
  // fixture; a Service of ALL matches no class-pass route, while ONLINE matches the route keyed on
  // that text. "Canada" capitalises to "CANADA", so both spellings get the Canada fixture
  // unchanged. EJ958083578US is the sandbox's test number, and the request's root picks summary or
  // detail.
  FakeWebTools fake;
  AnswerSandboxRoutes(fake);
  struct Row {
    const char* api;
    std::string xml;
    const char* fixture;
  };
  const std::vector<Row> rows = {
      {"RateV4", "<RateV4Request><Package ID=\"0\"><Service>ALL</Service><ZipOrigination>10001</ZipOrigination>"
                 "<ZipDestination>94105</ZipDestination></Package></RateV4Request>", "ratev4-retail-all.xml"},
      {"RateV4", "<RateV4Request><Package ID=\"0\"><Service>ALL</Service><ZipOrigination>60601</ZipOrigination>"
                 "<ZipDestination>33101</ZipDestination></Package></RateV4Request>", "ratev4-retail-all.xml"},
      {"RateV4", "<RateV4Request><Package ID=\"0\"><Service>ONLINE</Service><ZipOrigination>60601</ZipOrigination>"
                 "<ZipDestination>33101</ZipDestination></Package></RateV4Request>", "ratev4-online-2day-fees.xml"},
      {"IntlRateV2", "<IntlRateV2Request><Package ID=\"0\"><Country>Canada</Country></Package></IntlRateV2Request>",
       "intlratev2-canada.xml"},
      {"IntlRateV2", "<IntlRateV2Request><Package ID=\"0\"><Country>CANADA</Country></Package></IntlRateV2Request>",
       "intlratev2-canada.xml"},
      {"PriorityMail", "<PriorityMailRequest><OriginZip>10001</OriginZip><DestinationZip>94105</DestinationZip>"
                       "</PriorityMailRequest>", "prioritymail-days.xml"},
      {"ExpressMailCommitment", "<ExpressMailCommitmentRequest><OriginZIP>60601</OriginZIP><DestinationZIP>33101"
                                "</DestinationZIP></ExpressMailCommitmentRequest>", "expresscommitment.xml"},
      {"StandardB", "<StandardBRequest><OriginZip>98101</OriginZip><DestinationZip>02101</DestinationZip>"
                    "</StandardBRequest>", "standardb.xml"},
      {"TrackV2", "<TrackRequest USERID=\"U\"><TrackID ID=\"EJ958083578US\"></TrackID></TrackRequest>",
       "trackv2-summary-testmode.xml"},
      {"TrackV2", "<TrackFieldRequest USERID=\"U\"><TrackID ID=\"EJ958083578US\"></TrackID></TrackFieldRequest>",
       "trackv2-detail-testmode.xml"},
  };
  auto client = ClientFor(fake);
  for (const Row& row : rows) {
    auto result = client->Post("/ShippingAPI.dll", FormBody(row.api, row.xml), "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << row.xml;
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, fake.Fixture(row.fixture)) << row.xml;
  }
}

// Another destination's answer speaks of that destination alone: Canada's services, each for the destination,
// and none of Canada's notes.
TEST(FakeWebToolsTest, SandboxAnswersAnotherDestinationForItself) {
  // The service count comes from the Canada fixture, since every other destination must get
  // exactly Canada's services. Names are capitalised with references kept: "C&#244;te
  // D&apos;ivoire" becomes "C&#244;TE D&apos;IVOIRE", which pugixml reads back with &#244; as its
  // UTF-8 bytes and &apos; as an apostrophe. The lowercase search for "canad" covers the whole
  // body.
  FakeWebTools fake;
  AnswerSandboxRoutes(fake);
  pugi::xml_document canada;
  ASSERT_TRUE(canada.load_string(fake.Fixture("intlratev2-canada.xml").c_str()));
  const auto services = canada.select_nodes("/IntlRateV2Response/Package/Service").size();
  struct Row {
    const char* sent;    // as the rates control writes it into the request
    const char* named;   // as the answer names it
  };
  const Row rows[] = {{"Great Britain And Northern Ireland", "GREAT BRITAIN AND NORTHERN IRELAND"},
                      {"Japan", "JAPAN"},
                      {"C&#244;te D&apos;ivoire", "C\xc3\xb4TE D'IVOIRE"}};
  auto client = ClientFor(fake);
  for (const Row& row : rows) {
    const std::string xml = std::string("<IntlRateV2Request USERID=\"U\"><Revision>2</Revision><Package ID=\"0\">"
                                        "<Pounds>3</Pounds><Ounces>0</Ounces><Country>") +
                            row.sent + "</Country></Package></IntlRateV2Request>";
    auto result = client->Post("/ShippingAPI.dll", FormBody("IntlRateV2", xml), "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << row.sent;
    pugi::xml_document answer;
    ASSERT_TRUE(answer.load_string(result->body.c_str())) << row.sent;
    const auto found = answer.select_nodes("/IntlRateV2Response/Package/Service");
    EXPECT_EQ(found.size(), services) << row.sent;
    for (const auto& service : found) EXPECT_STREQ(service.node().child_value("Country"), row.named);
    for (const char* note : {"Prohibitions", "Restrictions", "Observations", "CustomsForms", "ExpressMail",
                             "AreasServed", "AdditionalRestrictions"}) {
      EXPECT_FALSE(answer.child("IntlRateV2Response").child("Package").child(note)) << row.sent << " " << note;
    }
    std::string lower = result->body;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("canad"), std::string::npos) << row.sent;
  }
}

// A number other than the test number gets, in both forms, what the service answers for a number it has no
// record of, naming that number.
TEST(FakeWebToolsTest, SandboxAnswersAnotherNumberAsTheServiceDoes) {
  // The leading space makes " EJ958083578US" a different number, since the ID is taken as written
  // between the quotes. "A&amp;B&lt;" keeps its references when echoed, while the bare "A&B<" has
  // its ampersand and angle bracket escaped, so both answers parse and name "A&B<". TrackInfo must
  // hold the Error element alone.
  FakeWebTools fake;
  AnswerSandboxRoutes(fake);
  auto client = ClientFor(fake);
  const std::pair<const char*, const char*> numbers[] = {
      {"9400111899223197428490", "9400111899223197428490"}, {" EJ958083578US", " EJ958083578US"},
      {"A&amp;B&lt;", "A&B<"}, {"A&B<", "A&B<"}};
  for (const auto& [sent, named] : numbers) {
    for (const char* root : {"TrackRequest", "TrackFieldRequest"}) {
      const std::string xml = std::string("<") + root + " USERID=\"U\" PASSWORD=\"\"><TrackID ID=\"" + sent +
                              "\"></TrackID></" + root + ">";
      auto result = client->Post("/ShippingAPI.dll", FormBody("TrackV2", xml), "application/x-www-form-urlencoded");
      ASSERT_TRUE(result) << xml;
      pugi::xml_document answer;
      ASSERT_TRUE(answer.load_string(result->body.c_str())) << xml;
      const pugi::xml_node info = answer.child("TrackResponse").child("TrackInfo");
      EXPECT_STREQ(info.attribute("ID").value(), named) << xml;
      EXPECT_STREQ(info.child("Error").child_value("Number"), "-2147219302") << xml;
      const std::string description = info.child("Error").child_value("Description");
      EXPECT_EQ(description.rfind("The Postal Service could not locate", 0), 0u) << xml;
      EXPECT_EQ(std::distance(info.children().begin(), info.children().end()), 1) << xml;
    }
  }
}

// Plus becomes a space and percent escapes decode in either letter case; a trailing lone percent
// sign, and an escape with non-hex digits as in "%ZZ", stay as written.
TEST(FakeWebToolsTest, FormDecodeTakesPlusAndPercentEscapes) {
  EXPECT_EQ(FormDecode("a+b%3C%3e%"), "a b<>%");
  EXPECT_EQ(FormDecode("%ZZ"), "%ZZ");
}

// The text mixes a space, letters, "*", "~", "+", "&", a two-byte UTF-8 sequence and a lone 0xFF
// byte. PercentBlank leaves "*" bare but escapes "~", and Rfc3986 does the reverse; the EveryByte
// spellings escape letters too. The reference spellings write the UTF-8 sequence as one character,
// 252, and the lone byte as its own value, 255.
TEST(FakeWebToolsTest, SpellingsWriteTheirEscapes) {
  struct Row {
    EchoSpelling spelling;
    const char* spelled;
  };
  const std::string text = "a Z*~+&\xC3\xBC\xFF";
  const Row rows[] = {
      {EchoSpelling::AsReceived, "a Z*~+&\xC3\xBC\xFF"},
      {EchoSpelling::PercentBlank, "a%20Z*%7E%2B%26%C3%BC%FF"},
      {EchoSpelling::Rfc3986, "a%20Z%2A~%2B%26%C3%BC%FF"},
      {EchoSpelling::EveryByteUpper, "%61%20%5A%2A%7E%2B%26%C3%BC%FF"},
      {EchoSpelling::EveryByteLower, "%61%20%5a%2a%7e%2b%26%c3%bc%ff"},
      {EchoSpelling::DecimalReferences, "&#97;&#32;&#90;&#42;&#126;&#43;&#38;&#252;&#255;"},
      {EchoSpelling::HexReferences, "&#x61;&#x20;&#x5A;&#x2A;&#x7E;&#x2B;&#x26;&#xFC;&#xFF;"},
  };
  for (const Row& row : rows) EXPECT_EQ(Spell(text, row.spelling), row.spelled) << static_cast<int>(row.spelling);
  // Known named and numeric references resolve, numbers to UTF-8; an unknown name, an empty "&#;"
  // and a bare "&" stay as written.
  EXPECT_EQ(ResolveReferences("a&amp;b&lt;&#252;&#xFC;&bogus;&#;&"), "a&b<\xC3\xBC\xC3\xBC&bogus;&#;&");
}

// An error page echoes the posted form as received, or each field spelled, its document as posted or parsed.
TEST(FakeWebToolsTest, EchoFormShowsTheFormInTheSpellingAsked) {
  // Under the EchoForm fault every post gets 400 and an HTML page showing the form; SetEcho
  // between posts changes how the next one is shown. PostedValues spells the XML value as posted,
  // keeping "a&amp;b", while ParsedDocument spells it after parsing, where that reference has
  // become "a&b". Field names and the "=" and "&" between fields stay bare.
  FakeWebTools fake;
  fake.SetFault(Fault::EchoForm);
  struct Row {
    EchoSpelling spelling;
    EchoOf of;
    std::string shown;
  };
  const std::string body = "API=RateV4&XML=%3CR+P%3D%22a%26amp%3Bb%22%2F%3E";
  const std::vector<Row> rows = {
      {EchoSpelling::AsReceived, EchoOf::PostedValues, body},
      {EchoSpelling::Rfc3986, EchoOf::PostedValues, "API=RateV4&XML=%3CR%20P%3D%22a%26amp%3Bb%22%2F%3E"},
      {EchoSpelling::Rfc3986, EchoOf::ParsedDocument, "API=RateV4&XML=%3CR%20P%3D%22a%26b%22%2F%3E"},
      {EchoSpelling::DecimalReferences, EchoOf::ParsedDocument,
       "API=&#82;&#97;&#116;&#101;&#86;&#52;&XML=&#60;&#82;&#32;&#80;&#61;&#34;&#97;&#38;&#98;&#34;&#47;&#62;"},
  };
  auto client = ClientFor(fake);
  for (const Row& row : rows) {
    fake.SetEcho(row.spelling, row.of);
    auto result = client->Post("/ShippingAPI.dll", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(result->body, "<html><body><p>Bad request:</p><pre>" + row.shown + "</pre></body></html>");
  }
}

}  // namespace
}  // namespace gantry::testsupport
