// Who besides its owner can write a file or folder: others never, a named ACL user never, a group (the owning one or
// one a named ACL entry names) only when it is the owner's own. The decision and the merge of the look-ups are tested
// from made-up facts (the same on every machine, root or not), the look-ups from this machine's files and databases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gantry/ClassRegistry.h"
#include "gantry/WriteAccess.h"
#include "testsupport/Acl.h"
#include "testsupport/Groups.h"
#include "testsupport/UmaskTree.h"

namespace gantry {

// A group entry as a failing expectation shows it: ann:[bob,carl].
void PrintTo(const GroupEntry& entry, std::ostream* out) {
  *out << entry.name << ":[";
  // The first member gets an empty separator, so commas fall only between members: bob and carl
  // print as [bob,carl], no members as [].
  for (std::size_t i = 0; i < entry.members.size(); ++i) *out << (i == 0 ? "" : ",") << entry.members[i];
  *out << "]";
}

namespace {

constexpr uid_t kAnn = 1000;  // the owner; her private group is 1000 "ann"
constexpr uid_t kBob = 1001;  // another user
constexpr gid_t kAnnGroup = 1000;
// A group other than Ann's private one, used as an owning group and as a group that ACL entries
// name.
constexpr gid_t kStaff = 50;
// The path every decision-table row is checked for.
constexpr char kPath[] = "/home/ann/build/lib";

// A directory owned by Ann with the given permission bits; the last field stays empty, meaning the
// ACL was read without error, unlike the row whose ACL cannot be read.
ObjectFacts Object(mode_t mode, gid_t group = kAnnGroup, std::vector<AclEntry> acl = {}) {
  return ObjectFacts {S_IFDIR | mode, kAnn, group, std::move(acl), {}};
}

// An access ACL as `setfacl -m` leaves it: owner rwx, `groupObj`, the named entries, `mask`, other r-x.
std::vector<AclEntry> Acl(std::uint16_t groupObj, std::vector<AclEntry> named, std::uint16_t mask) {
  // Entries go in tag order, user-obj, named users, group-obj, named groups, mask, other, whatever
  // order `named` lists them in: each loop takes only one tag from it.
  std::vector<AclEntry> acl {{AclTag::kUserObj, 7, 0, {}}};
  for (AclEntry& e : named)
    if (e.tag == AclTag::kUser) acl.push_back(e);
  acl.push_back({AclTag::kGroupObj, groupObj, 0, {}});
  for (AclEntry& e : named)
    if (e.tag == AclTag::kGroup) acl.push_back(e);
  acl.push_back({AclTag::kMask, mask, 0, {}});
  acl.push_back({AclTag::kOther, 5, 0, {}});
  return acl;
}

AclEntry User(uid_t uid, std::uint16_t perm, std::string name) { return {AclTag::kUser, perm, uid, std::move(name)}; }
AclEntry Group(gid_t gid, std::uint16_t perm, std::string name) { return {AclTag::kGroup, perm, gid, std::move(name)}; }

const Account kAnnAccount {"ann", kAnn, kAnnGroup};
const Account kBobAccount {"bob", kBob, 1001};

// Ann's private group as the databases list it: one entry without members, her account alone with it as primary.
GroupFacts Private() { return GroupFacts {{{"ann", {}}}, {kAnnAccount}, kAnnAccount, true}; }

// The look-ups a decision is given: `owning` for the object's group, `others` for the rest; a group in neither is
// one the databases do not know.
GroupFactsOf FactsOf(const ObjectFacts& object, const GroupFacts& owning, std::map<gid_t, GroupFacts> others = {}) {
  // No entries, no accounts, complete: a group the databases do not know; static, so the reference
  // the lambda returns stays valid after FactsOf returns.
  static const GroupFacts kUnknown {{}, {}, kAnnAccount, true};
  // The owning group's facts replace any entry a row put under the same number in `others`.
  others[object.group] = owning;
  // The map is moved into the lambda, so the references it returns point into the function
  // object's own copy and live as long as it does.
  return [others = std::move(others)](gid_t gid) -> const GroupFacts& {
    const auto found = others.find(gid);
    return found == others.end() ? kUnknown : found->second;
  };
}

// Each row gives an object, the facts of its owning group and of other groups, and the refusal
// DecideWriteAccess must give, or none.
TEST(WriteAccess, DecisionTable) {
  struct Row {
    const char* what;
    ObjectFacts object;
    GroupFacts group;  // the owning group's
    std::string why;   // empty: nobody else can write
    std::string fix;
    // Compared only for rows that expect a refusal; rows refused through an ACL set it false.
    bool byModeBits = true;
    // Only groups named by group ACL entries need facts here; any other number gets the unknown
    // group from FactsOf.
    std::map<gid_t, GroupFacts> others = {};  // the other groups' that named ACL entries give write
  };
  // Two views of staff: Ann listed alone, and Ann with Bob; only the second makes a group ACL
  // entry for staff a refusal.
  const GroupFacts staffOfAnnAlone {{{"staff", {"ann"}}}, {kAnnAccount}, kAnnAccount};
  const GroupFacts staffWithBob {{{"staff", {"ann", "bob"}}}, {kAnnAccount}, kAnnAccount};
  // The command every mode-bit refusal here expects; kPath needs no shell quoting, so it is
  // appended bare.
  const std::string chmod = std::string("chmod g-w,o-w ") + kPath;
  // Worked row: "ACL: the group bits are the mask" has mode 0775 and mask 7, but group-obj 5 and
  // Bob's entry 5, so no one but the owner can write though bob is in group ann; the next row
  // raises group-obj to 7 and is refused.
  const Row rows[] = {
      {"0755", Object(0755), {}, "", ""},
      {"0775 of the owner's private group", Object(0775), Private(), "", ""},
      {"0775, the owner listed as the only member", Object(0775), {{{"ann", {"ann"}}}, {kAnnAccount}, kAnnAccount},
       "", ""},
      {"0775, listed member", Object(0775), {{{"ann", {"bob"}}}, {kAnnAccount}, kAnnAccount},
       "writable by its group ann, which other users belong to (bob)", chmod},
      {"0775, primary member", Object(0775), {{{"ann", {}}}, {kAnnAccount, {"bob", kBob, kAnnGroup}}, kAnnAccount},
       "writable by its group ann, which other users belong to (bob)", chmod},
      {"0775, a second group entry with the number lists another user", Object(0775),
       {{{"ann", {}}, {"share", {"bob"}}}, {kAnnAccount}, kAnnAccount},
       "writable by its group ann, which other users belong to (bob)", chmod},
      {"0775, another name of the owner's uid listed", Object(0775),
       {{{"ann", {"ann2"}}}, {kAnnAccount, {"ann2", kAnn, kAnnGroup}}, kAnnAccount}, "", ""},
      {"0775 of a group without members", Object(0775, kStaff), {{{"staff", {}}}, {kAnnAccount}, kAnnAccount},
       "writable by its group staff, which its owner ann does not belong to", chmod},
      {"0775 of a group the owner is listed in alone", Object(0775, kStaff),
       {{{"staff", {"ann"}}}, {kAnnAccount}, kAnnAccount}, "", ""},
      {"0775 of an unknown group", Object(0775, kStaff), {{}, {kAnnAccount}, kAnnAccount},
       "writable by its group 50, which is not a known group", chmod},
      {"0775 of an unknown owner", Object(0775), {{{"ann", {}}}, {}, std::nullopt},
       "writable by its group ann, whose owner (uid 1000) is not a known user", chmod},
      {"0775, a walk that did not reach its end", Object(0775), {{{"ann", {}}}, {kAnnAccount}, kAnnAccount, false},
       "writable by its group ann, whose members cannot be listed", chmod},
      {"0777: other-write", Object(0777), Private(), "writable by others", chmod},
      {"0757: other-write", Object(0757), Private(), "writable by others", chmod},
      {"ACL user", Object(0775, kAnnGroup, Acl(5, {User(kBob, 7, "bob")}, 7)), Private(),
       "writable through its ACL by user bob", std::string("setfacl -x u:bob ") + kPath, false},
      {"ACL group another user belongs to", Object(0775, kAnnGroup, Acl(5, {Group(kStaff, 7, "staff")}, 7)), Private(),
       "writable through its ACL by group staff", std::string("setfacl -x g:staff ") + kPath, false,
       {{kStaff, staffWithBob}}},
      {"ACL group the databases do not know", Object(0775, kAnnGroup, Acl(5, {Group(4243, 7, "")}, 7)), Private(),
       "writable through its ACL by group 4243", std::string("setfacl -x g:4243 ") + kPath, false},
      {"ACL group entry for the owner's private group",
       Object(0775, kAnnGroup, Acl(5, {Group(kAnnGroup, 7, "ann")}, 7)), Private(), "", ""},
      {"ACL group entry for the owning group another user belongs to",
       Object(0775, kAnnGroup, Acl(5, {Group(kAnnGroup, 7, "ann")}, 7)),
       {{{"ann", {"bob"}}}, {kAnnAccount}, kAnnAccount}, "writable through its ACL by group ann",
       std::string("setfacl -x g:ann ") + kPath, false},
      {"ACL group entry for another group the owner alone is listed in",
       Object(0775, kAnnGroup, Acl(5, {Group(kStaff, 7, "staff")}, 7)), Private(), "", "", true,
       {{kStaff, staffOfAnnAlone}}},
      {"ACL group entries for the private group and a shared one: only the shared one is named",
       Object(0775, kAnnGroup, Acl(5, {Group(kAnnGroup, 7, "ann"), Group(kStaff, 7, "staff")}, 7)), Private(),
       "writable through its ACL by group staff", std::string("setfacl -x g:staff ") + kPath, false,
       {{kStaff, staffWithBob}}},
      {"ACL user and group", Object(0775, kAnnGroup, Acl(5, {User(kBob, 6, "bob"), Group(kStaff, 7, "staff")}, 7)),
       Private(), "writable through its ACL by user bob, group staff", std::string("setfacl -b ") + kPath, false},
      {"ACL user without a known name", Object(0775, kAnnGroup, Acl(5, {User(4242, 7, "")}, 7)), Private(),
       "writable through its ACL by user 4242", std::string("setfacl -x u:4242 ") + kPath, false},
      {"ACL whose mask grants no write", Object(0755, kAnnGroup, Acl(5, {User(kBob, 7, "bob")}, 5)), Private(), "",
       ""},
      {"ACL user entry for the owner", Object(0775, kAnnGroup, Acl(5, {User(kAnn, 7, "ann")}, 7)), Private(), "", ""},
      {"ACL: the group bits are the mask, the group-obj entry of a shared group cannot write",
       Object(0775, kAnnGroup, Acl(5, {User(kBob, 5, "bob")}, 7)), {{{"ann", {"bob"}}}, {kAnnAccount}, kAnnAccount},
       "", ""},
      {"ACL: group-obj of a shared group can write", Object(0775, kAnnGroup, Acl(7, {User(kBob, 5, "bob")}, 7)),
       {{{"ann", {"bob"}}}, {kAnnAccount}, kAnnAccount}, "writable by its group ann, which other users belong to (bob)",
       chmod, false},
      {"ACL: group-obj of the private group can write", Object(0775, kAnnGroup, Acl(7, {User(kBob, 5, "bob")}, 7)),
       Private(), "", ""},
      {"ACL: group-obj can write, but not through the mask", Object(0755, kAnnGroup, Acl(7, {User(kBob, 5, "bob")}, 5)),
       {{{"ann", {"bob"}}}, {kAnnAccount}, kAnnAccount}, "", ""},
      {"ACL that cannot be read", ObjectFacts {S_IFDIR | 0755, kAnn, kAnnGroup, {}, "Input/output error"}, Private(),
       "perhaps writable by others: its access ACL cannot be read (Input/output error)",
       std::string("setfacl -b ") + kPath, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // FactsOf answers the decision's group look-ups from the row instead of this machine, so the
    // table gives the same result everywhere.
    const auto refusal = DecideWriteAccess(row.object, FactsOf(row.object, row.group, row.others), kPath);
    if (row.why.empty()) {
      // gtest builds the streamed message only when the expectation fails, that is when refusal
      // holds a value, so refusal->why is read only then.
      EXPECT_FALSE(refusal) << refusal->why;
      continue;
    }
    // ASSERT ends the whole test when there is no refusal, so the comparisons below never read an
    // empty optional; later rows then go unchecked.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->why, row.why);
    EXPECT_EQ(refusal->fix, row.fix);
    EXPECT_EQ(refusal->byModeBits, row.byModeBits);
  }
}

// getgrgid_r's entry and getpwuid_r's owner always count, whatever the walks find: a name service that does not
// enumerate (sssd, LDAP) answers by number and gives the walks nothing. The walks add further entries, no repeats.
TEST(WriteAccess, MergesWhatTheNumberAnswersWithWhatTheWalksFind) {
  const GroupEntry ann {"ann", {}};
  const GroupEntry share {"share", {"bob"}};
  struct Row {
    const char* what;
    std::optional<GroupEntry> byNumber;
    std::optional<Account> owner;
    // What the database walks found: entries, accounts with the group as primary, and whether the
    // walk reached its end.
    GroupWalk walk;
    std::vector<GroupEntry> entries;  // what the facts list, in this order
    std::string why;                  // what a 0775 object of the group is refused for; empty: nobody else can write
  };
  const Row rows[] = {
      {"answers by number, the walks find nothing (does not enumerate)", ann, kAnnAccount, {}, {ann}, ""},
      {"the walk gives the same entry again", ann, kAnnAccount, {{ann}, {kAnnAccount}}, {ann}, ""},
      {"the walk gives the same entry twice", ann, kAnnAccount, {{ann, ann}, {kAnnAccount}}, {ann}, ""},
      {"the walk has a second entry with the number", ann, kAnnAccount, {{ann, share}, {kAnnAccount}}, {ann, share},
       "writable by its group ann, which other users belong to (bob)"},
      {"the walk has an entry of the same name with another member", ann, kAnnAccount,
       {{{"ann", {"bob"}}}, {kAnnAccount}}, {ann, {"ann", {"bob"}}},
       "writable by its group ann, which other users belong to (bob)"},
      {"the walk has another account with the group as primary", ann, kAnnAccount,
       {{}, {{"bob", kBob, kAnnGroup}}}, {ann}, "writable by its group ann, which other users belong to (bob)"},
      {"only the walk knows the entry", std::nullopt, kAnnAccount, {{ann}, {kAnnAccount}}, {ann}, ""},
      {"neither knows the group", std::nullopt, kAnnAccount, {}, {},
       "writable by its group 1000, which is not a known group"},
      {"the walk did not reach its end", ann, kAnnAccount, {{}, {}, false}, {ann},
       "writable by its group ann, whose members cannot be listed"},
      {"the owner is not known", ann, std::nullopt, {}, {ann},
       "writable by its group ann, whose owner (uid 1000) is not a known user"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The entry answered by number comes first and the walk's entries follow, each kept only when
    // no equal entry is already there: a repeated ann adds nothing, while ann listing bob differs
    // from ann with no members and is kept.
    const GroupFacts facts = MergeGroupLookUps(row.byNumber, row.owner, row.walk);
    EXPECT_EQ(facts.entries, row.entries);
    // Whether the walk reached its end passes through unchanged, whatever the number look-up
    // found.
    EXPECT_EQ(facts.complete, row.walk.complete);
    const ObjectFacts object = Object(0775);
    // The merged facts decide a 0775 object of Ann's group, so each merge shows in the refusal it
    // leads to, or in none.
    const auto refusal = DecideWriteAccess(object, FactsOf(object, facts), kPath);
    if (row.why.empty()) {
      EXPECT_FALSE(refusal) << refusal->why;
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_EQ(refusal->why, row.why);
    }
  }
}

TEST(WriteAccess, TheFixNamesThePathAndEntryReadyForTheShell) {
  // A path of plain characters is left bare; one with a space or a quote is single-quoted, each
  // quote written as '\'' inside.
  EXPECT_EQ(CloseWriteAccessCommand("/home/ann/src/build/lib"), "chmod g-w,o-w /home/ann/src/build/lib");
  EXPECT_EQ(CloseWriteAccessCommand("/home/ann/my build/it's"), "chmod g-w,o-w '/home/ann/my build/it'\\''s'");
  // Bob's entry carries a name with a space and a dollar sign, so the whole u:name argument is
  // quoted, as is the path.
  const ObjectFacts object = Object(0775, kAnnGroup, Acl(5, {User(kBob, 7, "b o$b")}, 7));
  const GroupFacts ann = Private();
  const auto refusal = DecideWriteAccess(object, FactsOf(object, ann), "/home/ann/my build");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->fix, "setfacl -x 'u:b o$b' '/home/ann/my build'");
}

TEST(WriteAccess, ReadsTheAclAttributeAsTheKernelKeepsIt) {
  // 44 bytes that the checks below read as five entries.
  const std::string bytes("\x02\x00\x00\x00"
                          "\x01\x00\x07\x00\xff\xff\xff\xff"
                          "\x02\x00\x06\x00\xe9\x03\x00\x00"
                          "\x04\x00\x05\x00\xff\xff\xff\xff"
                          "\x10\x00\x07\x00\xff\xff\xff\xff"
                          "\x20\x00\x05\x00\xff\xff\xff\xff",
                          44);
  const auto acl = ParseAclAttribute(bytes);
  ASSERT_TRUE(acl);
  ASSERT_EQ(acl->size(), 5u);
  EXPECT_EQ((*acl)[1].tag, AclTag::kUser);
  EXPECT_EQ((*acl)[1].perm, 6);
  EXPECT_EQ((*acl)[1].id, 1001u);
  EXPECT_EQ((*acl)[3].tag, AclTag::kMask);
  // One byte short, so the last entry is cut; the parse must fail rather than drop it.
  EXPECT_FALSE(ParseAclAttribute(bytes.substr(0, 43))) << "a cut entry";
  // Only the first four bytes change, to a version the parser must refuse.
  EXPECT_FALSE(ParseAclAttribute(std::string("\x01\x00\x00\x00", 4) + bytes.substr(4))) << "version 1";
  // The header followed by one entry whose tag the parser does not know.
  EXPECT_FALSE(ParseAclAttribute(bytes.substr(0, 4) + std::string("\x40\x00\x07\x00\x00\x00\x00\x00", 8)))
      << "an unknown tag";
  // The header alone, with no entries after it, must parse.
  EXPECT_TRUE(ParseAclAttribute(bytes.substr(0, 4)));
}

// A regular file's stat with only mode, owner and group set; every other field is zero.
struct stat Described(mode_t mode, uid_t owner, gid_t group) {
  struct stat st {};
  st.st_mode = S_IFREG | mode;
  st.st_uid = owner;
  st.st_gid = group;
  return st;
}

// The look-ups against this machine's databases, where it has the groups a row needs.
TEST(WriteAccess, GroupWriteCountsOnlyForTheOwnersPrivateGroup) {
  const uid_t me = geteuid();
  // Each optional is empty where this machine has no such group, and the rows that need it are
  // then skipped.
  const std::optional<gid_t> shared = testsupport::GroupWithAnotherMember(false);
  const std::optional<gid_t> empty = testsupport::GroupWithoutMembers();
  // The "0775 of my private group" row is checked only when the user's effective group is its own
  // private group.
  const bool ownGroupIsPrivate = testsupport::IsOwnPrivateGroup(getegid(), me);
  // A group number expected to be free; its row runs only when getgrgid finds no group for it.
  const gid_t unknown = 2147483000;
  struct Row {
    const char* what;
    bool usable;
    struct stat st;
    std::string says;  // empty: nobody else can write
  };
  // Rows expect substrings, since group names and members vary per machine; the row of a group
  // nobody belongs to is owned by uid 0, hence "root" in its text.
  const Row rows[] = {
      {"0755 of my group", true, Described(0755, me, getegid()), ""},
      {"0775 of my private group", ownGroupIsPrivate, Described(0775, me, getegid()), ""},
      {"0777 of my private group", true, Described(0777, me, getegid()), "writable by others"},
      {"0757", true, Described(0757, me, getegid()), "writable by others"},
      {"0755 of a shared group", shared.has_value(), Described(0755, me, shared.value_or(0)), ""},
      {"0775 of a shared group", shared.has_value(), Described(0775, me, shared.value_or(0)),
       ", which other users belong to ("},
      {"0775 of a group nobody belongs to", empty.has_value(), Described(0775, 0, empty.value_or(0)),
       ", which its owner root does not belong to"},
      {"0775 of an unknown group", getgrgid(unknown) == nullptr, Described(0775, me, unknown),
       "writable by its group 2147483000, which is not a known group"},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Unusable rows are passed over one by one so the rest still run; the test is marked skipped
    // only afterwards.
    if (!row.usable) {
      skipped = true;
      continue;
    }
    // No ACL and no ACL error; WhyOthersCanWrite takes no look-up function, so the group facts
    // come from this machine's databases.
    const ObjectFacts object {row.st.st_mode, row.st.st_uid, row.st.st_gid, {}, {}};
    const auto refusal = WhyOthersCanWrite(object, "/some/file");
    if (row.says.empty()) {
      EXPECT_FALSE(refusal) << refusal->why;
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_NE(refusal->why.find(row.says), std::string::npos) << refusal->why;
    }
  }
  if (skipped)
    GTEST_SKIP() << "some rows need root, a private group of this user's or a group shared with another user";
}

// A temporary folder of this user's, 0700, removed again when it goes.
class TempFolder {
 public:
  // mkdtemp replaces the X's in place and makes the folder 0700; on failure m_path stays empty,
  // which each test asserts against.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gantry-acl-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  // remove_all is given an error_code, so a failed removal is ignored rather than thrown out of
  // the destructor.
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  // Not copyable, so only one object ever removes the folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The ACL is read from the object itself: what setfacl gives shows in the facts looked up.
TEST(WriteAccess, LooksUpTheAccessAclOfTheObjectItself) {
  TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  if (!testsupport::FileSystemHasAcls(temp.Path())) GTEST_SKIP() << "the temporary folder's file system has no ACLs";
  const std::string folder = temp.Path() + "/lib";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  struct stat st {};
  ObjectFacts facts;
  // LookUpObject fills both st and facts and returns 0 on success; a freshly made 0755 folder has
  // no access ACL.
  ASSERT_EQ(LookUpObject(folder, st, facts), 0);
  EXPECT_TRUE(facts.acl.empty());
  EXPECT_FALSE(WhyOthersCanWrite(facts, folder));

  // A default ACL only: the folder's own access ACL stays empty, and only what is made inside
  // inherits it.
  ASSERT_EQ(testsupport::SetAcl(folder, {{true, testsupport::OtherUid(), 7}}, true), 0);  // a default ACL alone
  ASSERT_EQ(LookUpObject(folder, st, facts), 0);
  EXPECT_TRUE(facts.acl.empty());
  EXPECT_FALSE(WhyOthersCanWrite(facts, folder));
  const std::string inherited = folder + "/inherited";
  // The umask would clear group write from 0777, but a new folder below a default ACL takes its
  // permissions from that ACL instead; the old umask is restored at once.
  const mode_t old = umask(022);
  ASSERT_EQ(mkdir(inherited.c_str(), 0777), 0);
  umask(old);
  ASSERT_EQ(LookUpObject(inherited, st, facts), 0);
  ASSERT_FALSE(facts.acl.empty()) << "made below a default ACL, whatever the umask";
  auto refusal = WhyOthersCanWrite(facts, inherited);
  ASSERT_TRUE(refusal);
  // The other user's name differs per machine, so only the fixed prefix is matched.
  EXPECT_NE(refusal->why.find("writable through its ACL by user "), std::string::npos) << refusal->why;

  // An access ACL with one named entry has five: user-obj, the named user, group-obj, mask and
  // other, the mask here rwx.
  ASSERT_EQ(testsupport::SetAcl(folder, {{true, testsupport::OtherUid(), 7}}), 0);
  ASSERT_EQ(LookUpObject(folder, st, facts), 0);
  ASSERT_EQ(facts.acl.size(), 5u);
  // With an ACL the group bits show the mask, so the 0755 folder reads as 0775 though group-obj
  // still has r-x.
  EXPECT_EQ(st.st_mode & 0777, 0775u) << "the group bits are the mask";
  refusal = WhyOthersCanWrite(facts, folder);
  ASSERT_TRUE(refusal);
  const std::string nobody = testsupport::OtherUserName();
  EXPECT_EQ(refusal->why, "writable through its ACL by user " + nobody);
  EXPECT_EQ(refusal->fix, "setfacl -x u:" + nobody + " " + folder);

  // Removes both ACLs and resets the mode, so nothing from the cases above carries over.
  testsupport::RemoveAcls(folder);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  // A named entry for the owner's own uid, which the decision table expects to give no one else
  // write access.
  ASSERT_EQ(testsupport::SetAcl(folder, {{true, geteuid(), 7}}), 0);  // an entry for the owner itself
  ASSERT_EQ(LookUpObject(folder, st, facts), 0);
  if (testsupport::IsOwnPrivateGroup(getegid(), geteuid())) {
    EXPECT_FALSE(WhyOthersCanWrite(facts, folder));
  }
}

// The account and group databases are walked once per group and owner, however often a check decides on them.
TEST(WriteAccess, WalksTheDatabasesOncePerGroupAndOwner) {
  testsupport::UmaskTree tree(GANTRY_TEST_CONTROL_PATH);  // the library and its folders group-writable
  // Only differences are compared, because earlier tests may already have walked the databases.
  const DatabaseWalks before = DatabaseWalksForTesting();
  std::string why;
  for (int i = 0; i < 5; ++i) (void)CheckLibraryFile(tree.Library(), why);
  const DatabaseWalks after = DatabaseWalksForTesting();
  // At most one walk each, not five; none when an earlier test already walked for this group and
  // owner.
  EXPECT_LE(after.accounts - before.accounts, 1u);
  EXPECT_LE(after.groups - before.groups, 1u);
  (void)LookUpGroup(getegid(), geteuid());
  // A direct look-up of the user's own group and uid must walk neither database again.
  EXPECT_EQ(DatabaseWalksForTesting().accounts, after.accounts);
  EXPECT_EQ(DatabaseWalksForTesting().groups, after.groups);
}

// Threads that look up the same group at once share one walk.
TEST(WriteAccess, ThreadsLookingUpOneGroupShareOneWalk) {
  const gid_t fresh = 2147483001;  // a number no test has looked up, so nothing is kept for it yet
  const DatabaseWalks before = DatabaseWalksForTesting();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Eight threads each ask twenty times, 160 look-ups of one unknown group, yet exactly one walk
    // of each database may result.
    threads.emplace_back([] {
      // No group has this number, so every answer lists no entries.
      for (int j = 0; j < 20; ++j) EXPECT_TRUE(LookUpGroup(fresh, geteuid())->entries.empty());
    });
  }
  for (std::thread& thread : threads) thread.join();
  const DatabaseWalks after = DatabaseWalksForTesting();
  EXPECT_EQ(after.accounts - before.accounts, 1u);
  EXPECT_EQ(after.groups - before.groups, 1u);
}

// Makes the link `link` holding `target`.
bool Link(const std::string& target, const std::string& link) { return symlink(target.c_str(), link.c_str()) == 0; }

// A path is resolved as the kernel resolves it: links one at a time (relative ones from the folder holding them),
// "." and ".." on the resolved path, at most 40 links; what does not exist is named, not looked up.
TEST(FolderChain, WalkPathResolvesAsTheKernelDoes) {
  TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  const std::string t = temp.Path();
  ASSERT_EQ(mkdir((t + "/real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((t + "/real/sub").c_str(), 0700), 0);
  ASSERT_EQ(close(open((t + "/real/file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_TRUE(Link(t + "/real", t + "/abs"));
  ASSERT_TRUE(Link("real", t + "/rel"));
  ASSERT_TRUE(Link("../real/sub", t + "/real/up"));
  ASSERT_TRUE(Link("abs/up", t + "/chain"));
  ASSERT_TRUE(Link("./real/../real/./sub/", t + "/dots"));
  // A link to a path whose last two parts do not exist: resolution names them instead of failing.
  ASSERT_TRUE(Link(t + "/real/none/file", t + "/dangling"));
  // A link to itself, which never resolves.
  ASSERT_TRUE(Link("loop", t + "/loop"));
  ASSERT_TRUE(Link("real", t + "/hop0"));
  // Each hopN points to hopN-1 and hop0 to real, so hop39 resolves through 40 links, the most
  // allowed, and hop40 needs 41.
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(Link("hop" + std::to_string(i - 1), t + "/hop" + std::to_string(i)));
  struct Row {
    std::string path;
    std::string resolved;  // empty: what realpath gives
    // How many trailing parts of the resolved path do not exist: /abs/missing/x becomes
    // /real/missing/x with missing and x absent, so 2.
    std::size_t missing;
  };
  const Row rows[] = {
      {t + "/abs/sub", "", 0},
      {t + "/chain", "", 0},
      {t + "//rel/../rel/sub/.", "", 0},
      {t + "/dots/..", "", 0},
      {t + "/real/up/../file", "", 0},
      {t + "/hop39", "", 0},  // 40 links
      {t + "/abs/missing/x", t + "/real/missing/x", 2},
      {t + "/abs/sub/../missing", t + "/real/missing", 1},
      {t + "/dangling", t + "/real/none/file", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    WalkedPath walked;
    const auto problem = WalkPath(row.path, walked);
    // The folder and error are streamed only when a problem came back.
    ASSERT_FALSE(problem) << problem->folder << ": " << problem->error;
    std::string expected = row.resolved;
    if (expected.empty()) {
      char resolved[PATH_MAX];
      ASSERT_NE(realpath(row.path.c_str(), resolved), nullptr);
      expected = resolved;
    }
    EXPECT_EQ(walked.path, expected);
    EXPECT_EQ(walked.missing, row.missing);
    // When everything exists, walked.last must describe the final object itself, not a link to it,
    // hence lstat on the resolved path.
    if (row.missing == 0) {
      struct stat st {};
      ASSERT_EQ(lstat(expected.c_str(), &st), 0);
      EXPECT_EQ(walked.last.st_ino, st.st_ino);
    }
  }
  struct Refused {
    std::string path;
    FolderProblem::Kind kind;
    std::string at;
    std::string error;
  };
  // hop40 is refused at hop0, where the 41st link is met; ".." after a missing part cannot be
  // resolved, so ENOENT; a relative path is refused before any look-up.
  const Refused refused[] = {
      {t + "/loop", FolderProblem::Kind::kCannotExamine, t + "/loop", std::strerror(ELOOP)},
      {t + "/hop40", FolderProblem::Kind::kCannotExamine, t + "/hop0", std::strerror(ELOOP)},  // the 41st link
      {t + "/rel/file/x", FolderProblem::Kind::kNotAFolder, t + "/real/file", ""},
      {t + "/abs/missing/../x", FolderProblem::Kind::kCannotExamine, t + "/real/missing/..", std::strerror(ENOENT)},
      {"real/sub", FolderProblem::Kind::kCannotExamine, "real/sub", "it is not an absolute path"},
  };
  for (const Refused& row : refused) {
    SCOPED_TRACE(row.path);
    WalkedPath walked;
    const auto problem = WalkPath(row.path, walked);
    ASSERT_TRUE(problem) << walked.path;
    EXPECT_EQ(problem->kind, row.kind);
    EXPECT_EQ(problem->folder, row.at);
    EXPECT_EQ(problem->error, row.error);
  }
}

// Whoever can write the folder holding a link on the way, or owns the link, could point it elsewhere: each link met
// is the user's or root's, in a folder that passes as a folder above, however far from the folder it leads to.
TEST(FolderChain, ChecksEveryLinkOnTheWayAndTheFolderHoldingIt) {
  const bool root = geteuid() == 0;
  const uid_t other = testsupport::OtherUid();
  struct Row {
    const char* what;
    bool usable;
    // Made in the listed order; each target is relative to the folder holding its link.
    std::vector<std::pair<std::string, std::string>> links;  // link, target; below the row's folder
    std::string folder;                                      // the folder checked, below the row's folder
    std::optional<FolderProblem::Kind> kind;                 // none: the chain passes
    std::string at;                                          // the folder or link the problem names
  };
  const Row rows[] = {
      {"a chain of the user's links in the user's folders", true,
       {{"links/l2", "../real"}, {"l1", "links/l2"}}, "l1", std::nullopt, ""},
      {"the user's link in a sticky folder", true, {{"sticky/mine", "../real"}}, "sticky/mine", std::nullopt, ""},
      {"a link in a folder others can write, between two of the user's", true,
       {{"pub/l2", "../real"}, {"l1", "pub/l2"}}, "l1", FolderProblem::Kind::kWritable, "pub"},
      {"a link in a folder others can write, below a link", true,
       {{"pub/l2", "../real"}, {"l1", "pub"}}, "l1/l2/sub", FolderProblem::Kind::kWritable, "pub"},
      {"a link of another user's in a sticky folder", root, {{"sticky/theirs", "../real"}}, "sticky/theirs",
       FolderProblem::Kind::kLinkOwnedByAnother, "sticky/theirs"},
      {"a link of another user's reached through the user's", root,
       {{"sticky/theirs", "../real"}, {"l1", "sticky/theirs"}}, "l1/sub", FolderProblem::Kind::kLinkOwnedByAnother,
       "sticky/theirs"},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.usable) {
      skipped = true;  // giving a link to another user needs root
      continue;
    }
    TempFolder temp;
    ASSERT_FALSE(temp.Path().empty());
    const std::string t = temp.Path();
    // Every folder starts 0700, the user's alone; the two chmods below open pub and sticky.
    for (const char* folder : {"/real", "/real/sub", "/links", "/pub", "/sticky"})
      ASSERT_EQ(mkdir((t + folder).c_str(), 0700), 0);
    // pub is writable by everyone without the sticky bit, so any user could replace a link in it;
    // sticky is 01777.
    ASSERT_EQ(chmod((t + "/pub").c_str(), 0777), 0);
    ASSERT_EQ(chmod((t + "/sticky").c_str(), 01777), 0);
    for (const auto& [link, target] : row.links) {
      ASSERT_TRUE(Link(target, t + "/" + link));
      // lchown changes the link itself, not what it points to; only root can give it to another
      // user, which is why these rows need root.
      if (link == "sticky/theirs") {
        ASSERT_EQ(lchown((t + "/" + link).c_str(), other, other), 0);
      }
    }
    const auto problem = CheckFolderChain(t + "/" + row.folder, FirstFolderOwner::kUser);
    if (!row.kind) {
      EXPECT_FALSE(problem) << problem->folder;
      continue;
    }
    // Reported and passed over rather than dereferenced, so the remaining rows still run.
    if (!problem) {
      ADD_FAILURE() << "the chain passed";
      continue;
    }
    EXPECT_EQ(problem->kind, *row.kind);
    // The problem names the folder or link where it was found, not the path checked: for l1/l2/sub
    // reached through l1 pointing at pub, that is pub.
    EXPECT_EQ(problem->folder, t + "/" + row.at);
    EXPECT_FALSE(problem->first);
    if (*row.kind == FolderProblem::Kind::kLinkOwnedByAnother) {
      EXPECT_EQ(problem->owner, testsupport::OtherUserName());
    }
  }
  if (skipped) GTEST_SKIP() << "the rows with a link of another user's need root";
}

// Every fix a message names quotes its path alike.
TEST(WriteAccess, ShellQuotedQuotesAsTheFolderFixDoes) {
  // Paths with a space and a quote, shell metacharacters, a trailing newline, and the empty
  // string.
  const std::string paths[] = {"/home/ann/.config/Gantry/WebTools.conf", "/home/ann/my conf/it's", "/tmp/$HOME;x",
                               "/a/b\n", ""};
  for (const std::string& path : paths) {
    // The chmod command must equal its prefix plus ShellQuoted, so both quote any path alike.
    EXPECT_EQ("chmod g-w,o-w " + ShellQuoted(path), CloseWriteAccessCommand(path)) << path;
  }
  EXPECT_EQ(ShellQuoted("/home/ann/my conf/it's"), "'/home/ann/my conf/it'\\''s'");
  // The empty path becomes two quotes, an empty argument rather than none.
  EXPECT_EQ(ShellQuoted(""), "''");
}

}  // namespace
}  // namespace gantry
