#pragma once
// RatesComponent: everything a rates request reads and a rates answer leaves behind, on top of the postal
// layer. Every per-package value that the interface shows without an index is the current package's, the one at
// ServicePackageIndex. The requests and answer readers use the accessors below; this class holds no request
// logic.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "molvane/RatesRecords.h"
#include "molvane/RecordList.h"
#include "molvane/TextList.h"
#include "postal/PostalBase.h"

namespace gantry {

// The seventeen per-package text lists, in their fixed order.
enum class RatesList : std::int32_t {
  RequestedService,
  RatesSpecialServices,
  SenderZipCode,
  RecipientZipCode,
  RecipientCountryCode,
  Machinable,
  PostalZone,
  Restrictions,
  Prohibitions,
  Observations,
  CustomsForms,
  ExpressMailInfo,
  AreasServed,
  TotalValue,
  IntlOriginZip,
  IntlDestinationPostalCode,
  IntlAcceptanceDateTime,
};
inline constexpr std::size_t kRatesListCount = 17;

inline constexpr int kErrMissingInput = 593;

class RatesComponent : public PostalBase {
 public:
  // Built with the state RatesReset leaves, so the component is usable before the control's start-up.
  RatesComponent();
  ~RatesComponent() override;

  // Reset: the rates state to its defaults, then PostalReset (once), then EscapeEndiciaXML on.
  [[nodiscard]] int ResetComponent() override;
  [[nodiscard]] int RatesReset();

  // ---- Methods of the control (each reports its code with the help context named) ----
  // GetRates (44102): the postage provider's refusal, or the international request when the recipient country
  // is set and not "US", else the domestic one; that request's code.
  [[nodiscard]] int DispatchGetRates();
  // GetShippingTime (44103): the delivery-time request of the current package's RequestedService (PriorityMail
  // for 72, ExpressMailCommitment for 70, StandardB otherwise); fills Days and echoes the ZIP codes back.
  [[nodiscard]] int RequestShippingTime();
  // The part of RequestShippingTime after the post: the ZIP codes and Days of the answer to the request that
  // `requestedService` chooses. An answer whose root is not that API's answer fails with 529 and changes nothing.
  [[nodiscard]] int ReadShippingTimeAnswer(std::int32_t requestedService);

  // Config (44101): the rates settings, then the postal layer's, the form-post client's and the base settings.
  [[nodiscard]] int HandleConfig(const ConfigSetting& setting, std::string& result) override;
  [[nodiscard]] int RatesConfig(const ConfigSetting& setting, std::string& result);

  // ---- Packages ----
  [[nodiscard]] RecordList<PackageRecord>& PackageList() { return m_packages; }
  [[nodiscard]] const RecordList<PackageRecord>& PackageList() const { return m_packages; }
  [[nodiscard]] std::int32_t PackageCount() const { return m_packages.Count(); }
  // The PackageCount put (16-bit at the interface; negative counts as 0). Frees every package at or past n and
  // drops the per-package input entries past n (entry 0 always stays), so nothing of an earlier, larger count is
  // sent again. 0, or 200 "Out of memory.".
  [[nodiscard]] int SetPackageCount(std::int32_t n);
  // The record at i, created with its defaults on first use; nullptr unless 0 <= i < max(PackageCount, 20), or
  // when it cannot be allocated.
  [[nodiscard]] PackageRecord* PackageAt(std::int32_t i) { return m_packages.At(i); }
  // 0 when 0 <= i < PackageCount; else 432 "Invalid PackageIdx (out of bounds).".
  [[nodiscard]] int CheckPackageIdx(std::int32_t i);
  [[nodiscard]] std::int32_t ComputeDimensionalWeight(const PackageRecord& package) const;
  // `out` := the billable weight of `package` in ounces as decimal text (UseDimensionalWeight applied).
  [[nodiscard]] int BillableWeight(const PackageRecord& package, std::string& out) const;

  // ---- Per-package lists ----
  [[nodiscard]] TextList& List(RatesList id) { return m_lists[static_cast<std::size_t>(id)]; }
  [[nodiscard]] const TextList& List(RatesList id) const { return m_lists[static_cast<std::size_t>(id)]; }
  // The current package's entry of a list (empty past its end).
  [[nodiscard]] const std::string& CurrentEntry(RatesList id) const { return List(id).Get(m_servicePackageIndex); }
  // The current package's entry of a list read as a number (0 past its end).
  [[nodiscard]] std::int32_t CurrentEntryNumber(RatesList id) const;
  // With MultipleRates on and the current package at or past the list's end: grow the list to
  // max(ServicePackageIndex + 1, PackageCount) empty-ended entries. 0, or 200 "Out of memory." when that is
  // more than a list may hold or memory runs out.
  [[nodiscard]] int GrowForCurrentPackage(TextList& list);
  [[nodiscard]] int GrowForCurrentPackage(RatesList id) { return GrowForCurrentPackage(List(id)); }
  // GrowForCurrentPackage, then the current package's entry := text; the store's code (432 past the end).
  [[nodiscard]] int SetCurrentEntry(RatesList id, std::string_view text);
  [[nodiscard]] int ResetToOneEntry(TextList& list);

  // ---- Per-package values of the interface ----
  // 0 or 70..84, else 528 "Invalid Service Type." and nothing stored; then the store's code.
  [[nodiscard]] int SetRequestedService(std::int32_t serviceType);
  [[nodiscard]] std::int32_t RequestedService() const { return CurrentEntryNumber(RatesList::RequestedService); }
  [[nodiscard]] int SetMachinable(bool machinable);
  // The current package's Machinable entry equals "true", case ignored.
  [[nodiscard]] bool IsMachinable() const;
  [[nodiscard]] int SetTotalValue(std::string_view text) { return SetCurrentEntry(RatesList::TotalValue, text); }
  [[nodiscard]] const std::string& TotalValue() const { return CurrentEntry(RatesList::TotalValue); }
  // With MultipleRates off these go to the address records, with it on to the current package's list entry.
  [[nodiscard]] int SetRecipientCountryCode(std::string_view text);
  [[nodiscard]] int SetRecipientZipCode(std::string_view text);
  [[nodiscard]] int SetSenderZipCode(std::string_view text);
  [[nodiscard]] const std::string& GetRecipientCountryCode() const;
  [[nodiscard]] const std::string& GetRecipientZipCode() const;
  [[nodiscard]] const std::string& GetSenderZipCode() const;
  // The recipient country that chooses between the domestic and international request.
  [[nodiscard]] const std::string& RequestCountry() const;

  // ---- Address records ----
  [[nodiscard]] AddressRecord& Recipient() { return m_recipient; }
  [[nodiscard]] const AddressRecord& Recipient() const { return m_recipient; }
  [[nodiscard]] AddressRecord& Sender() { return m_sender; }
  [[nodiscard]] const AddressRecord& Sender() const { return m_sender; }

  // ---- Services and restrictions ----
  // One ServiceList per answered package, in package order; the answers Clear and Append it.
  [[nodiscard]] RecordList<ServiceList>& PackageServiceLists() { return m_serviceLists; }
  [[nodiscard]] const RecordList<ServiceList>& PackageServiceLists() const { return m_serviceLists; }
  // Package k's services; an empty list for a package without one.
  [[nodiscard]] const ServiceList& ServiceListAt(std::int32_t k) const;
  [[nodiscard]] std::int32_t GetServiceCount() const { return ServiceListAt(m_servicePackageIndex).Count(); }
  // 0 when 0 <= i < GetServiceCount(); else 432 "Invalid ServiceIdx (out of bounds).".
  [[nodiscard]] int CheckServiceIdx(std::int32_t i);
  // Service i of the current package; an empty record when it has none.
  [[nodiscard]] const ServiceRecord& ServiceAt(std::int32_t i) const;
  [[nodiscard]] RecordList<TextList>& RestrictionLists() { return m_restrictionLists; }
  [[nodiscard]] const RecordList<TextList>& RestrictionLists() const { return m_restrictionLists; }
  // The RateV4 reader's memory of the service names it cleaned last.
  [[nodiscard]] CleanedServiceNames& CleanedNames() { return m_cleanedNames; }
  // Package k's restriction items; nullptr outside 0..count-1.
  [[nodiscard]] const TextList* RestrictionListAt(std::int32_t k) const { return m_restrictionLists.Find(k); }

  // ---- Settings ----
  [[nodiscard]] std::int32_t ServicePackageIndex() const { return m_servicePackageIndex; }
  void SetServicePackageIndex(std::int32_t i) { m_servicePackageIndex = i; }
  [[nodiscard]] std::int32_t ServiceIndex() const { return m_serviceIndex; }
  void SetServiceIndex(std::int32_t i) { m_serviceIndex = i; }
  [[nodiscard]] bool UseDimensionalWeight() const { return m_useDimensionalWeight; }
  void SetUseDimensionalWeight(bool on) { m_useDimensionalWeight = on; }
  [[nodiscard]] bool MultipleRates() const { return m_multipleRates; }
  void SetMultipleRates(bool on) { m_multipleRates = on; }
  [[nodiscard]] std::int32_t SortType() const { return m_sortType; }
  void SetSortType(std::int32_t v) { m_sortType = v; }
  [[nodiscard]] std::int32_t EntryFacility() const { return m_entryFacility; }
  void SetEntryFacility(std::int32_t v) { m_entryFacility = v; }
  [[nodiscard]] std::string& Days() { return m_days; }
  [[nodiscard]] const std::string& Days() const { return m_days; }
  [[nodiscard]] std::string& RateType() { return m_rateType; }
  [[nodiscard]] const std::string& RateType() const { return m_rateType; }
  [[nodiscard]] std::string& ShipDate() { return m_shipDate; }
  [[nodiscard]] const std::string& ShipDate() const { return m_shipDate; }

  // ---- Code tables bound to the pricing settings ----
  [[nodiscard]] bool IsHfpPricing() const;
  [[nodiscard]] bool IsShPricing() const;
  [[nodiscard]] bool IsCommercialPricing() const;
  // RateV4 Service text of a ServiceTypes code under ShipmentSpecialServices and UseStandardPost.
  [[nodiscard]] std::string_view ServiceRequestName(std::int32_t serviceType) const;

 private:
  [[nodiscard]] std::uint64_t PricingBits() const { return static_cast<std::uint64_t>(ShipmentSpecialServices()); }
  [[nodiscard]] int OutOfMemory() { return FailWith(kListOutOfMemory, "Out of memory."); }

  RecordList<PackageRecord> m_packages;
  RecordList<ServiceList> m_serviceLists;
  RecordList<TextList> m_restrictionLists;
  CleanedServiceNames m_cleanedNames;
  std::array<TextList, kRatesListCount> m_lists;
  AddressRecord m_recipient;
  AddressRecord m_sender;
  std::string m_days;
  std::string m_rateType;
  std::string m_shipDate;
  std::int32_t m_sortType = 0;
  std::int32_t m_entryFacility = 0;
  std::int32_t m_servicePackageIndex = 0;
  std::int32_t m_serviceIndex = 0;
  bool m_useDimensionalWeight = false;
  bool m_multipleRates = false;
};

}  // namespace gantry
