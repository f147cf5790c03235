#pragma once
// What the test name service (libnss_gantrytest.so.2) knows, which the system's own files do not: one user, its
// private group, and a group it shares with another user.
#include <sys/types.h>

namespace gantry::testnss {

inline constexpr char kService[] = "gantrytest";  // its name in nsswitch.conf
inline constexpr uid_t kUid = 4242;
inline constexpr gid_t kGid = 4242;  // the user's private group: no member listed, the user's primary group
inline constexpr char kUserName[] = "gantry-ldap";
inline constexpr char kGroupName[] = "gantry-ldap";
inline constexpr gid_t kSharedGid = 4243;  // lists the user and kPeerName
inline constexpr char kSharedGroupName[] = "gantry-ldap-team";
inline constexpr char kPeerName[] = "gantry-peer";

}  // namespace gantry::testnss
