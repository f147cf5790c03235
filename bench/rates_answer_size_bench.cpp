// GetRates' answers at the sizes that matter for memory and time, over loopback from the local fake: 25 packages
// (the most a request carries) of 32,767 tiny services each, domestic and international, refused as more services
// than a list holds; the largest answers taken, 32,767 services in all with as many elements and as much text as fit
// in the 16 MiB transfer limit; one service whose MailService holds a long group of <sup> tags followed by a longer
// run of them, in answers of 1, 4 and 16 MiB; and 16 MiB of tiny elements, far more than an answer may hold, hidden
// behind "<!--" and refused by the parse's memory bound, alone and while a thread of the host program keeps setting
// allocation functions of its own in the shared pugixml (host_blocks: the blocks those handed out). The counter
// peak_rss_mb is the process's peak resident memory so far: run one benchmark alone with --benchmark_filter for its
// own peak. The counter code is the request's result (0, or 530 for an answer refused as too many services or as too
// large; the label gives its text).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "gantry/CodePage.h"
#include "molvane/IntlRateV2.h"
#include "molvane/RateV4Request.h"
#include "molvane/RatesComponent.h"
#include "testsupport/FakeWebTools.h"
#include "testsupport/HidingAnswers.h"
#include "testsupport/HostParser.h"

namespace {

using gantry::RatesComponent;
using gantry::testsupport::FakeWebTools;

constexpr std::size_t kTransferLimit = 16u * 1024u * 1024u;
constexpr std::int32_t kPackages = 25;
constexpr int kListEntries = 32767;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

std::string Times(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text.append(piece);
  return text;
}

// Sends a request of `packages` packages to the fake answering `answer` (domestic unless `api` is "IntlRateV2").
void GetRates(benchmark::State& state, std::string_view api, std::int32_t packages, std::string answer) {
  const double answerMb = static_cast<double>(answer.size()) / (1024.0 * 1024.0);
  FakeWebTools::TrustTestCa();
  FakeWebTools fake;
  fake.Answer(std::string(api), std::move(answer));
  RatesComponent rates;
  rates.SetCodePage(gantry::kCodePageUtf8);
  rates.Credentials().USPSUserId = "BENCH";
  rates.Credentials().USPSServer = fake.ServerUrl();
  rates.SetTimeout(0);
  rates.SetMultipleRates(packages > 1);
  if (packages > 1 && rates.SetPackageCount(packages) != 0) state.SkipWithError("cannot set the packages");
  for (std::int32_t i = 0; i < packages; ++i) {
    rates.SetServicePackageIndex(i);
    (void)rates.SetSenderZipCode("27703");
    (void)rates.SetRecipientZipCode("45342");
    rates.PackageAt(i)->PackageWeight = "1 lbs 0 oz";
  }
  rates.SetServicePackageIndex(0);
  int code = 0;
  for (auto _ : state) {
    code = api == "IntlRateV2" ? gantry::RequestIntlRateV2(rates) : gantry::RequestRateV4(rates);
    if (code != 0 && code != 530) state.SkipWithError(rates.LastErrorText().c_str());
  }
  std::int64_t services = 0;
  for (std::int32_t i = 0; i < rates.PackageServiceLists().Count(); ++i) services += rates.ServiceListAt(i).Count();
  if (code != 0) state.SetLabel(rates.LastErrorText());
  state.counters["answer_mb"] = answerMb;
  state.counters["code"] = code;
  state.counters["services"] = static_cast<double>(services);
  state.counters["peak_rss_mb"] = PeakRssMb();
}

// 25 packages of 32,767 tiny services each.
void BM_RateV4TinyServicesIn25Packages(benchmark::State& state) {
  const std::string package = "<Package ID=\"0\">" + Times("<Postage/>", kListEntries) + "</Package>";
  GetRates(state, "RateV4", kPackages, "<RateV4Response>" + Times(package, kPackages) + "</RateV4Response>");
}
BENCHMARK(BM_RateV4TinyServicesIn25Packages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IntlRateV2TinyServicesIn25Packages(benchmark::State& state) {
  const std::string package = "<Package ID=\"0\">" + Times("<Service/>", kListEntries) + "</Package>";
  GetRates(state, "IntlRateV2", kPackages,
           "<IntlRateV2Response>" + Times(package, kPackages) + "</IntlRateV2Response>");
}
BENCHMARK(BM_IntlRateV2TinyServicesIn25Packages)->Unit(benchmark::kMillisecond)->Iterations(1);

// 32,767 services in all over 25 packages, each service with the elements it reads, empty elements beside them up to
// nearly the most elements an answer may hold, and a description long enough to fill the 16 MiB transfer limit.
// Each service takes 31 elements: itself, its fields, its description and `fillers` empty ones.
std::string LargestAnswer(std::string_view root, std::string_view head, std::string_view fields,
                          std::string_view descriptionElement, std::size_t fillerCount) {
  const std::string fillers = Times("<x/>", fillerCount);
  const std::string open = "<" + std::string(descriptionElement) + ">";
  const std::string close = "</" + std::string(descriptionElement) + ">";
  const std::string shell = std::string(head) + std::string(fields) + fillers + open + close + "</" +
                            std::string(head.substr(1, head.find_first_of(" >") - 1)) + ">";
  const std::size_t markup = kListEntries * shell.size() + kPackages * 64 + 2 * root.size() + 5;
  const std::string description((kTransferLimit - markup) / kListEntries, 'd');
  const std::string service = std::string(head) + std::string(fields) + fillers + open + description + close + "</" +
                              std::string(head.substr(1, head.find_first_of(" >") - 1)) + ">";
  std::string answer = "<" + std::string(root) + ">";
  for (std::int32_t k = 0; k < kPackages; ++k) {
    const int count = kListEntries / kPackages + (k < kListEntries % kPackages ? 1 : 0);
    answer += "<Package ID=\"" + std::to_string(k) + "\">" + Times(service, static_cast<std::size_t>(count)) +
              "</Package>";
  }
  return answer + "</" + std::string(root) + ">";
}

void BM_RateV4LargestAnswerTaken(benchmark::State& state) {
  GetRates(state, "RateV4", kPackages,
           LargestAnswer("RateV4Response", "<Postage CLASSID=\"1\">",
                         "<Rate>1.00</Rate><CommercialRate>0.50</CommercialRate>", "MailService", 27));
}
BENCHMARK(BM_RateV4LargestAnswerTaken)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IntlRateV2LargestAnswerTaken(benchmark::State& state) {
  GetRates(state, "IntlRateV2", kPackages,
           LargestAnswer("IntlRateV2Response", "<Service ID=\"1\">",
                         "<Postage>1.00</Postage><SvcCommitments>c</SvcCommitments><MaxDimensions>m</MaxDimensions>"
                         "<MaxWeight>w</MaxWeight><MailType>t</MailType><Insurance>i</Insurance>"
                         "<InsComment>k</InsComment><ParcelIndemnityCoverage>p</ParcelIndemnityCoverage>"
                         "<CommercialPostage>0.50</CommercialPostage>",
                         "SvcDescription", 20));
}
BENCHMARK(BM_IntlRateV2LargestAnswerTaken)->Unit(benchmark::kMillisecond)->Iterations(1);

// One service whose MailService (in a CDATA section, so its tags take no more bytes than they read as) is a group of
// n <sup> tags closed once, then 3n more <sup> tags: each of those starts a near copy of the group, as long as it.
void SupGroup(benchmark::State& state, std::size_t answerBytes) {
  constexpr std::string_view kOpen = "<sup>";
  constexpr std::string_view kClose = "</sup>";
  const std::string head = "<RateV4Response><Package ID=\"0\"><Postage CLASSID=\"1\"><MailService><![CDATA[";
  const std::string tail = "]]></MailService><Rate>1.00</Rate></Postage></Package></RateV4Response>";
  const std::size_t n = (answerBytes - head.size() - tail.size() - kClose.size()) / (4 * kOpen.size());
  GetRates(state, "RateV4", 1, head + Times(kOpen, n) + std::string(kClose) + Times(kOpen, 3 * n) + tail);
}

void BM_RateV4SupGroup1MiB(benchmark::State& state) { SupGroup(state, 1u << 20); }
void BM_RateV4SupGroup4MiB(benchmark::State& state) { SupGroup(state, 4u << 20); }
void BM_RateV4SupGroup16MiB(benchmark::State& state) { SupGroup(state, kTransferLimit); }
BENCHMARK(BM_RateV4SupGroup1MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RateV4SupGroup4MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RateV4SupGroup16MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// Tiny elements filling the transfer limit, hidden behind "<!--" in a processing instruction (the other forms take
// the parse the same memory).
std::string HiddenFlood() {
  constexpr std::size_t kMarkupBytes = 256;  // more than the answer holds besides its elements
  return gantry::testsupport::HidingAnswer(gantry::testsupport::HidingForm::ProcessingInstruction, "RateV4Response",
                                           "Package", "0", (kTransferLimit - kMarkupBytes) / 4);
}

void BM_RateV4HiddenFlood(benchmark::State& state) { GetRates(state, "RateV4", 1, HiddenFlood()); }
BENCHMARK(BM_RateV4HiddenFlood)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RateV4HiddenFloodWhileTheHostSetsItsParserFunctions(benchmark::State& state) {
  const gantry::testsupport::HostSettingItsParserFunctions host;
  GetRates(state, "RateV4", 1, HiddenFlood());
  state.counters["host_blocks"] = static_cast<double>(gantry::testsupport::HostAllocator::Read().handedOut);
}
BENCHMARK(BM_RateV4HiddenFloodWhileTheHostSetsItsParserFunctions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
