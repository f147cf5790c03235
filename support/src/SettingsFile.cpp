#include "SettingsFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <string>
#include <fcntl.h>

namespace gantry {
namespace {

// A name of its own beside `base`, for a new file on its way to that name.
QByteArray TemporaryName(const QByteArray& base) {
  return '.' + base + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 16);
}

}  // namespace

WebToolsSettings::OpenFile::~OpenFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temporary.isEmpty()) ::unlinkat(m_folderFd, m_temporary.constData(), 0);
  if (m_folderFd >= 0) ::close(m_folderFd);
}

bool WebToolsSettings::OpenFile::Create(const QByteArray& target) {
  m_target = target;
  // Linking an unnamed file in needs its /proc/self/fd name (or a privilege).
  if (::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::openat(m_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      Reset(fd);
      m_unnamed = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray temporary = TemporaryName(target);
    const int fd = ::openat(m_folderFd, temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      Reset(fd);
      m_temporary = temporary;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

int WebToolsSettings::OpenFile::Commit() {
  if (m_unnamed) {
    if (const int error = LinkUnnamed(); error != 0) return error;
    (void)Close();  // its content reached the disk with fsync before it got a name
  } else {
    if (!Close()) return errno;
    if (::renameat(m_folderFd, m_temporary.constData(), m_folderFd, m_target.constData()) != 0) return errno;
    m_temporary.clear();
  }
  // The new name itself reaches the disk with the folder; the file is replaced either way.
  (void)::fsync(m_folderFd);
  return 0;
}

// The unnamed file gets the target's name when there is no file by that name; else a name of its own, at once
// renamed over the target. Either way only the whole file is ever seen under a name.
int WebToolsSettings::OpenFile::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
  const auto link = [&](const QByteArray& name) {
    return ::linkat(AT_FDCWD, self.c_str(), m_folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
  };
  if (link(m_target)) return 0;
  if (errno != EEXIST) return errno;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray temporary = TemporaryName(m_target);
    if (!link(temporary)) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (::renameat(m_folderFd, temporary.constData(), m_folderFd, m_target.constData()) == 0) return 0;
    const int error = errno;
    ::unlinkat(m_folderFd, temporary.constData(), 0);
    return error;
  }
  return EEXIST;
}

}  // namespace gantry
