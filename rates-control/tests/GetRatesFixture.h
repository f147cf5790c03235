#pragma once
// What the GetRates, shipping-time and Config tests share: a rates component pointed at the local HTTPS fake of
// the postal service, with Config as a one-line call.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "gantry/CodePage.h"
#include "molvane/RatesComponent.h"
#include "testsupport/FakeWebTools.h"

namespace gantry::getratestest {

class FakeServiceTest : public ::testing::Test {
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

  // Public: the cases' table rows work on them.
 public:
  testsupport::FakeWebTools fake;  // declared first: outlives the component's kept connection
  RatesComponent rates;
};

}  // namespace gantry::getratestest
