#pragma once
// A fresh folder as XDG_DATA_HOME for the holder's lifetime, so a test's class registration store is its own.
// The earlier value (or its absence) comes back and the folder goes when the holder does.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace gantry::testsupport {

class TempDataHome {
 public:
  explicit TempDataHome(const char* prefix = "gantry-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary data home");
    m_dir = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_old = old;
    ::setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
  }
  ~TempDataHome() {
    if (m_old) ::setenv("XDG_DATA_HOME", m_old->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  TempDataHome(const TempDataHome&) = delete;
  TempDataHome& operator=(const TempDataHome&) = delete;

  [[nodiscard]] const std::string& Dir() const { return m_dir; }

 private:
  std::string m_dir;
  std::optional<std::string> m_old;
};

}  // namespace gantry::testsupport
