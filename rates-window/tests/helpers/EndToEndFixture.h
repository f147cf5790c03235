#pragma once
// What the rates windows' end-to-end tests share: the real rates control against the local fake of the service,
// set up once per test program and put back to plain answers before each test, and a new window per test made
// with a fresh control.
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

#include "helpers/MolvaneSandbox.h"
#include "rateswindow/RatesWindowBase.h"
#include "support/ProgramInfo.h"

namespace gantry::testing {

template <class Harness>
class EndToEndFixture {
 public:
  // initTestCase: the program's name and the event pump the programs install; empty when the sandbox is ready,
  // else what failed.
  [[nodiscard]] QString Start(const QString& programName) const {
    ProgramInfo::Init(programName);
    RatesWindowBase::InstallEventPump();
    return sandbox.Problem();
  }

  // init: no recorded requests, no fault and no delay.
  void Reset() {
    sandbox.fake.ClearRecords();
    sandbox.fake.SetFault(testsupport::Fault::None);
    sandbox.fake.SetAnswerDelay(std::chrono::milliseconds(0));
  }

  // A window with a new control restored from the stored property data, and settings naming the fake;
  // nullptr when the settings cannot be written.
  template <class... Args>
  [[nodiscard]] std::unique_ptr<Harness> NewWindow(Args&&... args) const {
    auto h = std::make_unique<Harness>(sandbox.CreateControl(), std::forward<Args>(args)...);
    if (!sandbox.WriteSettings()) return nullptr;
    return h;
  }

  [[nodiscard]] testsupport::FakeWebTools& Fake() { return sandbox.fake; }
  [[nodiscard]] const testsupport::FakeWebTools& Fake() const { return sandbox.fake; }

  MolvaneSandbox sandbox;
};

}  // namespace gantry::testing
