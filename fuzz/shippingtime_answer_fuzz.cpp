// Feeds arbitrary bytes to the three shipping-time answer readers (PriorityMail, ExpressMailCommitment,
// StandardB) as GetShippingTime does after its transfer: the body taken and parsed, a root Error refused, any root
// but the asked API's answer refused, then the echoed ZIP codes and the days read. Input: a selector byte (bits
// 0-1 code page, bits 2-3 the mail class and so the answer form), then the answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AnswerFuzzing.h"
#include "molvane/RatesCodes.h"
#include "molvane/RatesComponent.h"
#include "postal/AnswerReads.h"

namespace {

// Priority Mail, Express Mail, and two classes that ask StandardB.
constexpr std::int32_t kServices[] = {gantry::stUSPSPriority, gantry::stUSPSExpress, gantry::stUSPSOnline, 0};
// The answer root of each of those classes' APIs.
constexpr std::string_view kAnswerRoots[] = {"PriorityMailResponse", "ExpressMailCommitmentResponse",
                                             "StandardBResponse", "StandardBResponse"};

void TouchAddress(const gantry::AddressRecord& address) {
  using gantry::fuzzing::Touch;
  Touch(address.Zip);
  Touch(address.Zip5);
  Touch(address.Zip4);
  Touch(address.Country);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gantry::fuzzing;
  AnswerInput input = SplitInput(data, size);
  gantry::RatesComponent rates;
  rates.SetCodePage(CodePageOf(input.selector));
  const std::int32_t service = kServices[(input.selector >> 2) & 3];
  Require(rates.SetRequestedService(service) == 0);
  Require(rates.SetSenderZipCode("20008") == 0 && rates.SetRecipientZipCode("10022") == 0);
  rates.Days() = "9";  // what an earlier answer left

  int rc = rates.TakeAnswer(std::move(input.body));
  if (rc == 0) rc = rates.ReadShippingTimeAnswer(rates.RequestedService());
  Touch(rates.LastErrorText());
  Touch(rates.Days());
  TouchAddress(rates.Sender());
  TouchAddress(rates.Recipient());
  if (LeavesResultsUntouched(rc) || rc == 527) {
    Require(rates.Days() == "9" && rates.Sender().Zip == "20008" && rates.Recipient().Zip == "10022");
  }
  // Only the asked API's answer is ever read.
  if (rc == 0 || rc == 432) {
    gantry::XmlReader& reader = rates.AnswerReader();
    Require(gantry::SelectPath(reader, "/") == 0);
    Require(reader.ElementName() == kAnswerRoots[(input.selector >> 2) & 3]);
  }
  // The Express answer's days are one character of the commitment sequence; a shorter sequence is refused.
  if (service == gantry::stUSPSExpress && rc == 0) Require(rates.Days().size() == 1);
  if (rc == 432) Require(service == gantry::stUSPSExpress && rates.Days().size() < 3);
  return 0;
}
