// One full Ferrolin calculation with shipping times, through the real frmRates window (offscreen) and the real
// rates control registered in a temporary store, against the local HTTPS fake on loopback: the domestic RateV4
// for 90210 -> 10017 at 2 lbs, then a RateV4 and a delivery-time request per mail class of the answer.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "helpers/MolvaneSandbox.h"
#include "helpers/WindowHarness.h"
#include "support/ProgramInfo.h"

namespace {

using gantry::testing::MolvaneSandbox;
using gantry::testing::WindowHarness;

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

// The process's one QApplication, offscreen unless the caller chose a platform.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "ferrolin_calculation_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app;
  if (app) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  app = std::make_unique<QApplication>(argc, argv);
  gantry::ProgramInfo::Init(QStringLiteral("Ferrolin"));
  gantry::RatesWindowBase::InstallEventPump();
}

std::unique_ptr<WindowHarness> NewWindow(const MolvaneSandbox& sandbox) {
  auto h = std::make_unique<WindowHarness>(sandbox.CreateControl());
  if (!sandbox.WriteSettings()) return nullptr;
  return h;
}

void Calculate(const WindowHarness& h) {
  h.Calculate(QStringLiteral("90210"), QStringLiteral("10017"), QStringLiteral("2"), QStringLiteral("0"));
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
  EnsureApplication();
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
// Opening the window is not timed; each run must use one connection for all its requests.
void BM_FerrolinCalculationNewWindow(benchmark::State& state) {
  EnsureApplication();
  MolvaneSandbox sandbox;
  if (!SetUp(state, sandbox)) return;
  AnswerEveryRequest(sandbox.fake);
  for (auto _ : state) {
    state.PauseTiming();
    auto h = NewWindow(sandbox);
    if (!h) return state.SkipWithError("cannot write the Web Tools settings");
    sandbox.fake.ClearRecords();
    state.ResumeTiming();
    Calculate(*h);
    state.PauseTiming();
    if (const std::string problem = CheckRun(*h); !problem.empty()) return state.SkipWithError(problem.c_str());
    if (sandbox.fake.RequestCount() != kRequestsPerRun) return state.SkipWithError("unexpected request count");
    if (sandbox.fake.ConnectionCount() != 1) return state.SkipWithError("a run used more than one connection");
    h.reset();
    state.ResumeTiming();
  }
  state.counters["requests_per_run"] = static_cast<double>(kRequestsPerRun);
  state.counters["connections_per_run"] = 1;
}
BENCHMARK(BM_FerrolinCalculationNewWindow)->Unit(benchmark::kMillisecond);

}  // namespace
