#include "support/WebToolsSettings.h"

#include "IniText.h"
#include "gantry/WriteAccess.h"
#include "support/ProgramInfo.h"
#include "support/SecretMask.h"

#include <QDir>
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

// Owns the descriptor of the settings file while it is checked and read or written.
class WebToolsSettings::OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile() {
    if (m_fd >= 0) ::close(m_fd);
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

 private:
  int m_fd = -1;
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
int WebToolsSettings::OpenChecked(bool create, OpenFile& file) {
  const QString path = FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  const QByteArray name = QFile::encodeName(path);
  if (create) {
    if (const int rc = CheckFolder(folder); rc != 0) return rc;  // nothing is created in a folder others can write
  }
  struct stat info {};
  if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 is not a regular file; it is not used. "
                               "Replace it with a file readable by you alone (chmod 600).")
                    .arg(path));
  const int flags = (create ? O_WRONLY | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  file.Reset(::open(name.constData(), flags, 0600));
  if (!file.IsOpen()) {
    if (errno == ENOENT && !create) return 0;
    return Fail(kSettingsErrIo,
                QStringLiteral("The Web Tools settings file %1 cannot be opened: %2.").arg(path, ErrnoText()));
  }
  if (::fstat(file.Fd(), &info) != 0)
    return Fail(kSettingsErrIo,
                QStringLiteral("The Web Tools settings file %1 cannot be read: %2.").arg(path, ErrnoText()));
  const QString reached = ReachedPath(file.Fd(), path);
  const QString shown = reached == path ? path : QStringLiteral("%1 (which leads to %2)").arg(path, reached);
  if (!S_ISREG(info.st_mode))
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 is not a regular file; it is not used. "
                               "Replace it with a file readable by you alone (chmod 600).")
                    .arg(shown));
  if (info.st_uid != ::geteuid())
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 belongs to another user; it is not used. "
                               "Replace it with a file of your own, readable by you alone (chmod 600).")
                    .arg(shown));
  if ((info.st_mode & 077) != 0)
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 can be read or written by other users; it is not used. "
                               "Make it readable by its owner alone (chmod 600 %2) and try again.")
                    .arg(shown, reached));
  if (const int rc = CheckFolder(folder); rc != 0) return rc;
  const QString reachedFolder = QFileInfo(reached).absolutePath();
  if (reachedFolder != folder) return CheckFolder(reachedFolder);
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
  if (const int rc = OpenChecked(false, file); rc != 0) return rc;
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
  if (const int rc = OpenChecked(true, file); rc != 0) return rc;
  const QByteArray text = ini::WriteGeneral({{kKeyHost, values.host},
                                             {kKeyUserId, values.userId},
                                             {kKeyPassword, values.password},
                                             {kKeyWebSiteHost, values.webSiteHost}});
  bool written = true;
  for (qsizetype done = 0; written && done < text.size();) {
    const ssize_t count = ::pwrite(file.Fd(), text.constData() + done, static_cast<size_t>(text.size() - done), done);
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) done += count;
  }
  written = written && ::ftruncate(file.Fd(), text.size()) == 0 && ::fsync(file.Fd()) == 0;
  if (!file.Close() || !written)
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be written.").arg(path));
  return 0;
}

}  // namespace gantry
