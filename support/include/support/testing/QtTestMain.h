#pragma once
// The main function of the window test programs: QtTest's own, and after it a wait until the process has no
// other thread.
//
// When the application object goes, Qt ends the threads of its global thread pool (painting spreads large
// fills over them) and waits until each says it has finished; but they are detached threads, still running
// their own teardown when main returns. The leak check that the address sanitizer runs at exit stops every
// thread of the process and reads its stack and thread-local storage: a thread caught halfway through its
// teardown makes the check report memory only that thread still held, or crash it. So the exit handlers run
// only once those threads are gone.
#include <QTest>

namespace gantry::testing {

// Destroyed after main has returned and before the exit handlers registered at start-up (the leak check among
// them); its destructor returns once this process runs no other thread, or after a few seconds.
class OtherThreadsGoneAtExit {
 public:
  OtherThreadsGoneAtExit() = default;
  ~OtherThreadsGoneAtExit();
  OtherThreadsGoneAtExit(const OtherThreadsGoneAtExit&) = delete;
  OtherThreadsGoneAtExit& operator=(const OtherThreadsGoneAtExit&) = delete;
};

}  // namespace gantry::testing

// Use instead of QTEST_MAIN.
#define GANTRY_QTEST_MAIN(TestObject)                                                 \
  static const gantry::testing::OtherThreadsGoneAtExit gantryOtherThreadsGoneAtExit; \
  QTEST_MAIN(TestObject)
