#pragma once
// Shared by the dispatch tests: a private class registration store for each test, and the test control.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gantry/ClassRegistry.h"
#include "gantry/Control.h"
#include "gantry/ControlExports.h"
#include "gantry/ErrorInfo.h"
#include "testcontrol/TestControl.h"

extern char** environ;

namespace gantry::testing {

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime.
class TempDataHome {
 public:
  TempDataHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gantry-dispatch-XXXXXX").string();
    m_dir = mkdtemp(pattern.data());
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_old = old;
    setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
  }
  ~TempDataHome() {
    if (m_old) setenv("XDG_DATA_HOME", m_old->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  TempDataHome(const TempDataHome&) = delete;
  TempDataHome& operator=(const TempDataHome&) = delete;

  [[nodiscard]] const std::string& Dir() const { return m_dir; }
  [[nodiscard]] std::string StorePath() const { return RegistryStore::DefaultPath(); }

 private:
  std::string m_dir;
  std::optional<std::string> m_old;
};

// Runs a program with arguments (no shell); returns its exit status, or -1 when it could not run.
inline int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunRegistrar(std::vector<std::string> args) {
  args.insert(args.begin(), GANTRY_REGSVR_PATH);
  return RunProgram(args);
}

// Registers the test control in the current store through the registrar and creates one by ProgID.
inline std::shared_ptr<IControl> CreateTestControl() {
  EXPECT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);
  std::shared_ptr<IDispatchLike> object;
  const HResult hr = CreateObject(testcontrol::kProgId, object);
  EXPECT_EQ(hr, kSOk);
  return std::dynamic_pointer_cast<IControl>(object);
}

}  // namespace gantry::testing
