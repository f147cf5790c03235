#pragma once
// POSIX ACLs for the tests of who may write a file, set as setfacl sets them but through the extended attributes
// themselves (system.posix_acl_access and _default: a 4-byte version 2, then 8-byte entries tag u16, perm u16,
// id u32, little-endian), so the tests need neither libacl nor the acl tools. Any user may give its own files ACL
// entries for any uid or gid, so these need no second account.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gantry::testsupport {

struct NamedAclEntry {
  bool user = true;  // a named user (u:ID), else a named group (g:ID)
  std::uint32_t id = 0;
  std::uint16_t perm = 7;  // rwx
};

// A user and a group other than this process's own, for entries that give someone else access: 65534 (nobody and
// nogroup on Debian), or 65533 when this process runs as that one. They need not exist.
inline std::uint32_t OtherUid() { return ::geteuid() == 65534 ? 65533 : 65534; }
inline std::uint32_t OtherGid() { return ::getegid() == 65534 ? 65533 : 65534; }
// Their names as setfacl and a refusal give them: the name, or the number where there is none.
inline std::string OtherUserName() {
  const passwd* pw = ::getpwuid(OtherUid());
  return pw != nullptr ? pw->pw_name : std::to_string(OtherUid());
}
inline std::string OtherGroupName() {
  const group* gr = ::getgrgid(OtherGid());
  return gr != nullptr ? gr->gr_name : std::to_string(OtherGid());
}

namespace detail {
inline void Append(std::string& value, std::uint32_t number, int bytes) {
  for (int i = 0; i < bytes; ++i) value += static_cast<char>((number >> (8 * i)) & 0xFF);
}
inline void AppendEntry(std::string& value, std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
  Append(value, tag, 2);
  Append(value, perm, 2);
  Append(value, id, 4);
}
}  // namespace detail

// Gives `path`, which has no ACL yet, an access ACL (or with `defaultAcl`, a default ACL) of `named` besides the
// owner, group and other entries from its mode bits, the named entries sorted as the kernel wants them, and a mask
// of the group class entries' union, as `setfacl -m` computes it. 0, or the errno (ENOTSUP where the file system
// has no ACLs).
inline int SetAcl(const std::string& path, std::vector<NamedAclEntry> named, bool defaultAcl = false) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  std::sort(named.begin(), named.end(), [](const NamedAclEntry& a, const NamedAclEntry& b) {
    return a.user != b.user ? a.user : a.id < b.id;
  });
  const auto bits = [&](int shift) { return static_cast<std::uint16_t>((st.st_mode >> shift) & 7); };
  std::uint16_t mask = bits(3);
  std::string value;
  detail::Append(value, 2, 4);
  detail::AppendEntry(value, 0x01, bits(6), 0xFFFFFFFF);
  for (const NamedAclEntry& e : named)
    if (e.user) detail::AppendEntry(value, 0x02, e.perm, e.id);
  detail::AppendEntry(value, 0x04, bits(3), 0xFFFFFFFF);
  for (const NamedAclEntry& e : named) {
    if (!e.user) detail::AppendEntry(value, 0x08, e.perm, e.id);
    mask = static_cast<std::uint16_t>(mask | e.perm);
  }
  detail::AppendEntry(value, 0x10, mask, 0xFFFFFFFF);
  detail::AppendEntry(value, 0x20, bits(0), 0xFFFFFFFF);
  const char* name = defaultAcl ? "system.posix_acl_default" : "system.posix_acl_access";
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// Removes both ACLs of `path`, as `setfacl -b -k` does.
inline void RemoveAcls(const std::string& path) {
  (void)::removexattr(path.c_str(), "system.posix_acl_access");
  (void)::removexattr(path.c_str(), "system.posix_acl_default");
}

// Whether the file system of the folder `folder` keeps POSIX ACLs.
inline bool FileSystemHasAcls(const std::string& folder) {
  const std::string probe = folder + "/acl-probe";
  if (::mkdir(probe.c_str(), 0700) != 0) return false;
  const bool has = SetAcl(probe, {{true, OtherUid(), 5}}) == 0;
  RemoveAcls(probe);
  ::rmdir(probe.c_str());
  return has;
}

}  // namespace gantry::testsupport
