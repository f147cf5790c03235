/*
 * Builds, sends and reads the postal service's international rates request. RequestIntlRateV2
 * writes one Package element per package, posts the text, and passes the answer to
 * ReadIntlRateV2Answer, which checks its root and size before ParseIntlRateV2Response fills the
 * state. Both the request and the parse visit package 0 only, or every package when MultipleRates
 * is on. Each sets the service package index before touching a package, so the current-entry calls
 * refer to that package. Parsing fills the six country-note lists and appends one service list per
 * package.
 */
#include "molvane/IntlRateV2.h"

#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "molvane/AnswerPaths.h"
#include "molvane/PackageWeight.h"
#include "molvane/RateV4Request.h"
#include "molvane/RatesAnswerRoot.h"
#include "molvane/RatesAnswerSize.h"
#include "molvane/RatesComponent.h"
#include "molvane/RatesTables.h"
#include "postal/AnswerReads.h"
#include "postal/RequestWriter.h"
#include "postal/TextToNumber.h"

namespace gantry {
namespace {

// The success code every step is compared against; any other value is an error code.
constexpr int kOk0 = 0;

// Records the error text and returns the code, so callers can return its result directly.
int OutOfMemory(RatesComponent& rates) { return rates.FailWith(kErrOutOfMemory, "Out of memory."); }

// The answer's country notes and the lists they fill, in the order they are read.
struct NoteElement {
  std::string_view element;
  RatesList list;
};
// The same order drives the reset at the start of the parse and the reads within each package.
constexpr std::array<NoteElement, 6> kNotes{{
    {"Restrictions", RatesList::Restrictions},
    {"Prohibitions", RatesList::Prohibitions},
    {"Observations", RatesList::Observations},
    {"CustomsForms", RatesList::CustomsForms},
    {"ExpressMail", RatesList::ExpressMailInfo},
    {"AreasServed", RatesList::AreasServed},
}};

// The package elements of one package; ServicePackageIndex is the package.
int WriteIntlPackage(RatesComponent& rates, RequestWriter& writer, const PackageRecord& record, std::int32_t i) {
  // When this text is a plain number, WeightPounds and WeightOunces below split it as ounces, so
  // 35 gives 2 pounds and 3 ounces.
  std::string billable;
  if (rates.BillableWeight(record, billable) != kOk0) return kErrOutOfMemory;
  const std::int32_t size = record.PackageSize;
  const std::int32_t specialServices = rates.CurrentEntryNumber(RatesList::RatesSpecialServices);

  // IDs are the 0-based request index, while the answer is read back by 1-based position.
  int rc = writer.Append("<Package ID=\"" + std::to_string(i) + "\">\r\n");
  if (rc == kOk0) rc = writer.WriteIntElement("Pounds", WeightPounds(billable), 1);
  if (rc == kOk0) rc = writer.WriteIntElement("Ounces", WeightOunces(billable), 1);
  if (rc == kOk0) rc = writer.WriteElement("Machinable", rates.IsMachinable() ? "TRUE" : "FALSE", 1);
  if (rc == kOk0) rc = writer.WriteElement("MailType", IntlMailTypeName(record.PackageType), 1);
  if (rc == kOk0) rc = writer.WriteElement("ValueOfContents", rates.TotalValue(), 1);
  if (rc == kOk0) rc = writer.WriteElement("Country", CountryNameForCode(rates.GetRecipientCountryCode()), 1);
  if (rc == kOk0) rc = writer.WriteElement("Container", IntlContainerName(record.PackageType, size), 1);
  if (rc == kOk0) rc = writer.WriteElement("Size", SizeName(size), 1);
  if (rc == kOk0) rc = writer.WriteElement("Width", DimensionText(record, Dimension::Width), 1);
  if (rc == kOk0) rc = writer.WriteElement("Length", DimensionText(record, Dimension::Length), 1);
  if (rc == kOk0) rc = writer.WriteElement("Height", DimensionText(record, Dimension::Height), 1);
  if (rc == kOk0) rc = writer.WriteElement("Girth", DimensionText(record, Dimension::Girth), 1);
  if (rc == kOk0) rc = writer.WriteElementIfSet("OriginZip", rates.CurrentEntry(RatesList::IntlOriginZip));
  if (rc == kOk0 && rates.IsCommercialPricing()) rc = writer.WriteElement("CommercialFlag", "Y", 1);
  if (rc == kOk0 && specialServices > 0) {
    rc = WriteExtraServices(static_cast<std::uint32_t>(specialServices), writer);
  }
  if (rc == kOk0) {
    rc = writer.WriteElementIfSet("AcceptanceDateTime", rates.CurrentEntry(RatesList::IntlAcceptanceDateTime));
  }
  if (rc == kOk0) {
    rc = writer.WriteElementIfSet("DestinationPostalCode", rates.CurrentEntry(RatesList::IntlDestinationPostalCode));
  }
  if (rc == kOk0) rc = writer.WriteEndElement("Package");
  return rc;
}

// The Service element that `service` stands on (its base selected), into a new record.
void ReadIntlService(AnswerPaths& service, ServiceRecord& record) {
  XmlReader& reader = service.Reader();
  // The service type is taken only when the first attribute is named ID; otherwise the record
  // keeps what AppendNew gave it.
  if (AttributeName(reader, 0) == "ID") record.ServiceType = ServiceTypeFromIntlId(TextToInt(AttributeValue(reader, 0)));
  record.ServiceListNetCharge = service.Text("/Postage");
  record.ServiceCommitments = service.Text("/SvcCommitments");
  record.ServiceTypeDescription = service.Text("/SvcDescription");
  record.ServiceMaxDimensions = service.Text("/MaxDimensions");
  record.ServiceMaxWeight = service.Text("/MaxWeight");
  record.ServicePackagingType = service.Text("/MailType");
  record.ServiceInsuranceCost = service.Text("/Insurance");
  record.ServiceInsuranceComment = service.Text("/InsComment");
  record.ServiceIndemnityCoverage = service.Text("/ParcelIndemnityCoverage");
  // A missing commercial price reads as 0.00, not as an empty text.
  record.CommercialRate = service.TextOr("/CommercialPostage", "0.00");
}

int ReadIntlPackage(RatesComponent& rates, std::int32_t i) {
  // Set before any read, since the current-entry calls below depend on which package is selected.
  rates.SetServicePackageIndex(i);
  if (const int rc = rates.CheckPackageError("/IntlRateV2Response/Package[%i]/Error", i); rc != kOk0) return rc;
  // Answer paths count from 1, so request package 0 is Package[1].
  const std::string prefix = "/IntlRateV2Response/Package[" + std::to_string(i + 1) + "]";
  AnswerPaths paths(rates.AnswerReader());
  paths.SetBase(prefix);
  for (const NoteElement& note : kNotes) {
    const std::string text = paths.Text("/" + std::string(note.element));
    if (const int rc = rates.SetCurrentEntry(note.list, text); rc != kOk0) {
      // Only out of memory gets its error text recorded here; other codes pass through as
      // returned.
      return rc == kErrOutOfMemory ? OutOfMemory(rates) : rc;
    }
  }
  ServiceList services;
  // Services are taken in order until the first Service[j] that cannot be selected. A package with
  // none still appends an empty list, which keeps list k paired with package k.
  for (std::int32_t j = 1;; ++j) {
    paths.SetBase(prefix + "/Service[" + std::to_string(j) + "]");
    if (!paths.Select()) break;
    ServiceRecord* record = services.AppendNew();
    if (record == nullptr) return OutOfMemory(rates);
    ReadIntlService(paths, *record);
  }
  return rates.PackageServiceLists().Append(std::move(services)) == kOk0 ? kOk0 : OutOfMemory(rates);
}

}  // namespace

int BuildIntlRateV2Request(RatesComponent& rates, RequestWriter& writer) try {
  // Every failure while writing is reported as out of memory, whatever code the writer gave.
  if (WriteRatesRequestStart(rates, writer, "IntlRateV2Request") != kOk0) return OutOfMemory(rates);
  // Without MultipleRates only package 0 is sent, whatever the package count.
  const std::int32_t count = rates.MultipleRates() ? rates.PackageCount() : 1;
  for (std::int32_t i = 0; i < count; ++i) {
    rates.SetServicePackageIndex(i);
    const PackageRecord* record = rates.PackageAt(i);
    if (record == nullptr || WriteIntlPackage(rates, writer, *record, i) != kOk0) return OutOfMemory(rates);
  }
  if (writer.Append("</IntlRateV2Request>\r\n") != kOk0) return OutOfMemory(rates);
  return kOk0;
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

int ParseIntlRateV2Response(RatesComponent& rates) try {
  // Drops the previous answer's service lists so the appends below start at index 0.
  rates.PackageServiceLists().Clear();
  for (const NoteElement& note : kNotes) {
    // Each note list is cut back to a single empty entry before the packages fill it.
    if (rates.ResetToOneEntry(rates.List(note.list)) != kOk0) return OutOfMemory(rates);
  }
  const std::int32_t count = rates.MultipleRates() ? rates.PackageCount() : 1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (const int rc = ReadIntlPackage(rates, i); rc != kOk0) return rc;
  }
  // Leaves package 0 selected, whatever package the loop read last.
  rates.SetServicePackageIndex(0);
  return kOk0;
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

int RequestIntlRateV2(RatesComponent& rates) try {
  RequestWriter writer(rates.CodePage());
  if (const int rc = BuildIntlRateV2Request(rates, writer); rc != kOk0) return rc;
  if (const int rc = rates.PostWebToolsRequest(writer.Text(), "IntlRateV2"); rc != kOk0) return rc;
  return ReadIntlRateV2Answer(rates);
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

int ReadIntlRateV2Answer(RatesComponent& rates) {
  if (const int rc = CheckAnswerRoot(rates, "IntlRateV2Response"); rc != kOk0) return rc;
  if (const int rc = CheckRatesAnswerSize(rates, {"IntlRateV2Response", "Service", false}); rc != kOk0) return rc;
  return ParseIntlRateV2Response(rates);
}

}  // namespace gantry
