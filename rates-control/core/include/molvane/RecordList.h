#pragma once
// RecordList: an owning list of records reached through slots. The first 20 slots live inside the list; past 20
// entries a separate slot array of twice the count holds them all, and shrinking back to 20 or fewer returns to
// the inside slots. A slot is empty or owns one record, created on first use by At.
//
// Every record at or past the count is freed when the count is set, so a record created past the count (a put
// on package 0 while PackageCount is 0) never outlives the next Resize or Clear.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace gantry {

inline constexpr std::int32_t kListInlineSlots = 20;
// No list grows past this many entries (the interface counts packages in 16 bits); more is "Out of memory.".
inline constexpr std::int32_t kMaxListEntries = 32767;
inline constexpr int kListOutOfMemory = 200;

// Test hook: when set, it is asked before each list allocation (records, slot arrays, text entries) and a true
// answer makes that allocation fail as if memory had run out.
using ListAllocationHook = bool (*)(std::size_t bytes);
inline ListAllocationHook g_listAllocationHook = nullptr;
inline void SetListAllocationHook(ListAllocationHook hook) { g_listAllocationHook = hook; }
[[nodiscard]] inline bool ListAllocationRefused(std::size_t bytes) {
  return g_listAllocationHook != nullptr && g_listAllocationHook(bytes);
}

template <class T>
class RecordList {
 public:
  using Slot = std::unique_ptr<T>;

  RecordList() = default;
  ~RecordList() = default;
  // A deep copy: a new record for each record below the count. Throws std::bad_alloc when memory runs out.
  RecordList(const RecordList& other) {
    if (other.m_count > kListInlineSlots) {
      m_array = std::make_unique<Slot[]>(static_cast<std::size_t>(other.m_capacity));
      m_capacity = other.m_capacity;
    }
    m_count = other.m_count;
    const Slot* from = other.Slots();
    Slot* to = Slots();
    for (std::int32_t i = 0; i < other.m_count; ++i) {
      if (from[i]) {
        to[i] = std::make_unique<T>(*from[i]);
      }
    }
  }
  RecordList& operator=(const RecordList& other) {
    if (this != &other) {
      RecordList copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  RecordList(RecordList&& other) noexcept { TakeFrom(other); }
  RecordList& operator=(RecordList&& other) noexcept {
    if (this != &other) {
      Clear();
      TakeFrom(other);
    }
    return *this;
  }

  [[nodiscard]] std::int32_t Count() const { return m_count; }
  [[nodiscard]] std::int32_t Capacity() const { return m_capacity; }
  [[nodiscard]] bool HasSlotArray() const { return static_cast<bool>(m_array); }

  // The record in slot i, created with its initial values when the slot is empty. Slots 0 to
  // max(count, 20) - 1 are reachable; nullptr outside them or when the record cannot be allocated.
  [[nodiscard]] T* At(std::int32_t i) {
    if (i < 0 || i >= Reach()) {
      return nullptr;
    }
    Slot& slot = Slots()[i];
    if (!slot) {
      slot = MakeNewRecord();
    }
    return slot.get();
  }
  // The record in slot i without creating one; nullptr for an empty slot or an index out of reach.
  [[nodiscard]] const T* Find(std::int32_t i) const {
    return (i < 0 || i >= Reach()) ? nullptr : Slots()[i].get();
  }
  [[nodiscard]] T* Find(std::int32_t i) { return (i < 0 || i >= Reach()) ? nullptr : Slots()[i].get(); }

  // Sets the count to n (negative: 0), freeing every record at or past n. 0, or 200 when n passes
  // kMaxListEntries or the slot array cannot be allocated; the list is then empty.
  [[nodiscard]] int Resize(std::int32_t n) {
    if (n < 0) {
      n = 0;
    }
    if (n > kMaxListEntries) {
      Clear();
      return kListOutOfMemory;
    }
    // Only the inside slots can hold records past the count (At reaches all 20 of them).
    Slot* slots = Slots();
    const std::int32_t used = m_array ? m_count : kListInlineSlots;
    for (std::int32_t i = n; i < used; ++i) {
      slots[i].reset();
    }
    if (n > kListInlineSlots && n > m_capacity) {
      const std::int32_t capacity = 2 * n;  // n <= 32767, so no overflow
      std::unique_ptr<Slot[]> grown = AllocateSlots(capacity);
      if (!grown) {
        Clear();
        return kListOutOfMemory;
      }
      for (std::int32_t i = 0; i < std::min(m_capacity, n); ++i) {
        grown[i] = std::move(slots[i]);
      }
      m_array = std::move(grown);
      m_capacity = capacity;
    } else if (n <= kListInlineSlots && m_array) {
      for (std::int32_t i = 0; i < n; ++i) {
        m_inline[i] = std::move(m_array[i]);
      }
      m_array.reset();
      m_capacity = kListInlineSlots;
    }
    m_count = n;
    return 0;
  }

  // Stores `record` at position i, moving the later ones up; at or past the end it is appended.
  // -1 for a negative i; 200 when memory runs out.
  [[nodiscard]] int Insert(std::int32_t i, const T& record) {
    if (i < 0) {
      return -1;
    }
    Slot made;
    try {
      made = MakeRecord(T(record));
    } catch (const std::bad_alloc&) {
      return kListOutOfMemory;
    }
    return Place(i, std::move(made));
  }
  [[nodiscard]] int Insert(std::int32_t i, T&& record) {
    return i < 0 ? -1 : Place(i, MakeRecord(std::move(record)));
  }
  [[nodiscard]] int Append(const T& record) { return Insert(m_count, record); }
  [[nodiscard]] int Append(T&& record) { return Insert(m_count, std::move(record)); }
  // A new record with its initial values at the end, filled in place (the answer readers' way to add one);
  // nullptr when memory runs out.
  [[nodiscard]] T* AppendNew() {
    Slot made = MakeNewRecord();
    T* record = made.get();
    return Place(m_count, std::move(made)) == 0 ? record : nullptr;
  }

  // Frees every record and the slot array: count 0, capacity 20.
  void Clear() {
    for (Slot& slot : m_inline) {
      slot.reset();
    }
    m_array.reset();
    m_capacity = kListInlineSlots;
    m_count = 0;
  }

 private:
  [[nodiscard]] std::int32_t Reach() const { return m_count > kListInlineSlots ? m_count : kListInlineSlots; }
  [[nodiscard]] Slot* Slots() { return m_array ? m_array.get() : m_inline.data(); }
  [[nodiscard]] const Slot* Slots() const { return m_array ? m_array.get() : m_inline.data(); }

  [[nodiscard]] int Place(std::int32_t i, Slot made) {
    if (!made) {
      return kListOutOfMemory;
    }
    if (const int rc = Resize(m_count + 1); rc != 0) {
      return rc;
    }
    Slot* slots = Slots();
    const std::int32_t last = m_count - 1;
    if (i < last) {
      for (std::int32_t j = last; j > i; --j) {
        slots[j] = std::move(slots[j - 1]);
      }
      slots[i] = std::move(made);
    } else {
      slots[last] = std::move(made);
    }
    return 0;
  }
  // A record with its initial values, built in place: no temporary to move from and destroy.
  static Slot MakeNewRecord() {
    if (ListAllocationRefused(sizeof(T))) {
      return nullptr;
    }
    return Slot(new (std::nothrow) T());
  }
  static Slot MakeRecord(T&& record) {
    if (ListAllocationRefused(sizeof(T))) {
      return nullptr;
    }
    return Slot(new (std::nothrow) T(std::move(record)));
  }
  static std::unique_ptr<Slot[]> AllocateSlots(std::int32_t capacity) {
    const auto count = static_cast<std::size_t>(capacity);
    if (ListAllocationRefused(count * sizeof(Slot))) {
      return nullptr;
    }
    return std::unique_ptr<Slot[]>(new (std::nothrow) Slot[count]());
  }
  void TakeFrom(RecordList& other) noexcept {
    for (std::size_t i = 0; i < m_inline.size(); ++i) {
      m_inline[i] = std::move(other.m_inline[i]);
    }
    m_array = std::move(other.m_array);
    m_capacity = other.m_capacity;
    m_count = other.m_count;
    other.m_capacity = kListInlineSlots;
    other.m_count = 0;
  }

  std::array<Slot, kListInlineSlots> m_inline{};
  std::unique_ptr<Slot[]> m_array;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = kListInlineSlots;
};

}  // namespace gantry
