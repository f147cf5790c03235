#pragma once
// The Web Tools host, user ID and password and the maker's web-site host, shared by the three programs and read
// from ~/.config/Gantry/WebTools.conf ($XDG_CONFIG_HOME/Gantry/WebTools.conf) alone: Qt's fallback files
// (~/.config/Gantry.conf, /etc/xdg/...) are never read. The file holds a client secret. Its path is followed one
// link at a time (WalkPath in WriteAccess.h), as ssh does with its own files: every link met must be the user's or
// root's, in a folder that passes as a folder above the settings, or it is refused, named, before it is read. The
// object reached is looked at before it is opened (a FIFO or device never is), opened by its resolved name without
// following a link, and the open file is checked: a regular file that its user owns and no one else can read or
// write, in folders of that user's (the one it is configured in and the one it was reached in) whose folders up to
// the root are the user's or root's, and none of which anyone else can write (CheckFolderChain in WriteAccess.h: a
// sticky folder above is accepted; a group-writable folder passes only when the group is the user's own private
// group; write an ACL gives others is refused). The values are then read from that open file, never from the name
// again; anything else is refused without reading it; so is a link to no file.
// Save checks the path as far as it exists before it makes anything (the deepest existing folder passes as a folder
// above the settings), makes each missing folder 0700 whatever the umask (the XDG rule), then makes the same checks
// as Load. The new file (mode 0600) has no name while it is written (O_TMPFILE, in the folder the name leads to) and
// is linked in once whole and on disk: under the target's name when there is none, else under a name of its own at
// once renamed over the old file. Where the file system has no unnamed files, it is written under a name of its own
// that goes again when the Save fails. A link stays a link; a Save that fails or is killed leaves the old file as it
// was and nothing half-written under any name.
// No value is ever put into a message. Hosts are a host name or an IP address with an optional port, nothing more.
#include <QString>
#include <QStringView>

#include <functional>

namespace gantry {

struct WalkedPath;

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
  // Reads the file; a missing file (not a link to a missing one) gives the defaults. 0 on success; else a number
  // and a description.
  // The password and user ID read are registered as secrets (SecretMask.h).
  [[nodiscard]] int Load();
  // Writes `values` as the file's whole content (a [General] section in QSettings' INI form), replacing the file
  // (creating its missing folders 0700 first). For set-up and tests.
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

  // Tests only: `hook` runs in Load between the checks of the open file and the reading of its values (an empty
  // hook runs nothing).
  static void SetCheckedHookForTesting(std::function<void()> hook);

 private:
  class OpenFile;
  int Fail(int number, const QString& description);
  // Opens the file for reading and checks the open file and its folders. 0 with `file` closed when there is no
  // file.
  [[nodiscard]] int OpenChecked(OpenFile& file);
  [[nodiscard]] int CheckFolder(const QString& folder);
  // Follows `path` one link at a time; `cannot` reports a step that cannot be followed, given the system's reason.
  [[nodiscard]] int Walk(const QString& path, WalkedPath& walked, const std::function<int(const QString&)>& cannot);
  [[nodiscard]] int ReadAll(const OpenFile& file, QByteArray& text);
  // For Save: checks what exists of the settings folder's path, then makes the missing folders.
  [[nodiscard]] int MakeFolder(const QString& folder);
  // For Save: checks the folders and the file the name leads to, then opens a new file in that file's folder.
  [[nodiscard]] int OpenReplacement(OpenFile& file);

  WebToolsValues m_values;
  int m_errorNumber = 0;
  QString m_errorDescription;
};

}  // namespace gantry
