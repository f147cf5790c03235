#include "support/WebToolsSettings.h"

#include "IniText.h"
#include "SettingsFile.h"
#include "gantry/WriteAccess.h"
#include "support/ProgramInfo.h"
#include "support/SecretMask.h"

#include <QFileInfo>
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

std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString Decoded(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Why a folder on the way to the settings, or a link there, cannot be trusted, and what to do.
Refusal FolderRefusal(const FolderProblem& problem) {
  const QString name = Decoded(problem.folder);
  const QString where = problem.first ? QStringLiteral("The folder %1 of the Web Tools settings").arg(name)
                                      : QStringLiteral("The folder %1 above the Web Tools settings").arg(name);
  const QString settings =
      problem.first ? QStringLiteral("the settings in it") : QStringLiteral("the settings below it");
  switch (problem.kind) {
    case FolderProblem::Kind::kCannotExamine:
      return {kSettingsErrIo, QStringLiteral("%1 cannot be read: %2.").arg(where, Decoded(problem.error))};
    case FolderProblem::Kind::kNotAFolder:
      return {kSettingsErrAccess, QStringLiteral("%1 is not a folder; %2 are not used.").arg(where, settings)};
    case FolderProblem::Kind::kOwnedByAnother:
      return {kSettingsErrAccess,
              problem.first
                  ? QStringLiteral("%1 belongs to another user; %2 are not used. Keep them in a folder of your own.")
                        .arg(where, settings)
                  : QStringLiteral("%1 belongs to another user (neither you nor root); %2 are not used. Keep them "
                                   "in folders of your own or root's.")
                        .arg(where, settings)};
    case FolderProblem::Kind::kLinkOwnedByAnother:
      return {kSettingsErrAccess,
              QStringLiteral("The symbolic link %1 on the way to the Web Tools settings belongs to another user (%2); "
                             "it is not followed, and the settings are not used. Replace it by a link of your own.")
                  .arg(name, Decoded(problem.owner))};
    case FolderProblem::Kind::kWritable:
      break;
  }
  return {kSettingsErrAccess,
          QStringLiteral("%1 can be written by other users (it is %2); %3 are not used. Close it (%4) and try again.")
              .arg(where, QString::fromStdString(problem.refusal.why), settings, Decoded(problem.refusal.fix))};
}

// Makes the folders of the link-free `path` below its existing folder `existing`, each through the descriptor of
// the one above it and each 0700 whatever the umask (the XDG rule). Empty when all are made, else the one that was
// not.
std::string MakeFolders(const std::string& existing, const std::string& path) {
  constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(existing.c_str(), kFolderFlags);
  if (fd < 0) return existing;
  for (std::string made = existing == "/" ? std::string() : existing; made.size() < path.size();) {
    const std::size_t end = std::min(path.find('/', made.size() + 1), path.size());
    const std::string step = path.substr(made.size() + 1, end - made.size() - 1);
    made = path.substr(0, end);
    const bool created = ::mkdirat(fd, step.c_str(), 0700) == 0;
    const int next = created || errno == EEXIST ? ::openat(fd, step.c_str(), kFolderFlags) : -1;
    ::close(fd);
    fd = next;
    if (fd < 0) return made;
    if (created && ::fchmod(fd, 0700) != 0) {
      ::close(fd);
      return made;
    }
  }
  ::close(fd);
  return {};
}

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

void WebToolsSettings::SetCheckedHookForTesting(std::function<void()> hook) { CheckedHook() = std::move(hook); }

int WebToolsSettings::Fail(int number, const QString& description) {
  m_errorNumber = number;
  m_errorDescription = description;
  return number;
}

// A folder the settings live in: the user's own, and nobody else can put another file in its place. The folders
// above it up to the root, and every link on the way with the folders holding it, pass the library rule
// (CheckFolderChain).
int WebToolsSettings::CheckFolder(const QString& folder) {
  const auto problem = CheckFolderChain(Encoded(folder), FirstFolderOwner::kUser);
  if (!problem) return 0;
  const Refusal refusal = FolderRefusal(*problem);
  return Fail(refusal.number, refusal.description);
}

// Follows `path` one link at a time (WalkPath): 0 with `walked` filled, else the refusal of a link or of a folder
// on the way. A step that cannot be followed is reported by `cannot` (with the system's reason).
int WebToolsSettings::Walk(const QString& path, WalkedPath& walked, const std::function<int(const QString&)>& cannot) {
  const auto problem = WalkPath(Encoded(path), walked);
  if (!problem) return 0;
  if (problem->kind == FolderProblem::Kind::kCannotExamine) return cannot(Decoded(problem->error));
  const Refusal refusal = FolderRefusal(*problem);
  return Fail(refusal.number, refusal.description);
}

// Save's folder, as Load checks it, before anything is made: when it is missing, the deepest folder of its path
// that exists passes as a folder above the settings, then each missing folder is made 0700.
int WebToolsSettings::MakeFolder(const QString& folder) {
  WalkedPath walked;
  const auto cannotRead = [&](const QString& why) {
    return Fail(kSettingsErrIo, QStringLiteral("The folder %1 of the Web Tools settings cannot be read: %2.")
                                    .arg(folder, why));
  };
  if (const int rc = Walk(folder, walked, cannotRead); rc != 0 || walked.missing == 0) return rc;
  std::string existing = walked.path;
  for (std::size_t step = 0; step < walked.missing; ++step) existing = FolderOf(existing);
  if (const auto problem = CheckFoldersAbove(existing)) {
    const Refusal refusal = FolderRefusal(*problem);
    return Fail(refusal.number, refusal.description);
  }
  if (const std::string failed = MakeFolders(existing, walked.path); !failed.empty())
    return Fail(kSettingsErrIo, QStringLiteral("The folder %1 cannot be created.").arg(Decoded(failed)));
  return 0;
}

// The path is followed one link at a time, each link and the folder holding it checked before it is read; the
// object reached is looked at first, so that a FIFO or a device is never opened; then it is opened by its
// resolved name without following a link, and what counts is the open file, checked with fstat.
int WebToolsSettings::OpenChecked(OpenFile& file) {
  const QString path = FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  const auto cannotOpen = [&](const QString& why) {
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be opened: %2.").arg(path, why));
  };
  WalkedPath walked;
  if (const int rc = Walk(folder, walked, cannotOpen); rc != 0) return rc;
  if (walked.missing > 0) return 0;  // no folder, no file: the defaults
  struct stat info {};
  const std::string entry = walked.path + '/' + Encoded(QFileInfo(path).fileName());
  if (::lstat(entry.c_str(), &info) != 0 && errno == ENOENT) return 0;  // no file and no link: the defaults
  if (const int rc = CheckFolder(folder); rc != 0) return rc;
  if (const int rc = Walk(path, walked, cannotOpen); rc != 0) return rc;
  if (walked.missing > 0) {
    QByteArray pointsTo;
    // A link to no file is a mistake to be told, not a missing file.
    if (!ReadLink(QFile::encodeName(path), pointsTo)) return 0;
    return Fail(kSettingsErrIo,
                QStringLiteral("The Web Tools settings file %1 is a symbolic link to %2, which does not exist; it is "
                               "not used. Point the link at your settings file, or remove it to use the defaults.")
                    .arg(path, QFile::decodeName(pointsTo)));
  }
  if (!S_ISREG(walked.last.st_mode))
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 is not a regular file; it is not used. "
                               "Replace it with a file readable by you alone (chmod 600).")
                    .arg(path));
  file.Reset(::open(walked.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file.IsOpen()) return cannotOpen(ErrnoText());
  if (::fstat(file.Fd(), &info) != 0)
    return Fail(kSettingsErrIo,
                QStringLiteral("The Web Tools settings file %1 cannot be read: %2.").arg(path, ErrnoText()));
  const QString reached = Decoded(walked.path);
  const QString shown = reached == path ? path : QStringLiteral("%1 (which leads to %2)").arg(path, reached);
  if (const Refusal refusal = CheckFileInfo(info, shown, reached); refusal.number != 0)
    return Fail(refusal.number, refusal.description);
  const QString reachedFolder = Decoded(FolderOf(walked.path));
  if (reachedFolder != folder) return CheckFolder(reachedFolder);
  return 0;
}

// Everything is checked before the new file is made: the folder of the name, every link on the way with the
// folder holding it, the folder the name leads to and the file there, when there is one. The new file is made in
// that last folder, so that a link stays a link.
int WebToolsSettings::OpenReplacement(OpenFile& file) {
  const QString path = FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  const auto cannotWrite = [&](const QString& why) {
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be written: %2.").arg(path, why));
  };
  const auto cannotWriteErrno = [&](int error) { return cannotWrite(QString::fromLocal8Bit(std::strerror(error))); };
  if (const int rc = CheckFolder(folder); rc != 0) return rc;  // nothing is made in a folder others can write
  WalkedPath walked;
  if (const int rc = Walk(path, walked, cannotWrite); rc != 0) return rc;
  if (walked.missing > 1) return cannotWriteErrno(ENOENT);  // a link into a folder that does not exist
  const QString reached = Decoded(walked.path);
  const QString reachedFolder = Decoded(FolderOf(walked.path));
  const QString shown = reached == path ? path : QStringLiteral("%1 (which leads to %2)").arg(path, reached);
  if (reachedFolder != folder) {
    if (const int rc = CheckFolder(reachedFolder); rc != 0) return rc;
  }
  if (walked.missing == 0) {
    if (const Refusal refusal = CheckFileInfo(walked.last, shown, reached); refusal.number != 0)
      return Fail(refusal.number, refusal.description);
  }
  const QByteArray base = QByteArray::fromStdString(walked.path.substr(walked.path.rfind('/') + 1));
  if (base.isEmpty()) return cannotWriteErrno(EISDIR);
  file.SetFolder(::open(FolderOf(walked.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (file.FolderFd() < 0) return cannotWriteErrno(errno);
  if (!file.Create(base)) return cannotWriteErrno(errno);
  return 0;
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
  if (const int rc = MakeFolder(QFileInfo(FilePath()).absolutePath()); rc != 0) return rc;
  OpenFile file;
  if (const int rc = OpenReplacement(file); rc != 0) return rc;
  const QByteArray text = ini::WriteGeneral({{kKeyHost, values.host},
                                             {kKeyUserId, values.userId},
                                             {kKeyPassword, values.password},
                                             {kKeyWebSiteHost, values.webSiteHost}});
  // The old file stays as it was until the new one is whole on disk; on any failure the new one goes again.
  int error = WriteAll(file.Fd(), text);
  if (error == 0 && ::fsync(file.Fd()) != 0) error = errno;
  if (error == 0) error = file.Commit();
  if (error != 0)
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be written: %2.")
                                    .arg(FilePath(), QString::fromLocal8Bit(std::strerror(error))));
  return 0;
}

}  // namespace gantry
