#include "support/ProgramInfo.h"
#include "support/SecretMask.h"
#include "support/UserSettings.h"
#include "support/VexoDummyRoutines.h"
#include "support/WebToolsSettings.h"
#include "support/testing/TempSettingsHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace gantry {
namespace {

int FileMode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home.IsValid()); }
  void TearDown() override { ForgetSecrets(); }
  testing::TempSettingsHome home;
};

TEST_F(SettingsTest, FromZipLivesUnderCompanyAndProductAndKeepsBlanks) {
  ProgramInfo::Init(QStringLiteral("Ferrolin"));
  EXPECT_TRUE(GetUserSetting(QStringLiteral("FromZIP")).isEmpty());
  ASSERT_TRUE(SaveUserSetting(QStringLiteral("FromZIP"), QStringLiteral(" 10022 ")));
  EXPECT_EQ(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral(" 10022 "));
  EXPECT_TRUE(QFileInfo::exists(home.Path() + QStringLiteral("/Gantry/Ferrolin.conf")));
}

TEST_F(SettingsTest, WebToolsDefaultsWithoutAFile) {
  WebToolsSettings settings;
  ASSERT_EQ(settings.Load(), 0);
  EXPECT_EQ(settings.Host(), QStringLiteral("secure.shippingapis.com"));
  EXPECT_TRUE(settings.UserId().isEmpty());
  EXPECT_TRUE(settings.Password().isEmpty());
  EXPECT_EQ(WebToolsSettings::FilePath(), home.Path() + QStringLiteral("/Gantry/WebTools.conf"));
}

TEST_F(SettingsTest, WebToolsSaveCreatesAnOwnerOnlyFileAndLoadReadsItBack) {
  WebToolsSettings writer;
  ASSERT_EQ(writer.Save({QStringLiteral("localhost:8443"), QStringLiteral("USER1"), QStringLiteral("pa ss=;word"),
                         QStringLiteral("www.example.com")}),
            0)
      << writer.LastErrorDescription().toStdString();
  EXPECT_EQ(FileMode(WebToolsSettings::FilePath()), 0600);
  WebToolsSettings reader;
  ASSERT_EQ(reader.Load(), 0) << reader.LastErrorDescription().toStdString();
  EXPECT_EQ(reader.Host(), QStringLiteral("localhost:8443"));
  EXPECT_EQ(reader.UserId(), QStringLiteral("USER1"));
  EXPECT_EQ(reader.Password(), QStringLiteral("pa ss=;word"));
  EXPECT_EQ(WebSiteHost(), QStringLiteral("www.example.com"));
  EXPECT_EQ(MaskSecrets(QStringLiteral("x pa ss=;word x")), QStringLiteral("x **** x"));
}

TEST_F(SettingsTest, WebToolsRefusesAFileOthersCanRead) {
  const QByteArray content = "[General]\nWebToolsPassword=hunter22\n";
  for (int mode : {0640, 0604, 0660}) {
    ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"), content, mode));
    WebToolsSettings settings;
    EXPECT_EQ(settings.Load(), kSettingsErrAccess) << mode;
    EXPECT_TRUE(settings.LastErrorDescription().contains(QStringLiteral("chmod 600")));
    EXPECT_FALSE(settings.LastErrorDescription().contains(QStringLiteral("hunter22")));
    EXPECT_TRUE(settings.Password().isEmpty());
    WebToolsSettings writer;
    EXPECT_EQ(writer.Save({}), kSettingsErrAccess) << "nothing is written into a file others can read";
  }
  EXPECT_TRUE(WebSiteHost().isEmpty());
}

TEST_F(SettingsTest, WebToolsRefusesAHostThatIsMoreThanAHostAndPort) {
  ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"),
                             "[General]\nWebToolsHost=evil.example/steal?x=\nWebToolsPassword=hunter22\n", 0600));
  WebToolsSettings settings;
  EXPECT_EQ(settings.Load(), kSettingsErrInvalidHost);
  EXPECT_TRUE(settings.LastErrorDescription().contains(QStringLiteral("WebToolsHost")));
  EXPECT_FALSE(settings.LastErrorDescription().contains(QStringLiteral("evil")));
  EXPECT_TRUE(settings.Host() == QStringLiteral("secure.shippingapis.com"));
}

TEST(WebToolsHost, AcceptsAHostNameOrAddressWithAnOptionalPortOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"secure.shippingapis.com", true}, {"localhost", true},          {"127.0.0.1:8443", true},
      {"[::1]:443", true},               {"[2001:db8::1]", true},     {"my-host.example.org:65535", true},
      {"", false},                       {"host/path", false},        {"https://host", false},
      {"user@host", false},              {"host:0", false},           {"host:65536", false},
      {"host:", false},                  {"host:80:80", false},       {"-host.com", false},
      {"host..com", false},              {"ho st", false},            {"host?x", false},
      {"256.1.1.1", false},              {"1.2.3", false},            {"::1", false},
      {"h\u00f6st.de", false},           {"host\n", false},           {"[::1", false},
  };
  for (const auto& [host, valid] : cases)
    EXPECT_EQ(WebToolsSettings::IsValidHost(QString::fromUtf8(host)), valid) << host;
}

}  // namespace
}  // namespace gantry
