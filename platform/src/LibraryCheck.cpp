// Whether a control library may be loaded: nobody but its user (or root) may be able to change what runs.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gantry/ClassRegistry.h"
#include "gantry/WriteAccess.h"

namespace gantry {
namespace {

bool TrustedOwner(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

std::string ParentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The fix a refusal for write access names: a build tree gets its modes from the umask it was made under.
std::string CloseFix(const std::string& path) {
  return "; fix: " + CloseWriteAccessCommand(path) + ", or build with umask 022";
}

// One folder on the way from the library to the root. The library's own folder must be closed to others.
// A sticky folder further up (such as /tmp) is accepted: others may not rename or remove the entry below it,
// which is checked in turn, so they cannot put another folder in its place.
HResult CheckFolder(const std::string& folder, bool ownFolder, std::string& why) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) {
    why = "folder " + folder + " cannot be examined: " + std::strerror(errno);
    return kCoEDllNotFound;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = folder + " is not a folder";
    return kEAccessDenied;
  }
  if (!TrustedOwner(st)) {
    why = "folder " + folder + " is owned by another user; fix: keep the library in folders of your own or root's";
    return kEAccessDenied;
  }
  if (!ownFolder && (st.st_mode & S_ISVTX) != 0) return kSOk;
  if (const std::string open = WhyOthersCanWrite(st); !open.empty()) {
    why = "folder " + folder + " is " + open + CloseFix(folder);
    return kEAccessDenied;
  }
  return kSOk;
}

}  // namespace

HResult CheckLibraryFile(const std::string& path, std::string& why) {
  why.clear();
  if (path.empty() || path.front() != '/') {
    why = "\"" + path + "\" is not an absolute library path";
    return kCoEDllNotFound;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    why = "cannot load " + path + ": " + std::strerror(errno);
    return kCoEDllNotFound;
  }
  auto refuse = [&](const std::string& reason) {
    why = "refusing to load " + path + ": " + reason;
    return kEAccessDenied;
  };
  if (S_ISLNK(st.st_mode)) return refuse("it is a symbolic link; fix: give the path of the file it names");
  if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file; fix: give the path of the library itself");
  if (!TrustedOwner(st)) return refuse("it is owned by another user; fix: install it as your own user or as root");
  if (const std::string open = WhyOthersCanWrite(st); !open.empty()) return refuse("it is " + open + CloseFix(path));
  // Every step is checked below with lstat: the path must not pass through a link, "." or "..".
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr || path != resolved) {
    return refuse("its path passes through a symbolic link or a relative step; fix: give its resolved path");
  }
  bool own = true;
  for (std::string folder = ParentOf(path);; folder = ParentOf(folder)) {
    std::string reason;
    const HResult hr = CheckFolder(folder, own, reason);
    if (hr == kEAccessDenied) return refuse(reason);
    if (Failed(hr)) {
      why = reason;
      return hr;
    }
    if (folder == "/") return kSOk;
    own = false;
  }
}

}  // namespace gantry
