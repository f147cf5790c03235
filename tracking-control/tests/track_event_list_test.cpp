// The event list's storage rule: 20 inline slots, a heap array of twice the count past them, back inline when
// it shrinks; copies in, frees out.
#include <gtest/gtest.h>

#include <string>

#include "pindrel/TrackEventList.h"

namespace gantry {
namespace {

TrackEventRecord RecordWithStatus(const std::string& status) {
  TrackEventRecord r;
  r.Set(TrackEventField::Status, status);
  return r;
}

// Appends n records at the current end, and each status is the count before its insert, so after
// any number of calls position i holds the string of i. An ASSERT inside this void helper returns
// only from the helper, and the calling test carries on.
void Append(TrackEventList& list, int n) {
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(list.Insert(list.Count(), RecordWithStatus(std::to_string(list.Count()))), 0);
  }
}

std::string StatusAt(TrackEventList& list, int i) {
  const TrackEventRecord* r = list.At(i);
  return r ? r->Get(TrackEventField::Status) : "<none>";
}

TEST(TrackEventListTest, NewListIsEmptyAndInline) {
  TrackEventList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 20);
  EXPECT_FALSE(list.UsesHeapArray());
  // At returns null both at the count and for a negative index.
  EXPECT_EQ(list.At(0), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
}

TEST(TrackEventListTest, GrowsToTwiceTheCountPastTheInlineSlots) {
  struct Row {
    int appended;
    int capacity;
    bool heap;
  };
  // The rows build on each other, because the same list keeps growing from one row to the next.
  // Past the 20 inline slots the capacity is twice the count at the moment of growth: 21 gives 42,
  // counts up to 42 still fit, and 43 gives 86.
  const Row rows[] = {{20, 20, false}, {21, 42, true}, {42, 42, true}, {43, 86, true}};
  TrackEventList list;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.appended);
    // Appends only the difference from the current count: for the last row that is 43 - 42 = 1.
    Append(list, row.appended - list.Count());
    EXPECT_EQ(list.Count(), row.appended);
    EXPECT_EQ(list.Capacity(), row.capacity);
    EXPECT_EQ(list.UsesHeapArray(), row.heap);
  }
  // The records must keep their order through each move, from the inline slots to the heap and
  // from one heap array to the next.
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(StatusAt(list, i), std::to_string(i));
}

TEST(TrackEventListTest, ShrinkingToFiveMovesBackInline) {
  TrackEventList list;
  Append(list, 30);
  // Going from 30 down to 5 falls within the 20 inline slots, so the heap array is given up and
  // the first five records move back inline.
  ASSERT_EQ(list.Resize(5), 0);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Capacity(), 20);
  EXPECT_FALSE(list.UsesHeapArray());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StatusAt(list, i), std::to_string(i));
  EXPECT_EQ(list.At(5), nullptr);
  // Positions freed by the shrink come back empty when the list grows again.
  ASSERT_EQ(list.Resize(7), 0);
  EXPECT_EQ(StatusAt(list, 6), "");
}

TEST(TrackEventListTest, NegativeResizeCountsAsZero) {
  TrackEventList list;
  Append(list, 3);
  // A negative count shrinks the list to zero and still returns 0, not an error.
  ASSERT_EQ(list.Resize(-4), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(TrackEventListTest, InsertPlacesACopy) {
  struct Row {
    const char* name;
    int position;
    const char* expected;  // statuses after inserting "x" into "0","1","2"
    int result;
  };
  // Each row inserts "x" into a fresh list of "0","1","2". A position past the count appends
  // rather than failing, and a negative position returns -1 and leaves the list as it was.
  const Row rows[] = {
      {"past the end appends", 9, "0 1 2 x", 0},
      {"at the end appends", 3, "0 1 2 x", 0},
      {"at zero moves all up", 0, "x 0 1 2", 0},
      {"in the middle", 1, "0 x 1 2", 0},
      {"negative is refused", -1, "0 1 2", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TrackEventList list;
    Append(list, 3);
    TrackEventRecord mine = RecordWithStatus("x");
    EXPECT_EQ(list.Insert(row.position, mine), row.result);
    std::string seen;
    // Joins the statuses with single spaces so they can be compared with the expected column.
    for (int i = 0; i < list.Count(); ++i) seen += (i ? " " : "") + StatusAt(list, i);
    EXPECT_EQ(seen, row.expected);
    // The caller's record is untouched and not shared with the list.
    EXPECT_EQ(mine.Get(TrackEventField::Status), "x");
    // Changing the caller's record after the insert must not show up in any stored status, which
    // shows that Insert kept its own copy.
    mine.Set(TrackEventField::Status, "changed");
    for (int i = 0; i < list.Count(); ++i) EXPECT_NE(StatusAt(list, i), "changed");
  }
}

TEST(TrackEventListTest, ClearFreesEverythingAndReturnsInline) {
  TrackEventList list;
  Append(list, 50);
  EXPECT_EQ(list.Clear(), 0);
  EXPECT_EQ(list.Count(), 0);
  // Even after 50 entries had moved to the heap, Clear brings the capacity back to the 20 inline
  // slots.
  EXPECT_EQ(list.Capacity(), 20);
  EXPECT_FALSE(list.UsesHeapArray());
}

// The list stops at its cap with a code of its own, unchanged, rather than growing on or running out of memory.
TEST(TrackEventListTest, StopsAtItsCap) {
  TrackEventList list;
  // A resize past the cap fails before anything is grown, and the count stays 0.
  EXPECT_EQ(list.Resize(TrackEventList::kMaxEvents + 1), kErrTooManyEntries);
  EXPECT_EQ(list.Count(), 0);
  Append(list, TrackEventList::kMaxEvents);
  ASSERT_EQ(list.Count(), 32767);
  // Both appending and inserting at the front fail at the cap, and the first and last records stay
  // where they were.
  EXPECT_EQ(list.Insert(list.Count(), RecordWithStatus("one more")), kErrTooManyEntries);
  EXPECT_EQ(list.Insert(0, RecordWithStatus("one more")), kErrTooManyEntries);
  EXPECT_EQ(list.Resize(TrackEventList::kMaxEvents + 1), kErrTooManyEntries);
  ASSERT_EQ(list.Count(), 32767);
  EXPECT_EQ(StatusAt(list, 0), "0");
  EXPECT_EQ(StatusAt(list, 32766), "32766");
}

// The flag is global because the probe is a plain function pointer. While Refuse returns true,
// these tests expect list operations that allocate to fail with 200.
bool g_refuse = false;
bool Refuse() { return g_refuse; }

class TrackEventListOutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { TrackEventList::SetAllocationProbeForTesting(&Refuse); }
  // Clears the flag and removes the probe, so later tests in the same binary allocate normally.
  void TearDown() override {
    g_refuse = false;
    TrackEventList::SetAllocationProbeForTesting(nullptr);
  }
};

TEST_F(TrackEventListOutOfMemoryTest, FailedCopyLeavesTheListUnchanged) {
  TrackEventList list;
  Append(list, 3);
  g_refuse = true;
  // Copying the new record fails, and the three existing records are expected to be untouched and
  // in their old order.
  EXPECT_EQ(list.Insert(0, RecordWithStatus("x")), 200);
  g_refuse = false;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(StatusAt(list, 0), "0");
}

TEST_F(TrackEventListOutOfMemoryTest, FailedGrowthEmptiesTheList) {
  TrackEventList list;
  Append(list, 20);
  g_refuse = true;
  // Growing from 20 to 21 needs the heap array. When that allocation fails, the list does not keep
  // its contents: it ends empty and back on its inline slots.
  EXPECT_EQ(list.Resize(21), 200);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 20);
  EXPECT_FALSE(list.UsesHeapArray());
}

}  // namespace
}  // namespace gantry
