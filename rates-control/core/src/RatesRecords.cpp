/*
 * Picks a package dimension's text and splits zip codes into their five- and four-digit parts for
 * the package and address records.
 */
#include "molvane/RatesRecords.h"

#include <new>

namespace gantry {

std::string DimensionText(const PackageRecord& record, Dimension dimension) {
  const std::string* text = &record.WidthText;
  std::int32_t value = record.Width;
  switch (dimension) {
    case Dimension::Width:
      break;
    case Dimension::Length:
      text = &record.LengthText;
      value = record.Length;
      break;
    case Dimension::Height:
      text = &record.HeightText;
      value = record.Height;
      break;
    case Dimension::Girth:
      text = &record.GirthText;
      value = record.Girth;
      break;
  }
  // A non-empty text wins over the number; a number of zero or less gives the empty string.
  if (!text->empty()) {
    return *text;
  }
  return value > 0 ? std::to_string(value) : std::string();
}

int AddressRecord::SetZipCode(std::string_view zip) {
  try {
    Zip.assign(zip);
    const std::size_t dash = zip.find('-');
    // A dash after the first character splits the code: "12345-6789" gives Zip5 "12345" and Zip4
    // "6789", while "-1234" keeps the whole text as Zip5.
    if (dash != std::string_view::npos && dash > 0) {
      Zip5.assign(zip.substr(0, dash));
      Zip4.assign(zip.substr(dash + 1));
    } else {
      Zip5.assign(zip);
      Zip4.clear();
    }
  } catch (const std::bad_alloc&) {
    return kListOutOfMemory;
  }
  return 0;
}

void AddressRecord::ClearAddress() {
  Zip.clear();
  Zip5.clear();
  Zip4.clear();
  Country = "US";
}

}  // namespace gantry
