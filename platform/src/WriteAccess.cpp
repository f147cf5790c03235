// The rule for who besides its owner may write a file or folder; see WriteAccess.h.
#include "gantry/WriteAccess.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace gantry {
namespace {

constexpr std::size_t kFirstBufferSize = 16 * 1024;
constexpr std::size_t kLargestBufferSize = 16 * 1024 * 1024;

// The account database is walked with one shared position per process: walks never overlap.
std::mutex g_accountWalk;

struct Group {
  std::string name;
  std::vector<std::string> members;
};

// Calls `lookup` (a get*_r call given a buffer and its size) again with a larger buffer while it answers ERANGE;
// its last answer.
template <typename Lookup>
int WithGrowingBuffer(std::vector<char>& buffer, Lookup lookup) {
  for (std::size_t size = kFirstBufferSize;; size *= 4) {
    buffer.resize(size);
    const int rc = lookup(buffer.data(), buffer.size());
    if (rc != ERANGE || size >= kLargestBufferSize) return rc;
  }
}

std::optional<Group> FindGroup(gid_t gid) {
  std::vector<char> buffer;
  group entry {};
  group* found = nullptr;
  const int rc = WithGrowingBuffer(
      buffer, [&](char* data, std::size_t size) { return getgrgid_r(gid, &entry, data, size, &found); });
  if (rc != 0 || found == nullptr) return std::nullopt;
  Group result {entry.gr_name, {}};
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member)
    result.members.emplace_back(*member);
  return result;
}

struct Account {
  std::string name;
  gid_t primaryGroup = 0;
};

std::optional<Account> FindAccount(uid_t uid) {
  std::vector<char> buffer;
  passwd entry {};
  passwd* found = nullptr;
  const int rc = WithGrowingBuffer(
      buffer, [&](char* data, std::size_t size) { return getpwuid_r(uid, &entry, data, size, &found); });
  if (rc != 0 || found == nullptr) return std::nullopt;
  return Account {entry.pw_name, entry.pw_gid};
}

// The first account other than `owner` whose primary group is `gid`; empty when there is none. `complete` turns
// false when the database could not be read to its end.
std::string OtherPrimaryMember(gid_t gid, uid_t owner, bool& complete) {
  const std::lock_guard<std::mutex> lock(g_accountWalk);
  std::vector<char> buffer(kFirstBufferSize);
  std::string other;
  complete = true;
  setpwent();
  for (;;) {
    passwd entry {};
    passwd* found = nullptr;
    const int rc = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < kLargestBufferSize) {
      buffer.resize(buffer.size() * 4);  // the same entry is read again into the larger buffer
      continue;
    }
    if (rc == ENOENT) break;  // the end of the database
    if (rc != 0 || found == nullptr) {
      complete = false;
      break;
    }
    if (entry.pw_gid == gid && entry.pw_uid != owner) {
      other = entry.pw_name;
      break;
    }
  }
  endpwent();
  return other;
}

}  // namespace

std::string WhyGroupIsNotPrivate(gid_t gid, uid_t owner) {
  const auto group = FindGroup(gid);
  if (!group) return "which is not a known group";
  const auto account = FindAccount(owner);
  if (!account) return "whose owner (uid " + std::to_string(owner) + ") is not a known user";
  for (const std::string& member : group->members) {
    if (member != account->name) return "which other users belong to (" + member + ")";
  }
  bool complete = true;
  const std::string other = OtherPrimaryMember(gid, owner, complete);
  if (!other.empty()) return "which other users belong to (" + other + ")";
  if (!complete) return "whose members cannot be listed";
  if (account->primaryGroup != gid && group->members.empty())
    return "which its owner " + account->name + " does not belong to";
  return {};
}

std::string WhyOthersCanWrite(const struct stat& st) {
  if ((st.st_mode & S_IWOTH) != 0) return "writable by others";
  if ((st.st_mode & S_IWGRP) == 0) return {};
  const std::string why = WhyGroupIsNotPrivate(st.st_gid, st.st_uid);
  if (why.empty()) return {};
  const auto group = FindGroup(st.st_gid);
  return "writable by its group " + (group ? group->name : std::to_string(st.st_gid)) + ", " + why;
}

std::string CloseWriteAccessCommand(const std::string& path) {
  // Quoted for the shell when it holds anything but the characters paths usually have.
  if (!path.empty() &&
      path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:@%,") ==
          std::string::npos) {
    return "chmod g-w,o-w " + path;
  }
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "chmod g-w,o-w " + quoted + "'";
}

std::string ShellQuote(const std::string& path) {
  if (!path.empty() &&
      path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:@%,") ==
          std::string::npos) {
    return path;
  }
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace gantry
