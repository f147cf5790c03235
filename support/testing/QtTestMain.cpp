#include "support/testing/QtTestMain.h"

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace gantry::testing {
namespace {

// Ending threads are gone within milliseconds even on a busy machine; a thread still there after this long is
// not ending, and the exit goes on without it.
constexpr auto kLimit = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// The threads of this process, counted as the leak check finds them (the entries of /proc/self/task); 0 when
// they cannot be read.
int ThreadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

}  // namespace

OtherThreadsGoneAtExit::~OtherThreadsGoneAtExit() {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (ThreadCount() > 1) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr, "%d threads still run at exit\n", ThreadCount() - 1);
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace gantry::testing
