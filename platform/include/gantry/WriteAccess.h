#pragma once
// Whether anyone but its owner can change a file or folder: the one rule that the class registry's load check and
// the programs' settings checks share, the walk up a chain of folders that both make with it, and the walk along a
// path one link at a time that checks every link met and the folder holding it by the same rule.
//
// The rule. Write access for others is refused. Write that a POSIX access ACL gives to a named user other than the
// owner is refused (an entry gives what its permissions and the ACL's mask both allow). The owning group's right is
// its group bits, or with an ACL the ACL's group-obj entry limited by the mask (the group bits are then only the
// mask). Write access for a group, the owning group or one a named ACL entry names, is harmless only when that
// group is the owner's own private group with no other member (a user-private group, as umask 002 makes on many
// desktops): no entry of the group with its number lists anyone but the owner, no account but the owner's has it as
// its primary group, and the owner belongs to it. A group without any member is refused, and so is one the name
// service does not know at all. A default ACL grants nothing on the folder itself (it is what new entries inside
// inherit) and is not read.
//
// What counts as a group's entries and accounts: the entry getgrgid_r gives for its number and the owner's account
// from getpwuid_r always count, since every name service answers by number. Walks of the whole group and account
// databases (getgrent_r, getpwent_r) add every further entry with the number (a number can have several entries,
// getgrgid_r gives only the first) and every account whose primary group it is. A name service that does not
// enumerate (sssd and LDAP do not, by default) adds nothing to the walks: a second entry with the number, or another
// account with it as its primary group, that only such a service knows is not seen. A walk that cannot be read to
// its end refuses the group ("whose members cannot be listed"); one that reads to its end and finds nothing does not.
//
// The decision (DecideWriteAccess) is a pure function of what was looked up (ObjectFacts, and GroupFacts for each
// group it decides on), and so is the merge of the look-ups into GroupFacts (MergeGroupLookUps), so tables test both
// on any machine. The look-ups around them read the system: LookUpObject the mode and ACL of one object through one
// descriptor, LookUpGroup a group's entries and accounts as above. What LookUpGroup found is kept per (group, owner)
// for the life of the process, dropped only when /etc/passwd or /etc/group change (looked at at most once a
// second): at most one walk of each database per group and owner while they stay as they are. All of it is
// thread-safe.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantry {

// The tags and permission bits of a POSIX ACL entry, as the kernel keeps them (acl/libacl.h).
enum class AclTag : std::uint16_t {
  kUserObj = 0x01,
  kUser = 0x02,
  kGroupObj = 0x04,
  kGroup = 0x08,
  kMask = 0x10,
  kOther = 0x20,
};
inline constexpr std::uint16_t kAclRead = 4;
inline constexpr std::uint16_t kAclWrite = 2;
inline constexpr std::uint16_t kAclExecute = 1;

struct AclEntry {
  AclTag tag = AclTag::kOther;
  std::uint16_t perm = 0;
  std::uint32_t id = 0;  // the uid of a kUser entry, the gid of a kGroup entry
  std::string name;      // the user's or group's name, when a refusal may need it and it is known
};

// What was looked up about one file or folder.
struct ObjectFacts {
  mode_t mode = 0;  // st_mode
  uid_t owner = 0;
  gid_t group = 0;
  std::vector<AclEntry> acl;  // its access ACL; empty when it has none
  std::string aclError;       // why its access ACL could not be read; empty when it was read (or there is none)
};

struct GroupEntry {
  std::string name;
  std::vector<std::string> members;  // the names the entry lists
  bool operator==(const GroupEntry&) const = default;
};

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t primaryGroup = 0;
};

// What the account and group databases say about one group and the owner of an object.
struct GroupFacts {
  std::vector<GroupEntry> entries;  // getgrgid_r's entry first, then the further ones the walk found with the number
  std::vector<Account> accounts;    // the walk's accounts with the group as primary group or with the owner's uid
  std::optional<Account> owner;     // the owner's account (getpwuid_r); none when it is not a known user
  bool complete = true;             // both walks read their database to its end
};

// What the walks of the group and account databases found for one group and owner.
struct GroupWalk {
  std::vector<GroupEntry> entries;  // every group entry with the group's number, in database order
  std::vector<Account> accounts;    // every account whose primary group it is or whose uid is the owner's
  bool complete = true;             // both walks read their database to its end
};

// The facts of a group from its look-ups, a pure function: `byNumber` (getgrgid_r's entry, none when it gave none)
// first, then each entry of the walk that repeats none taken before, then the walk's accounts; `owner` is
// getpwuid_r's account. An entry repeats another when name and members are the same: the walk gives getgrgid_r's
// entry again, and a copy adds nothing the decision reads, while the same name listing other members (another
// service's entry) does.
[[nodiscard]] GroupFacts MergeGroupLookUps(std::optional<GroupEntry> byNumber, std::optional<Account> owner,
                                           GroupWalk walk);

// The facts of the group with number `gid`, for the decision. A callback, so that only the groups the decision
// needs are looked up; the reference must stay valid until the decision returns.
using GroupFactsOf = std::function<const GroupFacts&(gid_t gid)>;

// Why someone besides the owner can write an object, and how to stop it.
struct WriteRefusal {
  std::string why;  // what follows "is": "writable by others", "writable through its ACL by user bob", ...
  std::string fix;  // a shell command: "chmod g-w,o-w PATH", "setfacl -x u:bob PATH", "setfacl -b PATH"
  bool byModeBits = false;  // the mode bits (as the umask sets them) give the access, not an ACL
};

// The decision, a pure function of its arguments: std::nullopt when nobody but the owner can write the object.
// `groups` is asked only for a group that can write it: the owning group (OwningGroupCanWrite) or one a named ACL
// entry gives write; `path` goes into the fix.
[[nodiscard]] std::optional<WriteRefusal> DecideWriteAccess(const ObjectFacts& object, const GroupFactsOf& groups,
                                                            const std::string& path);
// Whether the owning group's own right includes write: the group bits, or with an ACL its group-obj entry limited by
// the mask.
[[nodiscard]] bool OwningGroupCanWrite(const ObjectFacts& object);
// The entries of a system.posix_acl_access (or _default) extended attribute: a 4-byte little-endian version 2, then
// 8-byte entries (tag u16, perm u16, id u32). std::nullopt when it is not that.
[[nodiscard]] std::optional<std::vector<AclEntry>> ParseAclAttribute(std::string_view value);

// The mode and access ACL of what `path` names (a final link is not followed: a link is described as a link),
// both read through one descriptor. 0, or the errno of the failure; `st` is its fstat.
[[nodiscard]] int LookUpObject(const std::string& path, struct stat& st, ObjectFacts& object);
// The entries and accounts of group `gid` and the account of `owner`, as kept for the process (see above).
[[nodiscard]] std::shared_ptr<const GroupFacts> LookUpGroup(gid_t gid, uid_t owner);
// The look-ups the decision needs, then the decision.
[[nodiscard]] std::optional<WriteRefusal> WhyOthersCanWrite(const ObjectFacts& object, const std::string& path);

// The name of user `uid` (getpwuid_r); empty when it has none.
[[nodiscard]] std::string UserName(uid_t uid);

// How many walks of the account and group databases this process has made, for the tests of the cost.
struct DatabaseWalks {
  std::size_t accounts = 0;
  std::size_t groups = 0;
};
[[nodiscard]] DatabaseWalks DatabaseWalksForTesting();

// The shell's form of `text`: unchanged when it holds only the characters paths usually have, else single-quoted.
[[nodiscard]] std::string ShellQuoted(const std::string& text);
// The command that takes write access away from the group and others of `path` (with an ACL it clears the mask's
// write, which closes every named entry and the group-obj entry too).
[[nodiscard]] std::string CloseWriteAccessCommand(const std::string& path);

// Who must own the first folder of a chain: the user (a settings folder) or the user or root (a library's folder).
enum class FirstFolderOwner { kUser, kUserOrRoot };

// Why a folder on a chain cannot be trusted.
struct FolderProblem {
  enum class Kind { kCannotExamine, kNotAFolder, kOwnedByAnother, kWritable, kLinkOwnedByAnother };
  Kind kind = Kind::kCannotExamine;
  std::string folder;    // the folder, links resolved; kLinkOwnedByAnother: the link (its folder resolved)
  bool first = false;    // it is the first folder of the chain (the one the file is in)
  std::string error;     // kCannotExamine: the system's reason
  WriteRefusal refusal;  // kWritable: why and the fix
  std::string owner;     // kLinkOwnedByAnother: the link's owner, by name or else by number
};

// Checks the absolute folder `folder` and every folder above it up to the root: each must be a folder owned by the
// current user or root (the first one as `firstOwner` says) that nobody else can write by the rule above. A sticky
// folder (such as /tmp) above the first is accepted once its owner passes: others cannot rename or remove the entry
// below it, which is checked in turn. When `folder` passes through symbolic links, it is followed one link at a time
// (WalkPath below): every link met must be the user's or root's, and the folder holding it passes as a folder above,
// since whoever can write that folder or owns the link could point it elsewhere. std::nullopt when all pass.
[[nodiscard]] std::optional<FolderProblem> CheckFolderChain(const std::string& folder, FirstFolderOwner firstOwner);

// ---- Following a path one link at a time ----

// A path as WalkPath resolved it.
struct WalkedPath {
  std::string path;         // absolute, with no link, ".", ".." or empty step
  std::size_t missing = 0;  // how many of its last steps do not exist; 0 when all of it does
  struct stat last {};      // lstat of `path` when all of it exists
};

// Resolves the absolute `path` step by step as the kernel does, reading each link met (at most 40, then ELOOP):
// a relative target from the folder holding the link, an absolute one from the root; ".." goes up the resolved
// path. Every link met must be owned by the current user or root (else kLinkOwnedByAnother), and the folder holding
// it, with the folders above, passes as folders above a file do in CheckFolderChain; both are checked before the
// link is read. A step that does not exist ends the lookups: the rest is only named (`missing`). A step that exists
// and is not a folder, with more to follow, is kNotAFolder; a step that cannot be looked up is kCannotExamine.
[[nodiscard]] std::optional<FolderProblem> WalkPath(const std::string& path, WalkedPath& walked);
// Checks `folder` and every folder above it as the folders above the first one of CheckFolderChain (owned by the
// user or root, a sticky one accepted), links followed as WalkPath does: where a new folder may be made below.
[[nodiscard]] std::optional<FolderProblem> CheckFoldersAbove(const std::string& folder);
// The folder that holds the absolute `path`: "/" for "/" and for an entry of the root.
[[nodiscard]] std::string FolderOf(const std::string& path);

}  // namespace gantry
