#pragma once
// The owning list of a tracking answer's events. The first 20 record pointers live inside the list; past 20 a
// heap array of twice the needed size takes them, so appending stays amortised constant and a short answer
// allocates no array at all. Shrinking to 20 or fewer returns to the inline slots.
#include <array>
#include <cstdint>
#include <memory>

#include "pindrel/TrackEventRecord.h"
#include "postal/AnswerChecks.h"

namespace gantry {

class TrackEventList {
 public:
  static constexpr std::int32_t kInlineSlots = 20;
  // The list stops here: TrackEventCount shows the count in 16 bits.
  static constexpr std::int32_t kMaxEvents = kMaxAnswerEntries;

  TrackEventList() = default;
  TrackEventList(const TrackEventList&) = delete;
  TrackEventList& operator=(const TrackEventList&) = delete;
  ~TrackEventList() = default;

  [[nodiscard]] std::int32_t Count() const { return m_count; }
  [[nodiscard]] std::int32_t Capacity() const { return m_capacity; }
  [[nodiscard]] bool UsesHeapArray() const { return m_heap != nullptr; }

  // Sets the count to n (negative: 0), freeing the records past it. 200 when a larger array cannot be had;
  // the list is then emptied. An n past kMaxEvents is refused with kErrTooManyEntries, the list unchanged.
  [[nodiscard]] int Resize(std::int32_t n);
  // Stores a copy of `record` at `position` (at or past the end: appended). A negative position is refused
  // with -1; 200 when the copy or the growth fails, with the list unchanged or (growth) emptied;
  // kErrTooManyEntries, the list unchanged, when it already holds kMaxEvents records.
  [[nodiscard]] int Insert(std::int32_t position, const TrackEventRecord& record);
  // The record at i, created empty when its slot is empty; nullptr for an i outside 0 .. count-1 or when an
  // empty record cannot be had.
  [[nodiscard]] TrackEventRecord* At(std::int32_t i);
  // Frees every record and the heap array: count 0, capacity 20.
  int Clear();

  // Test hook: while set, each allocation of a record copy or a heap array asks it first and fails as for
  // lack of memory when it answers true.
  using AllocationProbe = bool (*)();
  static void SetAllocationProbeForTesting(AllocationProbe probe);

 private:
  using Slot = std::unique_ptr<TrackEventRecord>;
  [[nodiscard]] Slot* Slots() { return m_heap ? m_heap.get() : m_inline.data(); }

  std::int32_t m_count = 0;
  std::int32_t m_capacity = kInlineSlots;
  std::array<Slot, kInlineSlots> m_inline{};
  std::unique_ptr<Slot[]> m_heap;
};

}  // namespace gantry
