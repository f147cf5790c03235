#pragma once
// Shared by the dispatch tests: a private class registration store for each test, and the test control.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gantry/ClassRegistry.h"
#include "gantry/Control.h"
#include "gantry/ControlExports.h"
#include "gantry/ErrorInfo.h"
#include "testcontrol/TestControl.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDataHome.h"

namespace gantry::testing {

// A private data home whose class registration store the test uses.
class TempDataHome : public testsupport::TempDataHome {
 public:
  TempDataHome() : testsupport::TempDataHome("gantry-dispatch") {}
  [[nodiscard]] std::string StorePath() const { return RegistryStore::DefaultPath(); }
};

inline int RunRegistrar(std::vector<std::string> args) {
  args.insert(args.begin(), GANTRY_REGSVR_PATH);
  return testsupport::RunProgram(std::move(args));
}

// Registers the test control in the current store through the registrar and creates one by ProgID.
inline std::shared_ptr<IControl> CreateTestControl() {
  EXPECT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);
  std::shared_ptr<IDispatchLike> object;
  const HResult hr = CreateObject(testcontrol::kProgId, object);
  EXPECT_EQ(hr, kSOk);
  return std::dynamic_pointer_cast<IControl>(object);
}

}  // namespace gantry::testing
