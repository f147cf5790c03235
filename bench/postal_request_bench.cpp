// One PostWebToolsRequest round trip on loopback with the 44-service RateV4 answer: over the connection the
// component keeps alive, and over a new connection (a new component) each time.
#include <benchmark/benchmark.h>

#include <memory>

#include "postal/PostalBase.h"
#include "testsupport/FakeWebTools.h"

namespace {

using gantry::PostalBase;
using gantry::testsupport::FakeWebTools;

// Each call gives a new component, reset and pointed at the fake's loopback address, so a new
// component means a new connection.
std::unique_ptr<PostalBase> NewPostal(const FakeWebTools& fake) {
  auto postal = std::make_unique<PostalBase>();
  (void)postal->ResetComponent();
  postal->Credentials().USPSServer = fake.ServerUrl();
  return postal;
}

void RoundTrip(benchmark::State& state, PostalBase& postal) {
  // A nonzero result marks the benchmark as failed, with the component's own error text.
  if (postal.PostWebToolsRequest("<RateV4Request USERID=\"bench\"/>", "RateV4") != 0) {
    state.SkipWithError(postal.LastErrorText().c_str());
  }
}

void BM_PostWebToolsRequestReusedConnection(benchmark::State& state) {
  FakeWebTools::TrustTestCa();
  FakeWebTools fake;
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml");
  {
    // The component is made once, outside the timed loop, so every round trip after the first uses
    // the connection it keeps alive.
    auto postal = NewPostal(fake);
    for (auto _ : state) RoundTrip(state, *postal);
  }
  // Read after the inner scope has destroyed the component, so it totals every connection the fake
  // accepted during this run.
  state.counters["connections"] = static_cast<double>(fake.ConnectionCount());
}
BENCHMARK(BM_PostWebToolsRequestReusedConnection)->Unit(benchmark::kMicrosecond);

void BM_PostWebToolsRequestNewConnection(benchmark::State& state) {
  FakeWebTools::TrustTestCa();
  FakeWebTools fake;
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml");
  for (auto _ : state) {
    // Made inside the timed loop, so making and resetting the component is measured along with the
    // round trip.
    auto postal = NewPostal(fake);
    RoundTrip(state, *postal);
  }
  state.counters["connections"] = static_cast<double>(fake.ConnectionCount());
}
BENCHMARK(BM_PostWebToolsRequestNewConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
