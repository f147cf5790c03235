// RecordList and TextList: slot storage, growth to twice the count, freeing, insertion and allocation failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "molvane/RatesRecords.h"
#include "molvane/RecordList.h"
#include "molvane/TextList.h"

namespace gantry {
namespace {

// Fills slots 0..n-1 with records marked by their index.
void Mark(RecordList<PackageRecord>& list, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    // At makes a record in an empty slot, so Mark also fills slots that never held one.
    PackageRecord* record = list.At(i);
    ASSERT_NE(record, nullptr) << i;
    record->PackageWeight = std::to_string(i);
  }
}

void ExpectMarked(const RecordList<PackageRecord>& list, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    // Find only looks and makes nothing, so a missing record shows as nullptr.
    const PackageRecord* record = list.Find(i);
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(record->PackageWeight, std::to_string(i));
  }
}

TEST(RecordList, GrowthTable) {
  struct Step {
    std::int32_t count;
    std::int32_t capacity;
    bool slotArray;
  };
  // Capacity stays at the 20 built-in slots up to a count of 20. Past that, a slot array of twice
  // the count is made: 21 gives 42 and 43 gives 86. Shrinking to 42 keeps the 86 slots, and going
  // back to 20 or less drops the array and returns to 20.
  const Step steps[] = {{20, 20, false}, {21, 42, true}, {42, 42, true}, {43, 86, true},
                        {42, 86, true},  {20, 20, false}, {0, 20, false}};
  RecordList<PackageRecord> list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 20);
  std::int32_t marked = 0;
  for (const Step& step : steps) {
    ASSERT_EQ(list.Resize(step.count), 0) << step.count;
    EXPECT_EQ(list.Count(), step.count);
    EXPECT_EQ(list.Capacity(), step.capacity) << step.count;
    EXPECT_EQ(list.HasSlotArray(), step.slotArray) << step.count;
    // Records under both the old and the new count must keep their marks across each resize.
    ExpectMarked(list, std::min(marked, step.count));
    Mark(list, step.count);
    marked = step.count;
    // Nothing survives at or past the count.
    for (std::int32_t i = step.count; i < step.capacity; ++i) {
      EXPECT_EQ(list.Find(i), nullptr) << i;
    }
  }
}

TEST(RecordList, ReachAndRecordsPastTheCount) {
  RecordList<PackageRecord> list;
  // At reaches only 0 to Capacity - 1, so -1 and 20 give nullptr even before any resize.
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.At(20), nullptr);
  PackageRecord* late = list.At(19);  // past the count, inside the 20 slots
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->PackageWeight, "0.0");
  late->PackageWeight = "kept";
  ASSERT_EQ(list.Resize(25), 0);  // growing carries it into the slot array
  ASSERT_NE(list.Find(19), nullptr);
  EXPECT_EQ(list.Find(19)->PackageWeight, "kept");
  EXPECT_NE(list.At(24), nullptr);
  EXPECT_EQ(list.At(25), nullptr);
  ASSERT_EQ(list.Resize(0), 0);
  EXPECT_EQ(list.Find(19), nullptr);  // freed, not left for a later count
  ASSERT_NE(list.At(3), nullptr);
  list.Clear();  // frees a record past the count too
  EXPECT_EQ(list.Find(3), nullptr);
  // A negative size is taken as 0.
  EXPECT_EQ(list.Resize(-4), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(RecordList, InsertAndAppend) {
  RecordList<TextList> lists;
  const auto named = [](std::string_view text) {
    TextList list;
    EXPECT_EQ(list.Append(text), 0);
    return list;
  };
  // A negative position returns -1. A position past the count appends, so "d" ends last.
  EXPECT_EQ(lists.Insert(-1, named("x")), -1);
  EXPECT_EQ(lists.Append(named("a")), 0);
  EXPECT_EQ(lists.Append(named("c")), 0);
  EXPECT_EQ(lists.Insert(1, named("b")), 0);
  EXPECT_EQ(lists.Insert(99, named("d")), 0);
  ASSERT_EQ(lists.Count(), 4);
  const char* expected[] = {"a", "b", "c", "d"};
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lists.Find(i)->Get(0), expected[i]);
  }
  for (int i = 0; i < 40; ++i) {  // through the slot array
    // Each insert at 0 shifts the rest up. After 40 of them, "39" is first and "d" is at 43.
    ASSERT_EQ(lists.Insert(0, named(std::to_string(i))), 0);
  }
  EXPECT_EQ(lists.Count(), 44);
  EXPECT_EQ(lists.Find(0)->Get(0), "39");
  EXPECT_EQ(lists.Find(43)->Get(0), "d");
  TextList* added = lists.AppendNew();  // filled in place
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Count(), 0);
  EXPECT_EQ(lists.Count(), 45);
  EXPECT_EQ(lists.Find(44), added);
}

TEST(RecordList, CopyIsDeep) {
  ServiceList services;
  ServiceRecord record = InitServiceRecord();
  record.ServiceTypeDescription = "Priority Mail";
  record.ServiceClassId = 1;
  ASSERT_EQ(record.AddOnList.Append(AddOnRecord{"US-A-INS", "1.00", "Insurance", ""}), 0);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(services.Append(record), 0);
  }
  // Thirty records put the list into a slot array. The copy must keep its own records and their
  // AddOnList after the source is cleared.
  ServiceList copy = services;
  services.Clear();
  ASSERT_EQ(copy.Count(), 30);
  EXPECT_EQ(copy.Find(29)->ServiceTypeDescription, "Priority Mail");
  EXPECT_EQ(copy.Find(29)->AddOnList.Find(0)->Type, "US-A-INS");
  ServiceList moved = std::move(copy);
  EXPECT_EQ(moved.Count(), 30);
  EXPECT_EQ(copy.Count(), 0);  // NOLINT(bugprone-use-after-move): a moved-from list is empty
}

// Size in bytes from which RefuseLarge refuses. A refused allocation makes the list call return
// 200.
std::size_t g_refuseFrom = 0;
bool RefuseLarge(std::size_t bytes) { return bytes >= g_refuseFrom; }
bool RefuseAll(std::size_t) { return true; }

class ListAllocationFailure : public ::testing::Test {
 protected:
  // The hook outlives each list, so TearDown clears it even when an ASSERT ends the test early.
  void TearDown() override { SetListAllocationHook(nullptr); }
};

TEST_F(ListAllocationFailure, SlotArrayFailureEmptiesTheList) {
  RecordList<PackageRecord> list;
  ASSERT_EQ(list.Resize(20), 0);
  Mark(list, 20);
  g_refuseFrom = 21 * sizeof(void*);  // slot arrays, not records
  SetListAllocationHook(&RefuseLarge);
  // When the slot array cannot be made, the 20 records are not kept: the list ends empty and
  // without an array. A later successful Resize(21) brings no record back.
  EXPECT_EQ(list.Resize(21), 200);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.HasSlotArray());
  SetListAllocationHook(nullptr);
  EXPECT_EQ(list.Resize(21), 0);
  EXPECT_EQ(list.Find(0), nullptr);
}

TEST_F(ListAllocationFailure, RecordFailure) {
  RecordList<PackageRecord> list;
  SetListAllocationHook(&RefuseAll);
  // With every allocation refused, At returns nullptr, appends and resizes return 200, and the
  // counts stay at 0.
  EXPECT_EQ(list.At(0), nullptr);
  EXPECT_EQ(list.Append(PackageRecord{}), 200);
  EXPECT_EQ(list.Count(), 0);
  TextList texts;
  EXPECT_EQ(texts.Append("a"), 200);
  EXPECT_EQ(texts.Resize(3), 200);
  EXPECT_EQ(texts.Count(), 0);
}

TEST(RecordList, CapOnEntries) {
  RecordList<AddOnRecord> list;
  EXPECT_EQ(list.Resize(kMaxListEntries + 1), 200);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Resize(kMaxListEntries), 0);
  // Capacity is twice the count past the built-in slots. At the cap, one more append fails with
  // 200 and the count stays at kMaxListEntries.
  EXPECT_EQ(list.Capacity(), 2 * kMaxListEntries);
  EXPECT_EQ(list.Append(AddOnRecord{}), 200);
  TextList texts;
  EXPECT_EQ(texts.Resize(kMaxListEntries + 1), 200);
  EXPECT_EQ(texts.Resize(kMaxListEntries), 0);
  EXPECT_EQ(texts.Append("x"), 200);
  EXPECT_EQ(texts.Count(), kMaxListEntries);
}

TEST(TextList, EntriesAndBounds) {
  TextList list;
  EXPECT_EQ(list.Get(0), "");
  // A new TextList has no entries: Get gives empty text for any index, and Set returns 432 until
  // ResetToOneEntry makes entry 0.
  EXPECT_EQ(list.Set(0, "a"), 432);
  EXPECT_EQ(list.ResetToOneEntry(), 0);
  EXPECT_EQ(list.Set(0, "a"), 0);
  EXPECT_EQ(list.Set(-1, "a"), 432);
  EXPECT_EQ(list.Set(1, "a"), 432);
  EXPECT_EQ(list.Resize(3), 0);
  EXPECT_EQ(list.SetInt(2, -42), 0);
  EXPECT_EQ(list.Get(0), "a");
  EXPECT_EQ(list.Get(1), "");
  EXPECT_EQ(list.Get(2), "-42");
  EXPECT_EQ(list.Get(3), "");
  EXPECT_EQ(list.Get(-1), "");
  // Resize(-1) returns 0 and keeps all three entries, unlike RecordList, where a negative size
  // empties the list.
  EXPECT_EQ(list.Resize(-1), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Resize(1), 0);
  // Shrinking to 1 drops entry 2, so Get(2) reads empty.
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(list.ResetToOneEntry(), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), "");
}

TEST(AddressRecord, ZipSplit) {
  struct Case {
    const char* zip;
    const char* zip5;
    const char* zip4;
  };
  // "-6789" stays whole in Zip5, "12345-" gives an empty Zip4, and "1-2-3" keeps the later hyphen
  // in Zip4. Zip always holds the text as given.
  const Case cases[] = {{"12345-6789", "12345", "6789"}, {"12345", "12345", ""}, {"-6789", "-6789", ""},
                        {"12345-", "12345", ""},         {"", "", ""},           {"1-2-3", "1", "2-3"}};
  for (const Case& c : cases) {
    AddressRecord address;
    ASSERT_EQ(address.SetZipCode(c.zip), 0);
    EXPECT_EQ(address.Zip, c.zip);
    EXPECT_EQ(address.Zip5, c.zip5) << c.zip;
    EXPECT_EQ(address.Zip4, c.zip4) << c.zip;
  }
  AddressRecord address;
  address.SetCountry("CA");
  ASSERT_EQ(address.SetZipCode("1-2"), 0);
  // ClearAddress sets Country back to US and empties all three ZIP fields.
  address.ClearAddress();
  EXPECT_EQ(address.Country, "US");
  EXPECT_EQ(address.Zip + address.Zip5 + address.Zip4, "");
}

TEST(DimensionText, TextThenPositiveInteger) {
  PackageRecord package;
  package.WidthText = "10.5";
  package.Width = 7;
  // The text field wins when it is set. Otherwise the number is printed only when it is positive,
  // so 0 and -3 give empty text.
  EXPECT_EQ(DimensionText(package, Dimension::Width), "10.5");
  package.WidthText.clear();
  EXPECT_EQ(DimensionText(package, Dimension::Width), "7");
  package.Width = 0;
  EXPECT_EQ(DimensionText(package, Dimension::Width), "");
  package.Width = -3;
  EXPECT_EQ(DimensionText(package, Dimension::Width), "");
  package.Girth = 40;
  package.LengthText = "x";
  package.Height = 2;
  // Girth, Length and Height follow the same rule, each with its own fields.
  EXPECT_EQ(DimensionText(package, Dimension::Girth), "40");
  EXPECT_EQ(DimensionText(package, Dimension::Length), "x");
  EXPECT_EQ(DimensionText(package, Dimension::Height), "2");
}

}  // namespace
}  // namespace gantry
