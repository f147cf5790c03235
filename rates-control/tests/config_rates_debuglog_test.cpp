// The LogDebugFile setting: requests and answers go to a file readable by its owner alone, with every password
// written as "***"; an empty name switches the log off again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RatesFakeFixture.h"
#include "gantry/FormPostClient.h"
#include "molvane/RatesCodes.h"
#include "testsupport/EchoSpelling.h"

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

  // A shipping-time request for package 0, as the domestic program sends one.
  int RequestDays() {
    fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
    EXPECT_EQ(rates.SetRequestedService(stUSPSPriority), 0);
    EXPECT_EQ(rates.SetSenderZipCode("20008"), 0);
    EXPECT_EQ(rates.SetRecipientZipCode("10022"), 0);
    return rates.RequestShippingTime();
  }

  std::filesystem::path dir;
  std::string logPath;
};

// Opens the FIFO's other end if the request is still running after a long while, so that a request that waits
// on its log fails the test instead of hanging it, and drains what the request writes.
class FifoRescue {
 public:
  explicit FifoRescue(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}
  ~FifoRescue() {
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  [[nodiscard]] bool Rescued() const { return m_rescued; }

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; })) return;
    m_rescued = true;
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    char buffer[4096];
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
      while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
      }
    }
    if (fd >= 0) ::close(fd);
  }
  std::string m_path;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  std::atomic<bool> m_rescued = false;
  std::thread m_thread;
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

TEST_F(ConfigRatesDebugLogTest, AFifoAsLogNeverHoldsTheRequest) {
  ASSERT_EQ(::mkfifo(logPath.c_str(), 0600), 0);
  Config("LogDebugFile=" + logPath);
  rates.Credentials().USPSPassword = "fifo-secret";
  {
    FifoRescue rescue(logPath);  // no reader: a blocking open would wait for one
    EXPECT_EQ(RequestDays(), 0) << rates.LastErrorText();
    EXPECT_FALSE(rescue.Rescued()) << "the request waited on its log";
  }
  // With a reader waiting, nothing is written into it either.
  const int reader = ::open(logPath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(RequestDays(), 0) << rates.LastErrorText();
  char buffer[64];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);
  ::close(reader);
}

TEST_F(ConfigRatesDebugLogTest, AnotherUsersFileOrALinkGetsNothing) {
  const std::string target = (dir / "target.log").string();
  ASSERT_EQ(::symlink(target.c_str(), logPath.c_str()), 0);
  Config("LogDebugFile=" + logPath);
  EXPECT_EQ(RequestDays(), 0) << rates.LastErrorText();
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_EQ(::unlink(logPath.c_str()), 0);

  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  { std::ofstream(logPath).put('\n'); }
  ASSERT_EQ(::chmod(logPath.c_str(), 0600), 0);
  ASSERT_EQ(::chown(logPath.c_str(), 65534, 65534), 0);
  EXPECT_EQ(RequestDays(), 0) << rates.LastErrorText();
  EXPECT_EQ(ReadLog(), "\n");
}

// User IDs and passwords that try to steer the mask: the password, as given or as the document writes it, never
// reaches the log.
TEST_F(ConfigRatesDebugLogTest, HostileUserIdsAndPasswordsNeverLeakThePassword) {
  struct Row {
    const char* userId;
    const char* password;
    const char* escaped;  // as the request document writes the password
  };
  const Row rows[] = {
      {"Xpassword=", "Sekr1t-one", "Sekr1t-one"},
      {"Xpassword=\"", "Sekr1t-two", "Sekr1t-two"},
      {"X\" PASSWORD=\"", "pa\"ss\"word", "pa&quot;ss&quot;word"},
      {"password='", "it's&<b>x</b>", "it&apos;s&amp;&lt;b&gt;x&lt;/b&gt;"},
      {"PASSWORD=\"decoy\"", "=&amp;=", "=&amp;amp;="},
      {"<PASSWORD>", "a=b&c=d", "a=b&amp;c=d"},
      {"<!--", "</RateV4Request>", "&lt;/RateV4Request&gt;"},
      {"u PASSWORD = 'x'", "**star*", "**star*"},
      {"Sekr1t-three", "Sekr1t-three", "Sekr1t-three"},
  };
  Config("LogDebugFile=" + logPath);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.userId);
    rates.Credentials().USPSUserId = row.userId;
    rates.Credentials().USPSPassword = row.password;
    ASSERT_EQ(RequestDays(), 0) << rates.LastErrorText();
    ASSERT_NE(LastXml().find(row.escaped), std::string::npos) << "the password went to the service";
    const std::string log = ReadLog();
    EXPECT_NE(log.find("PriorityMailRequest"), std::string::npos);
    EXPECT_EQ(log.find(row.password), std::string::npos) << log;
    EXPECT_EQ(log.find(row.escaped), std::string::npos) << log;
    std::filesystem::remove(logPath);
  }
}

TEST_F(ConfigRatesDebugLogTest, UrlAndProxyPasswordsNeverReachTheLog) {
  Config("LogDebugFile=" + logPath);
  rates.Credentials().USPSPassword = "doc-secret";
  rates.Credentials().USPSServer =
      "https://urluser:url-secret@127.0.0.1:" + std::to_string(fake.Port()) + "/ShippingAPI.dll";
  ASSERT_EQ(RequestDays(), 0) << rates.LastErrorText();
  // Through a proxy that is not there: the request fails, and is logged.
  Config("ProxyServer=127.0.0.1");
  Config("ProxyPort=9");
  Config("ProxyUser=proxyuser");
  Config("ProxyPassword=proxy-secret");
  EXPECT_NE(RequestDays(), 0);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("URL user: urluser, password: ***"), std::string::npos) << log;
  EXPECT_NE(log.find("user proxyuser password ***"), std::string::npos) << log;
  for (const char* secret : {"doc-secret", "url-secret", "proxy-secret"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

// Credentials written into the proxy server as user information ("user:password@host", encoded or not) go to
// libcurl, and the log shows the user but never the password, also when the proxy cannot be reached.
TEST_F(ConfigRatesDebugLogTest, ProxyServerUserInformationHidesItsPassword) {
  struct Row {
    const char* server;
    const char* proxyLine;  // how the log shows the proxy
    std::vector<std::string> secrets;
  };
  const Row rows[] = {
      {"puser:proxy-s3cret@127.0.0.1", "Proxy: puser:***@127.0.0.1:9 ", {"proxy-s3cret"}},
      {"puser:pr%40xy%20s3cret@127.0.0.1", "Proxy: puser:***@127.0.0.1:9 ", {"pr%40xy%20s3cret", "pr@xy s3cret"}},
      {"http://puser:pr0xy:s3cret@127.0.0.1", "Proxy: http://puser:***@127.0.0.1:9 ", {"pr0xy:s3cret"}},
      // Malformed: libcurl refuses it, the log still keeps the password out.
      {"puser:pr@xy/s3cret@127.0.0.1", "Proxy: puser:***@127.0.0.1:9 ", {"pr@xy/s3cret", "xy/s3cret"}},
  };
  Config("LogDebugFile=" + logPath);
  Config("ProxyPort=9");  // nothing listens there
  for (const Row& row : rows) {
    SCOPED_TRACE(row.server);
    Config(std::string("ProxyServer=") + row.server);
    EXPECT_NE(RequestDays(), 0);
    const std::string log = ReadLog();
    EXPECT_NE(log.find(row.proxyLine), std::string::npos) << log;
    for (const std::string& secret : row.secrets) EXPECT_EQ(log.find(secret), std::string::npos) << log;
    std::filesystem::remove(logPath);
  }
}

// An error page that echoes the posted form shows the password form-encoded, as the form body carried it; a page
// may write the escapes' hex digits in either case. No spelling of the password reaches the log.
TEST_F(ConfigRatesDebugLogTest, FormEncodedPasswordsInAnAnswerNeverReachTheLog) {
  struct Row {
    const char* password;
    const char* escaped;      // as the request document writes it
    const char* formEncoded;  // as the form body carries the document's spelling
  };
  const Row rows[] = {
      {"pa ss+w0rd", "pa ss+w0rd", "pa+ss%2Bw0rd"},
      {"Zq7&x \"Yv\"", "Zq7&amp;x &quot;Yv&quot;", "Zq7%26amp%3Bx+%26quot%3BYv%26quot%3B"},
      {"s\xC3\xBC/p@ss:", "s&#252;/p@ss:", "s%26%23252%3B%2Fp%40ss%3A"},
  };
  const auto lowerHex = [](std::string text) {
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
      for (std::size_t k = at + 1; k < text.size() && k <= at + 2; ++k) {
        text[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
      }
    }
    return text;
  };
  Config("LogDebugFile=" + logPath);
  ASSERT_EQ(rates.SetRequestedService(stUSPSPriority), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.password);
    rates.Credentials().USPSPassword = row.password;
    ASSERT_EQ(FormPostClient::FormEncode(row.escaped), row.formEncoded);
    // The page shows the body as it arrived.
    fake.SetFault(testsupport::Fault::EchoForm);
    EXPECT_NE(rates.RequestShippingTime(), 0);
    ASSERT_NE(fake.Requests().back().body.find(std::string("PASSWORD%3D%22") + row.formEncoded + "%22"),
              std::string::npos);
    fake.SetFault(testsupport::Fault::None);
    // A page that writes the escapes in small letters.
    fake.Answer("PriorityMail", "<html><body>PASSWORD%3d%22" + lowerHex(row.formEncoded) + "%22</body></html>");
    (void)rates.RequestShippingTime();
    const std::string log = ReadLog();
    EXPECT_NE(log.find("PASSWORD%3D%22***%22"), std::string::npos) << log;
    EXPECT_NE(log.find("PASSWORD%3d%22***%22"), std::string::npos) << log;
    const std::string formEncoded = row.formEncoded;
    for (const std::string& spelling : {std::string(row.password), std::string(row.escaped), formEncoded,
                                        lowerHex(formEncoded)}) {
      EXPECT_EQ(log.find(spelling), std::string::npos) << spelling << "\n" << log;
    }
    std::filesystem::remove(logPath);
  }
}

// An error page may echo the posted form re-encoded in a spelling of its own, of the document as posted or as
// parsed: no spelling of the password, as given or as the request writes it, reaches the log, and the text around
// it (the user ID, the attribute's name and quotes) stays as the page wrote it.
TEST_F(ConfigRatesDebugLogTest, ReEncodedEchoesNeverShowThePassword) {
  using testsupport::EchoOf;
  using testsupport::EchoSpelling;
  constexpr std::string_view kPassword = "Zq7&x <Yv>+50% s\xC3\xBC*~";
  constexpr std::string_view kEscaped = "Zq7&amp;x &lt;Yv&gt;+50% s&#252;*~";  // as the request writes it
  constexpr std::string_view kUserId = "user 1&x";
  constexpr std::string_view kUserIdEscaped = "user 1&amp;x";
  struct Row {
    const char* name;
    EchoSpelling spelling;
    EchoOf of;
  };
  const Row rows[] = {
      {"%20 for a blank, as written", EchoSpelling::PercentBlank, EchoOf::PostedValues},
      {"%20 for a blank, as given", EchoSpelling::PercentBlank, EchoOf::ParsedDocument},
      {"RFC 3986, as written", EchoSpelling::Rfc3986, EchoOf::PostedValues},
      {"RFC 3986, as given", EchoSpelling::Rfc3986, EchoOf::ParsedDocument},
      {"every byte %XX, as written", EchoSpelling::EveryByteUpper, EchoOf::PostedValues},
      {"every byte %XX, as given", EchoSpelling::EveryByteUpper, EchoOf::ParsedDocument},
      {"every byte %xx, as written", EchoSpelling::EveryByteLower, EchoOf::PostedValues},
      {"every byte %xx, as given", EchoSpelling::EveryByteLower, EchoOf::ParsedDocument},
      {"decimal references, as written", EchoSpelling::DecimalReferences, EchoOf::PostedValues},
      {"decimal references, as given", EchoSpelling::DecimalReferences, EchoOf::ParsedDocument},
      {"hex references, as written", EchoSpelling::HexReferences, EchoOf::PostedValues},
      {"hex references, as given", EchoSpelling::HexReferences, EchoOf::ParsedDocument},
  };
  Config("LogDebugFile=" + logPath);
  ASSERT_EQ(rates.SetRequestedService(stUSPSPriority), 0);
  rates.Credentials().USPSUserId = kUserId;
  rates.Credentials().USPSPassword = kPassword;
  fake.SetFault(testsupport::Fault::EchoForm);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake.SetEcho(row.spelling, row.of);
    EXPECT_NE(rates.RequestShippingTime(), 0);
    ASSERT_NE(LastXml().find(std::string("PASSWORD=\"") + std::string(kEscaped) + "\""), std::string::npos);
    const bool given = row.of == EchoOf::ParsedDocument;
    const std::string spelled = testsupport::Spell(given ? kPassword : kEscaped, row.spelling);
    const std::string log = ReadLog();
    // The page did spell the form so: the user ID stands in the log in that spelling, and the password's place
    // between its quotes holds the mask ('!': the password holds '*').
    EXPECT_NE(log.find(testsupport::Spell(given ? kUserId : kUserIdEscaped, row.spelling)), std::string::npos) << log;
    const std::string masked = testsupport::Spell("PASSWORD=\"", row.spelling) + "!!!" +
                               testsupport::Spell("\"", row.spelling);
    EXPECT_NE(log.find(masked), std::string::npos) << log;
    for (const std::string& spelling : {spelled, std::string(kPassword), std::string(kEscaped)}) {
      EXPECT_EQ(log.find(spelling), std::string::npos) << spelling << "\n" << log;
    }
    std::filesystem::remove(logPath);
  }
  fake.SetEcho(EchoSpelling::AsReceived);
  fake.SetFault(testsupport::Fault::None);
}

}  // namespace
}  // namespace gantry
