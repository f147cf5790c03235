// Reading RateV4 answers into the rates component, in-process: the 44-service answer, and 25 packages of it in
// one answer of about 330 KB, each against pugixml parsing the same bytes alone. The 25-package read should stay
// under 2 ms, and both reads within 2.5 times pugixml's parse (the counter "vs_pugixml").
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <time.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "gantry/CodePage.h"
#include "gantry/XmlReader.h"
#include "molvane/RateV4Answer.h"
#include "molvane/RatesAnswerRoot.h"
#include "molvane/RatesComponent.h"

namespace gantry {
namespace {

constexpr int kLargePackages = 25;

const std::string& ServicesAnswer() {
  static const std::string answer = [] {
    std::ifstream file(std::string(GANTRY_FIXTURES_DIR) + "/ratev4-online-2day-fees.xml", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().empty()) throw std::runtime_error("ratev4-online-2day-fees.xml is missing");
    return text.str();
  }();
  return answer;
}

// The 44-service package repeated, each copy with its own ID.
const std::string& LargeAnswer() {
  static const std::string answer = [] {
    const std::string& one = ServicesAnswer();
    const std::size_t begin = one.find("<Package ID=\"0\">");
    const std::size_t end = one.find("</Package>", begin) + std::string_view("</Package>").size();
    const std::string package = one.substr(begin, end - begin);
    std::string text = one.substr(0, begin);
    for (int i = 0; i < kLargePackages; ++i) {
      std::string copy = package;
      copy.replace(0, std::string_view("<Package ID=\"0\">").size(), "<Package ID=\"" + std::to_string(i) + "\">");
      text += copy;
      text += "\n  ";
    }
    text += one.substr(end);
    return text;
  }();
  return answer;
}

// What the domestic request does with an answer once it has arrived.
int ReadAnswer(RatesComponent& rates, const std::string& answer) {
  if (const int rc = rates.AnswerReader().Parse(answer); rc != 0) return rc;
  if (const int rc = CheckAnswerRoot(rates, "RateV4Response"); rc != 0) return rc;
  return ParseRateV4Response(rates);
}

// The CPU time of this thread in seconds: on a machine shared with other work, time spent waiting for a core counts
// neither for the reads nor for pugixml.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double PugixmlSecondsPerParse(const std::string& answer) {
  constexpr int kRuns = 200;
  const double start = ThreadSeconds();
  for (int i = 0; i < kRuns; ++i) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(answer.data(), answer.size()));
  }
  return (ThreadSeconds() - start) / kRuns;
}

void ReadIntoComponent(benchmark::State& state, const std::string& answer, int packages) {
  const double pugixmlSeconds = PugixmlSecondsPerParse(answer);
  RatesComponent rates;
  rates.SetCodePage(kCodePageUtf8);
  rates.SetMultipleRates(packages > 1);
  if (packages > 1 && rates.SetPackageCount(packages) != 0) state.SkipWithError("cannot set the packages");
  const double start = ThreadSeconds();
  for (auto _ : state) {
    if (ReadAnswer(rates, answer) != 0) {
      state.SkipWithError(rates.LastErrorText().c_str());
      break;
    }
  }
  const double seconds = ThreadSeconds() - start;
  if (rates.PackageServiceLists().Count() != packages || rates.GetServiceCount() != 44) {
    state.SkipWithError("the answer was not read whole");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
  // CPU time per read over pugixml's CPU time per parse of the same bytes (default options, measured just before).
  if (state.iterations() > 0) {
    state.counters["pugixml_us"] = pugixmlSeconds * 1e6;
    state.counters["vs_pugixml"] = seconds / static_cast<double>(state.iterations()) / pugixmlSeconds;
  }
}

void PugixmlParse(benchmark::State& state, const std::string& answer) {
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(answer.data(), answer.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

// The platform reader's parse alone, the first step of every read.
void ReaderParse(benchmark::State& state, const std::string& answer) {
  XmlReader reader(kCodePageUtf8);
  for (auto _ : state) benchmark::DoNotOptimize(reader.Parse(answer));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

// The reading alone, from an answer parsed once.
void BM_RateV4ReadOnly25Packages(benchmark::State& state) {
  RatesComponent rates;
  rates.SetCodePage(kCodePageUtf8);
  rates.SetMultipleRates(true);
  if (rates.SetPackageCount(kLargePackages) != 0 || rates.AnswerReader().Parse(LargeAnswer()) != 0) {
    state.SkipWithError("cannot prepare the answer");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ParseRateV4Response(rates));
}

void BM_RateV4Read44Services(benchmark::State& state) { ReadIntoComponent(state, ServicesAnswer(), 1); }
void BM_RateV4Read25Packages(benchmark::State& state) { ReadIntoComponent(state, LargeAnswer(), kLargePackages); }
void BM_PugixmlParse44Services(benchmark::State& state) { PugixmlParse(state, ServicesAnswer()); }
void BM_PugixmlParse25Packages(benchmark::State& state) { PugixmlParse(state, LargeAnswer()); }

void BM_ReaderParse25Packages(benchmark::State& state) { ReaderParse(state, LargeAnswer()); }

BENCHMARK(BM_RateV4Read44Services)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParse44Services)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RateV4Read25Packages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParse25Packages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderParse25Packages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RateV4ReadOnly25Packages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gantry
