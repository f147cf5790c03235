// Feeds arbitrary bytes to the IntlRateV2 answer reader as GetRates does after its transfer: the body taken and
// parsed, a root Error refused, the root and the service counts checked, then every package's notes and services
// read over the results of a sound answer read first. A refused answer must leave every result as it was.
// Input: a selector byte (code page, MultipleRates, PackageCount), then the answer.
#include <cstddef>
#include <cstdint>

#include "AnswerFuzzing.h"
#include "RatesFuzzing.h"
#include "molvane/IntlRateV2.h"

namespace {

constexpr const char* kPreviousAnswer =
    "<IntlRateV2Response><Package ID=\"0\"><Prohibitions>Coins</Prohibitions><Restrictions>R</Restrictions>"
    "<Observations>O</Observations><CustomsForms>C</CustomsForms><ExpressMail>E</ExpressMail>"
    "<AreasServed>All</AreasServed><Service ID=\"2\"><Pounds>2</Pounds><Postage>60.00</Postage>"
    "<CommercialPostage>55.00</CommercialPostage><SvcCommitments>6 - 10 business days</SvcCommitments>"
    "<SvcDescription>Priority Mail International&amp;lt;sup&amp;gt;&amp;#174;&amp;lt;/sup&amp;gt;</SvcDescription>"
    "<MaxDimensions>Max. length 79\"</MaxDimensions><MaxWeight>66</MaxWeight></Service>"
    "<Service ID=\"1\"><Postage>90.00</Postage></Service></Package></IntlRateV2Response>";

int Read(gantry::RatesComponent& rates, std::string body) {
  if (const int rc = rates.TakeAnswer(std::move(body)); rc != 0) return rc;
  return gantry::ReadIntlRateV2Answer(rates);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gantry::fuzzing;
  const auto toCanada = [](gantry::RatesComponent& rates) { Require(rates.SetRecipientCountryCode("Canada") == 0); };
  return FuzzRatesAnswer(data, size, kPreviousAnswer, toCanada, Read);
}
