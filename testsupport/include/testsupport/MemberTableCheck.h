#pragma once
// Checks a dispatch object's member table as a late-binding caller meets it: every member, parameter and event
// has a plain name, and every member resolves by its own name and its parameters' names to its DISPID and
// their positions. A table that points at anything gone shows here, in any build.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/Dispatch.h"

namespace gantry::testsupport {

[[nodiscard]] inline bool IsPlainName(std::string_view name) {
  if (name.data() == nullptr || name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

inline void ExpectMemberTableResolves(IDispatchLike& object) {
  const TypeDescription d = object.Describe();
  EXPECT_FALSE(d.members.empty());
  for (const MemberInfo& m : d.members) {
    SCOPED_TRACE(m.id);
    ASSERT_TRUE(IsPlainName(m.name));
    ASSERT_LE(m.paramCount, kMaxMemberParams);
    std::vector<std::u16string> wide{std::u16string(m.name.begin(), m.name.end())};
    for (std::size_t p = 0; p < m.paramCount; ++p) {
      ASSERT_TRUE(IsPlainName(m.paramNames[p])) << m.name << " parameter " << p;
      wide.emplace_back(m.paramNames[p].begin(), m.paramNames[p].end());
    }
    const std::vector<std::u16string_view> names(wide.begin(), wide.end());
    std::vector<DispId> ids(names.size(), kDispIdUnknown);
    ASSERT_EQ(object.GetIDsOfNames(names, ids), kSOk) << m.name;
    EXPECT_EQ(ids[0], m.id) << m.name;
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<DispId>(i - 1)) << m.name;
  }
  for (const MemberInfo& e : d.events) {
    SCOPED_TRACE(e.id);
    EXPECT_TRUE(IsPlainName(e.name));
    ASSERT_LE(e.paramCount, kMaxMemberParams);
    for (std::size_t p = 0; p < e.paramCount; ++p) EXPECT_TRUE(IsPlainName(e.paramNames[p])) << e.name << " " << p;
  }
}

}  // namespace gantry::testsupport
