#pragma once
// A host program's own use of the XML parser, as a program that loads a control may have: it links the shared
// pugixml and sets allocation functions of its own there, which put a 16-byte header before each block and count
// them. Only for programs that link the shared pugixml themselves.
#include <pugixml.hpp>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace gantry::testsupport {

// The host's allocation functions. A block it did not hand out is counted as foreign and left alone, where a real
// allocator of this kind would read a header that is not there and crash.
class HostAllocator {
 public:
  static constexpr std::size_t kHeaderBytes = 16;

  struct Counts {
    std::size_t handedOut = 0;  // blocks handed out since the last Reset
    std::size_t live = 0;       // of those, not given back yet
    std::size_t foreign = 0;    // blocks given to the deallocator that it never handed out
  };

  static void* Allocate(std::size_t size) {
    auto* header = static_cast<unsigned char*>(std::malloc(size + kHeaderBytes));
    if (header == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(header) = size;
    void* block = header + kHeaderBytes;
    const std::lock_guard lock(State().mutex);
    State().live.insert(block);
    ++State().counts.handedOut;
    return block;
  }

  static void Deallocate(void* block) {
    {
      const std::lock_guard lock(State().mutex);
      if (State().live.erase(block) == 0) {
        ++State().counts.foreign;
        return;
      }
    }
    std::free(static_cast<unsigned char*>(block) - kHeaderBytes);
  }

  [[nodiscard]] static Counts Read() {
    const std::lock_guard lock(State().mutex);
    Counts counts = State().counts;
    counts.live = State().live.size();
    return counts;
  }

  static void Reset() {
    const std::lock_guard lock(State().mutex);
    State().counts = {};
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::unordered_set<void*> live;
    Counts counts;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }
};

// The host's functions set in the shared parser for this object's life; the ones before are put back after.
class HostParserFunctions {
 public:
  HostParserFunctions()
      : m_allocate(pugi::get_memory_allocation_function()), m_deallocate(pugi::get_memory_deallocation_function()) {
    HostAllocator::Reset();
    pugi::set_memory_management_functions(HostAllocator::Allocate, HostAllocator::Deallocate);
  }
  ~HostParserFunctions() { pugi::set_memory_management_functions(m_allocate, m_deallocate); }
  HostParserFunctions(const HostParserFunctions&) = delete;
  HostParserFunctions& operator=(const HostParserFunctions&) = delete;

 private:
  pugi::allocation_function m_allocate;
  pugi::deallocation_function m_deallocate;
};

// A host thread that keeps setting its functions in the shared parser until this object goes; construction returns
// once it has set them, and the ones before are put back after.
class HostSettingItsParserFunctions {
 public:
  HostSettingItsParserFunctions() {
    m_thread = std::thread([this] {
      while (!m_stop.load(std::memory_order_relaxed)) {
        pugi::set_memory_management_functions(HostAllocator::Allocate, HostAllocator::Deallocate);
        if (!m_started.exchange(true)) m_started.notify_all();
      }
    });
    m_started.wait(false);
  }
  ~HostSettingItsParserFunctions() {
    m_stop = true;
    m_thread.join();
  }
  HostSettingItsParserFunctions(const HostSettingItsParserFunctions&) = delete;
  HostSettingItsParserFunctions& operator=(const HostSettingItsParserFunctions&) = delete;

 private:
  HostParserFunctions m_functions;  // the ones before, put back once the thread has ended
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_started{false};
  std::thread m_thread;
};

}  // namespace gantry::testsupport
