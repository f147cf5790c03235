// The debug log's password mask on the largest answer a request takes (16 MiB), as the request path formats one
// entry: a document with a PASSWORD attribute, a URL password and a proxy password, so a few passwords in their
// spellings. "Xml" is an XML answer with an error page's echo of the form body now and then; "FormBody" is an
// answer that is all form-encoded body, dense with escapes; "References" is all character references.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gantry/DebugLogMask.h"
#include "gantry/FormPostClient.h"

namespace {

constexpr std::size_t kAnswerBytes = 16u * 1024u * 1024u;
constexpr std::string_view kPassword = "Zq7&x \"Yv\" s\xC3\xBC+%";
constexpr std::string_view kDocument =
    "<RateV4Request USERID=\"TESTUSER\" PASSWORD=\"Zq7&amp;x &quot;Yv&quot; s&#252;+%\"><Revision>2</Revision>"
    "<Package ID=\"0\"><Service>PRIORITY</Service><ZipOrigination>20008</ZipOrigination>"
    "<ZipDestination>10022</ZipDestination><Pounds>2</Pounds><Ounces>3</Ounces></Package></RateV4Request>";
constexpr std::string_view kAnswerPiece =
    "<Package ID=\"0\"><ZipOrigination>20008</ZipOrigination><ZipDestination>10022</ZipDestination>"
    "<Pounds>2</Pounds><Ounces>3</Ounces><Zone>3</Zone><Postage CLASSID=\"1\"><MailService>Priority Mail "
    "2-Day&amp;lt;sup&amp;gt;&amp;#8482;&amp;lt;/sup&amp;gt;</MailService><Rate>8.70</Rate></Postage>"
    "<Postage CLASSID=\"22\"><MailService>Priority Mail 2-Day&amp;lt;sup&amp;gt;&amp;#8482;&amp;lt;/sup&amp;gt; "
    "Large Flat Rate Box</MailService><Rate>22.45</Rate></Postage></Package>\r\n";

std::string DecimalReferences(std::string_view text) {
  std::string out;
  for (const char c : text) out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
  return out;
}

// `piece` repeated up to the answer's size, with `echo` after every 256 KiB.
std::string Answer(std::string_view piece, std::string_view echo) {
  std::string answer;
  answer.reserve(kAnswerBytes + 4096);
  std::size_t nextEcho = 256 * 1024;
  while (answer.size() < kAnswerBytes) {
    answer += piece;
    if (answer.size() >= nextEcho) {
      answer += echo;
      nextEcho += 256 * 1024;
    }
  }
  answer.resize(kAnswerBytes);
  return answer;
}

void Format(benchmark::State& state, const std::string& answer) {
  const std::vector<std::pair<std::string, std::string>> fields = {{"API", "RateV4"},
                                                                    {"XML", std::string(kDocument)}};
  gantry::ConnectionSettings settings;
  settings.proxyServer = "127.0.0.1";
  settings.proxyUser = "proxyuser";
  settings.proxyPassword = "proxy-s3cret";
  gantry::DebugLogRecord record;
  record.url = "https://127.0.0.1/ShippingAPI.dll";
  record.urlUser = "urluser";
  record.urlPassword = "url-s3cret";
  record.settings = &settings;
  record.fields = &fields;
  record.code = 400;
  record.errorText = "Bad request";
  record.answer = answer;
  for (auto _ : state) {
    std::string entry = gantry::FormatDebugLogEntry(record);
    if (entry.find("Zq7") != std::string::npos) state.SkipWithError("a password reached the entry");
    benchmark::DoNotOptimize(entry);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(answer.size()));
}

void BM_MaskXml(benchmark::State& state) {
  const std::string echo = "<pre>API=RateV4&XML=" + gantry::FormPostClient::FormEncode(kDocument) + "</pre>" +
                           std::string(kPassword);
  Format(state, Answer(kAnswerPiece, echo));
}

void BM_MaskFormBody(benchmark::State& state) {
  const std::string body = "API=RateV4&XML=" + gantry::FormPostClient::FormEncode(std::string(kAnswerPiece));
  Format(state, Answer(body, gantry::FormPostClient::FormEncode(kDocument)));
}

void BM_MaskReferences(benchmark::State& state) {
  Format(state, Answer(DecimalReferences(kAnswerPiece), DecimalReferences(kPassword)));
}

BENCHMARK(BM_MaskXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskFormBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskReferences)->Unit(benchmark::kMillisecond);

}  // namespace
