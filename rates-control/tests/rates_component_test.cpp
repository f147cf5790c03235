// RatesComponent state: defaults after Reset, per-package values with and without MultipleRates, packages,
// services and the mended failures (store errors reported, bounded growth, nothing kept past Reset).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "molvane/RatesCodes.h"
#include "molvane/RatesComponent.h"

namespace gantry {
namespace {

// Each test starts from a component on which ResetComponent has returned 0, so every case begins
// from the defaults that DefaultsAfterReset checks.
class RatesComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(rates.ResetComponent(), 0); }

  // Appends a package's service list with `count` services named by their position.
  void AddServices(std::int32_t count) {
    ServiceList services;
    for (std::int32_t j = 0; j < count; ++j) {
      // Each record starts from InitServiceRecord, so only the description and the type differ
      // between services.
      ServiceRecord record = InitServiceRecord();
      record.ServiceTypeDescription = "service " + std::to_string(j);
      record.ServiceType = stUSPSPriority;
      // A failed ASSERT in this helper returns from the helper only; the calling test goes on
      // unless it checks for the failure.
      ASSERT_EQ(services.Append(std::move(record)), 0);
    }
    // The list goes at the end of PackageServiceLists. Reset leaves one list there, so a test
    // clears them first if it wants its Nth call to be the list at ServicePackageIndex N.
    ASSERT_EQ(rates.PackageServiceLists().Append(std::move(services)), 0);
  }

  // gtest builds a new fixture for each TEST_F, so no component state passes from one test to the
  // next.
  RatesComponent rates;
};

// Reset leaves no packages, but it leaves one entry in every per-package list and one service
// list, so index 0 reads defaults without any count being set. RestrictionLists alone starts
// empty, so its index 0 gives nullptr.
TEST_F(RatesComponentTest, DefaultsAfterReset) {
  EXPECT_EQ(rates.PackageCount(), 0);
  EXPECT_EQ(rates.GetServiceCount(), 0);
  EXPECT_EQ(rates.PackageServiceLists().Count(), 1);
  EXPECT_EQ(rates.RestrictionLists().Count(), 0);
  EXPECT_EQ(rates.RestrictionListAt(0), nullptr);
  EXPECT_EQ(rates.GetRecipientCountryCode(), "US");
  EXPECT_EQ(rates.RequestCountry(), "US");
  EXPECT_TRUE(rates.IsMachinable());
  EXPECT_EQ(rates.RequestedService(), 0);
  EXPECT_EQ(rates.CurrentEntry(RatesList::RatesSpecialServices), "0");
  EXPECT_EQ(rates.CurrentEntry(RatesList::RecipientCountryCode), "US");
  // Loops over each value below kRatesListCount, so each list in the enum is checked for exactly
  // one entry.
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(kRatesListCount); ++id) {
    EXPECT_EQ(rates.List(static_cast<RatesList>(id)).Count(), 1) << id;
  }
  EXPECT_EQ(rates.List(RatesList::PostalZone).Get(0), "");
  EXPECT_EQ(rates.ServicePackageIndex(), 0);
  EXPECT_FALSE(rates.MultipleRates());
  EXPECT_FALSE(rates.UseDimensionalWeight());
  EXPECT_TRUE(rates.EscapeEndiciaXML());
  EXPECT_EQ(rates.Recipient().Country, "US");
  EXPECT_EQ(rates.Sender().Zip, "");
}

TEST_F(RatesComponentTest, ResetRestoresAndFreesPackagesPastTheCount) {
  PackageRecord* package = rates.PackageAt(0);  // PackageCount is 0, as the domestic program leaves it
  ASSERT_NE(package, nullptr);
  package->PackageWeight = "2 lbs 3 oz";
  // PackageAt reaches the 20 built-in slots even when the count is 0: slot 19 is the last one it
  // gives, and 20 gives nullptr.
  ASSERT_NE(rates.PackageAt(19), nullptr);
  EXPECT_EQ(rates.PackageAt(20), nullptr);
  rates.SetMultipleRates(true);
  rates.SetServicePackageIndex(4);
  rates.SetUseDimensionalWeight(true);
  ASSERT_EQ(rates.SetTotalValue("12.50"), 0);
  rates.Days() = "2";
  rates.RateType() = "kept";
  rates.SetEntryFacility(7);
  // Records made past the count are freed and PackageAt(0) makes a fresh one weighing "0.0". Days
  // goes back to empty, but RateType and EntryFacility keep their values, so reset leaves some
  // settings as they were.
  ASSERT_EQ(rates.ResetComponent(), 0);
  EXPECT_EQ(rates.PackageList().Find(0), nullptr);
  EXPECT_EQ(rates.PackageList().Find(19), nullptr);
  EXPECT_EQ(rates.PackageAt(0)->PackageWeight, "0.0");
  EXPECT_EQ(rates.List(RatesList::TotalValue).Count(), 1);
  EXPECT_EQ(rates.ServicePackageIndex(), 0);
  EXPECT_EQ(rates.Days(), "");
  EXPECT_EQ(rates.RateType(), "kept");
  EXPECT_EQ(rates.EntryFacility(), 7);
}

TEST_F(RatesComponentTest, RequestedServiceValues) {
  struct Case {
    std::int32_t value;
    int code;
  };
  const Case cases[] = {{0, 0},    {70, 0},   {74, 0},   {84, 0},   {69, 528}, {85, 528},
                        {1, 528},  {-1, 528}, {255, 528}, {std::numeric_limits<std::int32_t>::min(), 528}};
  for (const Case& c : cases) {
    // Each case starts from 84, so a rejected value can be seen to leave the stored service alone.
    // 69 and 85 fail on either side of the accepted 70 and 84.
    ASSERT_EQ(rates.SetRequestedService(84), 0);
    EXPECT_EQ(rates.SetRequestedService(c.value), c.code) << c.value;
    EXPECT_EQ(rates.RequestedService(), c.code == 0 ? c.value : 84) << c.value;
    if (c.code != 0) {
      EXPECT_EQ(rates.LastErrorText(), "Invalid Service Type.");
    }
  }
}

TEST_F(RatesComponentTest, StoresPastTheListFailWithMultipleRatesOff) {
  // With MultipleRates off, the lists keep their one entry, so a store at index 2 finds no entry
  // and returns 432 instead of growing the list.
  rates.SetServicePackageIndex(2);
  EXPECT_EQ(rates.SetTotalValue("5"), 432);
  EXPECT_EQ(rates.SetMachinable(true), 432);
  // IsMachinable reads the entry at the current index. There is none at index 2, so it gives
  // false, not the true that index 0 holds after reset.
  EXPECT_FALSE(rates.IsMachinable());
  EXPECT_EQ(rates.SetRequestedService(72), 432);  // reported, not taken for success
  EXPECT_EQ(rates.RequestedService(), 0);
  EXPECT_EQ(rates.List(RatesList::RequestedService).Count(), 1);
  // The address records take the ZIP codes and the country at any index.
  EXPECT_EQ(rates.SetRecipientZipCode("12345-6789"), 0);
  EXPECT_EQ(rates.SetSenderZipCode("20260"), 0);
  EXPECT_EQ(rates.SetRecipientCountryCode("CA"), 0);
  // The ZIP is split into its two parts, so 12345-6789 gives Zip5 12345 and Zip4 6789.
  EXPECT_EQ(rates.Recipient().Zip5, "12345");
  EXPECT_EQ(rates.Recipient().Zip4, "6789");
  EXPECT_EQ(rates.GetSenderZipCode(), "20260");
  EXPECT_EQ(rates.GetRecipientCountryCode(), "CA");
  EXPECT_EQ(rates.RequestCountry(), "CA");
}

TEST_F(RatesComponentTest, MultipleRatesGrowsListsForTheCurrentPackage) {
  rates.SetMultipleRates(true);
  ASSERT_EQ(rates.SetPackageCount(5), 0);
  rates.SetServicePackageIndex(3);
  EXPECT_EQ(rates.GetRecipientZipCode(), "");
  EXPECT_EQ(rates.List(RatesList::RecipientZipCode).Count(), 1);  // a read grows nothing
  ASSERT_EQ(rates.SetTotalValue("19.99"), 0);
  // Index 3 is inside PackageCount 5, so the list grows to the count. An index past the count
  // grows it to index + 1 instead, as the last store shows.
  EXPECT_EQ(rates.List(RatesList::TotalValue).Count(), 5);
  EXPECT_EQ(rates.List(RatesList::TotalValue).Get(3), "19.99");
  EXPECT_EQ(rates.TotalValue(), "19.99");
  ASSERT_EQ(rates.SetRecipientZipCode("90210"), 0);
  ASSERT_EQ(rates.SetRecipientCountryCode("MX"), 0);
  ASSERT_EQ(rates.SetMachinable(false), 0);
  ASSERT_EQ(rates.SetRequestedService(71), 0);
  EXPECT_EQ(rates.GetRecipientZipCode(), "90210");
  // With MultipleRates on, the ZIP goes to the per-package list, and the Recipient record's Zip
  // stays empty.
  EXPECT_EQ(rates.Recipient().Zip, "");
  EXPECT_EQ(rates.GetRecipientCountryCode(), "MX");
  EXPECT_EQ(rates.RequestCountry(), "US");  // entry 0 decides the request for all packages
  EXPECT_EQ(rates.RequestedService(), 71);
  EXPECT_FALSE(rates.IsMachinable());
  rates.SetServicePackageIndex(7);  // past PackageCount: grows to index + 1
  ASSERT_EQ(rates.SetTotalValue("1"), 0);
  EXPECT_EQ(rates.List(RatesList::TotalValue).Count(), 8);
}

TEST_F(RatesComponentTest, HugePackageIndexFailsCleanly) {
  rates.SetMultipleRates(true);
  struct Case {
    std::int32_t index;
    int code;
  };
  // An index at or above kMaxListEntries returns 200 with "Out of memory." instead of growing the
  // list. kMaxListEntries - 1 needs exactly kMaxListEntries entries and succeeds. Negative indexes
  // return 432. After any failure, TotalValue reads empty at that index.
  const Case cases[] = {{std::numeric_limits<std::int32_t>::max(), 200}, {kMaxListEntries, 200},
                        {kMaxListEntries - 1, 0},                          {-1, 432},
                        {std::numeric_limits<std::int32_t>::min(), 432}};
  for (const Case& c : cases) {
    rates.SetServicePackageIndex(c.index);
    EXPECT_EQ(rates.SetTotalValue("x"), c.code) << c.index;
    if (c.code == 200) {
      EXPECT_EQ(rates.LastErrorText(), "Out of memory.");
    }
    EXPECT_EQ(rates.TotalValue(), c.code == 0 ? "x" : "") << c.index;
  }
}

TEST_F(RatesComponentTest, PackageCountFreesPackagesAndDropsStaleEntries) {
  ASSERT_EQ(rates.SetPackageCount(25), 0);
  for (std::int32_t i = 0; i < 25; ++i) {
    rates.PackageAt(i)->PackageWeight = std::to_string(i);
  }
  rates.SetMultipleRates(true);
  rates.SetServicePackageIndex(10);
  ASSERT_EQ(rates.SetTotalValue("ten"), 0);
  // Shrinking to 3 keeps records 0 to 2 with their marks and frees the rest. The per-package lists
  // are cut to 3 entries, which drops "ten" at index 10.
  ASSERT_EQ(rates.SetPackageCount(3), 0);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rates.PackageAt(i)->PackageWeight, std::to_string(i));
  }
  EXPECT_EQ(rates.List(RatesList::TotalValue).Count(), 3);
  // Growing back makes fresh records ("0.0") and empty entries; the old ones do not return.
  ASSERT_EQ(rates.SetPackageCount(25), 0);
  EXPECT_EQ(rates.PackageAt(10)->PackageWeight, "0.0");
  EXPECT_EQ(rates.TotalValue(), "");
  // A negative count is taken as 0.
  ASSERT_EQ(rates.SetPackageCount(-5), 0);
  EXPECT_EQ(rates.PackageCount(), 0);
  EXPECT_EQ(rates.List(RatesList::Machinable).Count(), 1);  // entry 0 always stays
}

// A hook that returns true refuses the allocation, which the list reports as 200. The requested
// size is ignored here.
bool RefuseEveryAllocation(std::size_t) { return true; }

TEST_F(RatesComponentTest, PackageCountOutOfMemory) {
  // A count past kMaxListEntries fails with 200 before any hook is set.
  EXPECT_EQ(rates.SetPackageCount(kMaxListEntries + 1), 200);
  EXPECT_EQ(rates.LastErrorText(), "Out of memory.");
  ASSERT_EQ(rates.SetPackageCount(3), 0);
  SetListAllocationHook(&RefuseEveryAllocation);
  const int code = rates.SetPackageCount(25);
  // The hook is set through a free function, not on this component, so it is removed at once. The
  // next resize then succeeds.
  SetListAllocationHook(nullptr);
  EXPECT_EQ(code, 200);
  EXPECT_EQ(rates.PackageCount(), 0);  // a failed resize leaves the list empty
  EXPECT_EQ(rates.SetPackageCount(25), 0);
}

TEST_F(RatesComponentTest, PackageAndServiceIndexChecks) {
  // CheckPackageIdx checks against PackageCount, which is 0 after reset. Even index 0 fails with
  // 432, although PackageAt(0) gives a record.
  EXPECT_EQ(rates.CheckPackageIdx(0), 432);
  EXPECT_EQ(rates.LastErrorText(), "Invalid PackageIdx (out of bounds).");
  ASSERT_EQ(rates.SetPackageCount(2), 0);
  EXPECT_EQ(rates.CheckPackageIdx(1), 0);
  EXPECT_EQ(rates.CheckPackageIdx(2), 432);
  EXPECT_EQ(rates.CheckPackageIdx(-1), 432);

  // Clearing first makes the two lists added below the ones at package indexes 0 and 1.
  rates.PackageServiceLists().Clear();
  AddServices(3);
  AddServices(1);
  EXPECT_EQ(rates.GetServiceCount(), 3);
  EXPECT_EQ(rates.CheckServiceIdx(2), 0);
  EXPECT_EQ(rates.ServiceAt(2).ServiceTypeDescription, "service 2");
  EXPECT_EQ(rates.CheckServiceIdx(3), 432);
  EXPECT_EQ(rates.LastErrorText(), "Invalid ServiceIdx (out of bounds).");
  rates.SetServicePackageIndex(1);
  EXPECT_EQ(rates.GetServiceCount(), 1);
  // Past the last list, negative, and the int maximum each give 0 services and a 432 check.
  // ServiceAt still returns a record, whose ServiceType is 0.
  for (std::int32_t k : {2, -1, std::numeric_limits<std::int32_t>::max()}) {
    rates.SetServicePackageIndex(k);
    EXPECT_EQ(rates.GetServiceCount(), 0) << k;
    EXPECT_EQ(rates.CheckServiceIdx(0), 432) << k;
    EXPECT_EQ(rates.ServiceAt(0).ServiceType, 0) << k;
  }
}

TEST_F(RatesComponentTest, TablesFollowThePricingSettings) {
  std::string result;
  EXPECT_EQ(rates.ServiceRequestName(stUSPSPriority), "PRIORITY");
  EXPECT_FALSE(rates.IsCommercialPricing());
  // This mask turns on commercial pricing and leaves SH pricing off, the same as in the
  // PricingBits test, and the service name picks up COMMERCIAL.
  ASSERT_EQ(rates.Config("ShipmentSpecialServices=0x004000000000", result), 0);
  EXPECT_TRUE(rates.IsCommercialPricing());
  EXPECT_FALSE(rates.IsShPricing());
  EXPECT_EQ(rates.ServiceRequestName(stUSPSPriority), "PRIORITY COMMERCIAL");
  EXPECT_EQ(rates.ServiceRequestName(stUSPSParcelPost), "PARCEL");
  // UseStandardPost renames parcel post from PARCEL to STANDARD POST. ResetComponent turns it and
  // commercial pricing back off.
  ASSERT_EQ(rates.Config("UseStandardPost=true", result), 0);
  EXPECT_EQ(rates.ServiceRequestName(stUSPSParcelPost), "STANDARD POST");
  ASSERT_EQ(rates.ResetComponent(), 0);
  EXPECT_EQ(rates.ServiceRequestName(stUSPSParcelPost), "PARCEL");
  EXPECT_FALSE(rates.IsCommercialPricing());
}

TEST_F(RatesComponentTest, MachinableEntryIgnoresCase) {
  // Only the word true, in any case, reads as machinable. Empty text and other words such as yes
  // read false.
  const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"true", true}, {"True", true},
                                                {"False", false}, {"", false},   {"yes", false}};
  for (const auto& [text, machinable] : cases) {
    ASSERT_EQ(rates.List(RatesList::Machinable).Set(0, text), 0);
    EXPECT_EQ(rates.IsMachinable(), machinable) << text;
  }
}

TEST_F(RatesComponentTest, BillableWeightFollowsTheSetting) {
  PackageRecord* package = rates.PackageAt(0);
  package->PackageWeight = "5 lbs 0 oz";
  package->Length = package->Width = package->Height = 12;
  std::string total;
  // Without dimensional weight the total is the actual weight: 5 lbs 0 oz gives 80, which is 5 ×
  // 16. With it on, the 12 × 12 × 12 box gives 144, the same as ComputeDimensionalWeight.
  ASSERT_EQ(rates.BillableWeight(*package, total), 0);
  EXPECT_EQ(total, "80");
  rates.SetUseDimensionalWeight(true);
  ASSERT_EQ(rates.BillableWeight(*package, total), 0);
  EXPECT_EQ(total, "144");
  EXPECT_EQ(rates.ComputeDimensionalWeight(*package), 144);
}

}  // namespace
}  // namespace gantry
