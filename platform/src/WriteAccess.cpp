// The rule for who besides its owner may write a file or folder, decided from what was looked up; see WriteAccess.h.
// The look-ups are in WriteAccessLookup.cpp, the walk up the folders in FolderChain.cpp.
#include "gantry/WriteAccess.h"

#include <algorithm>

namespace gantry {
namespace {

constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

const AclEntry* FindTag(const std::vector<AclEntry>& acl, AclTag tag) {
  const auto found = std::find_if(acl.begin(), acl.end(), [tag](const AclEntry& e) { return e.tag == tag; });
  return found == acl.end() ? nullptr : &*found;
}

// The rights an entry gives: its permissions, limited by the mask when the ACL has one.
std::uint16_t Effective(const std::vector<AclEntry>& acl, const AclEntry& entry) {
  const AclEntry* mask = FindTag(acl, AclTag::kMask);
  return static_cast<std::uint16_t>(mask == nullptr ? entry.perm : entry.perm & mask->perm);
}

// Why `group` is not the private group of the owner alone ("which other users belong to (bob)"); empty when it is.
std::string WhyGroupIsNotPrivate(gid_t gid, uid_t ownerUid, const GroupFacts& group) {
  if (group.entries.empty()) return "which is not a known group";
  if (!group.owner) return "whose owner (uid " + std::to_string(ownerUid) + ") is not a known user";
  // The owner's names: its account's and those of every other account with its uid.
  std::vector<std::string> ownerNames {group.owner->name};
  bool ownerBelongs = group.owner->primaryGroup == gid;
  for (const Account& account : group.accounts) {
    if (account.uid == ownerUid) {
      ownerNames.push_back(account.name);
      ownerBelongs = ownerBelongs || account.primaryGroup == gid;
    }
  }
  const auto isOwner = [&](const std::string& name) {
    return std::find(ownerNames.begin(), ownerNames.end(), name) != ownerNames.end();
  };
  for (const GroupEntry& entry : group.entries) {
    for (const std::string& member : entry.members) {
      if (!isOwner(member)) return "which other users belong to (" + member + ")";
      ownerBelongs = true;
    }
  }
  for (const Account& account : group.accounts) {
    if (account.primaryGroup == gid && account.uid != ownerUid)
      return "which other users belong to (" + account.name + ")";
  }
  if (!group.complete) return "whose members cannot be listed";
  if (!ownerBelongs) return "which its owner " + group.owner->name + " does not belong to";
  return {};
}

// The named entries through which someone else can write: one for a user other than the owner, or for a group that
// is not the owner's own private group (decided as for the owning group).
std::vector<const AclEntry*> NamedWriters(const ObjectFacts& object, const GroupFactsOf& groups) {
  std::vector<const AclEntry*> writers;
  for (const AclEntry& entry : object.acl) {
    if ((Effective(object.acl, entry) & kAclWrite) == 0) continue;
    const bool otherUser = entry.tag == AclTag::kUser && entry.id != object.owner;
    const bool sharedGroup =
        entry.tag == AclTag::kGroup && !WhyGroupIsNotPrivate(entry.id, object.owner, groups(entry.id)).empty();
    if (otherUser || sharedGroup) writers.push_back(&entry);
  }
  return writers;
}

std::string EntryName(const AclEntry& entry) { return entry.name.empty() ? std::to_string(entry.id) : entry.name; }

WriteRefusal RefuseNamedWriters(const std::vector<const AclEntry*>& writers, const std::string& path) {
  std::string who;
  for (const AclEntry* entry : writers) {
    if (!who.empty()) who += ", ";
    who += (entry->tag == AclTag::kUser ? "user " : "group ") + EntryName(*entry);
  }
  if (writers.size() > 1) return {"writable through its ACL by " + who, "setfacl -b " + ShellQuoted(path), false};
  const AclEntry& only = *writers.front();
  const std::string entry = (only.tag == AclTag::kUser ? "u:" : "g:") + EntryName(only);
  return {"writable through its ACL by " + who, "setfacl -x " + ShellQuoted(entry) + " " + ShellQuoted(path), false};
}

}  // namespace

std::optional<std::vector<AclEntry>> ParseAclAttribute(std::string_view value) {
  if (value.size() < kAclHeaderSize || (value.size() - kAclHeaderSize) % kAclEntrySize != 0) return std::nullopt;
  if (LittleEndian(value, 0, 4) != kAclVersion) return std::nullopt;
  std::vector<AclEntry> entries;
  for (std::size_t at = kAclHeaderSize; at < value.size(); at += kAclEntrySize) {
    AclEntry entry;
    entry.tag = static_cast<AclTag>(LittleEndian(value, at, 2));
    entry.perm = static_cast<std::uint16_t>(LittleEndian(value, at + 2, 2));
    entry.id = LittleEndian(value, at + 4, 4);
    switch (entry.tag) {
      case AclTag::kUserObj: case AclTag::kUser: case AclTag::kGroupObj:
      case AclTag::kGroup: case AclTag::kMask: case AclTag::kOther:
        break;
      default:
        return std::nullopt;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

GroupFacts MergeGroupLookUps(std::optional<GroupEntry> byNumber, std::optional<Account> owner, GroupWalk walk) {
  GroupFacts facts;
  if (byNumber) facts.entries.push_back(std::move(*byNumber));
  for (GroupEntry& entry : walk.entries) {
    if (std::find(facts.entries.begin(), facts.entries.end(), entry) == facts.entries.end())
      facts.entries.push_back(std::move(entry));
  }
  facts.accounts = std::move(walk.accounts);
  facts.owner = std::move(owner);
  facts.complete = walk.complete;
  return facts;
}

bool OwningGroupCanWrite(const ObjectFacts& object) {
  if (object.acl.empty()) return (object.mode & S_IWGRP) != 0;
  const AclEntry* groupObj = FindTag(object.acl, AclTag::kGroupObj);
  // An ACL without a group-obj entry is malformed; the group bits are then all that is known.
  if (groupObj == nullptr) return (object.mode & S_IWGRP) != 0;
  return (Effective(object.acl, *groupObj) & kAclWrite) != 0;
}

std::optional<WriteRefusal> DecideWriteAccess(const ObjectFacts& object, const GroupFactsOf& groups,
                                              const std::string& path) {
  const bool modeBits = object.acl.empty();
  const AclEntry* other = FindTag(object.acl, AclTag::kOther);
  if ((object.mode & S_IWOTH) != 0 || (other != nullptr && (other->perm & kAclWrite) != 0))
    return WriteRefusal {"writable by others", CloseWriteAccessCommand(path), modeBits};
  if (!object.aclError.empty())
    return WriteRefusal {"perhaps writable by others: its access ACL cannot be read (" + object.aclError + ")",
                         "setfacl -b " + ShellQuoted(path), false};
  if (const auto writers = NamedWriters(object, groups); !writers.empty()) return RefuseNamedWriters(writers, path);
  if (!OwningGroupCanWrite(object)) return std::nullopt;
  const GroupFacts& group = groups(object.group);
  const std::string why = WhyGroupIsNotPrivate(object.group, object.owner, group);
  if (why.empty()) return std::nullopt;
  const std::string name = group.entries.empty() ? std::to_string(object.group) : group.entries.front().name;
  return WriteRefusal {"writable by its group " + name + ", " + why, CloseWriteAccessCommand(path), modeBits};
}

std::string ShellQuoted(const std::string& text) {
  if (!text.empty() &&
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:@%,") ==
          std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CloseWriteAccessCommand(const std::string& path) { return "chmod g-w,o-w " + ShellQuoted(path); }

}  // namespace gantry
