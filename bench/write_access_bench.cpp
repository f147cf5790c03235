// What the checks of who may write cost where the account database is large: a library check (CheckLibraryFile on a
// library in a build tree made under umask 002, so the group may write the library and its folders and the
// private-group rule must be decided) and a Load of the Web Tools settings (a 0600 file in a group-writable folder),
// which every calculation and every tracking window resize makes. Run it through bench/with_many_accounts.sh to
// give the machine 100,000 more accounts and groups for the run alone.
//
// Built with -DGANTRY_BENCH_BASELINE it uses only what the older rule had, to measure that one like for like.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gantry/ClassRegistry.h"
#include "gantry/WriteAccess.h"
#include "support/WebToolsSettings.h"
#include "testsupport/UmaskTree.h"

namespace {

// The benchmark program itself stands in for the library: the check reads the file's owner and mode, never runs it.
std::string ThisProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

void CheckLibrary(benchmark::State& state) {
  static const gantry::testsupport::UmaskTree tree(ThisProgram());
#ifndef GANTRY_BENCH_BASELINE
  const gantry::DatabaseWalks before = gantry::DatabaseWalksForTesting();
#endif
  std::string why;
  for (auto _ : state) {
    if (gantry::CheckLibraryFile(tree.Library(), why) != gantry::kSOk) state.SkipWithError(why.c_str());
  }
#ifndef GANTRY_BENCH_BASELINE
  const gantry::DatabaseWalks after = gantry::DatabaseWalksForTesting();
  state.counters["account_walks"] = static_cast<double>(after.accounts - before.accounts);
  state.counters["group_walks"] = static_cast<double>(after.groups - before.groups);
#endif
}

// The first check in a process: what it costs before anything is kept. Registered first, run once.
void BM_CheckLibraryFileFirstInProcess(benchmark::State& state) { CheckLibrary(state); }
BENCHMARK(BM_CheckLibraryFileFirstInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CheckLibraryFile(benchmark::State& state) { CheckLibrary(state); }
BENCHMARK(BM_CheckLibraryFile)->Unit(benchmark::kMicrosecond);

// A settings home below a 0700 temporary folder, the settings folder 0775 as umask 002 makes it.
class SettingsHome {
 public:
  SettingsHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gantry-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    m_home = pattern;
    const std::string folder = m_home + "/Gantry";
    ::mkdir(folder.c_str(), 0775);
    ::chmod(folder.c_str(), 0775);
    std::ofstream(folder + "/WebTools.conf") << "[General]\nWebToolsHost=host.example\nWebToolsUserId=BENCH\n";
    ::chmod((folder + "/WebTools.conf").c_str(), 0600);
    ::setenv("XDG_CONFIG_HOME", m_home.c_str(), 1);
  }
  ~SettingsHome() {
    std::error_code ignored;
    if (!m_home.empty()) std::filesystem::remove_all(m_home, ignored);
  }
  SettingsHome(const SettingsHome&) = delete;
  SettingsHome& operator=(const SettingsHome&) = delete;

 private:
  std::string m_home;
};

void BM_WebToolsSettingsLoad(benchmark::State& state) {
  static const SettingsHome home;
#ifndef GANTRY_BENCH_BASELINE
  const gantry::DatabaseWalks before = gantry::DatabaseWalksForTesting();
#endif
  for (auto _ : state) {
    gantry::WebToolsSettings settings;
    if (settings.Load() != 0) state.SkipWithError(settings.LastErrorDescription().toStdString().c_str());
    benchmark::DoNotOptimize(settings.UserId());
  }
#ifndef GANTRY_BENCH_BASELINE
  const gantry::DatabaseWalks after = gantry::DatabaseWalksForTesting();
  state.counters["account_walks"] = static_cast<double>(after.accounts - before.accounts);
  state.counters["group_walks"] = static_cast<double>(after.groups - before.groups);
#endif
}
BENCHMARK(BM_WebToolsSettingsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
