#pragma once
// Groups for the tests of who may write a file: whether a group is the current user's own, one that another user
// belongs to, or one nobody belongs to. Read from the account database here, apart from the code under test.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace gantry::testsupport {

// Whether an account other than `user` has `gid` as its primary group or is listed in it.
inline bool HasOtherMember(gid_t gid, uid_t user) {
  const passwd* me = getpwuid(user);
  const std::string myName = me ? me->pw_name : "";
  if (const group* g = getgrgid(gid)) {
    for (char** member = g->gr_mem; *member != nullptr; ++member)
      if (myName != *member) return true;
  }
  bool other = false;
  setpwent();
  while (const passwd* pw = getpwent()) {
    if (pw->pw_gid == gid && pw->pw_uid != user) other = true;
  }
  endpwent();
  return other;
}

// Whether `gid` is the group of `user` alone (its primary group, nobody else's).
inline bool IsOwnPrivateGroup(gid_t gid, uid_t user) {
  const passwd* me = getpwuid(user);
  return me != nullptr && me->pw_gid == gid && !HasOtherMember(gid, user);
}

// A group that another user belongs to. When `mayGiveFilesTo`, one this process may give its files to: any for
// root, else one of the user's own groups. std::nullopt when there is none.
inline std::optional<gid_t> GroupWithAnotherMember(bool mayGiveFilesTo = true) {
  std::vector<gid_t> candidates;
  if (geteuid() == 0 || !mayGiveFilesTo) {
    setpwent();
    while (const passwd* pw = getpwent()) {
      if (pw->pw_uid != geteuid()) candidates.push_back(pw->pw_gid);
    }
    endpwent();
  } else {
    candidates.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
    candidates.resize(static_cast<std::size_t>(getgroups(static_cast<int>(candidates.size()), candidates.data())));
  }
  for (gid_t gid : candidates)
    if (getgrgid(gid) != nullptr && HasOtherMember(gid, geteuid())) return gid;
  return std::nullopt;
}

// A group without any member that root may give its files to; std::nullopt when not root or there is none.
inline std::optional<gid_t> GroupWithoutMembers() {
  if (geteuid() != 0) return std::nullopt;
  std::vector<gid_t> candidates;
  setgrent();
  while (const group* g = getgrent()) {
    if (g->gr_mem[0] == nullptr) candidates.push_back(g->gr_gid);
  }
  endgrent();
  for (gid_t gid : candidates) {
    if (!HasOtherMember(gid, 0) && getpwuid(0) != nullptr && getpwuid(0)->pw_gid != gid) return gid;
  }
  return std::nullopt;
}

}  // namespace gantry::testsupport
