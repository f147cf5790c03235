// The member table of IMolvane: the members both postal controls share, then the rates control's own packages,
// services, results, ShipmentSpecialServices and the methods GetRates and GetShippingTime.
#include "MolvaneControl.h"

#include <algorithm>

#include "molvane/control/MolvaneIds.h"
#include "postal/AccessorFamilies.h"
#include "postal/PostalMembers.h"
#include "SpecialServices.h"

namespace gantry::molvane {
namespace {

using Families = AccessorFamilies<MolvaneControl>;
using Entry = MolvaneControl::Entry;

// The put bound of PackageType. 45 is the last TPackagingType value (46 names numbered from 0 in
// MolvaneClass.cpp), so a new packaging name needs this raised too.
constexpr std::uint32_t kPackagingTypeBound = 45;
// The put bound of PackageSize: 3 is psIrregular, the last TPackage value.
constexpr std::uint32_t kPackageSizeBound = 3;
// The put bound of RequestedService. The ServiceTypes values end at 125, below it, so this bound
// does not exclude values that no name carries, such as 32.
constexpr std::uint32_t kRequestedServiceBound = 255;

// kHelpBase plus the DISPID: PackageGirth (14) gets 24114 and TotalValue (56) gets 24156.
constexpr std::uint32_t Help(DispId id) { return kHelpBase + static_cast<std::uint32_t>(id); }

// Gives the shared builder IMolvane's own numbers for the members both postal controls share.
// Properties use kHelpBase; the byte forms and methods use their separate kHelp constants.
constexpr PostalMemberIds kPostalIds{
    .helpBase = kHelpBase,
    .firewallAutoDetect = kFirewallAutoDetect, .firewallType = kFirewallType, .firewallHost = kFirewallHost,
    .firewallPassword = kFirewallPassword, .firewallPort = kFirewallPort, .firewallUser = kFirewallUser,
    .postageProvider = kPostageProvider,
    .proxyAuthScheme = kProxyAuthScheme, .proxyAutoDetect = kProxyAutoDetect, .proxyPassword = kProxyPassword,
    .proxyPort = kProxyPort, .proxyServer = kProxyServer, .proxySSL = kProxySSL, .proxyUser = kProxyUser,
    .sslAcceptServerCertEncoded = kSSLAcceptServerCertEncoded, .sslCertEncoded = kSSLCertEncoded,
    .sslCertStore = kSSLCertStore, .sslCertStorePassword = kSSLCertStorePassword,
    .sslCertStoreType = kSSLCertStoreType, .sslCertSubject = kSSLCertSubject,
    .sslServerCertEncoded = kSSLServerCertEncoded, .timeout = kTimeout,
    .uspsAccountNumber = kUSPSAccountNumber, .uspsPassword = kUSPSPassword, .uspsServer = kUSPSServer,
    .uspsUserId = kUSPSUserId,
    .sslAcceptServerCertEncodedB = kSSLAcceptServerCertEncodedB, .sslCertEncodedB = kSSLCertEncodedB,
    .sslCertStoreB = kSSLCertStoreB, .sslServerCertEncodedB = kSSLServerCertEncodedB,
    .sslServerAuthenticationCertEncodedB = kSSLServerAuthenticationCertEncodedB,
    .helpAcceptServerCertB = kHelpSSLAcceptServerCertEncodedB, .helpCertEncodedB = kHelpSSLCertEncodedB,
    .helpCertStoreB = kHelpSSLCertStoreB, .helpServerCertB = kHelpSSLServerCertEncodedB,
    .helpAuthenticationCertB = kHelpSSLServerAuthenticationCertEncodedB,
    .config = kConfig, .reset = kReset, .onStartPage = kOnStartPage, .onEndPage = kOnEndPage,
    .helpConfig = kHelpConfig, .helpReset = kHelpReset,
};

// ---- reads and stores of the rates state ----

template <RatesList List>
const std::string& ResultEntry(const RatesComponent& r) {
  // Returns a reference into the component, so the text follows whatever entry of List the
  // component currently holds. There is one instance per RatesList value.
  return r.CurrentEntry(List);
}

// Days as a free function, so it can be a TextGet argument in the same way as ResultEntry.
const std::string& DaysText(const RatesComponent& r) { return r.Days(); }

// Packages: gets only below PackageCount, puts anywhere below the list's room.
std::int32_t PackageRoom(const RatesComponent& r) { return std::max<std::int32_t>(r.PackageCount(), kListInlineSlots); }

// Reads the integer field picked by the member pointer Field; each package dimension and choice
// has its own instance. A null from PackageAt is reported as out of memory and leaves value
// unchanged.
template <std::int32_t PackageRecord::*Field>
int ReadPackageNumber(RatesComponent& r, std::int32_t index, std::int32_t& value) {
  const PackageRecord* record = r.PackageAt(index);
  if (record == nullptr) return r.FailWith(kErrOutOfMemory, "Out of memory.");
  value = record->*Field;
  return 0;
}
// The put families are given PackageRoom, the larger of PackageCount and kListInlineSlots, so an
// index at or past PackageCount can reach here. A null record fails as out of memory and nothing
// is stored.
template <std::int32_t PackageRecord::*Field>
int StorePackageNumber(RatesComponent& r, std::int32_t index, std::int32_t value) {
  PackageRecord* record = r.PackageAt(index);
  if (record == nullptr) return r.FailWith(kErrOutOfMemory, "Out of memory.");
  record->*Field = value;
  return 0;
}
// Unlike the integer readers, this records no error for a missing record; the null goes back to
// IndexedTextGet as it is.
const std::string* ReadPackageWeight(RatesComponent& r, std::int32_t index) {
  const PackageRecord* record = r.PackageAt(index);
  return record ? &record->PackageWeight : nullptr;
}
int StorePackageWeight(RatesComponent& r, std::int32_t index, std::string_view value) {
  PackageRecord* record = r.PackageAt(index);
  if (record == nullptr) return r.FailWith(kErrOutOfMemory, "Out of memory.");
  record->PackageWeight.assign(value);
  return 0;
}

// There is no null test here: ServiceAt yields a reference, and the get is built with
// CheckServiceIdx to test the index first.
template <std::string ServiceRecord::*Field>
const std::string& ServiceText(RatesComponent& r, std::int32_t index) {
  return r.ServiceAt(index).*Field;
}
// Always reports success; the index test belongs to CheckServiceIdx in the get family.
int ServiceTypeAt(RatesComponent& r, std::int32_t index, std::int32_t& value) {
  value = r.ServiceAt(index).ServiceType;
  return 0;
}

// ---- member table pieces ----

Entry ResultText(DispId id, std::string_view name, Entry::Handler get) {
  // Read-only: there is no put handler, and the help context comes from Help.
  return MolvaneControl::Property(id, name, VarType::Bstr, Help(id), get, nullptr);
}

template <RatesList List>
Entry ResultList(DispId id, std::string_view name) {
  return ResultText(id, name, &Families::TextGet<&ResultEntry<List>>);
}

// An integer of the package at PackageIdx.
template <std::int32_t PackageRecord::*Field>
Entry PackageNumber(DispId id, std::string_view name) {
  // Gets are tested by CheckPackageIdx and puts are bounded by PackageRoom. A value can therefore
  // be put at an index that cannot be read back until PackageCount reaches it.
  return MolvaneControl::IndexedProperty(
      id, name, VarType::I2, "PackageIdx", Help(id),
      &Families::IndexedNumberGet<&RatesComponent::CheckPackageIdx, &ReadPackageNumber<Field>>,
      &Families::IndexedNumberPut<&PackageRoom, &StorePackageNumber<Field>>, kMemberRuntimeGet);
}

// An enumeration of the package at PackageIdx, with the put's upper bound.
template <std::int32_t PackageRecord::*Field, std::uint32_t Bound>
Entry PackageChoice(DispId id, std::string_view name) {
  // As PackageNumber, but typed I4 and put through IndexedChoicePut with Bound: 45 for PackageType
  // and 3 for PackageSize.
  return MolvaneControl::IndexedProperty(
      id, name, VarType::I4, "PackageIdx", Help(id),
      &Families::IndexedNumberGet<&RatesComponent::CheckPackageIdx, &ReadPackageNumber<Field>>,
      &Families::IndexedChoicePut<Bound, &PackageRoom, &StorePackageNumber<Field>>, kMemberRuntimeGet);
}

// A text of the current package's service at ServiceIdx.
template <std::string ServiceRecord::*Field>
Entry ServiceTextMember(DispId id, std::string_view name) {
  return MolvaneControl::IndexedProperty(
      id, name, VarType::Bstr, "ServiceIdx", Help(id),
      &Families::IndexedTextGet<&RatesComponent::CheckServiceIdx, &ServiceText<Field>>, nullptr, kMemberRuntimeGet);
}

// The methods report their codes as the component left them: a 432 of theirs is described by whatever text the
// component keeps, never by the list stores' "Invalid array index.".
HResult CallGetRates(MolvaneControl& c, Call& call) {
  // Passes the component's code to ReportComError with the call's help context, which for this row
  // is kHelpGetRates.
  return c.ReportComError(c.Postal().DispatchGetRates(), call.HelpContext());
}
HResult CallGetShippingTime(MolvaneControl& c, Call& call) {
  return c.ReportComError(c.Postal().RequestShippingTime(), call.HelpContext());
}

// Appends the rates control's own rows after the shared ones, in increasing DISPID order (1 up to
// 47, then 56, 503 and 504); the gaps are the shared members' numbers. Keep a new row in its
// place, because the table's order is the interface's.
void AppendRatesMembers(std::vector<Entry>& out) {
  using F = Families;
  using R = RatesComponent;
  using P = PackageRecord;
  using S = ServiceRecord;
  using L = RatesList;
  // A read-write BSTR property with its help context from Help, used for the two zip codes, the
  // country code and TotalValue.
  const auto text = [&](DispId id, std::string_view name, Entry::Handler get, Entry::Handler put) {
    out.push_back(MolvaneControl::Property(id, name, VarType::Bstr, Help(id), get, put));
  };

  out.push_back(ResultList<L::AreasServed>(kAreasServed, "AreasServed"));
  out.push_back(ResultList<L::CustomsForms>(kCustomsForms, "CustomsForms"));
  // Days is a single text, not a result list, so it reads through DaysText rather than
  // ResultEntry.
  out.push_back(ResultText(kDays, "Days", &F::TextGet<&DaysText>));
  out.push_back(ResultList<L::ExpressMailInfo>(kExpressMailInfo, "ExpressMailInfo"));
  out.push_back(MolvaneControl::Property(kMachinable, "Machinable", VarType::Bool, Help(kMachinable),
                                         &F::FlagGet<&R::IsMachinable>, &F::FlagPut<&R::SetMachinable>));
  out.push_back(ResultList<L::Observations>(kObservations, "Observations"));
  // A read-write count that bounds the package gets and feeds PackageRoom for the package puts.
  out.push_back(MolvaneControl::Property(kPackageCount, "PackageCount", VarType::I2, Help(kPackageCount),
                                         &F::NumberGet<&R::PackageCount>, &F::NumberPut<&R::SetPackageCount>,
                                         kMemberRuntimeGet));
  out.push_back(PackageNumber<&P::Girth>(kPackageGirth, "PackageGirth"));
  out.push_back(PackageNumber<&P::Height>(kPackageHeight, "PackageHeight"));
  out.push_back(PackageNumber<&P::Length>(kPackageLength, "PackageLength"));
  out.push_back(PackageChoice<&P::PackageType, kPackagingTypeBound>(kPackageType, "PackageType"));
  out.push_back(PackageChoice<&P::PackageSize, kPackageSizeBound>(kPackageSize, "PackageSize"));
  // The weight is text, not an integer, so it goes through the text families with
  // ReadPackageWeight and StorePackageWeight.
  out.push_back(MolvaneControl::IndexedProperty(
      kPackageWeight, "PackageWeight", VarType::Bstr, "PackageIdx", Help(kPackageWeight),
      &F::IndexedTextGet<&R::CheckPackageIdx, &ReadPackageWeight>,
      &F::IndexedTextPut<&PackageRoom, &StorePackageWeight>, kMemberRuntimeGet));
  out.push_back(PackageNumber<&P::Width>(kPackageWidth, "PackageWidth"));
  out.push_back(ResultList<L::PostalZone>(kPostalZone, "PostalZone"));
  out.push_back(ResultList<L::Prohibitions>(kProhibitions, "Prohibitions"));
  text(kRecipientCountryCode, "RecipientCountryCode", &F::TextGet<&R::GetRecipientCountryCode>,
       &F::TextPut<&R::SetRecipientCountryCode>);
  text(kRecipientZipCode, "RecipientZipCode", &F::TextGet<&R::GetRecipientZipCode>,
       &F::TextPut<&R::SetRecipientZipCode>);
  // Read through CheckedNumberGet rather than NumberGet, and put through ChoicePut with the bound
  // of 255.
  out.push_back(MolvaneControl::Property(kRequestedService, "RequestedService", VarType::I4, Help(kRequestedService),
                                         &F::CheckedNumberGet<&R::RequestedService>,
                                         &F::ChoicePut<kRequestedServiceBound, &R::SetRequestedService>));
  out.push_back(ResultList<L::Restrictions>(kRestrictions, "Restrictions"));
  text(kSenderZipCode, "SenderZipCode", &F::TextGet<&R::GetSenderZipCode>, &F::TextPut<&R::SetSenderZipCode>);
  out.push_back(MolvaneControl::Property(kServiceCount, "ServiceCount", VarType::I2, Help(kServiceCount),
                                         &F::NumberGet<&R::GetServiceCount>, nullptr, kMemberRuntimeGet));
  out.push_back(ServiceTextMember<&S::ServiceCommitments>(kServiceCommitments, "ServiceCommitments"));
  out.push_back(ServiceTextMember<&S::ServiceIndemnityCoverage>(kServiceIndemnityCoverage, "ServiceIndemnityCoverage"));
  out.push_back(ServiceTextMember<&S::ServiceInsuranceComment>(kServiceInsuranceComment, "ServiceInsuranceComment"));
  out.push_back(ServiceTextMember<&S::ServiceInsuranceCost>(kServiceInsuranceCost, "ServiceInsuranceCost"));
  out.push_back(ServiceTextMember<&S::ServiceListNetCharge>(kServiceListNetCharge, "ServiceListNetCharge"));
  out.push_back(ServiceTextMember<&S::ServiceMaxDimensions>(kServiceMaxDimensions, "ServiceMaxDimensions"));
  out.push_back(ServiceTextMember<&S::ServiceMaxWeight>(kServiceMaxWeight, "ServiceMaxWeight"));
  out.push_back(ServiceTextMember<&S::ServicePackagingType>(kServicePackagingType, "ServicePackagingType"));
  // The only service member read as an integer, through ServiceTypeAt; it is read-only like the
  // text members.
  out.push_back(MolvaneControl::IndexedProperty(kServiceType, "ServiceType", VarType::I4, "ServiceIdx",
                                                Help(kServiceType),
                                                &F::IndexedNumberGet<&R::CheckServiceIdx, &ServiceTypeAt>, nullptr,
                                                kMemberRuntimeGet));
  out.push_back(ServiceTextMember<&S::ServiceTypeDescription>(kServiceTypeDescription, "ServiceTypeDescription"));
  // No help context: its errors are conversions and the range test.
  out.push_back(MolvaneControl::Property(kShipmentSpecialServices, "ShipmentSpecialServices", VarType::Variant, 0,
                                         &GetSpecialServices, &PutSpecialServices));
  text(kTotalValue, "TotalValue", &F::TextGet<&R::TotalValue>, &F::TextPut<&R::SetTotalValue>);
  // Methods take their own help contexts rather than kHelpBase plus the DISPID: 44102 here, where
  // Help would give 24603.
  out.push_back(MolvaneControl::Method(kGetRates, "GetRates", kHelpGetRates, &CallGetRates));
  out.push_back(MolvaneControl::Method(kGetShippingTime, "GetShippingTime", kHelpGetShippingTime,
                                       &CallGetShippingTime));
}

}  // namespace

// Built on the first call by the shared builder and AppendRatesMembers, then kept in a static
// vector. The span refers into that vector, so it stays valid for the whole run and every control
// shares one table.
std::span<const MolvaneControl::Entry> MolvaneControl::Members() {
  static const std::vector<Entry> members =
      BuildPostalControlMembers<MolvaneControl>(kPostalIds, &AppendRatesMembers);
  return members;
}

// Both arguments are shared statics, so only the first control constructed builds the class data
// and the member table.
MolvaneControl::MolvaneControl() : DispatchControl(MolvaneClassInfo(), Members()) {
  // The start-up: the component's reset, which leaves every persisted property at its creation value.
  (void)m_rates.ResetComponent();
}

MolvaneControl::~MolvaneControl() = default;

}  // namespace gantry::molvane
