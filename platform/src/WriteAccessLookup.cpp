// What the rule of WriteAccess.h needs to know, read from the system: an object's mode and access ACL, and the
// entries and accounts of a group (getgrgid_r, getpwuid_r and walks of both databases), kept per (group, owner).
// The ACL is read as the kernel keeps it, the system.posix_acl_access extended attribute, and parsed here
// (ParseAclAttribute): no libacl is needed for the one thing it would do.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "gantry/WriteAccess.h"

namespace gantry {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::size_t kFirstBufferSize = 16 * 1024;
constexpr std::size_t kLargestBufferSize = 16 * 1024 * 1024;

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int Get() const { return m_fd; }

 private:
  int m_fd;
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

// The value of the extended attribute `name` through `read` (a getxattr call given a buffer and its size): 0 and
// the value, or an errno.
template <typename Read>
int ReadAttribute(Read read, std::string& value) {
  char small[512];
  ssize_t size = read(small, sizeof small);
  if (size >= 0) {
    value.assign(small, static_cast<std::size_t>(size));
    return 0;
  }
  while (errno == ERANGE) {
    size = read(nullptr, 0);
    if (size < 0) break;
    value.resize(static_cast<std::size_t>(size) + 64);
    size = read(value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      return 0;
    }
  }
  return errno;
}

// Reads the access ACL of the object open as `fd` (an O_PATH descriptor of `path`, whose fstat is `st`) into
// `object`. O_PATH descriptors have no fgetxattr; their /proc/self/fd link does, and names that very object. Where
// /proc is not mounted, `path` is opened again for reading, and its ACL read only when that descriptor has the
// same device and inode as `fd`: still the object whose fstat was checked, never a second reading of the name.
void ReadAccessAcl(int fd, const std::string& path, const struct stat& st, ObjectFacts& object) {
  std::string value;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  int rc = ReadAttribute([&](char* data, std::size_t size) { return ::getxattr(link.c_str(), kAccessAcl, data, size); },
                         value);
  if (rc == ENOENT) {  // no /proc
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      object.aclError = "without /proc only a file or folder can be read";
      return;
    }
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const Descriptor again(::open(path.c_str(), flags | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0)));
    struct stat same {};
    if (again.Get() < 0 || ::fstat(again.Get(), &same) != 0) {
      object.aclError = std::string("without /proc it must be opened, which failed: ") + std::strerror(errno);
      return;
    }
    if (same.st_dev != st.st_dev || same.st_ino != st.st_ino) {
      object.aclError = "it was replaced while it was examined";
      return;
    }
    rc = ReadAttribute([&](char* data, std::size_t size) { return ::fgetxattr(again.Get(), kAccessAcl, data, size); },
                       value);
  }
  if (rc == ENODATA || rc == ENOTSUP || rc == EOPNOTSUPP) return;  // no ACL, or a file system without them
  if (rc != 0) {
    object.aclError = std::strerror(rc);
    return;
  }
  auto entries = ParseAclAttribute(value);
  if (!entries) {
    object.aclError = "it is not a POSIX ACL of version 2";
    return;
  }
  object.acl = std::move(*entries);
}

GroupEntry ToGroupEntry(const group& entry) {
  GroupEntry found {entry.gr_name, {}};
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member)
    found.members.emplace_back(*member);
  return found;
}

// The entry getgrgid_r gives for `gid`; none when it gives none.
std::optional<GroupEntry> FindGroup(gid_t gid) {
  std::vector<char> buffer;
  group entry {};
  group* found = nullptr;
  const int rc = WithGrowingBuffer(
      buffer, [&](char* data, std::size_t size) { return getgrgid_r(gid, &entry, data, size, &found); });
  if (rc != 0 || found == nullptr) return std::nullopt;
  return ToGroupEntry(entry);
}

std::optional<Account> FindAccount(uid_t uid) {
  std::vector<char> buffer;
  passwd entry {};
  passwd* found = nullptr;
  const int rc = WithGrowingBuffer(
      buffer, [&](char* data, std::size_t size) { return getpwuid_r(uid, &entry, data, size, &found); });
  if (rc != 0 || found == nullptr) return std::nullopt;
  return Account {entry.pw_name, entry.pw_uid, entry.pw_gid};
}

// Walks a database with get*ent_r, giving `take` each entry; false when it could not be read to its end. On
// ERANGE glibc reads the same entry again into the larger buffer.
template <typename Entry, typename Next, typename Take>
bool Walk(Next next, Take take) {
  std::vector<char> buffer(kFirstBufferSize);
  for (;;) {
    Entry entry {};
    Entry* found = nullptr;
    const int rc = next(&entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < kLargestBufferSize) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    if (rc == ENOENT) return true;  // the end of the database
    if (rc != 0 || found == nullptr) return false;
    take(entry);
  }
}

std::atomic<std::size_t> g_accountWalks {0};
std::atomic<std::size_t> g_groupWalks {0};

// Both databases are walked with one shared position per process: walks never overlap.
GroupWalk WalkDatabases(gid_t gid, uid_t owner) {
  GroupWalk walk;
  ++g_groupWalks;
  setgrent();
  const bool groupsRead = Walk<group>(getgrent_r, [&](const group& entry) {
    if (entry.gr_gid == gid) walk.entries.push_back(ToGroupEntry(entry));
  });
  endgrent();
  ++g_accountWalks;
  setpwent();
  const bool accountsRead = Walk<passwd>(getpwent_r, [&](const passwd& entry) {
    if (entry.pw_gid == gid || entry.pw_uid == owner)
      walk.accounts.push_back(Account {entry.pw_name, entry.pw_uid, entry.pw_gid});
  });
  endpwent();
  walk.complete = groupsRead && accountsRead;
  return walk;
}

// What the name service answers by number, then what the walks add (MergeGroupLookUps).
GroupFacts LookUpDatabases(gid_t gid, uid_t owner) {
  return MergeGroupLookUps(FindGroup(gid), FindAccount(owner), WalkDatabases(gid, owner));
}

// When the files of the two databases last changed, as far as stat tells: the walks kept are dropped when it differs.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec modified {};
  timespec changed {};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::pair<Stamp, Stamp> DatabaseStamps() {
  std::pair<Stamp, Stamp> stamps;
  for (auto [file, stamp] : {std::pair {"/etc/passwd", &stamps.first}, std::pair {"/etc/group", &stamps.second}}) {
    struct stat st {};
    if (::stat(file, &st) == 0)
      *stamp = Stamp {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  return stamps;
}

// The stamps, looked at again at most once a second: a change to the databases is seen within a second, and a
// check that decides on several groups does not stat the two files for each.
std::pair<Stamp, Stamp> RecentStamps() {
  static std::mutex guard;
  static std::optional<std::chrono::steady_clock::time_point> taken;
  static std::pair<Stamp, Stamp> stamps;
  const std::lock_guard<std::mutex> lock(guard);
  const auto now = std::chrono::steady_clock::now();
  if (!taken || now - *taken >= std::chrono::seconds(1)) {
    stamps = DatabaseStamps();
    taken = now;
  }
  return stamps;
}

std::mutex g_walking;  // held through a walk, so that one (group, owner) is walked once
std::mutex g_keeping;  // guards what is kept; held only briefly, never through a walk
std::map<std::pair<gid_t, uid_t>, std::shared_ptr<const GroupFacts>> g_kept;
std::pair<Stamp, Stamp> g_keptStamps;

std::shared_ptr<const GroupFacts> Kept(gid_t gid, uid_t owner, const std::pair<Stamp, Stamp>& stamps) {
  const std::lock_guard<std::mutex> lock(g_keeping);
  if (!(g_keptStamps.first == stamps.first && g_keptStamps.second == stamps.second)) {
    g_kept.clear();
    g_keptStamps = stamps;
  }
  const auto found = g_kept.find({gid, owner});
  return found == g_kept.end() ? nullptr : found->second;
}

}  // namespace

std::string UserName(uid_t uid) {
  const auto account = FindAccount(uid);
  return account ? account->name : std::string();
}

int LookUpObject(const std::string& path, struct stat& st, ObjectFacts& object) {
  object = ObjectFacts {};
  const Descriptor fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return errno;
  object.mode = st.st_mode;
  object.owner = st.st_uid;
  object.group = st.st_gid;
  if (S_ISLNK(st.st_mode)) return 0;  // a link has no ACL; what it names is not looked at
  ReadAccessAcl(fd.Get(), path, st, object);
  // The names a refusal may give: those of the named entries that can write.
  const AclEntry* mask = nullptr;
  for (const AclEntry& entry : object.acl)
    if (entry.tag == AclTag::kMask) mask = &entry;
  for (AclEntry& entry : object.acl) {
    const std::uint16_t perm = mask == nullptr ? entry.perm : entry.perm & mask->perm;
    if ((perm & kAclWrite) == 0) continue;
    if (entry.tag == AclTag::kUser && entry.id != object.owner) entry.name = UserName(entry.id);
    if (entry.tag == AclTag::kGroup) {
      const auto found = FindGroup(entry.id);
      entry.name = found ? found->name : std::string();
    }
  }
  return 0;
}

std::shared_ptr<const GroupFacts> LookUpGroup(gid_t gid, uid_t owner) {
  const auto stamps = RecentStamps();
  if (auto kept = Kept(gid, owner, stamps)) return kept;
  const std::lock_guard<std::mutex> walking(g_walking);
  if (auto kept = Kept(gid, owner, stamps)) return kept;  // walked by another thread meanwhile
  auto facts = std::make_shared<const GroupFacts>(LookUpDatabases(gid, owner));
  const std::lock_guard<std::mutex> keeping(g_keeping);
  if (g_keptStamps.first == stamps.first && g_keptStamps.second == stamps.second) g_kept[{gid, owner}] = facts;
  return facts;
}

std::optional<WriteRefusal> WhyOthersCanWrite(const ObjectFacts& object, const std::string& path) {
  // Each group is looked up when the decision first asks for it, and held here until it has decided.
  std::map<gid_t, std::shared_ptr<const GroupFacts>> asked;
  const GroupFactsOf groups = [&](gid_t gid) -> const GroupFacts& {
    std::shared_ptr<const GroupFacts>& facts = asked[gid];
    if (!facts) facts = LookUpGroup(gid, object.owner);
    return *facts;
  };
  return DecideWriteAccess(object, groups, path);
}

DatabaseWalks DatabaseWalksForTesting() { return {g_accountWalks.load(), g_groupWalks.load()}; }

}  // namespace gantry
