// The rates code tables: every lookup, its defaults, and the special-service blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "molvane/RatesCodes.h"
#include "molvane/RatesTables.h"

namespace gantry {
namespace {

// Short names for the three pricing bits used in the case table.
constexpr std::uint64_t kH = kHfpPricingBit;
constexpr std::uint64_t kS = kShPricingBit;
constexpr std::uint64_t kC = kCommercialPricingBit;

struct ServiceNameCase {
  const char* name;
  std::int32_t code;
  std::uint64_t bits;
  bool standardPost;
  std::string_view expected;
};

TEST(RatesTables, ServiceRequestName) {
  // For 70, SH outranks HFP (kS | kH gives EXPRESS SH), and COMMERCIAL follows either. For 71 and
  // 72, HFP shows only with commercial; for 71, SH does not show at all. Code 0 gives ALL, 73
  // follows standardPost, and 74, 78, 82, 84, -1 and 35 give empty text.
  const ServiceNameCase cases[] = {
      {"all", 0, kC, false, "ALL"},
      {"express plain", 70, 0, false, "EXPRESS"},
      {"express sh commercial", 70, kS | kC, false, "EXPRESS SH COMMERCIAL"},
      {"express every bit", 70, kH | kS | kC, false, "EXPRESS SH COMMERCIAL"},
      {"express hfp commercial", 70, kH | kC, false, "EXPRESS HFP COMMERCIAL"},
      {"express commercial", 70, kC, false, "EXPRESS COMMERCIAL"},
      {"express sh", 70, kS, false, "EXPRESS SH"},
      {"express sh and hfp", 70, kS | kH, false, "EXPRESS SH"},
      {"express hfp", 70, kH, false, "EXPRESS HFP"},
      {"first class", 71, 0, false, "FIRST CLASS"},
      {"first class hfp only", 71, kH, false, "FIRST CLASS"},
      {"first class commercial", 71, kC, false, "FIRST CLASS COMMERCIAL"},
      {"first class sh commercial", 71, kS | kC, false, "FIRST CLASS COMMERCIAL"},
      {"first class hfp commercial", 71, kH | kC, false, "FIRST CLASS HFP COMMERCIAL"},
      {"priority", 72, 0, false, "PRIORITY"},
      {"priority hfp only", 72, kH, false, "PRIORITY"},
      {"priority commercial", 72, kC, false, "PRIORITY COMMERCIAL"},
      {"priority hfp commercial", 72, kH | kC, false, "PRIORITY HFP COMMERCIAL"},
      {"parcel", 73, 0, false, "PARCEL"},
      {"standard post", 73, 0, true, "STANDARD POST"},
      {"74", 74, kC, false, ""},
      {"media", 75, 0, false, "MEDIA"},
      {"library", 76, 0, false, "LIBRARY"},
      {"online", 77, 0, false, "ONLINE"},
      {"78", 78, 0, false, ""},
      {"82", 82, kC, false, ""},
      {"84", 84, 0, false, ""},
      {"negative", -1, 0, false, ""},
      {"other block", 35, 0, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceRequestName(c.code, c.bits, c.standardPost), c.expected) << c.name;
  }
}

TEST(RatesTables, PricingBits) {
  // Each predicate tests its own bit: 0x004000000000 is commercial but not SH, and 0x8000 is HFP
  // while 0x4000 is not.
  EXPECT_TRUE(IsCommercialPricing(0x004000000000));
  EXPECT_FALSE(IsShPricing(0x004000000000));
  EXPECT_TRUE(IsShPricing(0x002000000000));
  EXPECT_TRUE(IsHfpPricing(0x8000));
  EXPECT_FALSE(IsHfpPricing(0x4000));
}

TEST(RatesTables, ServiceTypeFromClassId) {
  // Class ids map to six service types, and 28 to 50 are all Priority. The ids in none, among them
  // -1 and 1000, give stUnspecified.
  const std::int32_t firstClass[] = {0, 12, 19, 53, 61};
  const std::int32_t express[] = {2, 3, 13, 23, 25, 27, 55, 56, 57, 62, 63, 64};
  const std::int32_t none[] = {5, 8, 9, 10, 11, 14, 15, 20, 21, 24, 26, 51, 52, 54, 60, 65, -1, 1000};
  for (std::int32_t id : firstClass) EXPECT_EQ(ServiceTypeFromClassId(id), stUSPSFirstClass) << id;
  for (std::int32_t id : express) EXPECT_EQ(ServiceTypeFromClassId(id), stUSPSExpress) << id;
  for (std::int32_t id : none) EXPECT_EQ(ServiceTypeFromClassId(id), stUnspecified) << id;
  for (std::int32_t id : {1, 16, 17, 18, 22, 58, 59}) EXPECT_EQ(ServiceTypeFromClassId(id), stUSPSPriority) << id;
  for (std::int32_t id = 28; id <= 50; ++id) EXPECT_EQ(ServiceTypeFromClassId(id), stUSPSPriority) << id;
  EXPECT_EQ(ServiceTypeFromClassId(4), stUSPSParcelPost);
  EXPECT_EQ(ServiceTypeFromClassId(6), stUSPSMedia);
  EXPECT_EQ(ServiceTypeFromClassId(7), stUSPSLibrary);
}

TEST(RatesTables, ServiceTypeFromIntlId) {
  // Expected type for each international id from 0 to 27, by position. 28 and negative ids give 0.
  const std::int32_t expected[] = {0,  82, 84, 0,  78, 78, 78, 78, 84, 84, 82, 84, 78, 83,
                                   83, 83, 84, 82, 84, 84, 84, 83, 84, 84, 84, 84, 82, 82};
  for (std::int32_t id = 0; id <= 27; ++id) {
    EXPECT_EQ(ServiceTypeFromIntlId(id), expected[id]) << id;
  }
  EXPECT_EQ(ServiceTypeFromIntlId(28), 0);
  EXPECT_EQ(ServiceTypeFromIntlId(-5), 0);
}

TEST(RatesTables, ContainerName) {
  const std::pair<std::int32_t, std::string_view> named[] = {
      {4, "FLAT RATE ENVELOPE"},  {5, "LEGAL FLAT RATE ENVELOPE"},      {6, "PADDED FLAT RATE ENVELOPE"},
      {7, "GIFT CARD FLAT RATE ENVELOPE"}, {8, "WINDOW FLAT RATE ENVELOPE"}, {10, "SM FLAT RATE ENVELOPE"},
      {18, "FLAT RATE BOX"},      {19, "SM FLAT RATE BOX"},              {20, "MD FLAT RATE BOX"},
      {21, "LG FLAT RATE BOX"},   {24, "REGIONALRATEBOXA"},              {25, "REGIONALRATEBOXB"},
      {26, "RECTANGULAR"},        {27, "NONRECTANGULAR"},                {31, "VARIABLE"},
      {45, "REGIONALRATEBOXC"}};
  // Scans -1 to 47, so each code between the named ones must give empty text, and exactly 16 codes
  // must have a name.
  int withName = 0;
  for (std::int32_t type = -1; type <= 47; ++type) {
    std::string_view expected;
    for (const auto& [code, text] : named) {
      if (code == type) expected = text;
    }
    withName += expected.empty() ? 0 : 1;
    EXPECT_EQ(ContainerName(type), expected) << type;
  }
  EXPECT_EQ(withName, 16);
}

TEST(RatesTables, SizeAndIntlContainer) {
  // SizeName gives LARGE for large and oversize and REGULAR otherwise, -1 included.
  // IntlContainerName follows its second argument: 0 gives empty, 1 RECTANGULAR and 2
  // NONRECTANGULAR; ptNone with 3 gives empty.
  EXPECT_EQ(SizeName(psRegular), "REGULAR");
  EXPECT_EQ(SizeName(psLarge), "LARGE");
  EXPECT_EQ(SizeName(psOversize), "LARGE");
  EXPECT_EQ(SizeName(psIrregular), "REGULAR");
  EXPECT_EQ(SizeName(-1), "REGULAR");
  EXPECT_EQ(IntlContainerName(ptRectangular, 0), "");
  EXPECT_EQ(IntlContainerName(ptRectangular, 1), "RECTANGULAR");
  EXPECT_EQ(IntlContainerName(ptFlatRateEnvelope, 2), "NONRECTANGULAR");
  EXPECT_EQ(IntlContainerName(ptNone, 3), "");
}

TEST(RatesTables, FirstClassMailTypeBothWays) {
  EXPECT_EQ(FirstClassMailTypeName(ptLetter), "LETTER");
  EXPECT_EQ(FirstClassMailTypeName(ptLargeEnvelope), "FLAT");
  EXPECT_EQ(FirstClassMailTypeName(ptYourPackaging), "PARCEL");
  EXPECT_EQ(FirstClassMailTypeName(ptNone), "");
  EXPECT_EQ(FirstClassMailTypeName(ptPostcards), "");
  // Reading a name ignores case but needs the exact word: LETTERS, a leading space and ENVELOPE
  // all give 0.
  const std::pair<std::string_view, std::int32_t> names[] = {
      {"LETTER", 2}, {"letter", 2}, {"Parcel", 31}, {"FLAT", 3}, {"flat", 3},
      {"", 0},       {"LETTERS", 0}, {" FLAT", 0},  {"ENVELOPE", 0}};
  for (const auto& [name, type] : names) {
    EXPECT_EQ(FirstClassMailTypeFromName(name), type) << name;
  }
  // Each named type must read back to itself.
  for (std::int32_t type : {ptLetter, ptLargeEnvelope, ptYourPackaging}) {
    EXPECT_EQ(FirstClassMailTypeFromName(FirstClassMailTypeName(type)), type);
  }
}

TEST(RatesTables, IntlMailTypeName) {
  // Types without their own text, among them 0, 2, 17, 22, 45 and -3, give All.
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "All"}, {1, "Postcards or aerogrammes"}, {2, "All"}, {3, "LargeEnvelope"}, {4, "Envelope"},
      {17, "All"}, {18, "FlatRate"}, {19, "FlatRate"}, {20, "FlatRate"}, {21, "FlatRate"}, {22, "All"},
      {31, "Package"}, {45, "All"}, {-3, "All"}};
  for (const auto& [type, text] : cases) {
    EXPECT_EQ(IntlMailTypeName(type), text) << type;
  }
}

TEST(RatesTables, CountryNameForEveryCodeAndCase) {
  const auto table = CountryTable();
  // The table has 196 entries, and each code must map to its name in both upper and lower case.
  ASSERT_EQ(table.size(), 196u);
  for (const CountryEntry& entry : table) {
    EXPECT_EQ(CountryNameForCode(entry.code), entry.name) << entry.code;
    std::string lower(entry.code);
    // Lowers each letter of the code so the lookup is checked to ignore case.
    for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    EXPECT_EQ(CountryNameForCode(lower), entry.name) << lower;
  }
  // An unknown code, a code of the wrong length, or a full name comes back as given.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"gb", "United Kingdom"}, {"US", "United States"}, {"Gb", "United Kingdom"}, {"XX", "XX"}, {"uk", "uk"},
      {"Canada", "Canada"},     {"", ""},                {"G", "G"},                  {"GBR", "GBR"},
      {"Great Britain And Northern Ireland", "Great Britain And Northern Ireland"}};
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(CountryNameForCode(code), name) << code;
  }
}

// Builds an expected block: an open tag line, one line per number wrapped in the inner tag, and a
// close line, each ending in CRLF. With no numbers it is only the two tag lines.
std::string Lines(std::string_view outer, std::string_view inner, std::initializer_list<int> numbers) {
  std::string out = "<" + std::string(outer) + ">\r\n";
  for (int n : numbers) {
    out += "<" + std::string(inner) + ">" + std::to_string(n) + "</" + std::string(inner) + ">\r\n";
  }
  return out + "</" + std::string(outer) + ">\r\n";
}

TEST(RatesTables, WriteSpecialServices) {
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::string expected;
  };
  // Numbers come out in the listed order, which does not follow their size (0x47 gives 105, 125,
  // 103, 107). Some bits together replace their own outputs: 0x4 gives 125 and 0x10 gives 109, yet
  // 0x14 gives 5 alone.
  const Case cases[] = {
      {"none", 0, Lines("SpecialServices", "SpecialService", {})},
      {"0x14 gives 5 alone", 0x14, Lines("SpecialServices", "SpecialService", {5})},
      {"0x4 alone", 0x4, Lines("SpecialServices", "SpecialService", {125})},
      {"whole mask 70", 70, Lines("SpecialServices", "SpecialService", {101, 103, 107})},
      {"0x47", 0x47, Lines("SpecialServices", "SpecialService", {105, 125, 103, 107})},
      {"0x10 alone", 0x10, Lines("SpecialServices", "SpecialService", {109})},
      {"every bit", 0xFFFFFFFF,
       Lines("SpecialServices", "SpecialService", {105, 5, 3, 103, 107, 102, 104, 13, 156, 110, 119, 120, 161})},
      {"silent bits", 0x200 | 0x8000 | 0x10000, Lines("SpecialServices", "SpecialService", {})},
  };
  for (const auto& c : cases) {
    RequestWriter writer;
    // The writer already holds "x", so the block must be appended after existing text.
    ASSERT_EQ(writer.Append("x"), 0);
    EXPECT_EQ(WriteSpecialServices(c.mask, writer), 0) << c.name;
    EXPECT_EQ(writer.Text(), "x" + c.expected) << c.name;
  }
}

TEST(RatesTables, FailedAppendEndsTheBlock) {
  RequestWriter writer;
  RequestWriter::FailAppendAfterForTest(2);  // the open line and the first item go through
  // The failure returns 200 and ends the block early, leaving the open line and the first item
  // with no close line.
  EXPECT_EQ(WriteSpecialServices(0x47, writer), 200);
  RequestWriter::FailAppendAfterForTest(-1);
  EXPECT_EQ(writer.Text(), "<SpecialServices>\r\n<SpecialService>105</SpecialService>\r\n");
  RequestWriter intl;
  // With the first append refused, nothing is written.
  RequestWriter::FailAppendAfterForTest(0);
  EXPECT_EQ(WriteExtraServices(0x14, intl), 200);
  // The forced failure is set on the class, not on one writer, so -1 turns it off after each use.
  RequestWriter::FailAppendAfterForTest(-1);
  EXPECT_EQ(intl.Text(), "");
}

TEST(RatesTables, WriteExtraServices) {
  // 0x1, 0x2, 0x40 and 0x80 write only the empty block, and 0x14 gives items 0 and 1.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {0x14, Lines("ExtraServices", "ExtraService", {0, 1})},
      {0xFFFFFFFF, Lines("ExtraServices", "ExtraService", {0, 1, 2, 3, 5, 6})},
      {0x1 | 0x2 | 0x40 | 0x80, Lines("ExtraServices", "ExtraService", {})}};
  for (const auto& [mask, expected] : cases) {
    RequestWriter writer;
    EXPECT_EQ(WriteExtraServices(mask, writer), 0) << mask;
    EXPECT_EQ(writer.Text(), expected) << mask;
  }
}

}  // namespace
}  // namespace gantry
