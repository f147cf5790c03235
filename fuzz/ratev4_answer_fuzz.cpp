// Feeds arbitrary bytes to the RateV4 answer reader as GetRates does after its transfer: the body taken and
// parsed, a root Error refused, the root and the list sizes checked, then every package read. A sound answer is
// read first, so the reader also meets the records a previous answer left. A refused answer must leave every
// result as it was. Input: a selector byte (code page, MultipleRates, PackageCount), then the answer.
#include <cstddef>
#include <cstdint>

#include "AnswerFuzzing.h"
#include "RatesFuzzing.h"
#include "molvane/RateV4Request.h"

namespace {

constexpr const char* kPreviousAnswer =
    "<RateV4Response><Package ID=\"0\"><ZipOrigination>90210</ZipOrigination><ZipDestination>10017-1234"
    "</ZipDestination><Pounds>1</Pounds><Ounces>2</Ounces><Machinable>TRUE</Machinable><Zone>8</Zone>"
    "<Restriction><Restrictions>A</Restrictions><Restrictions>B</Restrictions></Restriction>"
    "<Postage CLASSID=\"1\"><MailService>Priority Mail&amp;lt;sup&amp;gt;&amp;#174;&amp;lt;/sup&amp;gt;"
    "</MailService><Rate>7.00</Rate><CommercialRate>6.50</CommercialRate></Postage>"
    "<Postage CLASSID=\"3\"><MailService>Express</MailService><Rate>26.35</Rate></Postage></Package>"
    "<Package ID=\"1\"><Postage CLASSID=\"0\"><MailService>First</MailService></Postage></Package>"
    "</RateV4Response>";

int Read(gantry::RatesComponent& rates, std::string body) {
  if (const int rc = rates.TakeAnswer(std::move(body)); rc != 0) return rc;
  return gantry::ReadRateV4Answer(rates);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gantry::fuzzing;
  return FuzzRatesAnswer(data, size, kPreviousAnswer, [](gantry::RatesComponent&) {}, Read);
}
