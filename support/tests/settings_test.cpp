/*
 * Exercises the per-user settings and, above all, the Web Tools settings file, each test against
 * the temporary settings home that TempSettingsHome provides. Most tests build a file layout with
 * plain POSIX calls (chmod, chown, symlink, mkfifo, ACLs through testsupport). One
 * WebToolsSettings then loads and another saves, and the tests compare return codes, exact refusal
 * texts and what is left on disk. A refused load must leave the password empty and never repeat
 * it, and a refused or failed Save must leave every file and folder as it was. Rows that need
 * root, a shared group or ACL support carry a usable flag; they are skipped and reported with
 * GTEST_SKIP after the usable rows have run.
 */
#include "support/ProgramInfo.h"
#include "support/SecretMask.h"
#include "support/UserSettings.h"
#include "support/VexoDummyRoutines.h"
#include "support/WebToolsSettings.h"
#include "support/testing/TempSettingsHome.h"
#include "testsupport/Acl.h"
#include "testsupport/Groups.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gantry {
namespace {

// Permission bits of path, following links; -1 when stat fails, so a missing file never equals an
// expected mode such as 0600.
int FileMode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// Writes content over path, then sets its mode with chmod so the umask has no say in the final
// mode. Returns false if opening, writing every byte or chmod fails. Opening follows a link at
// path, so this writes the link's target.
bool WriteAt(const QString& path, const QByteArray& content, int mode) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) return false;
  file.close();
  return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// Whole contents of path, or an empty array when it cannot be opened, so a missing file compares
// equal to empty content.
QByteArray ReadAt(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives `path` to the group `gid` with write access for it, as umask 002 leaves a folder.
bool GiveToGroup(const QString& path, gid_t gid, int mode) {
  // A uid of -1 tells chown to leave the owner as it is and change only the group.
  const QByteArray name = QFile::encodeName(path);
  return ::chown(name.constData(), static_cast<uid_t>(-1), gid) == 0 &&
         ::chmod(name.constData(), static_cast<mode_t>(mode)) == 0;
}

// The name `setfacl` and a refusal give the other user or group of testsupport/Acl.h.
QString AclName(bool user) {
  return QString::fromStdString(user ? testsupport::OtherUserName() : testsupport::OtherGroupName());
}

// Adds one ACL entry granting rwx (7) on path to the other user (user true) or the other group;
// true only when testsupport::SetAcl returns 0.
bool SetAcl(const QString& path, bool user) {
  const std::uint32_t id = user ? testsupport::OtherUid() : testsupport::OtherGid();
  return testsupport::SetAcl(QFile::encodeName(path).toStdString(), {{user, id, 7}}) == 0;
}

// Each test gets a fresh settings home. SetUp stops the test if the home could not be made, and
// TearDown forgets every secret a loaded password registered.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home.IsValid()); }
  void TearDown() override { ForgetSecrets(); }
  testing::TempSettingsHome home;
};

// After ProgramInfo::Init names the product, user settings go to a product file in the company
// folder under the home. A value saved with blanks comes back with them, so neither save nor read
// trims.
TEST_F(SettingsTest, FromZipLivesUnderCompanyAndProductAndKeepsBlanks) {
  ProgramInfo::Init(QStringLiteral("Ferrolin"));
  EXPECT_TRUE(GetUserSetting(QStringLiteral("FromZIP")).isEmpty());
  ASSERT_TRUE(SaveUserSetting(QStringLiteral("FromZIP"), QStringLiteral(" 10022 ")));
  EXPECT_EQ(GetUserSetting(QStringLiteral("FromZIP")), QStringLiteral(" 10022 "));
  EXPECT_TRUE(QFileInfo::exists(home.Path() + QStringLiteral("/Gantry/Ferrolin.conf")));
}

// With no file, Load still succeeds with the default host and empty credentials. FilePath is the
// fixed place under the home that the other tests write to.
TEST_F(SettingsTest, WebToolsDefaultsWithoutAFile) {
  WebToolsSettings settings;
  ASSERT_EQ(settings.Load(), 0);
  EXPECT_EQ(settings.Host(), QStringLiteral("secure.shippingapis.com"));
  EXPECT_TRUE(settings.UserId().isEmpty());
  EXPECT_TRUE(settings.Password().isEmpty());
  EXPECT_EQ(WebToolsSettings::FilePath(), home.Path() + QStringLiteral("/Gantry/WebTools.conf"));
}

// Save writes all four values and leaves the file at 0600, and a second object reads them back.
// The password holds a blank, "=" and ";", all of which must survive the file format. Once loaded,
// the password is masked by MaskSecrets wherever it appears.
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

// Each mode lets the group or others read or write. Load refuses with kSettingsErrAccess, names
// the chmod fix without quoting the password, and leaves Password empty. Save refuses too, rather
// than write new values into such a file. The global WebSiteHost stays empty through these
// refusals.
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

// A host with a path and a query is refused as a whole. The error names the key but not the value,
// and Host keeps its default rather than the text read.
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
  // Launching with std::launch::async runs Load on its own thread, so this thread can wait with a
  // time limit.
  auto loaded = std::async(std::launch::async, [&settings] { return settings.Load(); });
  if (loaded.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return loaded.get();
  ADD_FAILURE() << "Load blocked on the FIFO " << fifo.toStdString();
  // A non-blocking open for writing releases a reader blocked on the FIFO, but it fails while no
  // reader is present, so it is retried every 100 ms until Load finishes.
  do {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  } while (loaded.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  // The future is always drained before returning, because the lambda holds a reference to
  // settings.
  return loaded.get();
}

// Writes values into the files QSettings could fall back to: the company file in the user scope,
// and the company and product files in a temporary system scope. None of them may show through,
// whether the user's own product file exists or not.
TEST_F(SettingsTest, WebToolsReadsItsOwnFileAloneNeverQtsFallbacks) {
  // Fallback files of every scope hold values that must have no effect, the system ones in a folder of their own.
  QTemporaryDir system;
  ASSERT_TRUE(system.isValid());
  // setPath changes the system scope for the whole process; the test sets it back to its usual
  // place at the end.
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
  // The first pass has an own file with only a user id, and the second has no own file. In both,
  // every other value must keep its default.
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
    // Removed so that the next pass starts without an own file.
    QFile::remove(WebToolsSettings::FilePath());
  }
  // A FIFO among the fallback files is never opened either.
  QFile::remove(home.Path() + QStringLiteral("/Gantry.conf"));
  const QString fifo = home.Path() + QStringLiteral("/Gantry.conf");
  // The company fallback file becomes a FIFO. Opening it for reading would block until a writer
  // appears, and LoadWithoutBlocking reports that as a failure.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  WebToolsSettings settings;
  EXPECT_EQ(LoadWithoutBlocking(settings, fifo), 0);
  // /etc/xdg is where Qt looks for system-scope files on Unix by default.
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("/etc/xdg"));
}

// Each row builds one layout that Load must refuse before it reads the file: special files, links
// whose target or target folder others could change, folders others can write by mode, shared
// group or ACL, and entries owned by someone else. The error must contain the row's text and never
// the password.
TEST_F(SettingsTest, WebToolsRefusesWhatIsNotTheOwnersClosedFileBeforeReadingIt) {
  const QString path = home.Path() + QStringLiteral("/Gantry/WebTools.conf");
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString elsewhere = home.Path() + QStringLiteral("/elsewhere");
  const QString target = elsewhere + QStringLiteral("/WebTools.conf");
  const QByteArray content = "[General]\nWebToolsPassword=hunter22\n";
  // A group this user shares with another member, if there is one; without it the group rows are
  // skipped.
  const std::optional<gid_t> shared = testsupport::GroupWithAnotherMember();
  // Whether the home's file system takes ACLs; the ACL rows need it.
  const bool acls = testsupport::FileSystemHasAcls(QFile::encodeName(home.Path()).toStdString());
  // Makes elsewhere with folderMode, writes the target there with mode, and links the settings
  // name to it. Used by every row that reaches the file through a link.
  const auto linkTo = [&](const QByteArray& bytes, int mode, int folderMode) {
    return QDir().mkpath(folder) && QDir().mkpath(elsewhere) &&
           ::chmod(QFile::encodeName(elsewhere).constData(), static_cast<mode_t>(folderMode)) == 0 &&
           WriteAt(target, bytes, mode) && QFile::link(target, path);
  };
  // usable false skips the row. arrange builds the layout and returns false if any step fails.
  // says is text the error must contain.
  struct Row {
    const char* what;
    bool usable;
    std::function<bool()> arrange;
    QString says;
  };
  const Row rows[] = {
      {"FIFO", true, [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
       QStringLiteral("not a regular file")},
      {"symbolic link to a FIFO", true,
       [&] {
         // The FIFO sits at the link's target, so the check must look at what the link leads to,
         // not at the link.
         return QDir().mkpath(elsewhere) && ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0 &&
                QFile::link(target, path);
       },
       QStringLiteral("not a regular file")},
      {"symbolic link to a file others can read", true, [&] { return linkTo(content, 0640, 0700); },
       QStringLiteral(
           "%1 (which leads to %2) can be read or written by other users; it is not used. Make it readable by its "
           "owner alone (chmod 600 %2)")
           .arg(path, target)},
      {"symbolic link to a file in a folder others can write", true, [&] { return linkTo(content, 0600, 0777); },
       QStringLiteral(
           "The folder %1 of the Web Tools settings can be written by other users (it is writable by others)")
           .arg(elsewhere)},
      {"folder writable by others", true,
       [&] {
         // The file itself is closed at 0600; only its folder is opened to everyone.
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) &&
                ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
       },
       QStringLiteral("can be written by other users (it is writable by others); the settings in it are not used. "
                      "Close it (chmod g-w,o-w %1)")
           .arg(folder)},
      {"folder writable by a group another user belongs to", shared.has_value(),
       [&] {
         // Mode 0770 with the shared group gives write access to another member of that group, but
         // not to others.
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) && GiveToGroup(folder, *shared, 0770);
       },
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users (it is writable by its "
                      "group ")
           .arg(folder)},
      {"symbolic link to a file in a folder a group another user belongs to can write", shared.has_value(),
       [&] { return linkTo(content, 0600, 0700) && GiveToGroup(elsewhere, *shared, 0770); },
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users (it is writable by its "
                      "group ")
           .arg(elsewhere)},
      {"folder with u:OTHER:rwx in its ACL", acls,
       [&] { return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) && SetAcl(folder, true); },
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users (it is writable through "
                      "its ACL by user %2); the settings in it are not used. Close it (setfacl -x u:%2 %1) and try "
                      "again.")
           .arg(folder, AclName(true))},
      {"symbolic link to a file in a folder with g:OTHER:rwx in its ACL", acls,
       [&] { return linkTo(content, 0600, 0700) && SetAcl(elsewhere, false); },
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users (it is writable through "
                      "its ACL by group %2); the settings in it are not used. Close it (setfacl -x g:%2 %1)")
           .arg(elsewhere, AclName(false))},
      {"file of another user", ::geteuid() == 0,
       [&] {
         // Hands the file to uid and gid 65534. Changing an owner this way needs root, hence the
         // usable flag.
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) &&
                ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
       },
       QStringLiteral("belongs to another user")},
      {"symbolic link to a file of another user", ::geteuid() == 0,
       [&] { return linkTo(content, 0600, 0700) && ::chown(QFile::encodeName(target).constData(), 65534, 65534) == 0; },
       QStringLiteral("belongs to another user")},
      {"folder of another user", ::geteuid() == 0,
       [&] {
         // Same as above for the settings folder rather than the file.
         return home.WriteFile(QStringLiteral("WebTools.conf"), content, 0600) &&
                ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
       },
       QStringLiteral("belongs to another user")},
  };
  // Set when a row is skipped, so the test reports a skip after running every usable row instead
  // of passing without comment.
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.usable) {
      skipped = true;  // changing an owner needs root; this user may have no group shared with another user
      continue;
    }
    // The settings folder is made before arrange, since several rows only write into it or change
    // its mode.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(row.arrange());
    WebToolsSettings settings;
    // Load runs on another thread because the FIFO rows would block a reader that opens them.
    EXPECT_EQ(LoadWithoutBlocking(settings, path), kSettingsErrAccess);
    EXPECT_TRUE(settings.LastErrorDescription().contains(row.says)) << settings.LastErrorDescription().toStdString();
    EXPECT_FALSE(settings.LastErrorDescription().contains(QStringLiteral("hunter22")));
    EXPECT_TRUE(settings.Password().isEmpty());
    WebToolsSettings writer;
    EXPECT_EQ(writer.Save({}), kSettingsErrAccess) << "nothing is written where the checks fail";
    // Where the target is a regular file, the refused Save must have left its bytes exactly as
    // written.
    if (QFileInfo(target).isFile()) {
      EXPECT_EQ(ReadAt(target), content);
    }
    // Both folders are removed so that every row starts from an empty home.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
  }
  if (skipped) GTEST_SKIP() << "the rows with another owner or group need root or a group shared with another user";
}

// The folders above the settings folder, up to the root, pass the rule a library's folders pass: one that others
// can write is refused unless it is sticky (as /tmp); the settings folder itself must be closed.
TEST_F(SettingsTest, WebToolsRefusesSettingsBelowAFolderOthersCanWrite) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QByteArray above = QFile::encodeName(home.Path());
  // One closed file, read only when every folder above it passes.
  ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"), "[General]\nWebToolsUserId=BELOW\n", 0600));
  struct Row {
    const char* what;
    bool usable;
    std::function<bool()> arrange;
    QString says;  // empty: read
  };
  // The ACL row needs a file system with ACLs; without one it is skipped.
  const bool acls = testsupport::FileSystemHasAcls(above.toStdString());
  const Row rows[] = {
      {"folder above 0700", true, [&] { return ::chmod(above.constData(), 0700) == 0; }, {}},
      {"folder above 0777, not sticky", true, [&] { return ::chmod(above.constData(), 0777) == 0; },
       QStringLiteral("The folder %1 above the Web Tools settings can be written by other users (it is writable by "
                      "others); the settings below it are not used. Close it (chmod g-w,o-w %1) and try again.")
           .arg(home.Path())},
      {"folder above 1777, sticky", true, [&] { return ::chmod(above.constData(), 01777) == 0; }, {}},
      {"folder above with u:OTHER:rwx in its ACL", acls,
       [&] { return ::chmod(above.constData(), 0700) == 0 && SetAcl(home.Path(), true); },
       QStringLiteral("The folder %1 above the Web Tools settings can be written by other users (it is writable "
                      "through its ACL by user %2); the settings below it are not used. Close it (setfacl -x u:%2 %1) "
                      "and try again.")
           .arg(home.Path(), AclName(true))},
      {"settings folder 1777: sticky is not enough for the folder the file is in", true,
       [&] {
         return ::chmod(above.constData(), 0700) == 0 && ::chmod(QFile::encodeName(folder).constData(), 01777) == 0;
       },
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users (it is writable by "
                      "others); the settings in it are not used. Close it (chmod g-w,o-w %1) and try again.")
           .arg(folder)},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.usable) {
      skipped = true;
      continue;
    }
    // Every arrange sets the mode of the folder above itself, so each row starts from a known mode
    // there.
    ASSERT_TRUE(row.arrange());
    WebToolsSettings settings;
    // An empty says means the row must load. Otherwise the whole text is compared, so any change
    // in wording fails here.
    if (row.says.isEmpty()) {
      EXPECT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
      EXPECT_EQ(settings.UserId(), QStringLiteral("BELOW"));
    } else {
      EXPECT_EQ(settings.Load(), kSettingsErrAccess);
      EXPECT_EQ(settings.LastErrorDescription().toStdString(), row.says.toStdString());
      EXPECT_TRUE(settings.UserId().isEmpty());
    }
    // The folder above loses its ACLs and the settings folder goes back to 0700 after each row, so
    // the next row starts from a closed layout.
    testsupport::RemoveAcls(above.toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  }
  ASSERT_EQ(::chmod(above.constData(), 0700), 0);
  if (skipped) GTEST_SKIP() << "the file system of the temporary folder has no ACLs";
}

// XDG_CONFIG_HOME for the object's lifetime.
class XdgConfigHome {
 public:
  // The old value is saved before the change and put back by the destructor, so each scope's
  // setting ends with it.
  explicit XdgConfigHome(const QString& path) : m_old(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
  }
  ~XdgConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }
  // Not copyable: a copy would put the old value back a second time.
  XdgConfigHome(const XdgConfigHome&) = delete;
  XdgConfigHome& operator=(const XdgConfigHome&) = delete;

 private:
  QByteArray m_old;
};

// Whoever can write the folder that holds a link on the way to the settings can point it elsewhere: that folder is
// checked too, though it is not above the folder the link leads to.
TEST_F(SettingsTest, WebToolsChecksTheFolderThatHoldsALinkOnTheWay) {
  const QString holder = home.Path() + QStringLiteral("/links");
  const QString real = home.Path() + QStringLiteral("/real");
  ASSERT_TRUE(QDir().mkpath(holder));
  ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/Gantry")));
  // config under holder is a link to real, and XDG_CONFIG_HOME names that link. The path to the
  // file therefore runs through holder, although holder is not above real.
  ASSERT_TRUE(QFile::link(real, holder + QStringLiteral("/config")));
  ASSERT_TRUE(WriteAt(real + QStringLiteral("/Gantry/WebTools.conf"), "[General]\nWebToolsUserId=LINKED\n", 0600));
  const XdgConfigHome linked(holder + QStringLiteral("/config"));
  // With holder closed, the file is read through the link.
  ASSERT_EQ(::chmod(QFile::encodeName(holder).constData(), 0700), 0);
  WebToolsSettings settings;
  EXPECT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
  EXPECT_EQ(settings.UserId(), QStringLiteral("LINKED"));
  // Opening holder to everyone makes the same Load refuse, naming holder as a folder above the
  // settings.
  ASSERT_EQ(::chmod(QFile::encodeName(holder).constData(), 0777), 0);
  EXPECT_EQ(settings.Load(), kSettingsErrAccess);
  EXPECT_EQ(settings.LastErrorDescription().toStdString(),
            QStringLiteral("The folder %1 above the Web Tools settings can be written by other users (it is writable "
                           "by others); the settings below it are not used. Close it (chmod g-w,o-w %1) and try "
                           "again.")
                .arg(holder)
                .toStdString());
  ASSERT_EQ(::chmod(QFile::encodeName(holder).constData(), 0700), 0);
}

// Every name below `root`, links not followed, with its mode and what it holds (a file's bytes, a link's target).
std::map<std::string, std::string> Tree(const QString& root) {
  std::map<std::string, std::string> tree;
  // With Subdirectories the iterator walks the whole tree. The hidden and system flags include
  // dotfiles, FIFOs and links.
  QDirIterator names(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
  while (names.hasNext()) {
    const QByteArray name = QFile::encodeName(names.next());
    struct stat info {};
    // lstat records a link's own mode rather than its target's; an entry that cannot be stated is
    // left out.
    if (::lstat(name.constData(), &info) != 0) continue;
    // The mode in octal and then the content, so a change of type, mode, bytes or link target
    // changes the entry.
    QByteArray held = QByteArray::number(info.st_mode, 8) + ' ';
    if (S_ISREG(info.st_mode)) held += ReadAt(QFile::decodeName(name));
    char target[PATH_MAX];
    // readlink adds no terminator, so only the length it returns is used.
    const ssize_t length = S_ISLNK(info.st_mode) ? ::readlink(name.constData(), target, sizeof target) : 0;
    if (length > 0) held += QByteArray(target, static_cast<qsizetype>(length));
    tree[name.toStdString()] = held.toStdString();
  }
  return tree;
}

// The path to the settings is followed one link at a time, for reading and for writing alike: a link is followed
// only when it is the user's (or root's) and the folder holding it passes as a folder above the settings, however
// far it is from the folders the path ends in. Chains of the user's own links (dotfile managers) still work.
TEST_F(SettingsTest, WebToolsFollowsEveryLinkOnTheWayOnlyWhenNobodyElseCanRepointIt) {
  const QString base = home.Path() + QStringLiteral("/row");
  const QString real = base + QStringLiteral("/real/Gantry/WebTools.conf");
  const QString keys = base + QStringLiteral("/keys/authorized_keys");
  const QByteArray content = "[General]\nWebToolsUserId=REAL\nWebToolsHost=real.example\n";
  const QByteArray key = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKey owner@host\n";
  const bool root = ::geteuid() == 0;
  // The refusal that every row with a link in pub expects, since pub is 0777 without the sticky
  // bit.
  const QString openFolder =
      QStringLiteral("The folder %1/pub above the Web Tools settings can be written by other users (it is writable by "
                     "others); the settings below it are not used. Close it (chmod g-w,o-w %1/pub) and try again.")
          .arg(base);
  // The refusal for a link owned by another user; it names that user, whose name AclName(true)
  // gives.
  const auto othersLink = [&](const QString& link) {
    return QStringLiteral("The symbolic link %1/%2 on the way to the Web Tools settings belongs to another user (%3); "
                          "it is not followed, and the settings are not used. Replace it by a link of your own.")
        .arg(base, link, AclName(true));
  };
  struct Row {
    const char* what;
    bool usable;
    std::vector<std::pair<QString, QString>> links;  // link, target, below `base`; "theirs" belongs to another user
    QString xdg;                                      // XDG_CONFIG_HOME, below `base`
    QString says;                                     // empty: read and written through the links
  };
  // In the first three rows every link is the user's, and every folder holding one is closed or
  // sticky, so Load and Save both go through. In the other rows a link sits in pub or belongs to
  // another user, and Load and Save must refuse with the same text.
  const Row rows[] = {
      {"configuration folder through a chain of the user's links", true,
       {{"links/l2", "real"}, {"l1", "links/l2"}}, "l1", {}},
      {"settings file through a chain of the user's links", true,
       {{"links/f2", "real/Gantry/WebTools.conf"}, {"cfg/Gantry/WebTools.conf", "links/f2"}}, "cfg", {}},
      {"configuration folder through the user's link in a sticky folder", true, {{"sticky/mine", "real"}},
       "sticky/mine", {}},
      {"configuration folder through a link in a folder others can write", true,
       {{"pub/l2", "real"}, {"l1", "pub/l2"}}, "l1", openFolder},
      {"settings file through a link in a folder others can write", true,
       {{"pub/f2", "real/Gantry/WebTools.conf"}, {"cfg/Gantry/WebTools.conf", "pub/f2"}}, "cfg", openFolder},
      {"settings file through a link in a folder others can write, pointed at another file of the user's", true,
       {{"pub/f2", "keys/authorized_keys"}, {"cfg/Gantry/WebTools.conf", "pub/f2"}}, "cfg", openFolder},
      {"configuration folder through a link of another user's in a sticky folder", root, {{"sticky/theirs", "real"}},
       "sticky/theirs", othersLink(QStringLiteral("sticky/theirs"))},
      {"settings file through a link of another user's in a sticky folder", root,
       {{"sticky/theirs", "real/Gantry/WebTools.conf"}, {"cfg/Gantry/WebTools.conf", "sticky/theirs"}}, "cfg",
       othersLink(QStringLiteral("sticky/theirs"))},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.usable) {
      skipped = true;  // giving a link to another user needs root
      continue;
    }
    // Every row gets the same folders, whether or not its links use them: pub open to everyone,
    // and sticky with the sticky bit.
    for (const char* folder : {"/real/Gantry", "/keys", "/links", "/pub", "/sticky", "/cfg/Gantry"}) {
      ASSERT_TRUE(QDir().mkpath(base + QLatin1String(folder)));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(base + QStringLiteral("/pub")).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(base + QStringLiteral("/sticky")).constData(), 01777), 0);
    ASSERT_TRUE(WriteAt(real, content, 0600));
    ASSERT_TRUE(WriteAt(keys, key, 0600));
    for (const auto& [link, target] : row.links) {
      const QByteArray name = QFile::encodeName(base + u'/' + link);
      // Links are made in the order listed. A chain's far end comes first, though symlink does not
      // need its target to exist.
      ASSERT_EQ(::symlink(QFile::encodeName(base + u'/' + target).constData(), name.constData()), 0);
      // lchown changes the link itself, not what it leads to. Only root may give it away, which is
      // why these rows need root.
      if (link == QStringLiteral("sticky/theirs")) {
        ASSERT_EQ(::lchown(name.constData(), testsupport::OtherUid(), testsupport::OtherGid()), 0);
      }
    }
    // A snapshot of the whole row taken before anything runs, used to show that a refused Save
    // changed nothing.
    const std::map<std::string, std::string> before = Tree(base);
    const XdgConfigHome xdg(base + u'/' + row.xdg);
    WebToolsSettings settings;
    WebToolsSettings writer;
    if (row.says.isEmpty()) {
      ASSERT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
      EXPECT_EQ(settings.UserId(), QStringLiteral("REAL"));
      // Save with an empty password and web site host. The second Load reads SAVED back through
      // the same links, showing that Save wrote the real file, kept it at 0600 and left every link
      // a link.
      ASSERT_EQ(writer.Save({QStringLiteral("saved.example"), QStringLiteral("SAVED"), {}, {}}), 0)
          << writer.LastErrorDescription().toStdString();
      ASSERT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
      EXPECT_EQ(settings.UserId(), QStringLiteral("SAVED"));
      EXPECT_EQ(FileMode(real), 0600);
      for (const auto& [link, target] : row.links) EXPECT_TRUE(QFileInfo(base + u'/' + link).isSymLink());
    } else {
      EXPECT_EQ(settings.Load(), kSettingsErrAccess);
      EXPECT_EQ(settings.LastErrorDescription().toStdString(), row.says.toStdString());
      EXPECT_TRUE(settings.UserId().isEmpty());
      // The refused Save gives the same text as the refused Load.
      EXPECT_EQ(writer.Save({QStringLiteral("saved.example"), QStringLiteral("SAVED"), {}, {}}), kSettingsErrAccess);
      EXPECT_EQ(writer.LastErrorDescription().toStdString(), row.says.toStdString());
      EXPECT_EQ(Tree(base), before) << "a refused Save writes nothing anywhere";
    }
    ASSERT_TRUE(QDir(base).removeRecursively());
  }
  if (skipped) GTEST_SKIP() << "the rows with a link of another user's need root";
}

// Dotfile managers keep the file elsewhere and link to it: the link is followed to the user's own closed file,
// for reading and for writing, and stays a link.
TEST_F(SettingsTest, WebToolsFollowsALinkToTheUsersOwnClosedFile) {
  const QString path = home.Path() + QStringLiteral("/Gantry/WebTools.conf");
  const QString dotfiles = home.Path() + QStringLiteral("/dotfiles");
  const QString target = dotfiles + QStringLiteral("/WebTools.conf");
  ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/Gantry")));
  ASSERT_TRUE(QDir().mkpath(dotfiles));
  // dotfiles is closed, since a folder others could write would be refused.
  ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0700), 0);
  ASSERT_TRUE(WriteAt(target, "[General]\nWebToolsUserId=LINKED\nWebToolsHost=linked.example\n", 0600));
  ASSERT_TRUE(QFile::link(target, path));
  WebToolsSettings settings;
  ASSERT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
  EXPECT_EQ(settings.UserId(), QStringLiteral("LINKED"));
  EXPECT_EQ(settings.Host(), QStringLiteral("linked.example"));

  WebToolsSettings writer;
  ASSERT_EQ(writer.Save({QStringLiteral("saved.example"), QStringLiteral("SAVED"), {}, {}}), 0)
      << writer.LastErrorDescription().toStdString();
  // Save wrote through the link: the name stays a link, and the target keeps mode 0600.
  EXPECT_TRUE(QFileInfo(path).isSymLink());
  EXPECT_EQ(FileMode(target), 0600);
  ASSERT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
  EXPECT_EQ(settings.UserId(), QStringLiteral("SAVED"));
}

// A link whose file is missing is a mistake the user is told about, naming the link and what it holds; a missing
// file that is no link means the defaults.
TEST_F(SettingsTest, WebToolsRefusesALinkToNoFile) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString path = folder + QStringLiteral("/WebTools.conf");
  const QString absolute = home.Path() + QStringLiteral("/dotfiles/WebTools.conf");
  struct Row {
    const char* what;
    QStringList links;  // the first is the settings file's name, each one links to the next
    QString holds;       // what the settings file's name links to, as written in the link
  };
  const Row rows[] = {
      {"absolute link to a missing file", {path, absolute}, absolute},
      {"relative link to a missing file", {path, QStringLiteral("../dotfiles/WebTools.conf")},
       QStringLiteral("../dotfiles/WebTools.conf")},
      {"link to a link to a missing file", {path, folder + QStringLiteral("/middle.conf"), absolute},
       folder + QStringLiteral("/middle.conf")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Each name links to the next. links[0] is the settings name, and the last entry is never
    // created, so the chain ends in nothing.
    for (qsizetype i = 0; i + 1 < row.links.size(); ++i) {
      ASSERT_EQ(::symlink(QFile::encodeName(row.links[i + 1]).constData(), QFile::encodeName(row.links[i]).constData()),
                0);
    }
    WebToolsSettings settings;
    EXPECT_EQ(settings.Load(), kSettingsErrIo);
    // The text names the settings name and the target exactly as its own link holds it, relative
    // or absolute, even when the missing file is further down the chain.
    EXPECT_TRUE(settings.LastErrorDescription().contains(
        QStringLiteral("%1 is a symbolic link to %2, which does not exist").arg(path, row.holds)))
        << settings.LastErrorDescription().toStdString();
    ASSERT_TRUE(QDir(folder).removeRecursively());
  }
  // After the rows no link remains, and a missing file alone gives the defaults and success.
  WebToolsSettings settings;
  EXPECT_EQ(settings.Load(), 0) << "no file and no link: the defaults";
  EXPECT_EQ(settings.Host(), QStringLiteral("secure.shippingapis.com"));
}

// The names in `folder`, hidden ones and links to no file too, sorted.
QStringList FilesIn(const QString& folder) {
  QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  names.sort();
  return names;
}

// A Save that is refused makes nothing anywhere: not the file a link leads to, nor a file beside it.
TEST_F(SettingsTest, WebToolsRefusedSaveThroughALinkMakesNoFile) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString path = folder + QStringLiteral("/WebTools.conf");
  const QString elsewhere = home.Path() + QStringLiteral("/elsewhere");
  const QString target = elsewhere + QStringLiteral("/WebTools.conf");
  struct Row {
    const char* what;
    int folderMode;
    int elsewhereMode;
    QString says;
  };
  // The link's target lies in a folder others can write in the first row, and the link lies in one
  // in the second. Both are refused, and each row names the open folder.
  const Row rows[] = {
      {"link into a folder others can write", 0700, 0777,
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users").arg(elsewhere)},
      {"link from a folder others can write", 0777, 0700,
       QStringLiteral("The folder %1 of the Web Tools settings can be written by other users").arg(folder)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(row.folderMode)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), static_cast<mode_t>(row.elsewhereMode)), 0);
    WebToolsSettings writer;
    EXPECT_EQ(writer.Save({QStringLiteral("host.example"), QStringLiteral("USER"), QStringLiteral("hunter22"), {}}),
              kSettingsErrAccess);
    EXPECT_TRUE(writer.LastErrorDescription().contains(row.says)) << writer.LastErrorDescription().toStdString();
    // Nothing at the link's target and no temporary file in either folder: the link remains alone.
    EXPECT_EQ(FilesIn(elsewhere), QStringList());
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("WebTools.conf")});
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
  }
}

// Save replaces the file the name leads to by a new one: a link stays a link, and nothing else is left behind.
TEST_F(SettingsTest, WebToolsSaveReplacesTheFileTheNameLeadsTo) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString path = folder + QStringLiteral("/WebTools.conf");
  const QString dotfiles = home.Path() + QStringLiteral("/dotfiles");
  const QString inDotfiles = dotfiles + QStringLiteral("/WebTools.conf");
  const QString relative = QStringLiteral("../dotfiles/WebTools.conf");
  // folderFiles and dotfilesFiles are the exact listings expected after Save, so a leftover
  // temporary file or a replaced link shows up.
  struct Row {
    const char* what;
    QStringList links;  // the first is the settings file's name, each one links to the next
    QString file;       // the file the name leads to
    QStringList folderFiles;
    QStringList dotfilesFiles;
  };
  const QStringList justTheName{QStringLiteral("WebTools.conf")};
  const Row rows[] = {
      {"the file itself", {}, path, justTheName, {}},
      {"absolute link", {path, inDotfiles}, inDotfiles, justTheName, justTheName},
      {"relative link", {path, relative}, inDotfiles, justTheName, justTheName},
      {"link beside it", {path, QStringLiteral("real.conf")}, folder + QStringLiteral("/real.conf"),
       {QStringLiteral("WebTools.conf"), QStringLiteral("real.conf")}, {}},
      {"link to a link", {path, folder + QStringLiteral("/middle.conf"), relative}, inDotfiles,
       {QStringLiteral("WebTools.conf"), QStringLiteral("middle.conf")}, justTheName},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0700), 0);
    for (qsizetype i = 0; i + 1 < row.links.size(); ++i) {
      ASSERT_EQ(::symlink(QFile::encodeName(row.links[i + 1]).constData(), QFile::encodeName(row.links[i]).constData()),
                0);
    }
    // The old file is written after the links, so through them, and its inode is recorded to show
    // that Save puts a new file in its place.
    ASSERT_TRUE(WriteAt(row.file, "[General]\nWebToolsUserId=OLD\n", 0600));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(row.file).constData(), &before), 0);

    WebToolsSettings writer;
    ASSERT_EQ(writer.Save({QStringLiteral("saved.example"), QStringLiteral("SAVED"), {}, {}}), 0)
        << writer.LastErrorDescription().toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(row.file).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file was renamed over the old one";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    // Every name in the chain except the last must still be a link after Save.
    for (qsizetype i = 0; i + 1 < row.links.size(); ++i) EXPECT_TRUE(QFileInfo(row.links[i]).isSymLink());
    WebToolsSettings reader;
    ASSERT_EQ(reader.Load(), 0) << reader.LastErrorDescription().toStdString();
    EXPECT_EQ(reader.UserId(), QStringLiteral("SAVED"));
    EXPECT_EQ(reader.Host(), QStringLiteral("saved.example"));
    EXPECT_EQ(FilesIn(folder), row.folderFiles);
    EXPECT_EQ(FilesIn(dotfiles), row.dotfilesFiles);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir(dotfiles).removeRecursively());
  }
}

// A file size limit makes every write past its first bytes fail (as a full disk does) while the checks pass.
class FileSizeLimit {
 public:
  // Lowers only the soft limit and ignores SIGXFSZ, so a write past the limit fails with an error
  // instead of ending the process. IsSet is false when either rlimit call fails.
  explicit FileSizeLimit(rlim_t bytes) {
    m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
    // The previous handler is kept so that the destructor can put it back.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // The old limit is restored only if the new one was set; the old handler is always restored.
  ~FileSizeLimit() {
    if (m_set) ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  [[nodiscard]] bool IsSet() const { return m_set; }

 private:
  rlimit m_old {};
  void (*m_oldHandler)(int) = SIG_DFL;
  bool m_set = false;
};

// A Save that fails while it writes leaves the old file whole, and no half-written file beside it.
TEST_F(SettingsTest, WebToolsSaveThatFailsWhileWritingKeepsTheOldFile) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString path = folder + QStringLiteral("/WebTools.conf");
  const QString dotfiles = home.Path() + QStringLiteral("/dotfiles");
  const QByteArray old = "[General]\nWebToolsHost=old.example\nWebToolsUserId=OLDUSER\nWebToolsPassword=oldsecret\n";
  // Runs once for the file itself and once for a file reached through a link.
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "the file itself");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0700), 0);
    const QString file = linked ? dotfiles + QStringLiteral("/WebTools.conf") : path;
    ASSERT_TRUE(WriteAt(file, old, 0600));
    if (linked) {
      ASSERT_TRUE(QFile::link(file, path));
    }
    int saved = 0;
    {
      FileSizeLimit limit(32);  // past the section header, into the host's value
      ASSERT_TRUE(limit.IsSet());
      WebToolsSettings writer;
      saved = writer.Save({QStringLiteral("new.example"), QStringLiteral("NEWUSER"), QStringLiteral("newsecret"), {}});
    }
    EXPECT_EQ(saved, kSettingsErrIo);
    // The old bytes are whole, and the folder holding the file has no other file left in it.
    EXPECT_EQ(ReadAt(file), old);
    EXPECT_EQ(FilesIn(QFileInfo(file).absolutePath()), QStringList{QStringLiteral("WebTools.conf")});
    WebToolsSettings reader;
    ASSERT_EQ(reader.Load(), 0) << reader.LastErrorDescription().toStdString();
    EXPECT_EQ(reader.UserId(), QStringLiteral("OLDUSER"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir(dotfiles).removeRecursively());
  }
}

// Saves `values` in a child process under a file size limit of `bytes` with SIGXFSZ at its default action, as
// under `ulimit -f`: a write past the limit kills the child in the middle of the Save. The child's wait status.
int SaveInChildUnderFileSizeLimit(rlim_t bytes, const WebToolsValues& values) {
  // Only the child sets limits, so the test process keeps its own. The child exits with 2 when a
  // limit cannot be set, and 0 or 1 for the Save result if it survives.
  const pid_t child = ::fork();
  if (child == 0) {
    // SIGXFSZ's default action dumps core, so core files are turned off for the child it kills.
    const rlimit noCore {0, 0};
    const rlimit limit {bytes, bytes};
    std::signal(SIGXFSZ, SIG_DFL);
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    WebToolsSettings writer;
    ::_exit(writer.Save(values) == 0 ? 0 : 1);
  }
  // Returns -1 when fork fails or waitpid does not return the child.
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

// A Save killed while it writes leaves nothing behind: the old file whole, or no file when there was none, and no
// part of the new one under any name.
TEST_F(SettingsTest, WebToolsSaveKilledWhileWritingLeavesNothingBehind) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString path = folder + QStringLiteral("/WebTools.conf");
  const QString dotfiles = home.Path() + QStringLiteral("/dotfiles");
  const QByteArray old = "[General]\nWebToolsHost=old.example\nWebToolsUserId=OLDUSER\nWebToolsPassword=oldsecret\n";
  struct Row {
    const char* what;
    bool linked;
    bool hadFile;
  };
  const Row rows[] = {
      {"replacing the file itself", false, true},
      {"replacing the file a link leads to", true, true},
      {"the first file", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0700), 0);
    const QString file = row.linked ? dotfiles + QStringLiteral("/WebTools.conf") : path;
    if (row.hadFile) {
      ASSERT_TRUE(WriteAt(file, old, 0600));
    }
    if (row.linked) {
      ASSERT_TRUE(QFile::link(file, path));
    }
    const int status = SaveInChildUnderFileSizeLimit(
        32, {QStringLiteral("new.example"), QStringLiteral("NEWUSER"), QStringLiteral("newsecret"), {}});
    // The child must die of SIGXFSZ. That shows the write really passed the limit during Save,
    // rather than Save failing on its own.
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // Only the old name remains, or nothing for the first file: no part of the new file is left
    // under any name.
    const QStringList left = row.hadFile ? QStringList{QStringLiteral("WebTools.conf")} : QStringList();
    EXPECT_EQ(FilesIn(QFileInfo(file).absolutePath()), left);
    if (row.linked) {
      EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("WebTools.conf")});
    }
    WebToolsSettings reader;
    // Load succeeds either way, with the old values or with the defaults when there was no file.
    ASSERT_EQ(reader.Load(), 0) << reader.LastErrorDescription().toStdString();
    if (row.hadFile) {
      EXPECT_EQ(ReadAt(file), old);
      EXPECT_EQ(reader.UserId(), QStringLiteral("OLDUSER"));
    }
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir(dotfiles).removeRecursively());
  }
}

// Save checks what exists of its folder's path before it makes any folder: a refused Save makes none.
TEST_F(SettingsTest, WebToolsRefusedSaveMakesNoFolder) {
  const QString above = home.Path() + QStringLiteral("/above");
  const QByteArray name = QFile::encodeName(above);
  struct Row {
    const char* what;
    bool usable;
    std::function<bool()> arrange;
    QString says;
  };
  const Row rows[] = {
      {"below a folder others can write", true, [&] { return ::chmod(name.constData(), 0777) == 0; },
       QStringLiteral("The folder %1 above the Web Tools settings can be written by other users (it is writable by "
                      "others); the settings below it are not used. Close it (chmod g-w,o-w %1) and try again.")
           .arg(above)},
      {"below a folder of another user's", ::geteuid() == 0,
       [&] { return ::chown(name.constData(), testsupport::OtherUid(), testsupport::OtherGid()) == 0; },
       QStringLiteral("The folder %1 above the Web Tools settings belongs to another user (neither you nor root); "
                      "the settings below it are not used. Keep them in folders of your own or root's.")
           .arg(above)},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.usable) {
      skipped = true;  // giving a folder to another user needs root
      continue;
    }
    // Made at 0700 for each row. XDG_CONFIG_HOME then names config below it, which does not exist,
    // so Save would have to make it.
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    ASSERT_TRUE(row.arrange());
    const XdgConfigHome xdg(above + QStringLiteral("/config"));
    WebToolsSettings writer;
    EXPECT_EQ(writer.Save({QStringLiteral("host.example"), QStringLiteral("USER"), QStringLiteral("hunter22"), {}}),
              kSettingsErrAccess);
    EXPECT_EQ(writer.LastErrorDescription().toStdString(), row.says.toStdString());
    // above stays empty: Save checked it before making any folder.
    EXPECT_EQ(FilesIn(above), QStringList());
    ASSERT_TRUE(QDir(above).removeRecursively());
  }
  if (skipped) GTEST_SKIP() << "the row with a folder of another user's needs root";
}

// The umask for the object's lifetime.
class Umask {
 public:
  // umask returns the previous mask, which is kept for the destructor.
  explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
  ~Umask() { ::umask(m_old); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t m_old;
};

// A first Save makes every missing folder of its path 0700 whatever the umask (the XDG rule), and its file 0600.
TEST_F(SettingsTest, WebToolsFirstSaveMakesItsFoldersPrivateWhateverTheUmask) {
  const QString fresh = home.Path() + QStringLiteral("/fresh");
  // fresh and config are both missing at the start, so Save makes them as well as the product
  // folder.
  const QString folders[] = {fresh, fresh + QStringLiteral("/config"), fresh + QStringLiteral("/config/Gantry")};
  // Had Save followed the umask, 0000 would leave new folders at 0777 and 0022 at 0755; only 0077
  // gives 0700 on its own.
  for (const mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(mask);
    const XdgConfigHome xdg(fresh + QStringLiteral("/config"));
    {
      const Umask umask(mask);
      WebToolsSettings writer;
      ASSERT_EQ(writer.Save({QStringLiteral("host.example"), QStringLiteral("FIRST"), {}, {}}), 0)
          << writer.LastErrorDescription().toStdString();
    }
    for (const QString& folder : folders) EXPECT_EQ(FileMode(folder), 0700) << folder.toStdString();
    EXPECT_EQ(FileMode(WebToolsSettings::FilePath()), 0600);
    EXPECT_EQ(FilesIn(folders[2]), QStringList{QStringLiteral("WebTools.conf")});
    WebToolsSettings reader;
    ASSERT_EQ(reader.Load(), 0) << reader.LastErrorDescription().toStdString();
    EXPECT_EQ(reader.UserId(), QStringLiteral("FIRST"));
    ASSERT_TRUE(QDir(fresh).removeRecursively());
  }
}

// The fix a refusal names is ready to paste into a shell, whatever the file's name holds.
TEST_F(SettingsTest, WebToolsNamesTheFileInItsFixQuotedForTheShell) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  const QString elsewhere = home.Path() + QStringLiteral("/my dotfiles");
  // The target's name holds a blank, an apostrophe, a dollar sign and a semicolon, and its folder
  // a blank.
  const QString target = elsewhere + QStringLiteral("/it's $HOME;.conf");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
  // 0664 makes the target writable by its group and readable by others, so the check refuses it
  // and names the chmod fix.
  ASSERT_TRUE(WriteAt(target, "[General]\nWebToolsPassword=hunter22\n", 0664));
  ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/WebTools.conf")));
  // Single quotes keep everything inside literal. Each apostrophe becomes '\'' (close the quotes,
  // add an escaped apostrophe, reopen), and the blank, "$" and ";" stay as they are.
  const QString fix = QStringLiteral("(chmod 600 '%1/it'\\''s $HOME;.conf')").arg(elsewhere);
  WebToolsSettings settings;
  EXPECT_EQ(settings.Load(), kSettingsErrAccess);
  EXPECT_TRUE(settings.LastErrorDescription().contains(fix)) << settings.LastErrorDescription().toStdString();
  WebToolsSettings writer;
  EXPECT_EQ(writer.Save({}), kSettingsErrAccess);
  EXPECT_TRUE(writer.LastErrorDescription().contains(fix)) << writer.LastErrorDescription().toStdString();
}

// A build or settings folder under umask 002 is group-writable; that is harmless while the group is the user's own.
TEST_F(SettingsTest, WebToolsAcceptsAFolderOnlyItsUsersPrivateGroupCanWrite) {
  // Skipped unless the effective group belongs to this user alone, as IsOwnPrivateGroup decides.
  if (!testsupport::IsOwnPrivateGroup(::getegid(), ::geteuid())) GTEST_SKIP() << "this user's group is not its own";
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  ASSERT_TRUE(QDir().mkpath(folder));
  // 0775 leaves the folder writable by its group and only readable and searchable by others.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
  WebToolsSettings writer;
  ASSERT_EQ(writer.Save({QStringLiteral("host.example"), QStringLiteral("USER2"), {}, {}}), 0)
      << writer.LastErrorDescription().toStdString();
  WebToolsSettings settings;
  ASSERT_EQ(settings.Load(), 0) << settings.LastErrorDescription().toStdString();
  EXPECT_EQ(settings.UserId(), QStringLiteral("USER2"));
}

// The name may lead to another file by the time the values are read: they still come from the checked file.
TEST_F(SettingsTest, WebToolsValuesComeFromTheFileWhoseChecksPassed) {
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"), "[General]\nWebToolsUserId=CHECKED\n", 0600));
  // other.conf is 0644 and holds different values, which would be refused if they were checked.
  ASSERT_TRUE(home.WriteFile(QStringLiteral("other.conf"),
                             "[General]\nWebToolsUserId=OTHER\nWebToolsHost=other.example\nWebToolsPassword=otherpw\n",
                             0644));
  bool swapped = false;
  // The hook runs after the checks pass and renames other.conf over the checked name, so values
  // read by name afterwards would come from the unchecked file.
  WebToolsSettings::SetCheckedHookForTesting([&] {
    swapped = ::rename(QFile::encodeName(folder + QStringLiteral("/other.conf")).constData(),
                       QFile::encodeName(folder + QStringLiteral("/WebTools.conf")).constData()) == 0;
  });
  WebToolsSettings settings;
  const int loaded = settings.Load();
  // The hook is a static setting; it is cleared right after Load so that no later Load runs it.
  WebToolsSettings::SetCheckedHookForTesting({});
  ASSERT_TRUE(swapped);
  ASSERT_EQ(loaded, 0) << settings.LastErrorDescription().toStdString();
  EXPECT_EQ(settings.UserId(), QStringLiteral("CHECKED"));
  EXPECT_EQ(settings.Host(), QStringLiteral("secure.shippingapis.com"));
  EXPECT_TRUE(settings.Password().isEmpty());
}

// Values as users write them by hand are read as QSettings reads them (QSettings itself is the yardstick).
TEST_F(SettingsTest, WebToolsReadsHandWrittenValuesAsQSettingsDoes) {
  // Rows cover quoting, escapes, comments, "@" forms, line continuations, byte order marks, key
  // case, repeated keys, odd sections and unclosed quotes. Whatever QSettings makes of each, Load
  // must make the same, and where QSettings reports an error Load must fail with kSettingsErrIo.
  const QByteArray files[] = {
      "[General]\nWebToolsPassword=plain\n",
      "[General]\nWebToolsPassword = \"pa ss=;word\" ; a comment\n",
      "[General]\nWebToolsPassword=  blanks around  \t\n",
      "[General]\nWebToolsPassword=\"  quoted blanks  \"\n",
      "[General]\nWebToolsPassword=\"half\"quoted  \n",
      "[General]\nWebToolsPassword=a\\tb\\x41\\101\\\"q\\\\ \\z\\\n",
      "[General]\nWebToolsPassword=\\x263a\\x2z \\0\n",
      "[General]\nWebToolsPassword=ends in an escape  \\",
      "[General]\nWebToolsPassword=blanks then hex  \\x41\n",
      "[General]\nWebToolsPassword=one, two\n",
      "[General]\nWebToolsPassword=\"one, two\"\n",
      "[General]\nWebToolsPassword=semi;colon\n",
      "[General]\nWebToolsPassword=equals=sign\n",
      "[General]\nWebToolsPassword=@@at\n",
      "[General]\nWebToolsPassword=@at\n",
      "[General]\nWebToolsPassword=@ByteArray(bytes)\n",
      "[General]\nWebToolsPassword=@String(text)\n",
      "[General]\nWebToolsPassword=@Invalid()\n",
      "[General]\nWebToolsPassword=@Rect(1 2 3 4)\n",
      "[General]\nWebToolsPassword=@Size(1 2 3)\n",
      "[General]\nWebToolsPassword=continued \\\n  on the next line\n",
      "[General]\nWebToolsPassword=\"quoted\nacross lines\"\n",
      "[General]\nWebToolsPassword=caf\xc3\xa9 \xe2\x98\xba\n",
      "[General]\nwebtoolspassword=lowercase key\n",
      "[General]\nWebToolsPassword=first\nWebToolsPassword=second\n",
      "WebToolsPassword=before any section\n[Other]\nWebToolsPassword=elsewhere\n",
      "[Other]\nWebToolsPassword=elsewhere\n[general]\nWebToolsUserId=lower general\n",
      "[%General]\nWebToolsPassword=percent general\n",
      "[ General ]\nWebTools%50assword=escaped key\n",
      "[General]\nWeb\\ToolsPassword=slash key\n",
      "\xef\xbb\xbf[General]\r\nWebToolsPassword=after a BOM\r\nWebToolsUserId=crlf\r\n",
      "\xef\xbb\xbf\xef\xbb\xbfWebToolsPassword=two byte order marks\n",
      "\xef\xbb\xbf  WebToolsPassword=a byte order mark, then blanks\n",
      "[General]\nWebToolsPassword=\xef\xbb\xbf" "a byte order mark in the value\n",
      "[General]\nWebToolsPassword\xc3=a key that ends in half a character\nWebToolsUserId=caf\xc3\n",
      "[General]\n; WebToolsPassword=commented out\n  WebToolsUserId=indented\n",
      "[General]\nWebToolsPassword\nWebToolsUserId=after a line without a value\n",
      "[General\nWebToolsPassword=section without its bracket\n",
      "[General]\nWebToolsPassword=\"never closed\nWebToolsUserId=swallowed\n",
  };
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  int row = 0;
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.toStdString());
    // QSettings keeps what it read of a file by name: every row is read from a file of its own.
    const QString yardstick = folder + QStringLiteral("/yardstick%1.conf").arg(++row);
    ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"), file, 0600));
    ASSERT_TRUE(WriteAt(yardstick, file, 0600));
    // The yardstick reads the copy directly as INI, so the checks on the settings file play no
    // part in it.
    QSettings qt(yardstick, QSettings::IniFormat);
    // status reports a format error found while the file was read.
    const bool qtRead = qt.status() == QSettings::NoError;
    WebToolsSettings settings;
    const int loaded = settings.Load();
    if (!qtRead) {
      EXPECT_EQ(loaded, kSettingsErrIo);
      continue;
    }
    ASSERT_EQ(loaded, 0) << settings.LastErrorDescription().toStdString();
    // A key QSettings did not find gives an empty string, which is what an unread password
    // compares to.
    EXPECT_EQ(settings.Password(), qt.value(QStringLiteral("WebToolsPassword")).toString());
    EXPECT_EQ(settings.UserId(), qt.value(QStringLiteral("WebToolsUserId")).toString());
  }
}

// What Save writes, QSettings reads back unchanged, and what QSettings writes, Load reads back unchanged.
TEST_F(SettingsTest, WebToolsWritesValuesAsQSettingsDoes) {
  // Blanks at either end, quotes, a backslash, "@" prefixes, tabs and line breaks, control
  // characters, a NUL, text beyond the basic plane and an empty value must each survive both
  // directions.
  const QString values[] = {
      QStringLiteral("pa ss=;word"),
      QStringLiteral(" leading"),
      QStringLiteral("trailing "),
      QStringLiteral("\"quoted\""),
      QStringLiteral("back\\slash"),
      QStringLiteral("@at"),
      QStringLiteral("@@two"),
      QStringLiteral("tab\there"),
      QStringLiteral("line\nbreak\r"),
      QStringLiteral("comma, list"),
      QStringLiteral("caf\u00e9 \u263a"),
      QString::fromUcs4(U"emoji \U0001F600"),
      QString(),
      QStringLiteral("\x01\x1f\x7f"),
      QString::fromUtf16(u"nul\u0000 1f", 7),
      QStringLiteral("@ByteArray(x)"),
  };
  const QString folder = home.Path() + QStringLiteral("/Gantry");
  int row = 0;
  for (const QString& value : values) {
    SCOPED_TRACE(value.toStdString());
    WebToolsSettings writer;
    ASSERT_EQ(writer.Save({QStringLiteral("host.example"), QStringLiteral("USER"), value, {}}), 0)
        << writer.LastErrorDescription().toStdString();
    const QString saved = folder + QStringLiteral("/saved%1.conf").arg(++row);
    // Copied under a fresh name for each row, for the same reason the yardstick files above each
    // have their own name.
    ASSERT_TRUE(WriteAt(saved, ReadAt(WebToolsSettings::FilePath()), 0600));
    QSettings readBack(saved, QSettings::IniFormat);
    EXPECT_EQ(readBack.value(QStringLiteral("WebToolsPassword")).toString(), value);
    EXPECT_EQ(readBack.value(QStringLiteral("WebToolsUserId")).toString(), QStringLiteral("USER"));

    const QString written = folder + QStringLiteral("/written%1.conf").arg(row);
    {
      QSettings qt(written, QSettings::IniFormat);
      qt.setValue(QStringLiteral("WebToolsPassword"), value);
    }
    ASSERT_TRUE(home.WriteFile(QStringLiteral("WebTools.conf"), ReadAt(written), 0600));
    WebToolsSettings reader;
    ASSERT_EQ(reader.Load(), 0) << reader.LastErrorDescription().toStdString();
    EXPECT_EQ(reader.Password(), value);
  }
}

// IsValidHost takes a host name, a dotted IPv4 address or a bracketed IPv6 address, with an
// optional port from 1 to 65535. It refuses a scheme, path, user, blank, non-ASCII letter, control
// character, empty label or label starting with "-", a bare IPv6 address, a dotted quad with three
// parts or a part above 255, and an empty or repeated port.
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
