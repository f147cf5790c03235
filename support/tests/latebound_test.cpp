/*
 * Tests LateBound, which calls a dispatch-style control by id and records every failure in a
 * shared HandlerError. FakeControl answers by id: ordinary properties live in a map, one indexed
 * Description property accepts only indexes 0 and 1, Config echoes its argument and GetRates
 * always fails with a description. The tests cover puts, gets and calls with type conversion, an
 * error that stays set while later calls succeed, and behaviour with no control at all.
 */
#include "support/LateBound.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace gantry {
namespace {

// The ids only need to agree between FakeControl and the calls in the tests.
constexpr DispId kServer = 59;
constexpr DispId kDescription = 46;
constexpr DispId kCount = 36;
constexpr DispId kMachinable = 11;
constexpr DispId kConfig = 502;
constexpr DispId kGetRates = 503;
// The tests expect the error number 20528, the low 16 bits of this code (0x5030).
constexpr HResult kControlError = MakeHResult(0x800A5030u);

// A control with plain properties, one indexed text property, Config echoing its argument and a failing
// GetRates.
class FakeControl final : public IDispatchLike {
 public:
  // GetRates, Config and Description are checked before the generic put and get, so those ids are
  // never stored in the map. A put stores its last argument as the value; a get of an id never put
  // reports member not found.
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                 ExcepInfo* excep) override {
    if (id == kGetRates) {
      if (excep) excep->description = u"Invalid ZIP Code.";
      return kControlError;
    }
    if (id == kConfig) {
      // Config reads args[0] without a size check, so every call to it must pass one argument.
      if (result) *result = Variant(u"echo:" + std::u16string(args[0].Str().Text()));
      return kSOk;
    }
    if (id == kDescription) {
      // The index is checked before the put flag, so an index outside 0 to 1 reports a bad index
      // even on a put.
      if (args.empty() || args[0].I4() < 0 || args[0].I4() > 1) return kDispEBadIndex;
      if (flags & kDispatchPropertyPut) return kDispEMemberNotFound;
      if (result) *result = Variant(args[0].I4() == 0 ? u"Priority Mail" : u"Express Mail");
      return kSOk;
    }
    if (flags & kDispatchPropertyPut) {
      values[id] = args.back();
      return kSOk;
    }
    const auto found = values.find(id);
    if (found == values.end()) return kDispEMemberNotFound;
    if (result) *result = found->second;
    return kSOk;
  }
  HResult GetIDsOfNames(std::span<const std::u16string_view>, std::span<DispId>) override { return kENotImpl; }
  TypeDescription Describe() const override { return {}; }

  std::map<DispId, Variant> values;
};

// PutShort must store an I2 value, and reads convert: the stored 3 comes back as the long 3 and as
// the text "3".
TEST(LateBound, PutsGetsAndCallsByDispid) {
  HandlerError err;
  auto control = std::make_shared<FakeControl>();
  LateBound ctl(err, control);
  EXPECT_TRUE(ctl.PutText(kServer, QStringLiteral("https://h\u00e9st/ShippingAPI.dll?")));
  EXPECT_TRUE(ctl.PutShort(kCount, 3));
  EXPECT_TRUE(ctl.PutBool(kMachinable, true));
  EXPECT_EQ(control->values[kCount].Type(), VarType::I2);
  EXPECT_EQ(ctl.GetText(kServer), QStringLiteral("https://h\u00e9st/ShippingAPI.dll?"));
  EXPECT_EQ(ctl.GetLong(kCount), 3);
  EXPECT_EQ(ctl.GetText(kCount), QStringLiteral("3"));
  EXPECT_TRUE(ctl.GetBool(kMachinable));
  EXPECT_EQ(ctl.GetText(kDescription, 1), QStringLiteral("Express Mail"));
  EXPECT_EQ(ctl.CallText(kConfig, QStringLiteral("CommercialRate[0]")), QStringLiteral("echo:CommercialRate[0]"));
  EXPECT_FALSE(err.IsSet());
}

// Each case clears the error, makes one call fail, then makes a successful PutText that must leave
// the error as it was. The control error reports 20528 with the control's own description; the
// dispatch errors get fixed texts.
TEST(LateBound, KeepsTheLatestFailureUntilTheHandlerClearsIt) {
  HandlerError err;
  LateBound ctl(err, std::make_shared<FakeControl>());
  struct Case {
    const char* name;
    std::function<void()> step;
    int number;
    QString description;
  };
  const Case cases[] = {
      {"control error", [&] { ctl.Call(kGetRates); }, 20528, QStringLiteral("Invalid ZIP Code.")},
      {"bad index", [&] { (void)ctl.GetText(kDescription, 5); }, static_cast<int>(kDispEBadIndex),
       QStringLiteral("Subscript out of range.")},
      {"unknown member", [&] { (void)ctl.GetLong(999); }, static_cast<int>(kDispEMemberNotFound),
       QStringLiteral("The control has no such member.")},
  };
  for (const auto& c : cases) {
    err.Clear();
    c.step();
    EXPECT_TRUE(ctl.PutText(kServer, QStringLiteral("x"))) << "later steps still run";
    EXPECT_EQ(err.Number(), c.number) << c.name;
    EXPECT_EQ(err.Description(), c.description) << c.name;
  }
  // Index 7 is out of range, so the get fails and returns empty text.
  EXPECT_TRUE(ctl.GetText(kDescription, 7).isEmpty()) << "a failed get gives the empty text";
}

// With no control every call fails with kErrObjectNotSet and gets return 0. Create is tried with
// XDG_DATA_HOME pointing at an empty directory, and the variable is restored, or unset again,
// before the checks.
TEST(LateBound, WithoutAControlEveryCallFailsCleanly) {
  HandlerError err;
  LateBound ctl(err);
  EXPECT_FALSE(ctl.PutLong(kCount, 1));
  EXPECT_EQ(ctl.GetLong(kCount), 0);
  EXPECT_EQ(err.Number(), kErrObjectNotSet);
  err.Clear();
  QTemporaryDir data;  // an empty registration store, whatever this machine has registered
  const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  EXPECT_FALSE(ctl.Create("Gantry.NoSuchControl"));
  if (hadData) {
    qputenv("XDG_DATA_HOME", oldData);
  } else {
    qunsetenv("XDG_DATA_HOME");
  }
  EXPECT_TRUE(err.IsSet());
  EXPECT_TRUE(err.Description().contains(QStringLiteral("Gantry.NoSuchControl")));
}

}  // namespace
}  // namespace gantry
