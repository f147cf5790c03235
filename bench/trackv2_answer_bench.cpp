// TrackShipment's answers at the sizes that matter for memory, over loopback from the local fake: the largest
// answer the event list takes (32,767 detail events), the answer within the 16 MiB transfer limit whose parse
// costs the most (as many elements as an answer may hold, with attributes), and 16 MiB of tiny children (4 million
// elements), plainly and behind markup that hides them from a count of the text, each refused when its parse
// reaches the memory of the most elements an answer may hold. The counter peak_rss_mb is the process's peak resident
// memory so far (the benchmarks run in the order below; run one alone with --benchmark_filter for its own peak).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <string_view>

#include "pindrel/TrackingComponent.h"
#include "postal/AnswerChecks.h"
#include "testsupport/FakeWebTools.h"

namespace {

using gantry::TrackingComponent;
using gantry::testsupport::FakeWebTools;

constexpr std::size_t kTransferLimit = 16u * 1024u * 1024u;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

std::string Answer(const std::string& events) {
  return "<TrackResponse><TrackInfo ID=\"B\">" + events + "</TrackInfo></TrackResponse>";
}

void Track(benchmark::State& state, const std::string& answer, int expected) {
  FakeWebTools::TrustTestCa();
  FakeWebTools fake;
  fake.Answer("TrackV2", answer);
  TrackingComponent tracking;
  (void)tracking.TrackingReset();
  tracking.Credentials().USPSServer = fake.ServerUrl();
  for (auto _ : state) {
    if (tracking.RequestTrackV2("B") != expected) state.SkipWithError(tracking.LastErrorText().c_str());
  }
  state.counters["answer_mb"] = static_cast<double>(answer.size()) / (1024.0 * 1024.0);
  state.counters["events"] = tracking.TrackEventCount();
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_TrackLargestAnswerTaken(benchmark::State& state) {
  std::string events;
  for (int i = 0; i < gantry::kMaxAnswerEntries; ++i) {
    events += "<TrackDetail><EventTime>9:24 pm</EventTime><EventDate>May 21, 2001</EventDate><Event>ENROUTE</Event>"
              "<EventCity>DES MOINES</EventCity><EventState>IA</EventState><EventZIPCode>50395</EventZIPCode>"
              "<EventCountry/><FirmName/><Name>A</Name><AuthorizedAgent/></TrackDetail>";
  }
  Track(state, Answer(events), 0);
}
BENCHMARK(BM_TrackLargestAnswerTaken)->Unit(benchmark::kMillisecond);

// The answer within the transfer limit that costs the parse the most: as many elements as an answer may hold, an
// attribute on every third (near all the parse's memory holds besides), each with a text, filling 16 MiB. It is
// parsed whole and then refused as too many events.
void BM_TrackMostElementsParsed(benchmark::State& state) {
  const std::string frame = Answer("");
  const std::size_t children = static_cast<std::size_t>(gantry::kMaxAnswerElements) - 2;
  const std::size_t markup = children * std::string_view("<a></a>").size() +
                             (children + 2) / 3 * std::string_view(" b=\"1\"").size();
  const std::string text((kTransferLimit - frame.size() - markup) / children, 'x');
  std::string events;
  for (std::size_t n = 0; n < children; ++n) events += (n % 3 == 0 ? "<a b=\"1\">" : "<a>") + text + "</a>";
  Track(state, Answer(events), gantry::kErrTooManyEntries);
}
BENCHMARK(BM_TrackMostElementsParsed)->Unit(benchmark::kMillisecond);

void BM_TrackSixteenMiBOfTinyEvents(benchmark::State& state) {
  const std::string frame = Answer("");
  const std::string events = [&] {
    std::string all;
    for (std::size_t n = (kTransferLimit - frame.size()) / 4; n > 0; --n) all += "<a/>";
    return all;
  }();
  Track(state, Answer(events), gantry::kErrTooManyEntries);
}
BENCHMARK(BM_TrackSixteenMiBOfTinyEvents)->Unit(benchmark::kMillisecond);

// 16 MiB of tiny children again, behind markup that holds "<!--" where no comment starts: in a processing
// instruction, in a DOCTYPE entity value, in an attribute value. A comment at the end closes what a reading of the
// text that took "<!--" for a comment would skip. Each is refused like the plain flood, by the parse's own bound.
void TrackHiddenFlood(benchmark::State& state, const std::string& prolog, const std::string& trackInfoId) {
  const std::string head = prolog + "<TrackResponse><TrackInfo ID=\"" + trackInfoId + "\">";
  const std::string tail = "<!---->" + std::string("</TrackInfo></TrackResponse>");
  std::string answer = head;
  for (std::size_t n = (kTransferLimit - head.size() - tail.size()) / 4; n > 0; --n) answer += "<a/>";
  answer += tail;
  Track(state, answer, gantry::kErrTooManyEntries);
}

void BM_TrackFloodHiddenByInstruction(benchmark::State& state) { TrackHiddenFlood(state, "<?x ><!--?>", "B"); }
BENCHMARK(BM_TrackFloodHiddenByInstruction)->Unit(benchmark::kMillisecond);

void BM_TrackFloodHiddenByEntityValue(benchmark::State& state) {
  TrackHiddenFlood(state, "<!DOCTYPE TrackResponse [<!ENTITY e \"><!--\">]>", "B");
}
BENCHMARK(BM_TrackFloodHiddenByEntityValue)->Unit(benchmark::kMillisecond);

void BM_TrackFloodHiddenByAttributeValue(benchmark::State& state) { TrackHiddenFlood(state, "", "<!--"); }
BENCHMARK(BM_TrackFloodHiddenByAttributeValue)->Unit(benchmark::kMillisecond);

}  // namespace
