#pragma once
// A build tree as it is made under umask 002, the default of many desktops where each user has a private group:
// <tmp>/gantry-umask-XXXXXX/build/lib, folders 0775, and in it a copy of a control library 0775, as a linker
// makes it there. Beside it a closed folder (0700) for a class registration store of its own. Removed again when
// the holder goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace gantry::testsupport {

class UmaskTree {
 public:
  explicit UmaskTree(const std::string& library) {
    const mode_t old = ::umask(002);
    std::string pattern = (std::filesystem::temp_directory_path() / "gantry-umask-XXXXXX").string();
    const bool made = ::mkdtemp(pattern.data()) != nullptr;
    m_root = pattern;
    m_folder = m_root + "/build/lib";
    m_library = m_folder + "/" + std::filesystem::path(library).filename().string();
    const bool ok = made && ::chmod(m_root.c_str(), 0777 & ~002) == 0 &&
                    ::mkdir((m_root + "/build").c_str(), 0777) == 0 && ::mkdir(m_folder.c_str(), 0777) == 0 &&
                    Copy(library, m_library) && ::mkdir((m_root + "/store").c_str(), 0700) == 0;
    ::umask(old);
    if (!ok) throw std::runtime_error("cannot make a build tree under umask 002 in " + m_root);
  }
  ~UmaskTree() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  UmaskTree(const UmaskTree&) = delete;
  UmaskTree& operator=(const UmaskTree&) = delete;

  [[nodiscard]] const std::string& Root() const { return m_root; }
  // The library's own folder, build/lib.
  [[nodiscard]] const std::string& Folder() const { return m_folder; }
  [[nodiscard]] const std::string& Library() const { return m_library; }
  [[nodiscard]] std::string StorePath() const { return m_root + "/store/class-registry"; }

 private:
  // Written as a linker writes its output: created with mode 0777 less the umask.
  static bool Copy(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
    bool ok = in >= 0 && out >= 0;
    char buffer[64 * 1024];
    for (ssize_t n = 0; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
      ok = n > 0 && ::write(out, buffer, static_cast<size_t>(n)) == n;
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    return ok;
  }

  std::string m_root, m_folder, m_library;
};

}  // namespace gantry::testsupport
