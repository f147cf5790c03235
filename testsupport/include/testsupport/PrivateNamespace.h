#pragma once
// Runs a program in a private mount namespace of its own, with files bind-mounted over others (/etc/group,
// /etc/nsswitch.conf, ...) and, when asked, as another user: what the system's databases say changes for that
// program alone. Needs root; the caller skips when the namespace cannot be made.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace gantry::testsupport {

// How a program runs in a private mount namespace: the files bind-mounted over others, the user and group it runs
// as (none: this process's), and the environment variables that replace this process's.
struct PrivateNamespace {
  std::vector<std::pair<std::string, std::string>> binds;  // (a file, the file it stands in for)
  std::optional<std::pair<uid_t, gid_t>> user;
  std::vector<std::string> environment;  // NAME=value
};

// The environment of this process with `replaced` (NAME=value each) in place of its values of those names.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replaced) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const bool kept = std::none_of(replaced.begin(), replaced.end(), [&](const std::string& r) {
      return variable.substr(0, variable.find('=') + 1) == r.substr(0, r.find('=') + 1);
    });
    if (kept) environment.emplace_back(variable);
  }
  environment.insert(environment.end(), replaced.begin(), replaced.end());
  return environment;
}

// Runs `args` (argv[0] is the program's path) as `space` says: its exit status (77 when such a namespace cannot be
// made or its user taken, 126 when that user may not run the program) and its error output.
inline std::pair<int, std::string> RunInNamespace(std::vector<std::string> args, const PrivateNamespace& space,
                                                  const std::string& errorFile) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentWith(space.environment);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe after fork until exec.
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(76);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    for (const auto& [file, target] : space.binds)
      if (mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(77);
    if (space.user) {
      const gid_t gid = space.user->second;
      if (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(space.user->first) != 0) _exit(77);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(errno == EACCES ? 126 : 127);
  }
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  std::ifstream in(errorFile);
  std::ostringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

}  // namespace gantry::testsupport
