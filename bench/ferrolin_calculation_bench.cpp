// One full Ferrolin calculation with shipping times, through the real frmRates window (offscreen) and the real
// rates control registered in a temporary store, against the local HTTPS fake on loopback: the domestic RateV4
// for 90210 -> 10017 at 2 lbs, then a RateV4 and a delivery-time request per mail class of the answer.
// The calculation in a new window is set against its floor, measured in the same run: the same requests posted
// through the postal request path alone on a new connection, with the same answers (no window, no recordset).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gantry/CodePage.h"
#include "helpers/MolvaneSandbox.h"
#include "helpers/WindowHarness.h"
#include "postal/PostalBase.h"
#include "support/ProgramInfo.h"

namespace {

using gantry::testing::MolvaneSandbox;
using gantry::testing::WindowHarness;
using Clock = std::chrono::steady_clock;

// The requests of one run: the domestic RateV4, then RateV4 and one delivery-time request for each of the five
// classes (Express, Priority, Parcel Post, Media, Library) of the retail answer.
constexpr std::size_t kRequestsPerRun = 11;
// The rows left after the three pick-up and three Sunday/holiday services are removed from the 24 of the retail
// answer.
constexpr int kGridRows = 18;

// A class pass's RateV4 answer, as the service gives it: only the services of the requested class.
std::string ClassAnswer(int classId, const std::string& mailService, const char* rate) {
  return "<?xml version=\"1.0\"?><RateV4Response><Package ID=\"0\"><ZipOrigination>90210</ZipOrigination>"
         "<ZipDestination>10017</ZipDestination><Zone>8</Zone><Postage CLASSID=\"" +
         std::to_string(classId) + "\"><MailService>" + mailService + "</MailService><Rate>" + rate +
         "</Rate></Postage></Package></RateV4Response>";
}

void AnswerEveryRequest(gantry::testsupport::FakeWebTools& fake) {
  const std::string mark = "&amp;lt;sup&amp;gt;&amp;amp;reg;&amp;lt;/sup&amp;gt;";
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  fake.Answer("RateV4", ClassAnswer(3, "Express Mail" + mark, "31.60"), ">EXPRESS<");
  fake.Answer("RateV4", ClassAnswer(1, "Priority Mail" + mark, "10.20"), ">PRIORITY<");
  fake.Answer("RateV4", ClassAnswer(4, "Parcel Post" + mark, "9.49"), ">PARCEL<");
  fake.Answer("RateV4", ClassAnswer(6, "Media Mail" + mark, "4.00"), ">MEDIA<");
  fake.Answer("RateV4", ClassAnswer(7, "Library Mail", "3.80"), ">LIBRARY<");
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  fake.AnswerFixture("ExpressMailCommitment", "expresscommitment.xml");
  fake.AnswerFixture("StandardB", "standardb.xml");
}

// A new window whose settings hold the From ZIP code of the calculation, as the run before it left them.
std::unique_ptr<WindowHarness> NewWindow(const MolvaneSandbox& sandbox) {
  const QString fromZip = QStringLiteral("90210");
  auto h = std::make_unique<WindowHarness>(sandbox.CreateControl(), &fromZip);
  if (!sandbox.WriteSettings()) return nullptr;
  // The window has opened once the events posted while it was made (polish, layout) are handled.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return h;
}

// The API and XML fields of each request a calculation posted, in order.
using PostedRequests = std::vector<std::pair<std::string, std::string>>;

PostedRequests Posted(const gantry::testsupport::FakeWebTools& fake) {
  PostedRequests posted;
  for (const auto& request : fake.Requests()) posted.emplace_back(request.Field("API"), request.Field("XML"));
  return posted;
}

// A new component for the floor, set to post to the fake. It is made before the floor is timed and destroyed after,
// as the window's control is made when the window opens and goes with it.
std::unique_ptr<gantry::PostalBase> NewComponent(const gantry::testsupport::FakeWebTools& fake) {
  auto postal = std::make_unique<gantry::PostalBase>();
  (void)postal->ResetComponent();
  postal->SetCodePage(gantry::kCodePageUtf8);
  postal->Credentials().USPSServer = fake.ServerUrl();
  return postal;
}

// The floor of one calculation: its requests posted through the postal request path of a new component (so over a
// new connection), each answer read into the component's answer reader. Empty when every request succeeded.
std::string PostAlone(gantry::PostalBase& postal, const PostedRequests& requests) {
  for (const auto& [api, xml] : requests) {
    if (postal.PostWebToolsRequest(xml, api) != 0) return api + ": " + postal.LastErrorText();
  }
  return {};
}

void TypePackage(const WindowHarness& h) {
  h.Type(QStringLiteral("90210"), QStringLiteral("10017"), QStringLiteral("2"), QStringLiteral("0"));
}

void Calculate(const WindowHarness& h) {
  TypePackage(h);
  h.window->cmdCalculatePostage_Click();
}

// Empty when the run filled the grid with days and reported nothing, else what went wrong.
std::string CheckRun(const WindowHarness& h) {
  if (!h.sinks.dialogs.Messages().empty()) return h.sinks.dialogs.Texts().join(u'|').toStdString();
  if (h.Grid()->RowCount() != kGridRows) return "grid rows: " + std::to_string(h.Grid()->RowCount());
  for (int row = 0; row < h.Grid()->RowCount(); ++row) {
    const QString days = h.Grid()->CellText(row, QStringLiteral("Days"));
    if (days.isEmpty() || days == QStringLiteral("n/a")) return "no days in row " + std::to_string(row);
  }
  return {};
}

bool SetUp(benchmark::State& state, const MolvaneSandbox& sandbox) {
  if (!sandbox.Problem().isEmpty()) {
    state.SkipWithError(sandbox.Problem().toStdString().c_str());
    return false;
  }
  return true;
}

void ReportCounts(benchmark::State& state, const gantry::testsupport::FakeWebTools& fake, double runs) {
  state.counters["requests_per_run"] = static_cast<double>(fake.RequestCount()) / runs;
  state.counters["connections"] = static_cast<double>(fake.ConnectionCount());
  state.counters["handshakes"] = static_cast<double>(fake.HandshakeCount());
}

// Calculations repeated in one window: the control keeps its connection to the service between runs.
void BM_FerrolinCalculationSameWindow(benchmark::State& state) {
  MolvaneSandbox sandbox;
  if (!SetUp(state, sandbox)) return;
  AnswerEveryRequest(sandbox.fake);
  auto h = NewWindow(sandbox);
  if (!h) return state.SkipWithError("cannot write the Web Tools settings");
  Calculate(*h);  // the first run opens the connection
  if (const std::string problem = CheckRun(*h); !problem.empty()) return state.SkipWithError(problem.c_str());
  sandbox.fake.ClearRecords();
  for (auto _ : state) {
    Calculate(*h);
    if (!h->sinks.dialogs.Messages().empty()) return state.SkipWithError(CheckRun(*h).c_str());
  }
  if (const std::string problem = CheckRun(*h); !problem.empty()) return state.SkipWithError(problem.c_str());
  ReportCounts(state, sandbox.fake, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FerrolinCalculationSameWindow)->Unit(benchmark::kMillisecond);

// The first calculation of a newly opened window: a new control, so the run also makes its TLS connection.
// Opening the window and typing the package are not timed: the calculation runs from the click. Each run must use
// one connection for all its requests. While the window is open,
// untimed, the floor posts the run's requests alone; "vs_floor" is the calculation's time over the floor's. The two
// take turns at going first after the window opens, so neither always meets the after-effects of opening it (new
// widgets, freshly written settings files) on its first post.
void BM_FerrolinCalculationNewWindow(benchmark::State& state) {
  MolvaneSandbox sandbox;
  if (!SetUp(state, sandbox)) return;
  AnswerEveryRequest(sandbox.fake);
  PostedRequests requests;
  Clock::duration calculation{};
  Clock::duration floor{};
  bool floorFirst = false;
  // Posts the floor once and adds its time; empty, or what went wrong.
  const auto postFloor = [&]() -> std::string {
    const std::unique_ptr<gantry::PostalBase> postal = NewComponent(sandbox.fake);
    sandbox.fake.ClearRecords();
    const Clock::time_point start = Clock::now();
    if (std::string problem = PostAlone(*postal, requests); !problem.empty()) return problem;
    floor += Clock::now() - start;
    if (sandbox.fake.ConnectionCount() != 1) return "the floor used more than one connection";
    return {};
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto h = NewWindow(sandbox);
    if (!h) return state.SkipWithError("cannot write the Web Tools settings");
    TypePackage(*h);
    if (floorFirst) {
      if (const std::string problem = postFloor(); !problem.empty()) return state.SkipWithError(problem.c_str());
    }
    sandbox.fake.ClearRecords();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    h->window->cmdCalculatePostage_Click();
    calculation += Clock::now() - start;
    state.PauseTiming();
    if (const std::string problem = CheckRun(*h); !problem.empty()) return state.SkipWithError(problem.c_str());
    if (sandbox.fake.RequestCount() != kRequestsPerRun) return state.SkipWithError("unexpected request count");
    if (sandbox.fake.ConnectionCount() != 1) return state.SkipWithError("a run used more than one connection");
    if (requests.empty()) requests = Posted(sandbox.fake);
    if (!floorFirst) {
      if (const std::string problem = postFloor(); !problem.empty()) return state.SkipWithError(problem.c_str());
    }
    h.reset();
    floorFirst = !floorFirst;
    state.ResumeTiming();
  }
  state.counters["requests_per_run"] = static_cast<double>(kRequestsPerRun);
  state.counters["connections_per_run"] = 1;
  // Every run posted the floor once.
  if (state.iterations() > 0 && floor.count() > 0) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floor).count() / runs;
    state.counters["vs_floor"] = std::chrono::duration<double>(calculation) / std::chrono::duration<double>(floor);
  }
}
BENCHMARK(BM_FerrolinCalculationNewWindow)->Unit(benchmark::kMillisecond);

// The floor alone: one calculation's requests, captured once, posted through the postal request path of a new
// component, so over a new connection, per run.
void BM_CalculationRequestsAlone(benchmark::State& state) {
  MolvaneSandbox sandbox;
  if (!SetUp(state, sandbox)) return;
  AnswerEveryRequest(sandbox.fake);
  PostedRequests requests;
  {
    auto h = NewWindow(sandbox);
    if (!h) return state.SkipWithError("cannot write the Web Tools settings");
    Calculate(*h);
    if (const std::string problem = CheckRun(*h); !problem.empty()) return state.SkipWithError(problem.c_str());
    requests = Posted(sandbox.fake);
  }
  if (requests.size() != kRequestsPerRun) return state.SkipWithError("unexpected request count");
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<gantry::PostalBase> postal = NewComponent(sandbox.fake);
    state.ResumeTiming();
    if (const std::string problem = PostAlone(*postal, requests); !problem.empty()) {
      return state.SkipWithError(problem.c_str());
    }
    state.PauseTiming();
    postal.reset();
    state.ResumeTiming();
  }
  state.counters["requests_per_run"] = static_cast<double>(requests.size());
}
BENCHMARK(BM_CalculationRequestsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// The process's one QApplication (offscreen unless the caller chose a platform) lives in main, so it is gone before
// the exit handlers destroy Qt's own globals.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  {
    QApplication app(argc, argv);
    gantry::ProgramInfo::Init(QStringLiteral("Ferrolin"));
    gantry::RatesWindowBase::InstallEventPump();
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
