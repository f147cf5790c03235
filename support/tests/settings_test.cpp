#include "support/ProgramInfo.h"
#include "support/SecretMask.h"
#include "support/UserSettings.h"
#include "support/VexoDummyRoutines.h"
#include "support/WebToolsSettings.h"
#include "support/testing/TempSettingsHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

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

// Loads on another thread; a Load that waits on a FIFO is released by opening it for writing, and fails the test.
int LoadWithoutBlocking(WebToolsSettings& settings, const QString& fifo) {
  auto loaded = std::async(std::launch::async, [&settings] { return settings.Load(); });
  if (loaded.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return loaded.get();
  ADD_FAILURE() << "Load blocked on the FIFO " << fifo.toStdString();
  do {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  } while (loaded.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  return loaded.get();
}

TEST_F(SettingsTest, WebToolsReadsItsOwnFileAloneNeverQtsFallbacks) {
  // Fallback files of every scope hold values that must have no effect, the system ones in a folder of their own.
  QTemporaryDir system;
  ASSERT_TRUE(system.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
  const QByteArray hostile = "[General]\nWebToolsHost=evil.example\nWebToolsUserId=EVILUSER\n"
                             "WebToolsPassword=evilsecret\nWebSiteHost=evil.example\n";
  const auto write = [&](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(hostile) == hostile.size();
  };
  ASSERT_TRUE(QDir().mkpath(system.path() + QStringLiteral("/Gantry")));
  ASSERT_TRUE(write(home.Path() + QStringLiteral("/Gantry.conf")));
  ASSERT_TRUE(write(system.path() + QStringLiteral("/Gantry.conf")));
  ASSERT_TRUE(write(system.path() + QStringLiteral("/Gantry/WebTools.conf")));
  for (const QByteArray& own : {QByteArray("[General]\nWebToolsUserId=OWNUSER\n"), QByteArray()}) {
    if (!own.isEmpty()) {
      ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"), own, 0600));
    }
    WebToolsSettings settings;
    ASSERT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
    EXPECT_EQ(settings.Host(), QStringLiteral("secure.shippingapis.com"));
    EXPECT_EQ(settings.UserId(), own.isEmpty() ? QString() : QStringLiteral("OWNUSER"));
    EXPECT_TRUE(settings.Password().isEmpty());
    EXPECT_TRUE(settings.WebSiteHost().isEmpty());
    QFile::remove(WebToolsSettings::FilePath());
  }
  // A FIFO among the fallback files is never opened either.
  QFile::remove(home.Path() + QStringLiteral("/Gantry.conf"));
  const QString fifo = home.Path() + QStringLiteral("/Gantry.conf");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  WebToolsSettings settings;
  EXPECT_EQ(LoadWithoutBlocking(settings, fifo), 0);
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("/etc/xdg"));
}

TEST_F(SettingsTest, WebToolsRefusesWhatIsNotTheOwnersClosedFileBeforeOpeningIt) {
  const QString path = home.Path() + QStringLiteral("/Gantry/WebTools.conf");
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QByteArray content = "[General]\nWebToolsPassword=hunter22\n";
  struct Row {
    const char* what;
    bool needsRoot;
    std::function<bool()> arrange;
    QString says;
  };
  const Row rows[] = {
      {"FIFO", false, [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
       QStringLiteral("not a regular file")},
      {"symbolic link to an owner-only file", false,
       [&] {
         return home.WriteFile(QStringLiteral("real.conf"), content, 0600) &&
                QFile::link(folder + QStringLiteral("/real.conf"), path);
       },
       QStringLiteral("symbolic link")},
      {"folder writable by others", false,
       [&] {
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) &&
                ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
       },
       QStringLiteral("can be written by other users")},
      {"file of another user", true,
       [&] {
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) &&
                ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
       },
       QStringLiteral("belongs to another user")},
      {"folder of another user", true,
       [&] {
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) &&
                ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
       },
       QStringLiteral("belongs to another user")},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsRoot && ::geteuid() != 0) {
      skipped = true;  // changing an owner needs root
      continue;
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(row.arrange());
    WebToolsSettings settings;
    EXPECT_EQ(LoadWithoutBlocking(settings, path), kSettingsErrAccess);
    EXPECT_TRUE(settings.LastErrorDescription().contains(row.says)) << settings.LastErrorDescription().toStdString();
    EXPECT_FALSE(settings.LastErrorDescription().contains(QStringLiteral("hunter22")));
    EXPECT_TRUE(settings.Password().isEmpty());
    ASSERT_TRUE(QDir(folder).removeRecursively());
  }
  if (skipped) GTEST_SKIP() << "the rows with another owner need root";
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
