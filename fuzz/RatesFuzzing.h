#pragma once
// The rates targets' common part: a rates component set up as GetRates leaves it before the answer arrives, and
// a digest of every result an answer can change, to check that a refused answer changed none of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "AnswerFuzzing.h"
#include "molvane/RatesComponent.h"

namespace gantry::fuzzing {

// Selector bits 0-1: code page; bit 2: MultipleRates; bits 3-4: PackageCount - 1 (with MultipleRates on).
inline void PrepareRates(RatesComponent& rates, std::uint8_t selector) {
  rates.SetCodePage(CodePageOf(selector));
  if ((selector & 4) != 0) {
    rates.SetMultipleRates(true);
    Require(rates.SetPackageCount(1 + ((selector >> 3) & 3)) == 0);
  }
}

inline void AppendField(std::string& digest, std::string_view text) {
  digest += std::to_string(text.size());
  digest += ':';
  digest.append(text);
}

// Every result and echoed input of the packages the answer covers, the services and restriction items included;
// each text is read whole on the way.
inline std::string RatesDigest(RatesComponent& rates) {
  std::string digest;
  const std::int32_t packages = rates.MultipleRates() ? rates.PackageCount() : 1;
  const std::int32_t keptIndex = rates.ServicePackageIndex();
  AppendField(digest, std::to_string(keptIndex));
  AppendField(digest, rates.Sender().Zip);
  AppendField(digest, rates.Recipient().Zip);
  AppendField(digest, rates.Recipient().Zip5);
  AppendField(digest, rates.Recipient().Zip4);
  for (std::size_t id = 0; id < kRatesListCount; ++id) {
    for (const std::string& entry : rates.List(static_cast<RatesList>(id)).Entries()) AppendField(digest, entry);
  }
  for (std::int32_t k = 0; k < packages; ++k) {
    if (const PackageRecord* p = rates.PackageList().Find(k)) {
      AppendField(digest, p->PackageWeight);
      digest += std::to_string(p->Width) + "," + std::to_string(p->Length) + "," + std::to_string(p->Height) + "," +
                std::to_string(p->Girth) + "," + std::to_string(p->PackageType) + "," + std::to_string(p->PackageSize);
    }
    rates.SetServicePackageIndex(k);
    const std::int32_t services = rates.GetServiceCount();
    Require(services >= 0 && services <= 32767);
    for (std::int32_t i = 0; i < services; ++i) {
      const ServiceRecord& s = rates.ServiceAt(i);
      for (const std::string* text : {&s.ServiceTypeDescription, &s.ServiceListNetCharge, &s.CommercialRate,
                                      &s.ServiceCommitments, &s.ServiceIndemnityCoverage, &s.ServiceInsuranceComment,
                                      &s.ServiceInsuranceCost, &s.ServiceMaxDimensions, &s.ServiceMaxWeight,
                                      &s.ServicePackagingType}) {
        AppendField(digest, *text);
      }
      digest += std::to_string(s.ServiceClassId) + "," + std::to_string(s.ServiceType);
    }
    if (const TextList* items = rates.RestrictionListAt(k)) {
      Require(items->Count() <= 32767);
      for (const std::string& item : items->Entries()) AppendField(digest, item);
    }
  }
  rates.SetServicePackageIndex(keptIndex);
  return digest;
}

// One rates target's input: the component prepared by the selector (and `setUp`), a sound `previous` answer read
// through `read`, then the fuzzed body read the same way. A refused body must leave every result as it was.
template <class SetUp, class Read>
int FuzzRatesAnswer(const std::uint8_t* data, std::size_t size, const char* previous, SetUp setUp, Read read) {
  AnswerInput input = SplitInput(data, size);
  RatesComponent rates;
  PrepareRates(rates, input.selector);
  setUp(rates);
  Require(read(rates, previous) == 0);
  const std::string before = RatesDigest(rates);

  const int rc = read(rates, std::move(input.body));
  Touch(rates.LastErrorText());
  const std::string after = RatesDigest(rates);
  if (LeavesResultsUntouched(rc)) Require(after == before);
  if (rc == 0) Require(rates.ServicePackageIndex() == 0);
  return 0;
}

}  // namespace gantry::fuzzing
