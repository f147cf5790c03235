/*
 * Holds the rates component's inputs and results and routes per-package values between
 * single-package and multi-package storage. With MultipleRates off, zip codes and country live in
 * the sender and recipient address records. With it on, they live in per-package text lists
 * indexed by ServicePackageIndex, which SetCurrentEntry grows on demand. Services are kept in one
 * list per package, and ServiceAt reads the current package's list. RatesReset restores every list
 * and field to its default and then runs the postal layer's reset.
 */
#include "molvane/RatesComponent.h"

#include <algorithm>

#include "molvane/PackageWeight.h"
#include "molvane/RatesCodes.h"
#include "molvane/RatesTables.h"
#include "postal/TextToNumber.h"

namespace gantry {
namespace {

constexpr std::string_view kOutOfMemory = "Out of memory.";

// The per-package inputs a request sends; a smaller PackageCount drops their entries past it.
constexpr std::array<RatesList, 10> kInputLists{
    RatesList::RequestedService, RatesList::RatesSpecialServices, RatesList::SenderZipCode,
    RatesList::RecipientZipCode, RatesList::RecipientCountryCode, RatesList::Machinable, RatesList::TotalValue,
    RatesList::IntlOriginZip, RatesList::IntlDestinationPostalCode, RatesList::IntlAcceptanceDateTime};

// Compares ASCII letters without case by shifting a–z down by 32; other bytes must match exactly,
// so "TRUE" equals "true".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

}  // namespace

// The constructor ignores the reset's result, so an allocation failure here is not returned to
// anyone.
RatesComponent::RatesComponent() { (void)RatesReset(); }

RatesComponent::~RatesComponent() = default;

int RatesComponent::ResetComponent() { return RatesReset(); }

int RatesComponent::RatesReset() {
  int rc = 0;
  for (TextList& list : m_lists) {
    // Every list goes back to one entry, and the failure codes are folded into rc with std::max.
    rc = std::max(rc, ResetToOneEntry(list));
  }
  rc = std::max(rc, List(RatesList::Machinable).Set(0, "True"));
  rc = std::max(rc, List(RatesList::RequestedService).Set(0, "0"));
  rc = std::max(rc, List(RatesList::RatesSpecialServices).Set(0, "0"));
  rc = std::max(rc, List(RatesList::RecipientCountryCode).Set(0, "US"));
  m_useDimensionalWeight = false;
  m_multipleRates = false;
  m_servicePackageIndex = 0;
  m_sortType = 0;
  m_serviceIndex = 0;
  m_days.clear();
  m_shipDate.clear();
  m_packages.Clear();
  m_restrictionLists.Clear();
  m_serviceLists.Clear();
  // One empty service list is added back so that package index 0 has a list after a reset.
  rc = std::max(rc, m_serviceLists.Append(ServiceList{}));
  m_recipient.ClearAddress();
  m_sender.ClearAddress();
  const int postal = PostalReset();
  SetEscapeEndiciaXML(true);
  // The postal reset clears the last error, so a failure of ours is kept after it.
  if (rc != 0) {
    return OutOfMemory();
  }
  return postal;
}

int RatesComponent::SetPackageCount(std::int32_t n) {
  // A negative count is treated as zero.
  n = std::max(n, 0);
  if (m_packages.Resize(n) != 0) {
    return OutOfMemory();
  }
  // Input lists keep at least one entry even with no packages, and are only trimmed, never grown.
  // For example, a 5-entry list becomes 2 entries for SetPackageCount(2) and 1 entry for
  // SetPackageCount(0).
  const std::int32_t keep = std::max(n, 1);
  for (RatesList id : kInputLists) {
    TextList& list = List(id);
    if (list.Count() > keep) {
      (void)list.Resize(keep);  // shrinking never allocates
    }
  }
  return 0;
}

int RatesComponent::CheckPackageIdx(std::int32_t i) {
  if (i >= 0 && i < PackageCount()) {
    return 0;
  }
  return FailWith(kErrListIndex, "Invalid PackageIdx (out of bounds).");
}

std::int32_t RatesComponent::ComputeDimensionalWeight(const PackageRecord& package) const {
  return gantry::ComputeDimensionalWeight(package);
}

int RatesComponent::BillableWeight(const PackageRecord& package, std::string& out) const {
  return gantry::BillableWeight(package, m_useDimensionalWeight, out);
}

std::int32_t RatesComponent::CurrentEntryNumber(RatesList id) const { return TextToInt(CurrentEntry(id)); }

int RatesComponent::GrowForCurrentPackage(TextList& list) {
  // Nothing grows in single-package mode, or when the list already holds the current index.
  if (!m_multipleRates || m_servicePackageIndex < list.Count()) {
    return 0;
  }
  // In 64 bits: ServicePackageIndex may be the largest 32-bit value.
  const std::int64_t wanted = std::max<std::int64_t>(std::int64_t{m_servicePackageIndex} + 1, PackageCount());
  // A target above kMaxListEntries is refused before resizing and reported as out of memory.
  if (wanted > kMaxListEntries || list.Resize(static_cast<std::int32_t>(wanted)) != 0) {
    return OutOfMemory();
  }
  return 0;
}

int RatesComponent::SetCurrentEntry(RatesList id, std::string_view text) {
  TextList& list = List(id);
  if (const int rc = GrowForCurrentPackage(list); rc != 0) {
    return rc;
  }
  const int rc = list.Set(m_servicePackageIndex, text);
  // Only the list's out-of-memory code becomes the component's error; any other code from Set is
  // returned as it is.
  return rc == kListOutOfMemory ? OutOfMemory() : rc;
}

int RatesComponent::ResetToOneEntry(TextList& list) {
  return list.ResetToOneEntry() == 0 ? 0 : OutOfMemory();
}

int RatesComponent::SetRequestedService(std::int32_t serviceType) {
  if (!IsRequestableService(serviceType)) {
    return FailWith(kErrInvalidValue, "Invalid Service Type.");
  }
  return SetCurrentEntry(RatesList::RequestedService, std::to_string(serviceType));
}

int RatesComponent::SetMachinable(bool machinable) {
  return SetCurrentEntry(RatesList::Machinable, machinable ? "True" : "False");
}

// The entry is stored as "True" or "False"; any letter case of "true" counts as machinable, and
// every other text counts as not machinable.
bool RatesComponent::IsMachinable() const { return EqualsNoCase(CurrentEntry(RatesList::Machinable), "true"); }

int RatesComponent::SetRecipientCountryCode(std::string_view text) {
  if (!m_multipleRates) {
    m_recipient.SetCountry(text);
    return 0;
  }
  return SetCurrentEntry(RatesList::RecipientCountryCode, text);
}

int RatesComponent::SetRecipientZipCode(std::string_view text) {
  if (!m_multipleRates) {
    // In single-package mode the zip goes to the address record, and its failure is reported as
    // out of memory.
    return m_recipient.SetZipCode(text) == 0 ? 0 : OutOfMemory();
  }
  return SetCurrentEntry(RatesList::RecipientZipCode, text);
}

int RatesComponent::SetSenderZipCode(std::string_view text) {
  if (!m_multipleRates) {
    return m_sender.SetZipCode(text) == 0 ? 0 : OutOfMemory();
  }
  return SetCurrentEntry(RatesList::SenderZipCode, text);
}

const std::string& RatesComponent::GetRecipientCountryCode() const {
  return m_multipleRates ? CurrentEntry(RatesList::RecipientCountryCode) : m_recipient.Country;
}

const std::string& RatesComponent::GetRecipientZipCode() const {
  return m_multipleRates ? CurrentEntry(RatesList::RecipientZipCode) : m_recipient.Zip;
}

const std::string& RatesComponent::GetSenderZipCode() const {
  return m_multipleRates ? CurrentEntry(RatesList::SenderZipCode) : m_sender.Zip;
}

const std::string& RatesComponent::RequestCountry() const {
  // In multi-package mode the request country is entry 0 of the list, whichever package is
  // current.
  return m_multipleRates ? List(RatesList::RecipientCountryCode).Get(0) : m_recipient.Country;
}

const ServiceList& RatesComponent::ServiceListAt(std::int32_t k) const {
  // A shared empty list is returned for an index outside the lists or one Find does not resolve,
  // so callers always get a reference.
  static const ServiceList kNoServices;
  if (k < 0 || k >= m_serviceLists.Count()) {
    return kNoServices;
  }
  const ServiceList* list = m_serviceLists.Find(k);
  return list != nullptr ? *list : kNoServices;
}

int RatesComponent::CheckServiceIdx(std::int32_t i) {
  if (i >= 0 && i < GetServiceCount()) {
    return 0;
  }
  return FailWith(kErrListIndex, "Invalid ServiceIdx (out of bounds).");
}

const ServiceRecord& RatesComponent::ServiceAt(std::int32_t i) const {
  static const ServiceRecord kNoService;
  // Services are looked up in the current package's list, so changing ServicePackageIndex changes
  // which record index i names.
  const ServiceList& list = ServiceListAt(m_servicePackageIndex);
  if (i < 0 || i >= list.Count()) {
    return kNoService;
  }
  const ServiceRecord* record = list.Find(i);
  return record != nullptr ? *record : kNoService;
}

bool RatesComponent::IsHfpPricing() const { return gantry::IsHfpPricing(PricingBits()); }
bool RatesComponent::IsShPricing() const { return gantry::IsShPricing(PricingBits()); }
bool RatesComponent::IsCommercialPricing() const { return gantry::IsCommercialPricing(PricingBits()); }

std::string_view RatesComponent::ServiceRequestName(std::int32_t serviceType) const {
  return gantry::ServiceRequestName(serviceType, PricingBits(), UseStandardPost());
}

}  // namespace gantry
