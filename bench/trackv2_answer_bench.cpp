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
#include <utility>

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

// The start of a TrackV2 answer up to its events, and its end after them. Each answer is built in one string and
// handed to the fake, so that the benchmark holds no copies of its own beside the fake's and the request path's.
std::string Head(std::string_view prolog = {}, std::string_view trackInfoId = "B") {
  return std::string(prolog) + "<TrackResponse><TrackInfo ID=\"" + std::string(trackInfoId) + "\">";
}
constexpr std::string_view kTail = "</TrackInfo></TrackResponse>";

void Track(benchmark::State& state, std::string answer, int expected) {
  const double answerMb = static_cast<double>(answer.size()) / (1024.0 * 1024.0);
  FakeWebTools::TrustTestCa();
  FakeWebTools fake;
  fake.Answer("TrackV2", std::move(answer));
  TrackingComponent tracking;
  (void)tracking.TrackingReset();
  tracking.Credentials().USPSServer = fake.ServerUrl();
  for (auto _ : state) {
    if (tracking.RequestTrackV2("B") != expected) state.SkipWithError(tracking.LastErrorText().c_str());
  }
  state.counters["answer_mb"] = answerMb;
  state.counters["events"] = tracking.TrackEventCount();
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_TrackLargestAnswerTaken(benchmark::State& state) {
  std::string answer = Head();
  for (int i = 0; i < gantry::kMaxAnswerEntries; ++i) {
    answer += "<TrackDetail><EventTime>9:24 pm</EventTime><EventDate>May 21, 2001</EventDate><Event>ENROUTE</Event>"
              "<EventCity>DES MOINES</EventCity><EventState>IA</EventState><EventZIPCode>50395</EventZIPCode>"
              "<EventCountry/><FirmName/><Name>A</Name><AuthorizedAgent/></TrackDetail>";
  }
  answer += kTail;
  Track(state, std::move(answer), 0);
}
BENCHMARK(BM_TrackLargestAnswerTaken)->Unit(benchmark::kMillisecond);

// The answer within the transfer limit that costs the parse the most: as many elements as an answer may hold, an
// attribute on every third (near all the parse's memory holds besides), each with a text, filling 16 MiB. It is
// parsed whole and then refused as too many events.
void BM_TrackMostElementsParsed(benchmark::State& state) {
  std::string answer = Head();
  const std::size_t children = static_cast<std::size_t>(gantry::kMaxAnswerElements) - 2;
  const std::size_t markup = answer.size() + kTail.size() + children * std::string_view("<a></a>").size() +
                             (children + 2) / 3 * std::string_view(" b=\"1\"").size();
  const std::string text((kTransferLimit - markup) / children, 'x');
  for (std::size_t n = 0; n < children; ++n) {
    answer += n % 3 == 0 ? "<a b=\"1\">" : "<a>";
    answer += text;
    answer += "</a>";
  }
  answer += kTail;
  Track(state, std::move(answer), gantry::kErrTooManyEntries);
}
BENCHMARK(BM_TrackMostElementsParsed)->Unit(benchmark::kMillisecond);

// 16 MiB of tiny children, plainly and behind markup that holds "<!--" where no comment starts: in a processing
// instruction, in a DOCTYPE entity value, in an attribute value. A comment at the end closes what a reading of the
// text that took "<!--" for a comment would skip. Each is refused by the parse's own bound.
void TrackTinyEvents(benchmark::State& state, std::string_view prolog, std::string_view trackInfoId,
                     std::string_view beforeTail) {
  std::string answer = Head(prolog, trackInfoId);
  for (std::size_t n = (kTransferLimit - answer.size() - beforeTail.size() - kTail.size()) / 4; n > 0; --n) {
    answer += "<a/>";
  }
  answer += beforeTail;
  answer += kTail;
  Track(state, std::move(answer), gantry::kErrTooManyEntries);
}

void BM_TrackSixteenMiBOfTinyEvents(benchmark::State& state) { TrackTinyEvents(state, "", "B", ""); }
BENCHMARK(BM_TrackSixteenMiBOfTinyEvents)->Unit(benchmark::kMillisecond);

void BM_TrackFloodHiddenByInstruction(benchmark::State& state) {
  TrackTinyEvents(state, "<?x ><!--?>", "B", "<!---->");
}
BENCHMARK(BM_TrackFloodHiddenByInstruction)->Unit(benchmark::kMillisecond);

void BM_TrackFloodHiddenByEntityValue(benchmark::State& state) {
  TrackTinyEvents(state, "<!DOCTYPE TrackResponse [<!ENTITY e \"><!--\">]>", "B", "<!---->");
}
BENCHMARK(BM_TrackFloodHiddenByEntityValue)->Unit(benchmark::kMillisecond);

void BM_TrackFloodHiddenByAttributeValue(benchmark::State& state) { TrackTinyEvents(state, "", "<!--", "<!---->"); }
BENCHMARK(BM_TrackFloodHiddenByAttributeValue)->Unit(benchmark::kMillisecond);

}  // namespace
