/*
 * Points the user configuration home at a fresh temporary directory for the lifetime of an object.
 * The constructor saves whether XDG_CONFIG_HOME was set, its value and the current generic config
 * location, then redirects both the environment and QSettings' user-scope paths. The destructor
 * puts all three back. WriteFile creates files under the Gantry folder of that home with chosen
 * permission bits.
 */
#include "support/testing/TempSettingsHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace gantry::testing {

TempSettingsHome::TempSettingsHome()
    : m_oldXdg(qgetenv("XDG_CONFIG_HOME")),
      m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
      m_oldPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) {
  // If the temporary directory could not be made nothing is redirected, and the destructor only
  // restores the values already in place.
  if (!m_dir.isValid()) return;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
  // QSettings keeps the user path it found first; point it at the new home too.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

TempSettingsHome::~TempSettingsHome() {
  // An unset variable is unset again rather than set to empty, so code that tells the two apart
  // sees the original state.
  if (m_hadXdg) {
    qputenv("XDG_CONFIG_HOME", m_oldXdg);
  } else {
    qunsetenv("XDG_CONFIG_HOME");
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_oldPath);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_oldPath);
}

bool TempSettingsHome::WriteFile(const QString& name, const QByteArray& content, int mode) const {
  const QString folder = m_dir.path() + QStringLiteral("/Gantry");
  if (!QDir().mkpath(folder)) return false;
  QFile file(folder + u'/' + name);
  // A short write counts as failure as well as a failed open.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) return false;
  file.close();
  // The mode is a POSIX permission value, for example 0600 leaves the file readable and writable
  // only by its owner.
  return ::chmod(QFile::encodeName(file.fileName()).constData(), static_cast<mode_t>(mode)) == 0;
}

}  // namespace gantry::testing
