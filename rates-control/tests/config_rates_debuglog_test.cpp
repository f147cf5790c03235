// The LogDebugFile setting: requests and answers go to a file readable by its owner alone, with every password
// written as "***"; an empty name switches the log off again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RatesFakeFixture.h"
#include "molvane/RatesCodes.h"

namespace gantry {
namespace {

class ConfigRatesDebugLogTest : public ratestest::RatesFakeTest {
 protected:
  void SetUp() override {
    RatesFakeTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "gantry-debuglog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    logPath = (dir / "requests.log").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string ReadLog() const {
    std::ifstream in(logPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir;
  std::string logPath;
};

TEST_F(ConfigRatesDebugLogTest, LogsRequestsWithoutThePassword) {
  constexpr std::string_view kPassword = "Zq7&x \"Yv\"";
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  rates.Credentials().USPSPassword = kPassword;
  ASSERT_EQ(rates.SetRequestedService(stUSPSPriority), 0);
  ASSERT_EQ(rates.SetSenderZipCode("20008"), 0);
  ASSERT_EQ(rates.SetRecipientZipCode("10022"), 0);
  rates.PackageAt(0)->PackageWeight = "2 lbs 3 oz";
  Config("LogDebugFile=" + logPath);
  EXPECT_EQ(Config("LogDebugFile"), logPath);

  ASSERT_EQ(rates.RequestShippingTime(), 0) << rates.LastErrorText();
  ASSERT_EQ(rates.DispatchGetRates(), 0) << rates.LastErrorText();
  // The password did go to the service.
  ASSERT_NE(fake.Requests().front().Field("XML").find("Zq7&amp;x"), std::string::npos);

  const std::string log = ReadLog();
  EXPECT_NE(log.find("PriorityMailRequest"), std::string::npos);
  EXPECT_NE(log.find("<Days>4</Days>"), std::string::npos);
  EXPECT_NE(log.find("RateV4Request"), std::string::npos);
  EXPECT_NE(log.find("PASSWORD=\"***\""), std::string::npos);
  EXPECT_EQ(log.find("Zq7"), std::string::npos) << log;
  EXPECT_EQ(log.find("Yv"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(logPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An empty name switches the log off.
  Config("LogDebugFile=");
  ASSERT_EQ(rates.RequestShippingTime(), 0);
  EXPECT_EQ(ReadLog(), log);
}

}  // namespace
}  // namespace gantry
