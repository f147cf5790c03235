#include "support/WebToolsSettings.h"

#include "support/ProgramInfo.h"
#include "support/SecretMask.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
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

int WebToolsSettings::Fail(int number, const QString& description) {
  m_errorNumber = number;
  m_errorDescription = description;
  return number;
}

// Checked with lstat before anything opens the file, so a link, a FIFO or a device is refused without
// blocking and a file that others could have changed is never read.
int WebToolsSettings::CheckFileAccess(bool mustExist) {
  const QString path = FilePath();
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
    if (errno == ENOENT && !mustExist) return 0;
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be read: %2.")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  }
  if (S_ISLNK(info.st_mode))
    return Fail(kSettingsErrAccess, QStringLiteral("The Web Tools settings file %1 is a symbolic link; it is not used.").arg(path));
  if (!S_ISREG(info.st_mode))
    return Fail(kSettingsErrAccess, QStringLiteral("The Web Tools settings file %1 is not a regular file.").arg(path));
  if (info.st_uid != ::geteuid())
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 belongs to another user; it is not used.").arg(path));
  if ((info.st_mode & 077) != 0)
    return Fail(kSettingsErrAccess,
                QStringLiteral("The Web Tools settings file %1 can be read or written by other users; it is not used. "
                               "Make it readable by its owner alone (chmod 600) and try again.")
                    .arg(path));
  const QString folder = QFileInfo(path).absolutePath();
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Fail(kSettingsErrIo, QStringLiteral("The folder %1 of the Web Tools settings cannot be read.").arg(folder));
  if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH) != 0)
    return Fail(kSettingsErrAccess,
                QStringLiteral("The folder %1 of the Web Tools settings belongs to another user or can be written by "
                               "other users; the settings in it are not used.")
                    .arg(folder));
  return 0;
}

int WebToolsSettings::Load() {
  m_values = WebToolsValues{};
  m_errorNumber = 0;
  m_errorDescription.clear();
  if (const int rc = CheckFileAccess(false); rc != 0) return rc;
  if (!QFileInfo::exists(FilePath())) return 0;

  QSettings store(FilePath(), QSettings::IniFormat);
  store.setFallbacksEnabled(false);
  if (store.status() != QSettings::NoError)
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be read.").arg(FilePath()));
  WebToolsValues values;
  values.host = store.value(kKeyHost).toString().trimmed();
  if (values.host.isEmpty()) values.host = QString::fromLatin1(kDefaultWebToolsHost);
  values.userId = store.value(kKeyUserId).toString();
  values.password = store.value(kKeyPassword).toString();
  values.webSiteHost = store.value(kKeyWebSiteHost).toString().trimmed();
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
  if (QFileInfo::exists(path)) {
    if (const int rc = CheckFileAccess(true); rc != 0) return rc;
  } else {
    // Created readable by its owner alone before a single value is written into it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
      return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be created.").arg(path));
    ::close(fd);
  }
  QSettings store(path, QSettings::IniFormat);
  store.setFallbacksEnabled(false);
  store.setValue(kKeyHost, values.host);
  store.setValue(kKeyUserId, values.userId);
  store.setValue(kKeyPassword, values.password);
  store.setValue(kKeyWebSiteHost, values.webSiteHost);
  store.sync();
  if (store.status() != QSettings::NoError)
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be written.").arg(path));
  // Saving replaces the file; make sure the new one is still the owner's alone.
  if (::chmod(QFile::encodeName(path).constData(), 0600) != 0)
    return Fail(kSettingsErrIo, QStringLiteral("The Web Tools settings file %1 cannot be protected.").arg(path));
  return 0;
}

}  // namespace gantry
