// The fake postal service itself: routing, recording and connection counting, seen from a plain HTTPS client.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/FakeWebTools.h"

namespace gantry::testsupport {
namespace {

std::unique_ptr<httplib::SSLClient> ClientFor(const FakeWebTools& fake) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", fake.Port());
  client->set_ca_cert_path(FakeWebTools::CaFile().c_str());
  client->enable_server_certificate_verification(true);
  client->set_keep_alive(true);
  return client;
}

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
  const std::vector<std::pair<std::string, std::string>> fields = {{"API", "RateV4"}, {"XML", "a b&c"}};
  EXPECT_EQ(requests[2].fields, fields);
  EXPECT_EQ(requests[2].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(fake.ConnectionCount(), 1u);
  EXPECT_EQ(requests[0].connectionId, requests[3].connectionId);
}

TEST(FakeWebToolsTest, FormDecodeTakesPlusAndPercentEscapes) {
  EXPECT_EQ(FormDecode("a+b%3C%3e%"), "a b<>%");
  EXPECT_EQ(FormDecode("%ZZ"), "%ZZ");
}

}  // namespace
}  // namespace gantry::testsupport
