#include "pindrel/TrackEventList.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "gantry/Component.h"

namespace gantry {
namespace {

std::atomic<TrackEventList::AllocationProbe> g_probe{nullptr};

bool AllocationRefused() {
  const auto probe = g_probe.load();
  return probe != nullptr && probe();
}

}  // namespace

TrackEventRecord::~TrackEventRecord() {
  if (!Component::ZeroMemoryOnRelease()) return;
  for (auto& text : m_texts) std::fill(text.begin(), text.end(), '\0');
}

void TrackEventList::SetAllocationProbeForTesting(AllocationProbe probe) { g_probe.store(probe); }

int TrackEventList::Resize(std::int32_t n) {
  if (n > kMaxEvents) return kErrTooManyEntries;
  n = std::max(n, 0);
  Slot* slots = Slots();
  for (std::int32_t i = n; i < m_count; ++i) slots[i].reset();

  if (n <= kInlineSlots) {
    if (m_heap) {
      std::move(m_heap.get(), m_heap.get() + n, m_inline.begin());
      m_heap.reset();
      m_capacity = kInlineSlots;
    }
  } else if (n > m_capacity) {
    const std::int32_t wanted = 2 * n;  // n <= kMaxEvents, so no overflow
    std::unique_ptr<Slot[]> grown;
    if (!AllocationRefused()) {
      grown.reset(new (std::nothrow) Slot[static_cast<std::size_t>(wanted)]);
    }
    if (!grown) {
      Clear();
      return kErrOutOfMemory;
    }
    const std::int32_t kept = std::min(m_count, n);
    std::move(slots, slots + kept, grown.get());
    m_heap = std::move(grown);
    m_capacity = wanted;
  }
  m_count = n;
  return kOk;
}

int TrackEventList::Insert(std::int32_t position, const TrackEventRecord& record) {
  if (position < 0) return -1;
  if (m_count >= kMaxEvents) return kErrTooManyEntries;
  Slot copy;
  try {
    if (!AllocationRefused()) copy = std::make_unique<TrackEventRecord>(record);
  } catch (const std::bad_alloc&) {
    copy.reset();
  }
  if (!copy) return kErrOutOfMemory;

  const std::int32_t oldCount = m_count;
  if (const int code = Resize(oldCount + 1); code != kOk) return code;
  Slot* slots = Slots();
  if (position >= oldCount) {
    slots[oldCount] = std::move(copy);
  } else {
    std::move_backward(slots + position, slots + oldCount, slots + oldCount + 1);
    slots[position] = std::move(copy);
  }
  return kOk;
}

TrackEventRecord* TrackEventList::At(std::int32_t i) {
  if (i < 0 || i >= m_count) return nullptr;
  Slot& slot = Slots()[i];
  if (!slot) slot.reset(new (std::nothrow) TrackEventRecord());
  return slot.get();
}

int TrackEventList::Clear() {
  Slot* slots = Slots();
  for (std::int32_t i = 0; i < m_count; ++i) slots[i].reset();
  m_heap.reset();
  m_count = 0;
  m_capacity = kInlineSlots;
  return kOk;
}

}  // namespace gantry
