#pragma once
// What the rates control's tests share: libmolvane.so registered with the registrar into a temporary store
// (XDG_DATA_HOME), controls created through the registry by ProgID, and calls by DISPID that keep what a
// late-binding caller receives.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gantry/ClassRegistry.h"
#include "gantry/Control.h"
#include "gantry/Dispatch.h"
#include "gantry/HostSite.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDataHome.h"

namespace gantry::molvanetest {

#ifndef GANTRY_MOLVANE_LIBRARY
#define GANTRY_MOLVANE_LIBRARY ""
#endif
#ifndef GANTRY_REGSVR_PATH
#define GANTRY_REGSVR_PATH ""
#endif

// Runs the registrar with `args`; its exit status (-1 when it could not run).
inline int RunRegistrar(std::vector<std::string> args) {
  args.insert(args.begin(), GANTRY_REGSVR_PATH);
  return testsupport::RunProgram(std::move(args));
}

// One temporary registration store for the whole test program, with the built control registered in it.
class RegisteredMolvane : public ::testing::Environment {
 public:
  void SetUp() override {
    s_dataHome.emplace("molvane-test");
    ASSERT_EQ(RunRegistrar({"-s", GANTRY_MOLVANE_LIBRARY}), 0) << "registering " << GANTRY_MOLVANE_LIBRARY;
  }
  void TearDown() override { s_dataHome.reset(); }
  [[nodiscard]] static const std::string& DataHome() { return s_dataHome->Dir(); }

 private:
  static inline std::optional<testsupport::TempDataHome> s_dataHome;
};

// Registers the environment once per program, whichever test file asks first.
inline bool EnsureRegistered() {
  static const bool added = (::testing::AddGlobalTestEnvironment(new RegisteredMolvane), true);
  return added;
}

// What one call gave its caller.
struct Outcome {
  HResult hr = kSOk;
  Variant value;
  ExcepInfo error;
};

class MolvaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Succeeded(CreateObject("Gantry.Molvane", object))) << "CreateObject(Gantry.Molvane)";
    control = std::dynamic_pointer_cast<IControl>(object);
    ASSERT_TRUE(control);
  }

  // The control goes first: it keeps its connection to a fake server open.
  void TearDown() override {
    control.reset();
    object.reset();
  }

  // In design mode when `design`, else in run mode, through the container's ambient user mode.
  void SetDesignMode(bool design) {
    auto site = std::make_shared<AmbientProperties>();
    site->SetUserMode(!design);
    control->SetClientSite(site);
  }

  Outcome Invoke(DispId id, std::uint16_t flags, std::vector<Variant> args, bool wantResult = true) {
    Outcome out;
    out.hr = object->Invoke(id, flags, args, wantResult ? &out.value : nullptr, &out.error);
    return out;
  }
  Outcome Get(DispId id, std::vector<Variant> index = {}) { return Invoke(id, kDispatchPropertyGet, std::move(index)); }
  Outcome Put(DispId id, Variant value, std::vector<Variant> index = {}) {
    index.push_back(std::move(value));
    return Invoke(id, kDispatchPropertyPut, std::move(index));
  }
  Outcome Method(DispId id, std::vector<Variant> args = {}) { return Invoke(id, kDispatchMethod, std::move(args)); }

  // Shorthands for the value types of the interface.
  static Variant Text(std::u16string_view text) { return Variant(text); }
  static Variant I2(std::int16_t v) { return Variant(v); }
  static Variant I4(std::int32_t v) { return Variant(v); }
  static Variant Index(std::int32_t v) { return Variant::Int(v); }

  std::shared_ptr<IDispatchLike> object;
  std::shared_ptr<IControl> control;
};

}  // namespace gantry::molvanetest
