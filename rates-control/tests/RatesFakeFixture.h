#pragma once
// What the rates tests against the local HTTPS fake of the postal service share: a rates component pointed at
// the fake, Config as a one-line call, the last request received, and a way to write the expected request
// documents line by line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "gantry/CodePage.h"
#include "molvane/RatesComponent.h"
#include "testsupport/FakeWebTools.h"

namespace gantry::ratestest {

// The lines joined by CR LF; `lastBreak` adds one after the last line too.
inline std::string CrLfLines(std::initializer_list<std::string_view> lines, bool lastBreak) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text += "\r\n";
  }
  if (!lastBreak && !text.empty()) text.resize(text.size() - 2);
  return text;
}

// `piece` written `times` times over: large answers built inline.
inline std::string Repeated(std::string_view piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text.append(piece);
  return text;
}

class RatesFakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::FakeWebTools::TrustTestCa(); }

  void SetUp() override { PointAtFake(); }

  // The settings a Reset drops: the user ID, the server and the time limit.
  void PointAtFake() {
    rates.SetCodePage(kCodePageUtf8);
    rates.Credentials().USPSUserId = "TESTUSER";
    rates.Credentials().USPSServer = fake.ServerUrl();
    rates.SetTimeout(20);
  }

  // Package 0 as the domestic program describes it.
  void DescribeDomestic(std::string_view from, std::string_view to, std::string_view weight) {
    ASSERT_EQ(rates.SetSenderZipCode(from), 0);
    ASSERT_EQ(rates.SetRecipientZipCode(to), 0);
    rates.PackageAt(0)->PackageWeight = weight;
  }

  // Config of `text`, expecting `code`; the result text.
  std::string Config(std::string_view text, int code = 0) {
    std::string result;
    EXPECT_EQ(rates.Config(text, result), code) << text;
    return result;
  }

  // The last request the fake received (empty fields when none).
  testsupport::RecordedRequest LastRequest() const {
    const auto requests = fake.Requests();
    return requests.empty() ? testsupport::RecordedRequest{} : requests.back();
  }
  // The XML field of the last request the fake received.
  std::string LastXml() const { return LastRequest().Field("XML"); }

  // Public: the cases' table rows work on them.
 public:
  testsupport::FakeWebTools fake;  // declared first: outlives the component's kept connection
  RatesComponent rates;
};

}  // namespace gantry::ratestest
