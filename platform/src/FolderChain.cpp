// The walk up the folders a library or a settings file is in, to the root; see CheckFolderChain in WriteAccess.h.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "gantry/WriteAccess.h"

namespace gantry {
namespace {

std::string ParentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::optional<std::string> Resolved(const std::string& path, std::string& error) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return std::string(resolved);
}

FolderProblem Problem(FolderProblem::Kind kind, const std::string& folder, bool first) {
  FolderProblem problem;
  problem.kind = kind;
  problem.folder = folder;
  problem.first = first;
  return problem;
}

// Whether `path` is absolute and has no ".", ".." or empty step: then it passes through no link when every folder
// on it, examined without following its last step, is a folder, and it needs no resolving.
bool IsPlain(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view step = std::string_view(path).substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

// One folder of the chain: examined without following a link, through one descriptor. A link is not a folder;
// `metLink`, when given, is set when that is why.
std::optional<FolderProblem> CheckOne(const std::string& folder, bool first, FirstFolderOwner firstOwner,
                                      bool* metLink) {
  struct stat st {};
  ObjectFacts facts;
  if (const int rc = LookUpObject(folder, st, facts); rc != 0) {
    FolderProblem problem = Problem(FolderProblem::Kind::kCannotExamine, folder, first);
    problem.error = std::strerror(rc);
    return problem;
  }
  if (S_ISLNK(st.st_mode) && metLink != nullptr) *metLink = true;
  if (!S_ISDIR(st.st_mode)) return Problem(FolderProblem::Kind::kNotAFolder, folder, first);
  const bool userOnly = first && firstOwner == FirstFolderOwner::kUser;
  if (st.st_uid != ::geteuid() && (userOnly || st.st_uid != 0))
    return Problem(FolderProblem::Kind::kOwnedByAnother, folder, first);
  if (!first && (st.st_mode & S_ISVTX) != 0) return std::nullopt;
  if (auto refusal = WhyOthersCanWrite(facts, folder)) {
    FolderProblem problem = Problem(FolderProblem::Kind::kWritable, folder, first);
    problem.refusal = std::move(*refusal);
    return problem;
  }
  return std::nullopt;
}

// `from` (a plain path) and the folders above it, skipping the ones already in `checked`.
std::optional<FolderProblem> CheckUp(const std::string& from, bool first, FirstFolderOwner firstOwner,
                                     std::set<std::string>& checked, bool* metLink = nullptr) {
  for (std::string folder = from;; folder = ParentOf(folder)) {
    if (!checked.insert(folder).second) return std::nullopt;  // it and all above it are checked
    if (auto problem = CheckOne(folder, first && folder == from, firstOwner, metLink)) return problem;
    if (folder == "/") return std::nullopt;
  }
}

}  // namespace

std::optional<FolderProblem> CheckFolderChain(const std::string& folder, FirstFolderOwner firstOwner) {
  if (IsPlain(folder)) {  // the common case: checked as named, with no resolving
    std::set<std::string> checked;
    bool metLink = false;
    auto problem = CheckUp(folder, true, firstOwner, checked, &metLink);
    if (!metLink) return problem;
  }
  std::string error = "it is not an absolute path";
  const auto resolved = folder.empty() || folder.front() != '/' ? std::nullopt : Resolved(folder, error);
  if (!resolved) {
    FolderProblem problem = Problem(FolderProblem::Kind::kCannotExamine, folder, true);
    problem.error = error;
    return problem;
  }
  std::set<std::string> checked;
  if (auto problem = CheckUp(*resolved, true, firstOwner, checked)) return problem;
  if (*resolved == folder) return std::nullopt;  // no link on the way: every folder above is checked
  // Links on the way: whoever can write the folder that holds one can point it elsewhere. Each folder the path
  // names is resolved, and it and the folders above it are checked too.
  for (std::string named = ParentOf(folder);; named = ParentOf(named)) {
    const auto holder = Resolved(named, error);
    if (!holder) {
      FolderProblem problem = Problem(FolderProblem::Kind::kCannotExamine, named, false);
      problem.error = error;
      return problem;
    }
    if (auto problem = CheckUp(*holder, false, firstOwner, checked)) return problem;
    if (named == "/") return std::nullopt;
  }
}

}  // namespace gantry
