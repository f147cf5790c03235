// The walk up the folders a library or a settings file is in, to the root; see CheckFolderChain in WriteAccess.h.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <vector>

#include "gantry/WriteAccess.h"

namespace gantry {
namespace {

FolderProblem Problem(FolderProblem::Kind kind, const std::string& folder, bool first) {
  FolderProblem problem;
  problem.kind = kind;
  problem.folder = folder;
  problem.first = first;
  return problem;
}

FolderProblem CannotExamine(const std::string& path, const std::string& error, bool first) {
  FolderProblem problem = Problem(FolderProblem::Kind::kCannotExamine, path, first);
  problem.error = error;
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
  if (const int rc = LookUpObject(folder, st, facts); rc != 0) return CannotExamine(folder, std::strerror(rc), first);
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
  for (std::string folder = from;; folder = FolderOf(folder)) {
    if (!checked.insert(folder).second) return std::nullopt;  // it and all above it are checked
    if (auto problem = CheckOne(folder, first && folder == from, firstOwner, metLink)) return problem;
    if (folder == "/") return std::nullopt;
  }
}

constexpr int kMaxLinks = 40;  // as the kernel allows on one path

std::string Joined(const std::string& folder, std::string_view step) {
  return (folder == "/" ? std::string() : folder) + '/' + std::string(step);
}

// Puts the steps of `path` in front of `pending`, in order; empty steps (doubled or trailing slashes) are none.
void PushSteps(std::string_view path, std::deque<std::string>& pending) {
  std::vector<std::string> steps;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) steps.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  pending.insert(pending.begin(), steps.begin(), steps.end());
}

// What the link `link` holds; 0, else the errno.
int ReadLink(const std::string& link, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (length < 0) return errno;
  if (length >= static_cast<ssize_t>(sizeof buffer)) return ENAMETOOLONG;
  if (length == 0) return ENOENT;  // as the kernel treats an empty link
  target.assign(buffer, static_cast<std::size_t>(length));
  return 0;
}

// A link met on the way, before it is read: the user's or root's, in a folder that it and the folders above pass
// as folders above a file. `checked` keeps the folders that passed.
std::optional<FolderProblem> CheckLink(const std::string& link, const struct stat& st, const std::string& holder,
                                       std::set<std::string>& checked) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    FolderProblem problem = Problem(FolderProblem::Kind::kLinkOwnedByAnother, link, false);
    problem.owner = UserName(st.st_uid);
    if (problem.owner.empty()) problem.owner = std::to_string(st.st_uid);
    return problem;
  }
  return CheckUp(holder, false, FirstFolderOwner::kUserOrRoot, checked);
}

// `folder` followed one link at a time (WalkPath), then the folder it resolves to and those above it checked as
// CheckUp does.
std::optional<FolderProblem> CheckWalked(const std::string& folder, bool first, FirstFolderOwner firstOwner) {
  WalkedPath walked;
  if (auto problem = WalkPath(folder, walked)) return problem;
  if (walked.missing > 0) return CannotExamine(folder, std::strerror(ENOENT), first);
  std::set<std::string> checked;
  return CheckUp(walked.path, first, firstOwner, checked);
}

}  // namespace

std::optional<FolderProblem> CheckFolderChain(const std::string& folder, FirstFolderOwner firstOwner) {
  if (IsPlain(folder)) {  // the common case: checked as named, with no resolving
    std::set<std::string> checked;
    bool metLink = false;
    auto problem = CheckUp(folder, true, firstOwner, checked, &metLink);
    if (!metLink) return problem;
  }
  if (folder.empty() || folder.front() != '/') return CannotExamine(folder, "it is not an absolute path", true);
  // Links on the way: each one and the folder holding it are checked as it is met, then the folder reached.
  return CheckWalked(folder, true, firstOwner);
}

std::optional<FolderProblem> CheckFoldersAbove(const std::string& folder) {
  return CheckWalked(folder, false, FirstFolderOwner::kUserOrRoot);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::optional<FolderProblem> WalkPath(const std::string& path, WalkedPath& walked) {
  walked = WalkedPath {};
  if (path.empty() || path.front() != '/') return CannotExamine(path, "it is not an absolute path", false);
  std::deque<std::string> pending;
  PushSteps(path, pending);
  std::string resolved = "/";
  std::set<std::string> checked;
  int links = 0;
  while (!pending.empty()) {
    const std::string step = std::move(pending.front());
    pending.pop_front();
    if (step == ".") continue;
    if (walked.missing > 0) {  // below a missing step only names remain; ".." there fails as in the kernel
      if (step == "..") return CannotExamine(Joined(resolved, step), std::strerror(ENOENT), false);
      resolved = Joined(resolved, step);
      ++walked.missing;
      continue;
    }
    if (step == "..") {  // the resolved path has no link: its parent is the folder above
      resolved = FolderOf(resolved);
      continue;
    }
    const std::string next = Joined(resolved, step);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return CannotExamine(next, std::strerror(errno), false);
      resolved = next;
      walked.missing = 1;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return CannotExamine(next, std::strerror(ELOOP), false);
      if (auto problem = CheckLink(next, st, resolved, checked)) return problem;
      std::string target;
      if (const int rc = ReadLink(next, target); rc != 0) return CannotExamine(next, std::strerror(rc), false);
      if (target.front() == '/') resolved = "/";  // else it goes on from the folder holding the link
      PushSteps(target, pending);
      continue;
    }
    if (!S_ISDIR(st.st_mode) && !pending.empty()) return Problem(FolderProblem::Kind::kNotAFolder, next, false);
    resolved = next;
  }
  walked.path = resolved;
  if (walked.missing == 0 && ::lstat(resolved.c_str(), &walked.last) != 0)
    return CannotExamine(resolved, std::strerror(errno), false);
  return std::nullopt;
}

}  // namespace gantry
