/*
 * Builds the XML body of a domestic RateV4 rate request from the component's inputs, posts it,
 * then checks and parses the answer. RequestRateV4 drives the flow. BuildRateV4Request validates
 * the user id and service, writes the root with its credentials, writes one Package element per
 * package, and closes the root. WritePackage moves the component's ServicePackageIndex to each
 * package in turn, because the zip, service and list getters read the current package's entries,
 * so the index is left on the last package written. Writer failures are reported as out of memory,
 * while missing inputs fail with their own message.
 */
#include "molvane/RateV4Request.h"

#include <cstdint>
#include <new>
#include <string>

#include "molvane/RateV4Answer.h"
#include "molvane/RatesAnswerRoot.h"
#include "molvane/RatesAnswerSize.h"
#include "molvane/RatesCodes.h"
#include "molvane/RatesComponent.h"
#include "molvane/PackageWeight.h"
#include "molvane/RatesTables.h"
#include "postal/RequestWriter.h"
#include "postal/TextToNumber.h"

namespace gantry {
namespace {

constexpr int kWriteOk = 0;

int OutOfMemory(RatesComponent& rates) { return rates.FailWith(kErrOutOfMemory, "Out of memory."); }

// Appends ` name="value"` with the value escaped.
int AppendAttribute(RequestWriter& writer, std::string_view name, std::string_view value) {
  // The attribute is built whole and appended once, escaped with the writer's code page, so a
  // failed escape leaves nothing of it in the writer.
  std::string piece = " ";
  piece.append(name);
  piece += "=\"";
  if (const int rc = EscapeXmlText(piece, value, writer.CodePage()); rc != kWriteOk) return rc;
  piece += '"';
  return writer.Append(piece);
}

struct DomesticPackage {
  std::string senderZip;
  std::string recipientZip;
  std::int32_t service = 0;
  std::int32_t specialServices = 0;
  bool machinable = false;
  std::int32_t totalOunces = 0;
  std::int32_t pounds = 0;
  std::int32_t ounces = 0;
};

// Reads package i's inputs (ServicePackageIndex is i). 0 or 200.
int ReadDomesticPackage(RatesComponent& rates, const PackageRecord& record, DomesticPackage& package) {
  package.senderZip = rates.GetSenderZipCode();
  package.recipientZip = rates.GetRecipientZipCode();
  package.machinable = rates.IsMachinable();
  package.service = rates.RequestedService();
  package.specialServices = rates.CurrentEntryNumber(RatesList::RatesSpecialServices);
  // BillableWeight is the only step that can fail. Its text is then read three ways: total ounces
  // for the zero-weight check, and pounds and ounces for the request elements.
  std::string billable;
  if (const int rc = rates.BillableWeight(record, billable); rc != kWriteOk) return rc;
  package.totalOunces = TextToInt(billable);
  package.pounds = WeightPounds(billable);
  package.ounces = WeightOunces(billable);
  return kWriteOk;
}

int CheckDomesticPackage(RatesComponent& rates, const DomesticPackage& package) {
  if (package.senderZip.empty()) return rates.FailWith(kErrMissingInput, "Sender ZipCode is a required property.");
  if (package.recipientZip.empty()) {
    return rates.FailWith(kErrMissingInput, "Recipient ZipCode is a required property.");
  }
  if (package.totalOunces == 0) {
    return rates.FailWith(kErrMissingInput, "You must specify a weight for this package in format \"N lbs N oz\".");
  }
  return kWriteOk;
}

// The elements from Service to Size.
int WriteServiceToSize(RatesComponent& rates, RequestWriter& writer, const PackageRecord& record,
                       const DomesticPackage& package) {
  // Each write runs only while the previous ones succeeded, so the first failure code is returned
  // and later elements are skipped.
  int rc = writer.WriteElement("Service", rates.ServiceRequestName(package.service), 1);
  // FirstClassMailType appears only for First-Class service, between Service and ZipOrigination.
  if (rc == kWriteOk && package.service == stUSPSFirstClass) {
    rc = writer.WriteElement("FirstClassMailType", FirstClassMailTypeName(record.PackageType), 1);
  }
  if (rc == kWriteOk) rc = writer.WriteElement("ZipOrigination", package.senderZip, 1);
  if (rc == kWriteOk) rc = writer.WriteElement("ZipDestination", package.recipientZip, 1);
  if (rc == kWriteOk) rc = writer.WriteIntElement("Pounds", package.pounds, 1);
  if (rc == kWriteOk) rc = writer.WriteIntElement("Ounces", package.ounces, 1);
  if (rc == kWriteOk) rc = writer.WriteElement("Container", ContainerName(record.PackageType), 1);
  if (rc == kWriteOk) rc = writer.WriteElement("Size", SizeName(record.PackageSize), 1);
  return rc;
}

// The dimensions that are set; large and oversized Priority Mail cannot go without any.
int WriteDimensions(RatesComponent& rates, RequestWriter& writer, const PackageRecord& record,
                    const DomesticPackage& package) {
  // DimensionText prefers a dimension's text and falls back to its number when positive, so an
  // empty string means the dimension is unset.
  const std::string width = DimensionText(record, Dimension::Width);
  const std::string length = DimensionText(record, Dimension::Length);
  const std::string height = DimensionText(record, Dimension::Height);
  const std::string girth = DimensionText(record, Dimension::Girth);
  if (width.empty() && length.empty() && height.empty() && girth.empty()) {
    // Only Priority Mail with a size at or above psLarge needs a dimension; any other package
    // without one is written with no dimension elements.
    if (package.service == stUSPSPriority && record.PackageSize >= psLarge) {
      return rates.FailWith(kErrMissingInput, "Dimensions are required for large and oversized Priority Mail packages.");
    }
    return kWriteOk;
  }
  int rc = writer.WriteElementIfSet("Width", width);
  if (rc == kWriteOk) rc = writer.WriteElementIfSet("Length", length);
  if (rc == kWriteOk) rc = writer.WriteElementIfSet("Height", height);
  if (rc == kWriteOk) rc = writer.WriteElementIfSet("Girth", girth);
  return rc;
}

int WritePackage(RatesComponent& rates, RequestWriter& writer, std::int32_t i) {
  // Set first, because ReadDomesticPackage's getters read the current package's entries; without
  // it every package would reuse another package's zips, service and options.
  rates.SetServicePackageIndex(i);
  const PackageRecord* record = rates.PackageAt(i);
  if (record == nullptr) return OutOfMemory(rates);
  DomesticPackage package;
  if (ReadDomesticPackage(rates, *record, package) != kWriteOk) return OutOfMemory(rates);
  if (const int rc = CheckDomesticPackage(rates, package); rc != kWriteOk) return rc;

  int rc = writer.Append("<Package ID=\"" + std::to_string(i) + "\">\r\n");
  if (rc == kWriteOk) rc = WriteServiceToSize(rates, writer, *record, package);
  if (rc != kWriteOk) return OutOfMemory(rates);
  if (rc = WriteDimensions(rates, writer, *record, package); rc != kWriteOk) {
    // A missing-dimension error keeps its own code and message; any writer failure is reported as
    // out of memory.
    return rc == kErrMissingInput ? rc : OutOfMemory(rates);
  }
  // A SpecialServices block is written only for a positive entry; zero or a negative number writes
  // none.
  if (package.specialServices > 0) {
    rc = WriteSpecialServices(static_cast<std::uint32_t>(package.specialServices), writer);
  }
  if (rc == kWriteOk) rc = writer.WriteElement("Machinable", package.machinable ? "TRUE" : "FALSE", 1);
  if (rc == kWriteOk) rc = writer.WriteEndElement("Package");
  return rc == kWriteOk ? kWriteOk : OutOfMemory(rates);
}

bool IsInternationalService(std::int32_t service) {
  return service == stUSPSExpressMailInternational || service == stUSPSFirstClassMailInternational ||
         service == stUSPSPriorityMailInternational;
}

}  // namespace

int WriteRatesRequestStart(RatesComponent& rates, RequestWriter& writer, std::string_view root) {
  // Cleared first so a reused writer starts empty. The escape flag and code page are set before
  // any attribute is escaped.
  writer.Clear();
  writer.SetEscapeFlag(1);
  writer.SetCodePage(rates.CodePage());
  int rc = writer.Append("<");
  if (rc == kWriteOk) rc = writer.Append(root);
  if (rc == kWriteOk) rc = AppendAttribute(writer, "USERID", rates.Credentials().USPSUserId);
  // The user id is always sent; the password attribute only when the component holds it for the
  // URL.
  if (rc == kWriteOk && rates.HoldsUrlPassword()) {
    rc = AppendAttribute(writer, "PASSWORD", rates.Credentials().USPSPassword);
  }
  if (rc == kWriteOk) rc = writer.Append(">\r\n");
  if (rc == kWriteOk) rc = writer.WriteElement("Revision", "2", 1);
  return rc;
}

int BuildRateV4Request(RatesComponent& rates, RequestWriter& writer) try {
  if (rates.Credentials().USPSUserId.empty()) {
    return rates.FailWith(kErrMissingInput, "UserId is a required property.");
  }
  if (IsInternationalService(rates.RequestedService())) {
    return rates.FailWith(kErrMissingInput, "The requested service type is not available for domestic rates.");
  }
  if (WriteRatesRequestStart(rates, writer, "RateV4Request") != kWriteOk) return OutOfMemory(rates);
  // Without MultipleRates only package 0 is sent; e.g. PackageCount 3 with MultipleRates off
  // writes a single Package.
  const std::int32_t count = rates.MultipleRates() ? rates.PackageCount() : 1;
  for (std::int32_t i = 0; i < count; ++i) {
    // The first failing package stops the build and its code is returned, with the partial text
    // left in the writer.
    if (const int rc = WritePackage(rates, writer, i); rc != kWriteOk) return rc;
  }
  if (writer.Append("</RateV4Request>") != kWriteOk) return OutOfMemory(rates);
  return kWriteOk;
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

int RequestRateV4(RatesComponent& rates) try {
  RequestWriter writer(rates.CodePage());
  if (const int rc = BuildRateV4Request(rates, writer); rc != kWriteOk) return rc;
  if (const int rc = rates.PostWebToolsRequest(writer.Text(), "RateV4"); rc != kWriteOk) return rc;
  return ReadRateV4Answer(rates);
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

int ReadRateV4Answer(RatesComponent& rates) {
  // The root must match before the size check walks the Package elements counting Postage children
  // and restriction items, so an oversized answer fails before parsing.
  if (const int rc = CheckAnswerRoot(rates, "RateV4Response"); rc != kWriteOk) return rc;
  if (const int rc = CheckRatesAnswerSize(rates, {"RateV4Response", "Postage", true}); rc != kWriteOk) return rc;
  return ParseRateV4Response(rates);
}

}  // namespace gantry
