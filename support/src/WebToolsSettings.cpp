#include "support/WebToolsSettings.h"

#include "IniText.h"
#include "gantry/WriteAccess.h"
#include "support/ProgramInfo.h"
#include "support/SecretMask.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantry {
namespace {

const QString kApplication = QStringLiteral("WebTools");
const QString kKeyHost = QStringLiteral("WebToolsHost");
const QString kKeyUserId = QStringLiteral("WebToolsUserId");
const QString kKeyPassword = QStringLiteral("WebToolsPassword");
const QString kKeyWebSiteHost = QStringLiteral("WebSiteHost");

// Far more than the four settings need; a larger file is refused rather than read into memory.
constexpr qint64 kMaxFileSize = 1024 * 1024;

std::function<void()>& CheckedHook() {
  static std::function<void()> hook;
  return hook;
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The path the open file was reached at, links resolved; `fallback` resolved by name when /proc is not there.
QString ReachedPath(int fd, const QString& fallback) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length > 0 && length < static_cast<ssize_t>(sizeof target) && target[0] == '/')
    return QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
  const QString resolved = QFileInfo(fallback).canonicalFilePath();
  return resolved.isEmpty() ? fallback : resolved;
}

// What the link `name` holds, as written in it; false (errno set) when it is no link or cannot be read.
bool ReadLink(const QByteArray& name, QByteArray& target) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(name.constData(), buffer, sizeof buffer);
  if (length < 0) return false;
  if (length >= static_cast<ssize_t>(sizeof buffer)) {
    errno = ENAMETOOLONG;
    return false;
  }
  target = QByteArray(buffer, static_cast<qsizetype>(length));
  return true;
}

// The name that `name` leads to once every link on the way is followed; that last name may not exist yet. A
// relative link is read from the folder it is in. False (errno set) when a step cannot be read.
bool FollowLinks(QByteArray name, QByteArray& last) {
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
      if (errno != ENOENT) return false;
      last = name;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      last = name;
      return true;
    }
    QByteArray next;
    if (!ReadLink(name, next)) return false;
    if (!next.startsWith('/')) next.prepend(name.left(name.lastIndexOf('/') + 1));
    name = next;
  }
  errno = ELOOP;
  return false;
}

// Writes all of `text` to `fd`; 0, else the errno of the write that failed.
int WriteAll(int fd, const QByteArray& text) {
  for (qsizetype done = 0; done < text.size();) {
    const ssize_t count = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return count < 0 ? errno : EIO;
    done += count;
  }
  return 0;
}

struct Refusal {
  int number = 0;
  QString description;
};

// The settings file itself, as fstat or lstat saw it: a regular file of this user's that no one else can read
// or write. `shown` names it in the message; `reached` is the file the fix applies to.
Refusal CheckFileInfo(const struct stat& info, const QString& shown, const QString& reached) {
  if (!S_ISREG(info.st_mode))
    return {kSettingsErrAccess, QStringLiteral("The Web Tools settings file %1 is not a regular file; it is not used. "
                                               "Replace it with a file readable by you alone (chmod 600).")
                                    .arg(shown)};
  if (info.st_uid != ::geteuid())
    return {kSettingsErrAccess,
            QStringLiteral("The Web Tools settings file %1 belongs to another user; it is not used. "
                           "Replace it with a file of your own, readable by you alone (chmod 600).")
                .arg(shown)};
  if ((info.st_mode & 077) != 0)
    return {kSettingsErrAccess,
            QStringLiteral("The Web Tools settings file %1 can be read or written by other users; it is not used. "
                           "Make it readable by its owner alone (chmod 600 %2) and try again.")
                .arg(shown, QString::fromStdString(ShellQuoted(QFile::encodeName(reached).toStdString())))};
  return {};
}

bool IsDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsValidPort(QStringView port) {
  return IsDigits(port) && port.size() <= 5 && port.toInt() >= 1 && port.toInt() <= 65535;
}

bool IsValidLabel(QStringView label) {
  if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') return false;
  for (QChar c : label)
    if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-') || c.unicode() > 0x7F)
      return false;
  return true;
}

bool IsValidHostName(QStringView host) {
  if (host.isEmpty() || host.size() > 253) return false;
  const auto labels = host.split(u'.');
  bool allDigits = true;
  for (QStringView label : labels) {
    if (!IsValidLabel(label)) return false;
    allDigits = allDigits && IsDigits(label);
  }
  if (!allDigits) return true;
  // Only numbers: it must be a dotted IPv4 address.
  if (labels.size() != 4) return false;
  for (QStringView label : labels)
    if (label.size() > 3 || label.toInt() > 255) return false;
  return true;
}

bool IsValidIpv6(QStringView text) {
  if (text.size() < 2 || text.size() > 45 || text.count(u':') < 2) return false;
  for (QChar c : text)
    if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.'))
      return false;
  return true;
}

}  // namespace

// Worked out without building a QSettings on the file: that would read it (and Qt's fallback files) at once.
QString WebToolsSettings::FilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + ProgramInfo::CompanyName() +
         u'/' + kApplication + QStringLiteral(".conf");
}

bool WebToolsSettings::IsValidHost(QStringView host) {
  if (host.startsWith(u'[')) {
    const auto close = host.indexOf(u']');
    if (close < 0 || !IsValidIpv6(host.mid(1, close - 1))) return false;
    const QStringView rest = host.mid(close + 1);
    return rest.isEmpty() || (rest.front() == u':' && IsValidPort(rest.mid(1)));
  }
  const auto colon = host.indexOf(u':');
  if (colon < 0) return IsValidHostName(host);
  return IsValidHostName(host.left(colon)) && IsValidPort(host.mid(colon + 1));
}

// Owns the descriptor of the settings file while it is checked and read, or of Save's new file while it is
// written. Save's new file is removed again unless it was renamed over the old one.
class WebToolsSettings::OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temporary.isEmpty()) ::unlinkat(m_folderFd, m_temporary.constData(), 0);
    if (m_folderFd >= 0) ::close(m_folderFd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  void Reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  [[nodiscard]] int Fd() const { return m_fd; }
  [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
  // Closes it, reporting whether the last writes reached the file.
  [[nodiscard]] bool Close() {
    const int fd = std::exchange(m_fd, -1);
    return fd < 0 || ::close(fd) == 0;
  }

  // Save's folder: the one the settings file is in (a link's target folder), held open for what follows.
  void SetFolder(int folderFd) { m_folderFd = folderFd; }
  [[nodiscard]] int FolderFd() const { return m_folderFd; }
  // Save's new file `temporary`, open as `fd`, that is to replace `target`; both are names in the folder.
  void SetReplacement(int fd, const QByteArray& temporary, const QByteArray& target) {
    Reset(fd);
    m_temporary = temporary;
    m_target = target;
  }
  // Renames the written and closed new file over its target; false (errno set) when that failed.
  [[nodiscard]] bool Commit() {
    if (::renameat(m_folderFd, m_temporary.constData(), m_folderFd, m_target.constData()) != 0) return false;
    m_temporary.clear();
    // The rename itself reaches the disk with the folder; the file is replaced either way.
    (void)::fsync(m_folderFd);
    return true;
  }

 private:
  int m_fd = -1;
  int m_folderFd = -1;
  QByteArray m_temporary;
  QByteArray m_target;
};

void WebToolsSettings::SetCheckedHookForTesting(std::function<void()> hook) { CheckedHook() = std::move(hook); }

int WebToolsSettings::Fail(int number, const QString& description) {
  m_errorNumber = number;
  m_errorDescription = description;
  return number;
}

// A folder the settings live in: the user's own, and nobody else can put another file in its place. The folders
// above it up to the root (and those holding any link on the way) pass the library rule (CheckFolderChain).
int WebToolsSettings::CheckFolder(const QString& folder) {
  const auto problem = CheckFolderChain(QFile::encodeName(folder).toStdString(), FirstFolderOwner::kUser);
  if (!problem) return 0;
  const QString name = QFile::decodeName(QByteArray::fromStdString(problem->folder));
  const QString where = problem->first ? QStringLiteral("The folder %1 of the Web Tools settings").arg(name)
                                       : QStringLiteral("The folder %1 above the Web Tools settings").arg(name);
  const QString settings =
      problem->first ? QStringLiteral("the settings in it") : QStringLiteral("the settings below it");
  switch (problem->kind) {
    case FolderProblem::Kind::kCannotExamine:
      return Fail(kSettingsErrIo, QStringLiteral("%1 cannot be read: %2.")
                                      .arg(where, QString::fromLocal8Bit(problem->error.c_str())));
    case FolderProblem::Kind::kNotAFolder:
      return Fail(kSettingsErrAccess, QStringLiteral("%1 is not a folder; %2 are not used.").arg(where, settings));
    case FolderProblem::Kind::kOwnedByAnother:
      return Fail(kSettingsErrAccess,
                  problem->first
                      ? QStringLiteral("%1 belongs to another user; %2 are not used. Keep them in a folder of your "
                                       "own.")
                            .arg(where, settings)
                      : QStringLiteral("%1 belongs to another user (neither you nor root); %2 are not used. Keep them "
                                       "in folders of your own or root's.")
                            .arg(where, settings));
    case FolderProblem::Kind::kWritable:
      break;
  }
  return Fail(kSettingsErrAccess,
              QStringLiteral("%1 can be written by other users (it is %2); %3 are not used. Close it (%4) and try "
                             "again.")
                  .arg(where, QString::fromStdString(problem->refusal.why), settings,
                       QFile::decodeName(QByteArray::fromStdString(problem->refusal.fix))));
}

// The name is looked at first, so that a FIFO or a device (or a link to one) is never opened; what counts is the
// open file, checked with fstat, whatever the name leads to by then.
int WebToolsSettings::OpenChecked(OpenFile& file) {
  const QString path = FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 is not a regular file; it is not used. "
                               "Replace it with a file readable by you alone (chmod 600).")
                    .arg(path));
  file.Reset(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen()) {
    const int openError = errno;
    QByteArray pointsTo;
    // No file means the defaults; a link to no file is a mistake to be told, not a missing file.
    if (openError == ENOENT && ReadLink(name, pointsTo))
      return Fail(kSettingsErrIo,
                  QStringLiteral("The Web Tools settings file %1 is a symbolic link to %2, which does not exist; it is "
                                 "not used. Point the link at your settings file, or remove it to use the defaults.")
                      .arg(path, QFile::decodeName(pointsTo)));
    if (openError == ENOENT) return 0;
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be opened: %2.")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(openError))));
  }
  if (::fstat(file.Fd(), &info) != 0)
    return Fail(kSettingsErrIo,
                QStringLiteral("The Web Tools settings file %1 cannot be read: %2.").arg(path, ErrnoText()));
  const QString reached = ReachedPath(file.Fd(), path);
  const QString shown = reached == path ? path : QStringLiteral("%1 (which leads to %2)").arg(path, reached);
  if (const Refusal refusal = CheckFileInfo(info, shown, reached); refusal.number != 0)
    return Fail(refusal.number, refusal.description);
  if (const int rc = CheckFolder(folder); rc != 0) return rc;
  const QString reachedFolder = QFileInfo(reached).absolutePath();
  if (reachedFolder != folder) return CheckFolder(reachedFolder);
  return 0;
}

// Everything is checked before anything is made: the folder of the name, the folder the name leads to and the
// file there, when there is one. The new file is made in that last folder, so that a link stays a link.
int WebToolsSettings::OpenReplacement(OpenFile& file) {
  const QString path = FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  const auto cannotWrite = [&](int error) {
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be written: %2.")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
  };
  if (const int rc = CheckFolder(folder); rc != 0) return rc;  // nothing is made in a folder others can write
  QByteArray last;
  if (!FollowLinks(QFile::encodeName(path), last)) return cannotWrite(errno);
  const qsizetype slash = last.lastIndexOf('/');
  const QByteArray base = last.mid(slash + 1);
  const QByteArray lastFolder = slash > 0 ? last.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
  char resolved[PATH_MAX];
  if (::realpath(lastFolder.constData(), resolved) == nullptr) return cannotWrite(errno);
  const QString reachedFolder = QFile::decodeName(resolved);
  const QString reached = reachedFolder + u'/' + QFile::decodeName(base);
  const QString shown = reached == path ? path : QStringLiteral("%1 (which leads to %2)").arg(path, reached);
  if (reachedFolder != folder) {
    if (const int rc = CheckFolder(reachedFolder); rc != 0) return rc;
  }
  file.SetFolder(::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (file.FolderFd() < 0) return cannotWrite(errno);
  if (base.isEmpty() || base == "." || base == "..") return cannotWrite(EISDIR);
  struct stat info {};
  if (::fstatat(file.FolderFd(), base.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (const Refusal refusal = CheckFileInfo(info, shown, reached); refusal.number != 0)
      return Fail(refusal.number, refusal.description);
  } else if (errno != ENOENT) {
    return cannotWrite(errno);
  }
  // A name of its own beside the file, readable by this user alone from the start.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray temporary = '.' + base + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 16);
    const int fd = ::openat(file.FolderFd(), temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      file.SetReplacement(fd, temporary, base);
      return 0;
    }
    if (errno != EEXIST) break;
  }
  return cannotWrite(errno);
}

int WebToolsSettings::ReadAll(const OpenFile& file, QByteArray& text) {
  text.clear();
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.Fd(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0)
      return Fail(kSettingsErrIo,
                  QStringLiteral("The Web Tools settings file %1 cannot be read: %2.").arg(FilePath(), ErrnoText()));
    if (count == 0) return 0;
    if (text.size() + count > kMaxFileSize)
      return Fail(kSettingsErrIo,
                  QStringLiteral("The Web Tools settings file %1 is too large to be a settings file.").arg(FilePath()));
    text.append(buffer, count);
  }
}

int WebToolsSettings::Load() {
  m_values = WebToolsValues{};
  m_errorNumber = 0;
  m_errorDescription.clear();
  OpenFile file;
  if (const int rc = OpenChecked(file); rc != 0) return rc;
  if (!file.IsOpen()) return 0;  // no file: the defaults
  if (CheckedHook()) CheckedHook()();
  QByteArray text;
  if (const int rc = ReadAll(file, text); rc != 0) return rc;
  QHash<QString, QString> read;
  if (!ini::ReadTopLevel(text, read))
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be read: a section header has no "
                                               "closing \"]\".")
                                    .arg(FilePath()));
  WebToolsValues values;
  values.host = read.value(kKeyHost).trimmed();
  if (values.host.isEmpty()) values.host = QString::fromLatin1(kDefaultWebToolsHost);
  values.userId = read.value(kKeyUserId);
  values.password = read.value(kKeyPassword);
  values.webSiteHost = read.value(kKeyWebSiteHost).trimmed();
  RegisterSecret(values.password);
  RegisterSecret(values.userId);
  // Only the setting's name goes into the message: the file's values are never shown.
  for (const auto& [key, host] : {std::pair{kKeyHost, values.host}, std::pair{kKeyWebSiteHost, values.webSiteHost}}) {
    if (!host.isEmpty() && !IsValidHost(host))
      return Fail(kSettingsErrInvalidHost,
                  QStringLiteral("The setting %1 in %2 is not a host name or IP address with an optional port.")
                      .arg(key, FilePath()));
  }
  m_values = values;
  return 0;
}

int WebToolsSettings::Save(const WebToolsValues& values) {
  m_errorNumber = 0;
  m_errorDescription.clear();
  const QString path = FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFileInfo::exists(folder)) {
    const QByteArray dir = QFile::encodeName(folder);
    QFileInfo parent(QFileInfo(folder).absolutePath());
    if (!parent.exists() && !QDir().mkpath(parent.absoluteFilePath()))
      return Fail(kSettingsErrIo, QStringLiteral("The folder %1 cannot be created.").arg(parent.absoluteFilePath()));
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
      return Fail(kSettingsErrIo, QStringLiteral("The folder %1 cannot be created.").arg(folder));
  }
  OpenFile file;
  if (const int rc = OpenReplacement(file); rc != 0) return rc;
  const QByteArray text = ini::WriteGeneral({{kKeyHost, values.host},
                                             {kKeyUserId, values.userId},
                                             {kKeyPassword, values.password},
                                             {kKeyWebSiteHost, values.webSiteHost}});
  // The old file stays as it was until the new one is whole on disk; on any failure the new one goes again.
  int error = WriteAll(file.Fd(), text);
  if (error == 0 && ::fsync(file.Fd()) != 0) error = errno;
  if (!file.Close() && error == 0) error = errno;
  if (error == 0 && !file.Commit()) error = errno;
  if (error != 0)
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be written: %2.")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
  return 0;
}

}  // namespace gantry
