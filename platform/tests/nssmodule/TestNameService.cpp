// libnss_gantrytest.so.2: a name service for the tests that answers by name and by number but does not enumerate,
// as sssd and LDAP do by default: it has no setpwent, getpwent_r, setgrent or getgrent_r, so walks of the
// databases never see what it knows.
#include <grp.h>
#include <nss.h>
#include <pwd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "TestNameService.h"

namespace {

using namespace gantry::testnss;

// Lays texts and pointer arrays out in the buffer the caller gives; nullptr when it is too small.
class Buffer {
 public:
  Buffer(char* data, std::size_t size) : m_next(data), m_end(data + size) {}
  char* Text(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    if (static_cast<std::size_t>(m_end - m_next) < size) return nullptr;
    char* placed = static_cast<char*>(std::memcpy(m_next, text, size));
    m_next += size;
    return placed;
  }
  char** Pointers(std::size_t count) {
    const auto at = reinterpret_cast<std::uintptr_t>(m_next);
    const std::size_t pad = (alignof(char*) - at % alignof(char*)) % alignof(char*);
    const std::size_t size = pad + count * sizeof(char*);
    if (static_cast<std::size_t>(m_end - m_next) < size) return nullptr;
    char** placed = reinterpret_cast<char**>(m_next + pad);
    m_next += size;
    return placed;
  }

 private:
  char* m_next;
  char* m_end;
};

nss_status TooSmall(int* errnop) {
  *errnop = ERANGE;
  return NSS_STATUS_TRYAGAIN;
}

nss_status NotFound(int* errnop) {
  *errnop = ENOENT;
  return NSS_STATUS_NOTFOUND;
}

nss_status FillUser(passwd* result, char* data, std::size_t size, int* errnop) {
  Buffer buffer(data, size);
  result->pw_name = buffer.Text(kUserName);
  result->pw_passwd = buffer.Text("x");
  result->pw_gecos = buffer.Text("");
  result->pw_dir = buffer.Text("/nonexistent");
  result->pw_shell = buffer.Text("/usr/sbin/nologin");
  if (result->pw_name == nullptr || result->pw_passwd == nullptr || result->pw_gecos == nullptr ||
      result->pw_dir == nullptr || result->pw_shell == nullptr)
    return TooSmall(errnop);
  result->pw_uid = kUid;
  result->pw_gid = kGid;
  return NSS_STATUS_SUCCESS;
}

// The group `gid`, when this service knows it.
nss_status FillGroup(gid_t gid, group* result, char* data, std::size_t size, int* errnop) {
  const bool shared = gid == kSharedGid;
  if (!shared && gid != kGid) return NotFound(errnop);
  Buffer buffer(data, size);
  char** members = buffer.Pointers(shared ? 3 : 1);
  result->gr_name = buffer.Text(shared ? kSharedGroupName : kGroupName);
  result->gr_passwd = buffer.Text("x");
  if (members == nullptr || result->gr_name == nullptr || result->gr_passwd == nullptr) return TooSmall(errnop);
  members[0] = nullptr;
  if (shared) {
    members[0] = buffer.Text(kUserName);
    members[1] = buffer.Text(kPeerName);
    members[2] = nullptr;
    if (members[0] == nullptr || members[1] == nullptr) return TooSmall(errnop);
  }
  result->gr_mem = members;
  result->gr_gid = gid;
  return NSS_STATUS_SUCCESS;
}

}  // namespace

extern "C" {

nss_status _nss_gantrytest_getpwuid_r(uid_t uid, passwd* result, char* data, std::size_t size, int* errnop) {
  return uid == kUid ? FillUser(result, data, size, errnop) : NotFound(errnop);
}

nss_status _nss_gantrytest_getpwnam_r(const char* name, passwd* result, char* data, std::size_t size, int* errnop) {
  return std::strcmp(name, kUserName) == 0 ? FillUser(result, data, size, errnop) : NotFound(errnop);
}

nss_status _nss_gantrytest_getgrgid_r(gid_t gid, group* result, char* data, std::size_t size, int* errnop) {
  return FillGroup(gid, result, data, size, errnop);
}

nss_status _nss_gantrytest_getgrnam_r(const char* name, group* result, char* data, std::size_t size, int* errnop) {
  if (std::strcmp(name, kGroupName) == 0) return FillGroup(kGid, result, data, size, errnop);
  if (std::strcmp(name, kSharedGroupName) == 0) return FillGroup(kSharedGid, result, data, size, errnop);
  return NotFound(errnop);
}

}  // extern "C"
