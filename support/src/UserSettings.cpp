/*
 * Reads and writes string user settings in a QSettings store named after the company and product;
 * each call opens its own store.
 */
#include "support/UserSettings.h"

#include "support/ProgramInfo.h"

#include <QSettings>

namespace gantry {

QString GetUserSetting(const QString& key, const QString& defaultValue) {
  QSettings store(ProgramInfo::CompanyName(), ProgramInfo::ProductName());
  return store.value(key, defaultValue).toString();
}

bool SaveUserSetting(const QString& key, const QString& value) {
  QSettings store(ProgramInfo::CompanyName(), ProgramInfo::ProductName());
  store.setValue(key, value);
  // Writes now, so that status() reports a failed write before this returns.
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace gantry
