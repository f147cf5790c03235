// Who besides its owner can write a file or folder: others never, the group only when it is the owner's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "gantry/WriteAccess.h"
#include "testsupport/Groups.h"

namespace gantry {
namespace {

struct stat Described(mode_t mode, uid_t owner, gid_t group) {
  struct stat st {};
  st.st_mode = S_IFREG | mode;
  st.st_uid = owner;
  st.st_gid = group;
  return st;
}

TEST(WriteAccess, GroupWriteCountsOnlyForTheOwnersPrivateGroup) {
  const uid_t me = geteuid();
  const std::optional<gid_t> shared = testsupport::GroupWithAnotherMember(false);
  const std::optional<gid_t> empty = testsupport::GroupWithoutMembers();
  const bool ownGroupIsPrivate = testsupport::IsOwnPrivateGroup(getegid(), me);
  const gid_t unknown = 2147483000;
  struct Row {
    const char* what;
    bool usable;
    struct stat st;
    std::string says;  // empty: nobody else can write
  };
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
    if (!row.usable) {
      skipped = true;
      continue;
    }
    const std::string why = WhyOthersCanWrite(row.st);
    if (row.says.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(row.says), std::string::npos) << why;
    }
  }
  if (skipped)
    GTEST_SKIP() << "some rows need root, a private group of this user's or a group shared with another user";
}

TEST(WriteAccess, TheFixNamesThePathReadyForTheShell) {
  EXPECT_EQ(CloseWriteAccessCommand("/home/ann/src/build/lib"), "chmod g-w,o-w /home/ann/src/build/lib");
  EXPECT_EQ(CloseWriteAccessCommand("/home/ann/my build/it's"), "chmod g-w,o-w '/home/ann/my build/it'\\''s'");
}

// Every fix a message names quotes its path alike.
TEST(WriteAccess, ShellQuoteQuotesAsTheFolderFixDoes) {
  const std::string paths[] = {"/home/ann/.config/Gantry/WebTools.conf", "/home/ann/my conf/it's", "/tmp/$HOME;x",
                               "/a/b\n", ""};
  for (const std::string& path : paths) {
    EXPECT_EQ("chmod g-w,o-w " + ShellQuote(path), CloseWriteAccessCommand(path)) << path;
  }
  EXPECT_EQ(ShellQuote("/home/ann/my conf/it's"), "'/home/ann/my conf/it'\\''s'");
  EXPECT_EQ(ShellQuote(""), "''");
}

}  // namespace
}  // namespace gantry
