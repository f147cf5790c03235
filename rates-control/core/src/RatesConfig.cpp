// The rates control's own Config settings: per-package and per-service extras that have no property. Names it
// does not know go on to the postal layer's settings. A read-only setting ignores a set; an index outside its
// range reads as the empty text and sets nothing, without error.
#include <new>
#include <optional>
#include <string>

#include "molvane/RatesComponent.h"

namespace gantry {
namespace {

using Handled = std::optional<int>;  // empty: not a setting of this table

// The list-based settings: always the per-package lists of the current package, whatever MultipleRates says.
struct ListSetting {
  std::string_view name;
  RatesList list;
};
// Each name maps to the list of the same role, and the first matching name ends the search.
constexpr ListSetting kListSettings[] = {
    {"SenderZipCode", RatesList::SenderZipCode},
    {"RecipientZipCode", RatesList::RecipientZipCode},
    {"RecipientCountryCode", RatesList::RecipientCountryCode},
    {"IntlDestinationPostalCode", RatesList::IntlDestinationPostalCode},
    {"IntlAcceptanceDateTime", RatesList::IntlAcceptanceDateTime},
    {"IntlOriginZip", RatesList::IntlOriginZip},
};

// Maps a setting name to a text member of PackageRecord through a pointer to member, so one lookup
// serves all four dimensions.
struct PackageTextSetting {
  std::string_view name;
  std::string PackageRecord::*field;
};
constexpr PackageTextSetting kPackageTexts[] = {
    {"PackageWidth", &PackageRecord::WidthText},
    {"PackageHeight", &PackageRecord::HeightText},
    {"PackageLength", &PackageRecord::LengthText},
    {"PackageGirth", &PackageRecord::GirthText},
};

struct AddOnSetting {
  std::string_view name;
  std::string AddOnRecord::*field;
};
// These fields are read from the add-on list of the service at ServiceIndex.
constexpr AddOnSetting kAddOns[] = {
    {"AddOnType", &AddOnRecord::Type},
    {"AddOnAmount", &AddOnRecord::Amount},
    {"AddOnTypeDescription", &AddOnRecord::TypeDescription},
    {"AddOnAggregate", &AddOnRecord::Aggregate},
};

// A read copies the field into result; a set replaces the field with the setting's value.
void ReadOrSet(const ConfigSetting& s, std::string& result, std::string& field) {
  if (s.read) result = field;
  else field = s.value;
}

// A read renders the number in decimal; a set parses the value with ConfigInt.
void ReadOrSet(const ConfigSetting& s, std::string& result, std::int32_t& field) {
  if (s.read) result = std::to_string(field);
  else field = ConfigInt(s.value);
}

// Settings of the component that are neither per package nor per service.
Handled PlainSetting(RatesComponent& rates, const ConfigSetting& s, std::string& result) {
  if (s.Is("RateType")) {
    ReadOrSet(s, result, rates.RateType());
  } else if (s.Is("ShipDate")) {
    ReadOrSet(s, result, rates.ShipDate());
  } else if (s.Is("SortType") || s.Is("EntryFacility") || s.Is("ServicePackageIndex") || s.Is("ServiceIndex")) {
    // The four integer settings share one path: the current value is fetched, then read or
    // replaced, then passed to its setter, which also runs on a read with the unchanged value.
    const bool sort = s.Is("SortType");
    const bool entry = s.Is("EntryFacility");
    const bool package = s.Is("ServicePackageIndex");
    std::int32_t value = sort      ? rates.SortType()
                         : entry   ? rates.EntryFacility()
                         : package ? rates.ServicePackageIndex()
                                   : rates.ServiceIndex();
    ReadOrSet(s, result, value);
    if (sort) rates.SetSortType(value);
    else if (entry) rates.SetEntryFacility(value);
    else if (package) rates.SetServicePackageIndex(value);
    else rates.SetServiceIndex(value);
  } else if (s.Is("UseDimensionalWeight")) {
    // The two boolean settings render differently: this one through BoolOneZero, MultipleRates
    // through BoolTrueFalse.
    if (s.read) result = BoolOneZero(rates.UseDimensionalWeight());
    else rates.SetUseDimensionalWeight(ConfigBool(s.value));
  } else if (s.Is("MultipleRates")) {
    if (s.read) result = BoolTrueFalse(rates.MultipleRates());
    else rates.SetMultipleRates(ConfigBool(s.value));
  } else {
    // Not a setting of this table, so the caller tries the next table.
    return std::nullopt;
  }
  return 0;
}

// The current package's per-package list entries.
Handled ListEntrySetting(RatesComponent& rates, const ConfigSetting& s, std::string& result) {
  if (s.Is("RatesSpecialServices")) {
    if (s.read) {
      result = std::to_string(rates.CurrentEntryNumber(RatesList::RatesSpecialServices));
      return 0;
    }
    // The stored entry is the decimal form of the parsed value, so CurrentEntryNumber reads back
    // the same number.
    return rates.SetCurrentEntry(RatesList::RatesSpecialServices, std::to_string(ConfigInt(s.value)));
  }
  for (const ListSetting& setting : kListSettings) {
    if (!s.Is(setting.name)) continue;
    if (!s.read) return rates.SetCurrentEntry(setting.list, s.value);
    // A read grows the list to the current package first, so a read can allocate and fail just
    // like a set.
    if (const int rc = rates.GrowForCurrentPackage(setting.list); rc != 0) return rc;
    result = rates.CurrentEntry(setting.list);
    return 0;
  }
  return std::nullopt;
}

// Settings of package `s.index`, which must be below PackageCount.
Handled PackageSetting(RatesComponent& rates, const ConfigSetting& s, std::string& result) {
  const PackageTextSetting* text = nullptr;
  for (const PackageTextSetting& setting : kPackageTexts) {
    // The names are distinct, so at most one entry matches.
    if (s.Is(setting.name)) text = &setting;
  }
  const bool size = s.Is("PackageSize");
  const bool dimensional = s.Is("DimensionalWeight");
  if (text == nullptr && !size && !dimensional) return std::nullopt;
  // An out-of-range index ends here with success and no change, once the name is known to belong
  // to this table.
  if (s.index < 0 || s.index >= rates.PackageCount()) return 0;
  PackageRecord* package = rates.PackageAt(s.index);
  if (package == nullptr) return rates.FailWith(kErrOutOfMemory, "Out of memory.");
  if (text != nullptr) {
    ReadOrSet(s, result, package->*(text->field));
  } else if (size) {
    ReadOrSet(s, result, package->PackageSize);
  } else if (s.read) {
    // DimensionalWeight is computed on each read; a set is ignored.
    result = std::to_string(rates.ComputeDimensionalWeight(*package));
  }
  return 0;
}

// Read-only views of the current package's services, restriction items and the add-ons of ServiceIndex.
Handled ServiceSetting(const RatesComponent& rates, const ConfigSetting& s, std::string& result) {
  // Every setting in this table is read-only: a set returns 0 and changes nothing.
  const bool inRange = s.index >= 0 && s.index < rates.GetServiceCount();
  if (s.Is("CommercialRate")) {
    // An out-of-range index reads CommercialRate as "0.00", while ServiceClassId leaves result as
    // it was.
    if (s.read) result = inRange ? rates.ServiceAt(s.index).CommercialRate : std::string("0.00");
    return 0;
  }
  if (s.Is("ServiceClassId")) {
    if (s.read && inRange) result = std::to_string(rates.ServiceAt(s.index).ServiceClassId);
    return 0;
  }
  // Restrictions belong to the package at ServicePackageIndex. A missing list reads as count 0 and
  // leaves a Restrictions read unchanged.
  const TextList* restrictions = rates.RestrictionListAt(rates.ServicePackageIndex());
  if (s.Is("RestrictionsCount")) {
    if (s.read) result = std::to_string(restrictions != nullptr ? restrictions->Count() : 0);
    return 0;
  }
  if (s.Is("Restrictions")) {
    if (s.read && restrictions != nullptr) result = restrictions->Get(s.index);
    return 0;
  }
  // Add-ons come from the service at ServiceIndex in the current package's list; an out-of-range
  // ServiceIndex gives the shared default record.
  const RecordList<AddOnRecord>& addOns = rates.ServiceAt(rates.ServiceIndex()).AddOnList;
  if (s.Is("AddOnCount")) {
    if (s.read) result = std::to_string(addOns.Count());
    return 0;
  }
  for (const AddOnSetting& setting : kAddOns) {
    if (!s.Is(setting.name)) continue;
    // An add-on index outside the list leaves result unchanged.
    const AddOnRecord* addOn = (s.index >= 0 && s.index < addOns.Count()) ? addOns.Find(s.index) : nullptr;
    if (s.read && addOn != nullptr) result = addOn->*(setting.field);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int RatesComponent::HandleConfig(const ConfigSetting& setting, std::string& result) {
  return RatesConfig(setting, result);
}

int RatesComponent::RatesConfig(const ConfigSetting& setting, std::string& result) {
  Handled handled;
  try {
    // The tables are tried in order and the first that knows the name answers; a name none of them
    // knows goes to PostalConfig.
    handled = PlainSetting(*this, setting, result);
    if (!handled) handled = ListEntrySetting(*this, setting, result);
    if (!handled) handled = PackageSetting(*this, setting, result);
    if (!handled) handled = ServiceSetting(*this, setting, result);
  } catch (const std::bad_alloc&) {
    // On an allocation failure result is cleared, so no partial text is returned.
    result.clear();
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
  return handled ? *handled : PostalConfig(setting, result);
}

}  // namespace gantry
