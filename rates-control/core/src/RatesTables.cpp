/*
 * Maps the component's service, class, package and country codes to the texts the postal requests
 * use, and maps answer ids back to service types. One group of lookups picks the names of request
 * elements. Another turns class and international ids from an answer into service types. A third
 * finds country names. The special and extra service writers turn a bit mask into a list of
 * numbers and hand it to WriteNumberBlock, which appends the XML lines. Unknown inputs give an
 * empty name, stUnspecified or ptNone rather than an error.
 */
#include "molvane/RatesTables.h"

#include <array>
#include <new>

#include "molvane/RatesCodes.h"

namespace gantry {
namespace {

// The count in the array type must equal the entries listed; lookups scan every entry in order.
constexpr std::array<CountryEntry, 196> kCountries{{
    {"AD", "Andorra"},
    {"AE", "United Arab Emirates"},
    {"AF", "Afghanistan"},
    {"AI", "Anguilla"},
    {"AL", "Albania"},
    {"AM", "Armenia"},
    {"AN", "Netherlands Antilles"},
    {"AO", "Angola"},
    {"AR", "Argentina"},
    {"AS", "American Samoa"},
    {"AT", "Austria"},
    {"AU", "Australia"},
    {"AW", "Aruba"},
    {"AZ", "Azerbaijan"},
    {"BA", "Bosnia-Herzegovina"},
    {"BB", "Barbados"},
    {"BD", "Bangladesh"},
    {"BE", "Belgium"},
    {"BF", "Burkina Faso"},
    {"BG", "Bulgaria"},
    {"BH", "Bahrain"},
    {"BI", "Burundi"},
    {"BJ", "Benin"},
    {"BM", "Bermuda"},
    {"BN", "Brunei Darussalam"},
    {"BO", "Bolivia"},
    {"BR", "Brazil"},
    {"BS", "Bahamas"},
    {"BT", "Bhutan"},
    {"BW", "Botswana"},
    {"BY", "Belarus"},
    {"BZ", "Belize"},
    {"CA", "Canada"},
    {"CD", "Congo, Democratic"},
    {"CG", "Congo"},
    {"CH", "Switzerland"},
    {"CI", "Ivory Coast"},
    {"CK", "Cook Islands"},
    {"CL", "Chile"},
    {"CM", "Cameroon"},
    {"CN", "China"},
    {"CO", "Colombia"},
    {"CR", "Costa Rica"},
    {"CS", "Serbia, Montenegro"},
    {"CV", "Cape Verde"},
    {"CY", "Cyprus"},
    {"CZ", "Czech Republic"},
    {"DE", "Germany"},
    {"DJ", "Djibouti"},
    {"DK", "Denmark"},
    {"DM", "Dominica"},
    {"DO", "Dominican Republic"},
    {"EC", "Ecuador"},
    {"EE", "Estonia"},
    {"EG", "Egypt"},
    {"ER", "Eritrea"},
    {"ES", "Spain"},
    {"ET", "Ethiopia"},
    {"FI", "Finland"},
    {"FJ", "Fiji"},
    {"FM", "Micronesia"},
    {"FR", "France"},
    {"GA", "Gabon"},
    {"GB", "United Kingdom"},
    {"GD", "Grenada"},
    {"GE", "Georgia"},
    {"GF", "French Guiana"},
    {"GH", "Ghana"},
    {"GI", "Gibraltar"},
    {"GL", "Greenland"},
    {"GM", "Gambia"},
    {"GN", "Guinea"},
    {"GP", "Guadeloupe"},
    {"GQ", "Equatorial Guinea"},
    {"GR", "Greece"},
    {"GT", "Guatemala"},
    {"GU", "Guam"},
    {"GY", "Guyana"},
    {"HK", "Hong Kong"},
    {"HN", "Honduras"},
    {"HR", "Croatia"},
    {"HT", "Haiti"},
    {"HU", "Hungary"},
    {"ID", "Indonesia"},
    {"IE", "Ireland"},
    {"IL", "Israel"},
    {"IN", "India"},
    {"IQ", "Iraq"},
    {"IS", "Iceland"},
    {"IT", "Italy"},
    {"JM", "Jamaica"},
    {"JO", "Jordan"},
    {"JP", "Japan"},
    {"KE", "Kenya"},
    {"KG", "Kyrgyzstan"},
    {"KH", "Cambodia"},
    {"KN", "Nevis"},
    {"KR", "South Korea"},
    {"KW", "Kuwait"},
    {"KY", "Cayman Islands"},
    {"KZ", "Kazakhstan"},
    {"LA", "Laos"},
    {"LB", "Lebanon"},
    {"LC", "Saint Lucia"},
    {"LI", "Liechtenstein"},
    {"LK", "Sri Lanka"},
    {"LR", "Liberia"},
    {"LS", "Lesotho"},
    {"LT", "Lithuania"},
    {"LU", "Luxembourg"},
    {"LV", "Latvia"},
    {"MA", "Morocco"},
    {"MC", "Monaco"},
    {"MD", "Moldova"},
    {"MG", "Madagascar"},
    {"MH", "Marshall Islands"},
    {"MK", "Macedonia"},
    {"ML", "Mali"},
    {"MN", "Mongolia"},
    {"MO", "Macau"},
    {"MP", "Northern Mariana Islands"},
    {"MQ", "Martinique"},
    {"MR", "Mauritania"},
    {"MS", "Montserrat"},
    {"MT", "Malta"},
    {"MU", "Mauritius"},
    {"MV", "Maldives"},
    {"MW", "Malawi"},
    {"MX", "Mexico"},
    {"MY", "Malaysia"},
    {"MZ", "Mozambique"},
    {"NA", "Namibia"},
    {"NC", "New Caledonia"},
    {"NE", "Niger"},
    {"NG", "Nigeria"},
    {"NI", "Nicaragua"},
    {"NL", "Netherlands"},
    {"NO", "Norway"},
    {"NP", "Nepal"},
    {"NZ", "New Zealand"},
    {"OM", "Oman"},
    {"PA", "Panama"},
    {"PE", "Peru"},
    {"PF", "French Polynesia"},
    {"PG", "Papua New Guinea"},
    {"PH", "Philippines"},
    {"PK", "Pakistan"},
    {"PL", "Poland"},
    {"PR", "Puerto Rico"},
    {"PT", "Portugal"},
    {"PW", "Palau"},
    {"PY", "Paraguay"},
    {"QA", "Qatar"},
    {"RE", "Reunion"},
    {"RO", "Romania"},
    {"RU", "Russia"},
    {"RW", "Rwanda"},
    {"SA", "Saudi Arabia"},
    {"SC", "Seychelles"},
    {"SE", "Sweden"},
    {"SG", "Singapore"},
    {"SI", "Slovenia"},
    {"SK", "Slovak Republic"},
    {"SN", "Senegal"},
    {"SR", "Suriname"},
    {"SV", "El Salvador"},
    {"SZ", "Swaziland"},
    {"TC", "Turks and Caicos Islands"},
    {"TD", "Chad"},
    {"TG", "Togo"},
    {"TH", "Thailand"},
    {"TL", "East Timor"},
    {"TM", "Turkmenistan"},
    {"TN", "Tunisia"},
    {"TO", "Tonga"},
    {"TR", "Turkey"},
    {"TT", "Trinidad and Tobago"},
    {"TW", "Taiwan"},
    {"TZ", "Tanzania"},
    {"UA", "Ukraine"},
    {"UG", "Uganda"},
    {"US", "United States"},
    {"UY", "Uruguay"},
    {"UZ", "Uzbekistan"},
    {"VC", "Saint Vincent and the Grenadines"},
    {"VE", "Venezuela"},
    {"VG", "British Virgin Islands"},
    {"VI", "Virgin Islands (US)"},
    {"VN", "Vietnam"},
    {"VU", "Vanuatu"},
    {"WF", "Wallis and Futuna Islands"},
    {"WS", "Samoa"},
    {"YE", "Yemen"},
    {"ZA", "South Africa"},
    {"ZM", "Zambia"},
    {"ZW", "Zimbabwe"},
}};

// ASCII-only upper-casing; other bytes pass through unchanged.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Lengths must match first, so "us" equals "US" but "U" does not.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
      return false;
    }
  }
  return true;
}

// Appends the open line, one "<item>N</item>" line per number, and the close line; stops at a failed append.
template <std::size_t N>
int WriteNumberBlock(RequestWriter& writer, std::string_view outer, std::string_view item,
                     const std::array<int, N>& numbers, std::size_t used) {
  // One string is reused for every line, and each line is appended whole, so a failed append stops
  // with the earlier lines already written.
  std::string line;
  const auto append = [&]() { return writer.Append(line); };
  // std::to_string and the appends may throw; the exception becomes the writer's out-of-memory
  // code instead of leaving the function.
  try {
    line.append("<").append(outer).append(">\r\n");
    if (const int rc = append(); rc != 0) return rc;
    // Only the first used numbers are written; with used 0 the block is just the open and close
    // lines.
    for (std::size_t i = 0; i < used; ++i) {
      line.assign("<").append(item).append(">").append(std::to_string(numbers[i]));
      line.append("</").append(item).append(">\r\n");
      if (const int rc = append(); rc != 0) return rc;
    }
    line.assign("</").append(outer).append(">\r\n");
    return append();
  } catch (const std::bad_alloc&) {
    return kWriterOutOfMemory;
  }
}

}  // namespace

std::string_view ServiceRequestName(std::int32_t serviceType, std::uint64_t bits, bool useStandardPost) {
  // The three pricing flags come from one bit set; commercial combined with SH or HFP selects the
  // combined names.
  const bool c = IsCommercialPricing(bits);
  const bool s = IsShPricing(bits);
  const bool h = IsHfpPricing(bits);
  switch (serviceType) {
    case stUnspecified:
      return "ALL";
    case stUSPSExpress:
      // SH with commercial is tested before HFP with commercial, so bits setting all three flags
      // give "EXPRESS SH COMMERCIAL"; without commercial, SH again wins over HFP.
      if (s && c) return "EXPRESS SH COMMERCIAL";
      if (h && c) return "EXPRESS HFP COMMERCIAL";
      if (c) return "EXPRESS COMMERCIAL";
      if (s) return "EXPRESS SH";
      if (h) return "EXPRESS HFP";
      return "EXPRESS";
    case stUSPSFirstClass:
      // First-Class and Priority ignore SH: commercial with SH gives "FIRST CLASS COMMERCIAL".
      if (!c) return "FIRST CLASS";
      return h ? "FIRST CLASS HFP COMMERCIAL" : "FIRST CLASS COMMERCIAL";
    case stUSPSPriority:
      if (!c) return "PRIORITY";
      return h ? "PRIORITY HFP COMMERCIAL" : "PRIORITY COMMERCIAL";
    case stUSPSParcelPost:
      // The parcel service's name depends only on the standard-post flag.
      return useStandardPost ? "STANDARD POST" : "PARCEL";
    case stUSPSMedia:
      return "MEDIA";
    case stUSPSLibrary:
      return "LIBRARY";
    case stUSPSOnline:
      return "ONLINE";
    default:
      // An unknown service type gives the empty name.
      return {};
  }
}

std::int32_t ServiceTypeFromClassId(std::int32_t classId) {
  switch (classId) {
    // Listed class ids map to one service each; ids not listed fall through to the range check in
    // the default case.
    case 0: case 12: case 19: case 53: case 61:
      return stUSPSFirstClass;
    case 1: case 16: case 17: case 18: case 22: case 58: case 59:
      return stUSPSPriority;
    case 2: case 3: case 13: case 23: case 25: case 27: case 55: case 56: case 57: case 62: case 63: case 64:
      return stUSPSExpress;
    case 4:
      return stUSPSParcelPost;
    case 6:
      return stUSPSMedia;
    case 7:
      return stUSPSLibrary;
    default:
      // Unlisted ids from 28 to 50 are Priority, e.g. 30; others such as 51 or a negative id give
      // stUnspecified.
      return (classId >= 28 && classId <= 50) ? stUSPSPriority : stUnspecified;
  }
}

std::int32_t ServiceTypeFromIntlId(std::int32_t intlId) {
  // Any id not listed, including 0, gives stUnspecified.
  switch (intlId) {
    case 1: case 10: case 17: case 26: case 27:
      return stUSPSExpressMailInternational;
    case 4: case 5: case 6: case 7: case 12:
      return stUSPSGlobalExpress;
    case 13: case 14: case 15: case 21:
      return stUSPSFirstClassMailInternational;
    case 2: case 8: case 9: case 11: case 16: case 18: case 19: case 20: case 22: case 23: case 24: case 25:
      return stUSPSPriorityMailInternational;
    default:
      return stUnspecified;
  }
}

std::string_view ContainerName(std::int32_t packageType) {
  switch (packageType) {
    case ptFlatRateEnvelope: return "FLAT RATE ENVELOPE";
    case ptFlatRateLegalEnvelope: return "LEGAL FLAT RATE ENVELOPE";
    case ptFlatRatePaddedEnvelope: return "PADDED FLAT RATE ENVELOPE";
    case ptFlatRateGiftCardEnvelope: return "GIFT CARD FLAT RATE ENVELOPE";
    case ptFlatRateWindowEnvelope: return "WINDOW FLAT RATE ENVELOPE";
    case ptSmallFlatRateEnvelope: return "SM FLAT RATE ENVELOPE";
    case ptFlatRateBox: return "FLAT RATE BOX";
    case ptSmallFlatRateBox: return "SM FLAT RATE BOX";
    case ptMediumFlatRateBox: return "MD FLAT RATE BOX";
    case ptLargeFlatRateBox: return "LG FLAT RATE BOX";
    case ptRegionalRateBoxA: return "REGIONALRATEBOXA";
    case ptRegionalRateBoxB: return "REGIONALRATEBOXB";
    case ptRectangular: return "RECTANGULAR";
    case ptNonRectangular: return "NONRECTANGULAR";
    case ptYourPackaging: return "VARIABLE";
    case ptRegionalRateBoxC: return "REGIONALRATEBOXC";
    default: return {};
  }
}

std::string_view SizeName(std::int32_t packageSize) {
  // Both psLarge and psOversize map to LARGE; every other size, unknown ones included, maps to
  // REGULAR.
  return (packageSize == psLarge || packageSize == psOversize) ? "LARGE" : "REGULAR";
}

std::string_view IntlContainerName(std::int32_t packageType, std::int32_t packageSize) {
  // Regular-size packages send no international container; larger ones are RECTANGULAR only for
  // ptRectangular, otherwise NONRECTANGULAR.
  if (SizeName(packageSize) == "REGULAR") {
    return {};
  }
  return packageType == ptRectangular ? "RECTANGULAR" : "NONRECTANGULAR";
}

std::string_view FirstClassMailTypeName(std::int32_t packageType) {
  // Only three package types have a First-Class mail type; any other gives the empty name.
  switch (packageType) {
    case ptLetter: return "LETTER";
    case ptLargeEnvelope: return "FLAT";
    case ptYourPackaging: return "PARCEL";
    default: return {};
  }
}

// The reverse of FirstClassMailTypeName, ignoring letter case: "flat" gives ptLargeEnvelope, and
// an unknown name gives ptNone.
std::int32_t FirstClassMailTypeFromName(std::string_view name) {
  if (EqualsNoCase(name, "LETTER")) return ptLetter;
  if (EqualsNoCase(name, "PARCEL")) return ptYourPackaging;
  if (EqualsNoCase(name, "FLAT")) return ptLargeEnvelope;
  return ptNone;
}

std::string_view IntlMailTypeName(std::int32_t packageType) {
  // Unlisted package types fall back to "All" rather than an empty name, and the four flat-rate
  // boxes share "FlatRate".
  switch (packageType) {
    case ptPostcards: return "Postcards or aerogrammes";
    case ptLargeEnvelope: return "LargeEnvelope";
    case ptFlatRateEnvelope: return "Envelope";
    case ptFlatRateBox: case ptSmallFlatRateBox: case ptMediumFlatRateBox: case ptLargeFlatRateBox: return "FlatRate";
    case ptYourPackaging: return "Package";
    default: return "All";
  }
}

// Exposes the table as a read-only span over the static array.
std::span<const CountryEntry> CountryTable() { return kCountries; }

std::string CountryNameForCode(std::string_view country) {
  // Only two-character texts are looked up, ignoring case: "de" gives "Germany". Any other text,
  // and a code not in the table, comes back unchanged, so "USA" stays "USA".
  if (country.size() == 2) {
    for (const CountryEntry& entry : kCountries) {
      if (EqualsNoCase(entry.code, country)) {
        return std::string(entry.name);
      }
    }
  }
  return std::string(country);
}

int WriteSpecialServices(std::uint32_t mask, RequestWriter& writer) {
  // Room for 16 numbers; at most 13 can be added (one, one from the paired choice and eleven from
  // kRest), so the indexes stay in range.
  std::array<int, 16> numbers{};
  std::size_t used = 0;
  const auto has = [mask](std::uint32_t bit) { return (mask & bit) != 0; };
  // Numbers are written in the order they are added here, not in bit order.
  if (has(0x1)) numbers[used++] = 105;
  // Bits 0x4 and 0x10 together give the single number 5 instead of one number each.
  if (has(0x4) && has(0x10)) {
    numbers[used++] = 5;
  } else if (has(0x4)) {
    // Mask 70 (bits 0x2, 0x4, 0x40) gives 101 here, then 103 and 107 from kRest, so the block
    // holds 101, 103, 107; mask 0x4 alone gives 125.
    numbers[used++] = (mask == 70) ? 101 : 125;  // the whole mask, not a bit
  } else if (has(0x10)) {
    numbers[used++] = 109;
  }
  // Each remaining bit adds one number in this table's order; a bit in neither place, such as
  // 0x200, adds nothing.
  constexpr std::array<std::pair<std::uint32_t, int>, 11> kRest{{{0x8, 3}, {0x2, 103}, {0x40, 107}, {0x20, 102},
      {0x100, 104}, {0x400, 13}, {0x800, 156}, {0x80, 110}, {0x1000, 119}, {0x2000, 120}, {0x4000, 161}}};
  for (const auto& [bit, number] : kRest) {
    if (has(bit)) numbers[used++] = number;
  }
  return WriteNumberBlock(writer, "SpecialServices", "SpecialService", numbers, used);
}

int WriteExtraServices(std::uint32_t mask, RequestWriter& writer) {
  // Six bits map to six numbers, so the array cannot overflow. Mask 0x14 gives 0 then 1, and bits
  // outside the table are ignored.
  std::array<int, 6> numbers{};
  std::size_t used = 0;
  constexpr std::array<std::pair<std::uint32_t, int>, 6> kBits{
      {{0x10, 0}, {0x4, 1}, {0x20, 2}, {0x8, 3}, {0x200, 5}, {0x100, 6}}};
  for (const auto& [bit, number] : kBits) {
    if ((mask & bit) != 0) numbers[used++] = number;
  }
  return WriteNumberBlock(writer, "ExtraServices", "ExtraService", numbers, used);
}

}  // namespace gantry
