#pragma once
// Whether anyone but its owner can change a file or folder: the one rule that the class registry's load check and
// the programs' settings checks share. Write access for others is refused. Write access for the group is harmless
// only when that group is the owner's own private group with no other member (a user-private group, as umask 002
// makes on many desktops): every account whose primary group it is is the owner, it lists no member but the
// owner, and the owner belongs to it. A group without any member is refused.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace gantry {

// Why the group `gid` is not the private group of `owner` alone ("which other users belong to (bob)"); empty
// when it is.
[[nodiscard]] std::string WhyGroupIsNotPrivate(gid_t gid, uid_t owner);

// Why someone besides the owner can write what `st` describes: "writable by others" or "writable by its group
// staff, which other users belong to (bob)"; empty when no one else can.
[[nodiscard]] std::string WhyOthersCanWrite(const struct stat& st);

// The command that takes write access away from the group and others of `path`, for the fix a refusal names.
[[nodiscard]] std::string CloseWriteAccessCommand(const std::string& path);

// `path` as one word for the shell: unchanged when it holds only the characters paths usually have, else in
// single quotes, each quote in it written '\''.
[[nodiscard]] std::string ShellQuote(const std::string& path);

}  // namespace gantry
