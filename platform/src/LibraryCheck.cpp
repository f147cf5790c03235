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

// Whether `path` lies in a CMake build tree: it or a folder above it holds a CMakeCache.txt.
bool InBuildTree(const std::string& path) {
  for (std::string folder = path;; folder = FolderOf(folder)) {
    struct stat st {};
    if (::lstat((folder == "/" ? std::string() : folder).append("/CMakeCache.txt").c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      return true;
    if (folder == "/") return false;
  }
}

// The fix a refusal for write access names. What a build makes gets its mode bits from the umask it ran under, so
// there a umask of 022 is a fix too.
std::string Fix(const std::string& path, const WriteRefusal& refusal) {
  const bool umaskHelps = refusal.byModeBits && InBuildTree(path);
  return "; fix: " + refusal.fix + (umaskHelps ? ", or build with umask 022" : "");
}

}  // namespace

HResult CheckLibraryFile(const std::string& path, std::string& why) {
  why.clear();
  if (path.empty() || path.front() != '/') {
    why = "\"" + path + "\" is not an absolute library path";
    return kCoEDllNotFound;
  }
  struct stat st {};
  ObjectFacts facts;
  if (const int rc = LookUpObject(path, st, facts); rc != 0) {
    why = "cannot load " + path + ": " + std::strerror(rc);
    return kCoEDllNotFound;
  }
  auto refuse = [&](const std::string& reason) {
    why = "refusing to load " + path + ": " + reason;
    return kEAccessDenied;
  };
  if (S_ISLNK(st.st_mode)) return refuse("it is a symbolic link; fix: give the path of the file it names");
  if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file; fix: give the path of the library itself");
  if (!TrustedOwner(st)) return refuse("it is owned by another user; fix: install it as your own user or as root");
  if (const auto open = WhyOthersCanWrite(facts, path)) return refuse("it is " + open->why + Fix(path, *open));
  // The folders are checked by their names: the path must not pass through a link, "." or "..".
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr || path != resolved) {
    return refuse("its path passes through a symbolic link or a relative step; fix: give its resolved path");
  }
  const auto problem = CheckFolderChain(FolderOf(path), FirstFolderOwner::kUserOrRoot);
  if (!problem) return kSOk;
  const std::string& folder = problem->folder;
  switch (problem->kind) {
    case FolderProblem::Kind::kCannotExamine:
      why = "folder " + folder + " cannot be examined: " + problem->error;
      return kCoEDllNotFound;
    case FolderProblem::Kind::kNotAFolder:
      return refuse(folder + " is not a folder");
    case FolderProblem::Kind::kOwnedByAnother:
      return refuse("folder " + folder + " is owned by another user; fix: keep the library in folders of your own or "
                    "root's");
    case FolderProblem::Kind::kLinkOwnedByAnother:
      return refuse("the symbolic link " + folder + " on its way is owned by another user (" + problem->owner +
                    "); fix: give the resolved path of the library");
    case FolderProblem::Kind::kWritable:
      break;
  }
  return refuse("folder " + folder + " is " + problem->refusal.why + Fix(folder, problem->refusal));
}

}  // namespace gantry
