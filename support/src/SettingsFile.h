#pragma once
// The descriptor of the Web Tools settings file while it is checked and read, or of Save's new file while it is
// written and put in place, with the folder it goes in.
#include "support/WebToolsSettings.h"

#include <QByteArray>

#include <utility>
#include <unistd.h>

namespace gantry {

// Save's new file has no name until it is whole (O_TMPFILE); where the file system cannot make such files, it has
// a name of its own beside its target that goes again unless the file was renamed over the target.
class WebToolsSettings::OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile();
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
  // Opens Save's new file, to replace `target` (a name in the folder), readable by this user alone from the start.
  // False (errno set) when it cannot be made.
  [[nodiscard]] bool Create(const QByteArray& target);
  // Puts the written and flushed new file in place of its target and closes it: 0, else the errno.
  [[nodiscard]] int Commit();

 private:
  [[nodiscard]] int LinkUnnamed();

  int m_fd = -1;
  int m_folderFd = -1;
  bool m_unnamed = false;
  QByteArray m_temporary;  // the named new file's name until it is renamed over the target
  QByteArray m_target;
};

}  // namespace gantry
