// gantry-regsvr: registers a control library in the per-user class registration store, or removes it.
//
//   gantry-regsvr [-u] [-s] [--store FILE] LIBRARY
//
// Checks LIBRARY as CreateObject will (gantry::CheckLibraryFile), loads it, calls its exported
// GantryRegisterServer (GantryUnregisterServer with -u) with the store and saves the store. -s prints nothing on success. Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "gantry/ClassRegistry.h"
#include "gantry/ControlExports.h"

namespace {

constexpr char kUsage[] =
    "usage: gantry-regsvr [-u] [-s] [--store FILE] LIBRARY\n"
    "  -u, /u, --unregister  remove the library's registration instead of writing it\n"
    "  -s, /s, --silent      print nothing on success\n"
    "  --store FILE          use FILE instead of the current user's class registration store\n";

int Fail(const std::string& text) {
  std::fprintf(stderr, "gantry-regsvr: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  std::string store = gantry::RegistryStore::DefaultPath();
  std::string library;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-u" || arg == "/u" || arg == "--unregister") {
      unregister = true;
    } else if (arg == "-s" || arg == "/s" || arg == "--silent") {
      silent = true;
    } else if (arg == "--store" && i + 1 < argc) {
      store = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (library.empty() && !arg.empty() && arg.front() != '-') {
      library = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (library.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The store keeps the absolute path the programs will load. The library itself must not be a link: its
  // folders are resolved, and what would be loaded is checked before it is loaded here.
  struct stat st {};
  if (lstat(library.c_str(), &st) != 0) return Fail("cannot find " + library);
  if (S_ISLNK(st.st_mode))
    return Fail("refusing to register " + library + ": it is a symbolic link; fix: give the path of the file it names");
  char resolved[PATH_MAX];
  if (realpath(library.c_str(), resolved) == nullptr) return Fail("cannot find " + library);
  std::string refused;
  if (gantry::Failed(gantry::CheckLibraryFile(resolved, refused))) return Fail(refused);
  void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Fail(std::string("cannot load ") + resolved + ": " + (why ? why : "unknown error"));
  }
  const char* symbol = unregister ? gantry::kUnregisterServerExport : gantry::kRegisterServerExport;
  void* entry = dlsym(handle, symbol);
  if (entry == nullptr) return Fail(std::string(resolved) + " does not export " + symbol);

  std::string error;
  const gantry::HResult hr = gantry::RegistryStore::Edit(
      store,
      [&](gantry::RegistryStore& s) -> gantry::HResult {
        if (unregister) return reinterpret_cast<gantry::UnregisterServerFunction>(entry)(&s);
        return reinterpret_cast<gantry::RegisterServerFunction>(entry)(&s, resolved);
      },
      &error);
  if (gantry::Failed(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return Fail(std::string(symbol) + " in " + resolved + " failed (" + code + "): " + error);
  }
  if (!silent) {
    std::printf("%s %s in %s\n", unregister ? "Unregistered" : "Registered", resolved, store.c_str());
  }
  return 0;
}
