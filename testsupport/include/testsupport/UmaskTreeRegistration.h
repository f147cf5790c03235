#pragma once
// The check both controls' tests make of a build made under umask 002 by a user with a private group (folders and
// library group-writable): the registrar registers it and the registry creates it. Once a group that another user
// belongs to can write its folder, both refuse it, and the refusal names the library, the folder, why and the fix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "gantry/ClassRegistry.h"
#include "gantry/CodePage.h"
#include "gantry/Control.h"
#include "gantry/ErrorInfo.h"
#include "testsupport/Groups.h"
#include "testsupport/RunProgram.h"
#include "testsupport/UmaskTree.h"

namespace gantry::testsupport {

inline void ExpectUmaskTreeCreatedUntilAnotherUserCanWriteIt(const std::string& builtLibrary, const char* progId,
                                                             const std::string& registrar) {
  if (!IsOwnPrivateGroup(getegid(), geteuid())) GTEST_SKIP() << "this user's group is not its own";
  UmaskTree tree(builtLibrary);
  const auto registers = [&] { return RunProgram({registrar, "-s", "--store", tree.StorePath(), tree.Library()}); };
  ASSERT_EQ(registers(), 0);
  std::shared_ptr<IDispatchLike> object;
  ASSERT_EQ(CreateObjectFrom(tree.StorePath(), progId, object), kSOk);
  EXPECT_TRUE(std::dynamic_pointer_cast<IControl>(object));

  const auto shared = GroupWithAnotherMember();
  if (!shared) GTEST_SKIP() << "no group shared with another user to give the folder to";
  ASSERT_EQ(chown(tree.Folder().c_str(), static_cast<uid_t>(-1), *shared), 0);
  object.reset();
  EXPECT_EQ(CreateObjectFrom(tree.StorePath(), progId, object), kEAccessDenied);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  const std::string description = Utf16ToUtf8(PeekErrorInfo()->description);
  for (const std::string& part :
       {"refusing to load " + tree.Library(), "folder " + tree.Folder() + " is writable by its group ",
        std::string(", which other users belong to ("), "fix: chmod g-w,o-w " + tree.Folder()}) {
    EXPECT_NE(description.find(part), std::string::npos) << description;
  }
  EXPECT_EQ(registers(), 1);
}

}  // namespace gantry::testsupport
