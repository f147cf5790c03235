// The form-post client against the local HTTPS fake of the postal service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gantry/FormPostClient.h"
#include "gantry/SocketErrors.h"
#include "testsupport/FakeWebTools.h"
#include "testsupport/TestCertificates.h"

namespace gantry {
namespace {

using testsupport::FakeWebTools;
using testsupport::Fault;

class FormPostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FakeWebTools::TrustTestCa(); }

  void SetUp() override {
    fake.Answer("RateV4", "<RateV4Response/>");
    client.AddFormField("API", "RateV4");
    client.AddFormField("XML", "<RateV4Request/>");
  }

  int Post(std::string& answer) { return client.PostForm(fake.ServerUrl(), answer); }

  FakeWebTools fake;      // declared first: outlives the client's kept connection
  FormPostClient client;
};

TEST(FormEncodeTest, EncodesAsTheFormBodyExpects) {
  struct Row {
    const char* name;
    std::string text;
    std::string encoded;
  };
  const std::vector<Row> rows = {
      {"blank", "a b", "a+b"},
      {"unreserved", "AZaz09-._*", "AZaz09-._*"},
      {"reserved", "<&=+%>\"'", "%3C%26%3D%2B%25%3E%22%27"},
      {"line break", "\r\n\t", "%0D%0A%09"},
      {"utf-8 bytes", "\xC3\xBC", "%C3%BC"},
      {"tilde", "~", "%7E"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormPostClient::FormEncode(row.text), row.encoded) << row.name;
  }
}

TEST(SocketErrorsTest, DescribesSocketAndNameCodes) {
  struct Row {
    int code;
    std::string_view text;
  };
  const std::vector<Row> rows = {{10060, "Connection timed out"}, {10061, "Connection refused"},
                                 {11001, "Host not found"},       {10004, "Interrupted function call"},
                                 {11004, "Valid name, no data record of requested type"},
                                 {10003, ""}, {999, ""}, {11005, ""}};
  for (const Row& row : rows) EXPECT_EQ(SocketErrorDescription(row.code), row.text) << row.code;
}

TEST_F(FormPostTest, FieldsArriveInOrderDecodedExactly) {
  const std::string xml = "<RateV4Request USERID=\"a&b\">\r\n<Zip> 1+2=3 %20 \xC3\xBC</Zip></RateV4Request>";
  client.ClearFormFields();
  client.AddFormField("API", "RateV4");
  client.AddFormField("XML", xml);
  std::string answer;
  ASSERT_EQ(Post(answer), 0) << client.LastErrorText();
  EXPECT_EQ(answer, "<RateV4Response/>");
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/ShippingAPI.dll");
  EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
  const std::vector<std::pair<std::string, std::string>> expected = {{"API", "RateV4"}, {"XML", xml}};
  EXPECT_EQ(requests[0].fields, expected);
  EXPECT_EQ(client.FullRequest(), requests[0].body);
  EXPECT_EQ(client.FullRequest(), "API=RateV4&XML=" + FormPostClient::FormEncode(xml));
  EXPECT_TRUE(requests[0].authorization.empty());
}

TEST_F(FormPostTest, ServerFaultsFailCleanly) {
  struct Row {
    const char* name;
    Fault fault;
    int code;
    std::string text;  // a part of the kept text
  };
  const std::vector<Row> rows = {
      {"stall past the timeout", Fault::Stall, kErrTimeout, "Timeout."},
      {"status 500", Fault::Status500, kErrHttpStatus, "500 Internal Server Error"},
      {"closed mid-answer", Fault::CloseMidAnswer, kErrConnectionClosed, "closed the connection"},
      {"reset mid-answer", Fault::ResetMidAnswer, 10054, "Connection reset by peer"},
      {"oversized with length", Fault::Oversized, kErrAnswerTooLarge, "larger than"},
      {"oversized in chunks", Fault::OversizedChunked, kErrAnswerTooLarge, "larger than"},
  };
  for (const Row& row : rows) {
    // Only the stall waits out the timeout; an oversized answer takes a while to stream on a loaded machine.
    client.SetTimeout(row.fault == Fault::Stall ? 1 : 60);
    fake.SetFault(row.fault);
    std::string answer = "left over";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(answer), row.code) << row.name;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(client.LastErrorText().find(row.text), std::string::npos) << row.name << ": " << client.LastErrorText();
    EXPECT_TRUE(answer.empty()) << row.name;
    EXPECT_FALSE(client.Busy());
    if (row.fault == Fault::Stall) {
      EXPECT_GE(elapsed, std::chrono::milliseconds(900));
      EXPECT_LT(elapsed, std::chrono::seconds(30));
    }
  }
  // The client is usable again afterwards.
  fake.SetFault(Fault::None);
  std::string answer;
  EXPECT_EQ(Post(answer), 0) << client.LastErrorText();
  EXPECT_EQ(answer, "<RateV4Response/>");
}

TEST_F(FormPostTest, OnlyHttpsUrlsAreUsedAndNothingIsSentOtherwise) {
  const std::string port = std::to_string(fake.Port());
  const std::vector<std::string> urls = {"http://127.0.0.1:" + port + "/ShippingAPI.dll",
                                         "ftp://127.0.0.1:" + port + "/ShippingAPI.dll", "not a url", ""};
  for (const std::string& url : urls) {
    std::string answer;
    EXPECT_EQ(client.PostForm(url, answer), kErrBadUrl) << url;
  }
  EXPECT_EQ(fake.RequestCount(), 0u);
  EXPECT_EQ(fake.HandshakeCount(), 0u);
}

TEST(FormPostCertificateTest, CertificateForAnotherHostIsRefused) {
  FakeWebTools::TrustTestCa();
  FakeWebTools::Options options;
  options.otherHostCertificate = true;
  FakeWebTools fake(options);
  FormPostClient client;
  client.AddFormField("API", "RateV4");
  std::string answer;
  EXPECT_EQ(client.PostForm(fake.ServerUrl(), answer), kErrCertificateRejected);
  EXPECT_NE(client.LastErrorText().find("certificate"), std::string::npos) << client.LastErrorText();
  EXPECT_EQ(fake.RequestCount(), 0u);
}

TEST(FormPostSocketTest, SocketFailuresUseTheirCodes) {
  int closedPort = 0;
  {
    FakeWebTools gone;
    closedPort = gone.Port();
  }
  struct Row {
    std::string url;
    int code;
    std::string_view text;
  };
  const std::vector<Row> rows = {
      {"https://127.0.0.1:" + std::to_string(closedPort) + "/ShippingAPI.dll", 10061, "Connection refused"},
      {"https://no-such-host.invalid/ShippingAPI.dll", 11001, "Host not found"},
  };
  FormPostClient client;
  for (const Row& row : rows) {
    std::string answer;
    EXPECT_EQ(client.PostForm(row.url, answer), row.code) << row.url;
    EXPECT_EQ(client.LastErrorText(), row.text) << row.url;
  }
}

TEST_F(FormPostTest, ElevenRequestsShareOneConnection) {
  for (int i = 0; i < 11; ++i) {
    std::string answer;
    ASSERT_EQ(Post(answer), 0) << i << ": " << client.LastErrorText();
  }
  EXPECT_EQ(fake.RequestCount(), 11u);
  EXPECT_EQ(fake.ConnectionCount(), 1u);
}

TEST_F(FormPostTest, RequestFromThePumpIsRefusedAndTheFirstCompletes) {
  fake.SetFault(Fault::Stall, std::chrono::milliseconds(300));
  int nestedCode = -2;
  std::string nestedAnswer = "untouched";
  client.SetPumpHook([&] {
    if (nestedCode == -2) {
      nestedCode = client.PostForm(fake.ServerUrl(), nestedAnswer);
      client.ClearFormFields();  // the host may change the fields: the running request owns its body
      client.AddFormField("API", "Other");
    }
    return PumpAction::GoOn;
  });
  std::string answer;
  ASSERT_EQ(Post(answer), 0) << client.LastErrorText();
  EXPECT_EQ(answer, "<Late/>");
  EXPECT_EQ(nestedCode, kErrBusy);
  EXPECT_EQ(nestedAnswer, "untouched");
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Field("API"), "RateV4");
  EXPECT_EQ(requests[0].Field("XML"), "<RateV4Request/>");
  EXPECT_EQ(client.FullRequest(), "API=RateV4&XML=%3CRateV4Request%2F%3E");
}

TEST_F(FormPostTest, ResetDuringARequestLeavesTheTransferAlone) {
  fake.SetFault(Fault::Stall, std::chrono::milliseconds(300));
  bool resetDone = false;
  client.SetTimeout(10);
  client.SetPumpHook([&] {
    if (!resetDone) {
      resetDone = true;
      EXPECT_EQ(client.Reset(), 0);
      client.SetTimeout(1);  // settings changed now apply to the next request only
    }
    return PumpAction::GoOn;
  });
  std::string answer;
  EXPECT_EQ(Post(answer), 0) << client.LastErrorText();
  EXPECT_TRUE(resetDone);
  EXPECT_EQ(answer, "<Late/>");
  EXPECT_TRUE(client.FormFields().empty());
}

TEST_F(FormPostTest, HostThatStopsTheWaitGetsInterrupted) {
  struct Row {
    const char* name;
    bool processWide;
  };
  fake.SetFault(Fault::Stall);
  client.SetTimeout(0);
  for (const Row row : {Row{"client hook", false}, Row{"process hook", true}}) {
    auto stop = [] { return PumpAction::Stop; };
    if (row.processWide) SetProcessPumpHook(stop);
    else client.SetPumpHook(stop);
    std::string answer;
    EXPECT_EQ(Post(answer), kErrTimeout) << row.name;
    EXPECT_EQ(client.LastErrorText(), "Interrupted.") << row.name;
    client.SetPumpHook({});
    SetProcessPumpHook({});
  }
}

TEST_F(FormPostTest, UrlCredentialsGoOnlyToTheirHost) {
  const std::string port = std::to_string(fake.Port());
  struct Row {
    std::string url;
    bool resetFirst;
    std::string authorization;
  };
  const std::vector<Row> rows = {
      {"https://user:p%40ss@127.0.0.1:" + port + "/ShippingAPI.dll", false, "Basic dXNlcjpwQHNz"},
      {"https://localhost:" + port + "/ShippingAPI.dll", false, ""},
      {fake.ServerUrl(), false, "Basic dXNlcjpwQHNz"},
      {fake.ServerUrl(), true, ""},
  };
  for (const Row& row : rows) {
    if (row.resetFirst) {
      ASSERT_EQ(client.Reset(), 0);
      EXPECT_FALSE(client.HoldsUrlPassword());
      client.AddFormField("API", "RateV4");
    }
    fake.ClearRecords();
    std::string answer;
    ASSERT_EQ(client.PostForm(row.url, answer), 0) << row.url << ": " << client.LastErrorText();
    ASSERT_EQ(fake.RequestCount(), 1u);
    EXPECT_EQ(fake.Requests()[0].authorization, row.authorization) << row.url;
    if (!row.resetFirst) {
      EXPECT_EQ(client.UrlPassword(), "p@ss");
    }
  }
}

TEST_F(FormPostTest, EnvironmentProxyIsUsedOnlyWithAutoDetect) {
  ::setenv("https_proxy", "http://127.0.0.1:9", 1);
  ::setenv("no_proxy", "", 1);
  std::string answer;
  EXPECT_EQ(Post(answer), 0) << client.LastErrorText();
  client.SetProxyAutoDetect(true);
  EXPECT_NE(Post(answer), 0);
  ::unsetenv("https_proxy");
  ::unsetenv("no_proxy");
  EXPECT_EQ(fake.RequestCount(), 1u);
}

TEST_F(FormPostTest, DebugLogIsPrivateAndHidesPasswords) {
  const std::string log = testsupport::TestCertificates::Instance().Folder() + "/formpost-debug.log";
  std::string ignored;
  ASSERT_EQ(client.Config("LogDebugFile=" + log, ignored), 0);
  client.ClearFormFields();
  client.AddFormField("API", "RateV4");
  client.AddFormField("XML", "<RateV4Request USERID=\"u1\" PASSWORD=\"secret-one\"/>");
  const std::string url = "https://u2:secret-two@127.0.0.1:" + std::to_string(fake.Port()) + "/ShippingAPI.dll";
  std::string answer;
  ASSERT_EQ(client.PostForm(url, answer), 0) << client.LastErrorText();
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("PASSWORD=\"***\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("<RateV4Response/>"), std::string::npos);
  EXPECT_EQ(text.str().find("secret-one"), std::string::npos);
  EXPECT_EQ(text.str().find("secret-two"), std::string::npos);
}

TEST(FormPostConfigTest, ConnectionSettingsFollowTheirRules) {
  struct Row {
    std::string set;
    std::string read;
    int code;
    std::string value;
  };
  const std::vector<Row> rows = {
      {"Timeout=5", "Timeout", 0, "5"},
      {"FirewallType=1", "FirewallPort", 0, "80"},
      {"FirewallType=0", "FirewallPort", 0, "0"},
      {"FirewallType=3", "FirewallPort", 0, "1080"},
      {"ProxySSL=3", "FirewallType", 0, "1"},
      {"ProxySSL=1", "FirewallType", 0, "0"},
      {"ProxyPassword=hidden", "ProxyPassword", 0, ""},
      {"FirewallHost=10.1.2.3", "FirewallHost", 0, "10.1.2.3"},
      {"FirewallHost=localhost", "FirewallHost", 0, "127.0.0.1"},
      {"FirewallHost=", "FirewallHost", 0, ""},
      {"FirewallHost=no-such-host.invalid", "FirewallHost", 11001, ""},
      {"FollowRedirects=1", "FollowRedirects", kErrRedirectSetting, "0"},
      {"ProxyAutoDetect=yes", "ProxyAutoDetect", 0, "True"},
      {"NoSuchSetting=1", "Timeout", -1, "5"},
  };
  FormPostClient client;
  for (const Row& row : rows) {
    std::string result;
    EXPECT_EQ(client.Config(row.set, result), row.code) << row.set;
    EXPECT_EQ(client.Config(row.read, result), 0) << row.read;
    EXPECT_EQ(result, row.value) << row.set;
  }
  EXPECT_EQ(client.ProxyPassword(), "hidden");
}

}  // namespace
}  // namespace gantry
