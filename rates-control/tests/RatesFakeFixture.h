#pragma once
// What the rates request tests share: a rates component pointed at the local HTTPS fake of the postal service,
// and a way to write the expected request documents line by line.
#include <gtest/gtest.h>

#include <cstdlib>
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

class RatesFakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SSL_CERT_FILE", testsupport::FakeWebTools::CaFile().c_str(), 1); }

  void SetUp() override { PointAtFake(); }

  // The settings a Reset drops: the user ID and the server.
  void PointAtFake() {
    rates.SetCodePage(kCodePageUtf8);
    rates.Credentials().USPSUserId = "TESTUSER";
    rates.Credentials().USPSServer = fake.ServerUrl();
  }

  // Package 0 as the domestic program describes it.
  void DescribeDomestic(std::string_view from, std::string_view to, std::string_view weight) {
    ASSERT_EQ(rates.SetSenderZipCode(from), 0);
    ASSERT_EQ(rates.SetRecipientZipCode(to), 0);
    rates.PackageAt(0)->PackageWeight = weight;
  }

  // The XML field of the last request the fake received.
  std::string LastXml() const {
    const auto requests = fake.Requests();
    return requests.empty() ? std::string() : requests.back().Field("XML");
  }

  testsupport::FakeWebTools fake;  // declared first: outlives the component's kept connection
  RatesComponent rates;
};

}  // namespace gantry::ratestest
