#pragma once
// The records of the rates state: packages, the services an answer found, their add-ons and the two addresses.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "molvane/RecordList.h"

namespace gantry {

struct PackageRecord {
  std::string PackageWeight = "0.0";  // "N lbs N oz" or a plain number of ounces
  // Dimension texts set through Config (any text); they win over the integers when non-empty.
  std::string WidthText;
  std::string LengthText;
  std::string HeightText;
  std::string GirthText;
  // Dimensions set through the indexed properties and by the domestic answer.
  std::int32_t Width = 0;
  std::int32_t Length = 0;
  std::int32_t Height = 0;
  std::int32_t Girth = 0;
  std::int32_t PackageType = 0;  // TPackagingType
  std::int32_t PackageSize = 0;  // TPackage
};

enum class Dimension { Width, Length, Height, Girth };
// The dimension's text when set; else the integer as decimal text when above 0; else the empty text.
[[nodiscard]] std::string DimensionText(const PackageRecord& record, Dimension dimension);

struct AddOnRecord {
  std::string Type;
  std::string Amount;
  std::string TypeDescription;
  std::string Aggregate;
};

struct ServiceRecord {
  std::string ServiceTypeDescription;
  std::string ServiceListNetCharge;
  std::string CommercialRate;
  std::string ServiceCommitments;
  std::string ServiceIndemnityCoverage;
  std::string ServiceInsuranceComment;
  std::string ServiceInsuranceCost;
  std::string ServiceMaxDimensions;
  std::string ServiceMaxWeight;
  std::string ServicePackagingType;
  std::int32_t ServiceClassId = 0;
  std::int32_t ServiceType = 0;  // ServiceTypes
  RecordList<AddOnRecord> AddOnList;
};

// A new service record: every text empty, every number 0.
[[nodiscard]] inline ServiceRecord InitServiceRecord() { return ServiceRecord{}; }

// `record` set back to a new record's values; its texts keep their memory, so a record filled again does not
// allocate them again.
inline void ClearServiceRecord(ServiceRecord& record) {
  for (std::string* text : {&record.ServiceTypeDescription, &record.ServiceListNetCharge, &record.CommercialRate,
                            &record.ServiceCommitments, &record.ServiceIndemnityCoverage,
                            &record.ServiceInsuranceComment, &record.ServiceInsuranceCost,
                            &record.ServiceMaxDimensions, &record.ServiceMaxWeight, &record.ServicePackagingType}) {
    text->clear();
  }
  record.ServiceClassId = 0;
  record.ServiceType = 0;
  record.AddOnList.Clear();
}
// A field added to the record must be cleared above as well.
static_assert(sizeof(ServiceRecord) == 10 * sizeof(std::string) + 2 * sizeof(std::int32_t) +
                                           sizeof(RecordList<AddOnRecord>));

// The MailService texts the RateV4 reader met last at each service position, as they stood in the answer and
// cleaned into `codePage`: answers to one request mostly list the same services in the same order, in every package
// and again in the next answer, so a name is mostly cleaned once rather than each time it is met.
struct CleanedServiceNames {
  struct Name {
    std::string raw;
    std::string cleaned;
  };
  int codePage = 0;
  std::vector<Name> byPosition;
};

using ServiceList = RecordList<ServiceRecord>;

// A ZIP code exactly as passed, split into its five-digit and four-digit parts, and a country.
struct AddressRecord {
  std::string Country = "US";
  std::string Zip;
  std::string Zip5;
  std::string Zip4;

  void SetCountry(std::string_view country) { Country.assign(country); }
  // Zip := zip; split at the first "-" when it stands after the first character. 0, or 200 out of memory.
  [[nodiscard]] int SetZipCode(std::string_view zip);
  // Every text empty, then Country "US".
  void ClearAddress();
};

}  // namespace gantry
