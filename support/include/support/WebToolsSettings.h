#pragma once
// The Web Tools host, user ID and password and the maker's web-site host, shared by the three programs and read
// from ~/.config/Gantry/WebTools.conf ($XDG_CONFIG_HOME/Gantry/WebTools.conf) alone: Qt's fallback files
// (~/.config/Gantry.conf, /etc/xdg/...) are never read. The file holds a client secret: it is created with mode
// 0600 before anything is written to it; before it is opened it must be a regular file (not a link) that its
// user owns and no one else can read or write, in a folder of that user's that others cannot write; anything
// else is refused without reading it. No value is ever put into a message. Hosts are a host name or an IP address with an
// optional port, nothing more.
#include <QString>
#include <QStringView>

namespace gantry {

inline constexpr char kDefaultWebToolsHost[] = "secure.shippingapis.com";

// Error numbers of Load and Save.
inline constexpr int kSettingsErrInvalidHost = 5;
inline constexpr int kSettingsErrAccess = 70;  // refused for its permissions or owner
inline constexpr int kSettingsErrIo = 75;

struct WebToolsValues {
  QString host = QString::fromLatin1(kDefaultWebToolsHost);
  QString userId;
  QString password;
  QString webSiteHost;
};

class WebToolsSettings {
 public:
  // Reads the file; a missing file gives the defaults. 0 on success; else a number and a description.
  // The password and user ID read are registered as secrets (SecretMask.h).
  [[nodiscard]] int Load();
  // Writes `values`, creating the file 0600 (and its folder 0700) first. For set-up and tests.
  [[nodiscard]] int Save(const WebToolsValues& values);

  [[nodiscard]] const WebToolsValues& Values() const { return m_values; }
  [[nodiscard]] const QString& Host() const { return m_values.host; }
  [[nodiscard]] const QString& UserId() const { return m_values.userId; }
  [[nodiscard]] const QString& Password() const { return m_values.password; }
  [[nodiscard]] const QString& WebSiteHost() const { return m_values.webSiteHost; }

  [[nodiscard]] int LastErrorNumber() const { return m_errorNumber; }
  [[nodiscard]] const QString& LastErrorDescription() const { return m_errorDescription; }

  [[nodiscard]] static QString FilePath();
  // A host name (letters, digits, hyphens, dots) or an IPv4 address or a bracketed IPv6 address, with an
  // optional ":port" of 1 to 65535.
  [[nodiscard]] static bool IsValidHost(QStringView host);

 private:
  int Fail(int number, const QString& description);
  [[nodiscard]] int CheckFileAccess(bool mustExist);

  WebToolsValues m_values;
  int m_errorNumber = 0;
  QString m_errorDescription;
};

}  // namespace gantry
