#pragma once
// A temporary per-user settings home: XDG_CONFIG_HOME and QSettings' user paths point into a fresh folder for
// the object's lifetime, so tests never touch the real ~/.config.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace gantry::testing {

class TempSettingsHome {
 public:
  TempSettingsHome();
  ~TempSettingsHome();
  TempSettingsHome(const TempSettingsHome&) = delete;
  TempSettingsHome& operator=(const TempSettingsHome&) = delete;

  [[nodiscard]] bool IsValid() const { return m_dir.isValid(); }
  [[nodiscard]] QString Path() const { return m_dir.path(); }
  // Writes `content` as the file <home>/Gantry/<name> with the given mode (for refused-file cases).
  [[nodiscard]] bool WriteFile(const QString& name, const QByteArray& content, int mode) const;

 private:
  QTemporaryDir m_dir;
  QByteArray m_oldXdg;
  bool m_hadXdg = false;
  QString m_oldPath;
};

}  // namespace gantry::testing
