#include "XmlParseBudget.h"

#include <pugixml.hpp>

#include <atomic>
#include <mutex>

namespace gantry::xmldetail {
namespace {

// The parser's allocation functions in place before ours (its own malloc and free, unless someone else set
// others): ours pass through to them, so memory is always given back through the function that matches the one
// it came from, whether it was taken before or after ours were installed.
// Atomic, so that a thread freeing a document while another installs ours sees them set.
std::atomic<pugi::allocation_function> g_outerAllocate{nullptr};
std::atomic<pugi::deallocation_function> g_outerDeallocate{nullptr};

thread_local ParseBudget* t_active = nullptr;

void* Allocate(std::size_t size) {
  if (ParseBudget* budget = t_active; budget != nullptr && !budget->Take(size)) return nullptr;
  return g_outerAllocate.load(std::memory_order_acquire)(size);
}

void Deallocate(void* pointer) { g_outerDeallocate.load(std::memory_order_acquire)(pointer); }

std::mutex g_installMutex;

}  // namespace

// Installed at the first parse, passing through to the functions in place then; put back whenever another user of
// the parser has installed its own since, still passing through to the first ones: the others may pass through to
// ours, and ours to theirs would then never end. The pass-through is stored before ours are installed, so no parse
// ever runs through ours without it.
void InstallAllocationFunctions() {
  const std::lock_guard lock(g_installMutex);
  if (pugi::get_memory_allocation_function() == Allocate && pugi::get_memory_deallocation_function() == Deallocate) {
    return;
  }
  if (g_outerAllocate.load(std::memory_order_acquire) == nullptr) {
    g_outerAllocate.store(pugi::get_memory_allocation_function(), std::memory_order_release);
    g_outerDeallocate.store(pugi::get_memory_deallocation_function(), std::memory_order_release);
  }
  pugi::set_memory_management_functions(Allocate, Deallocate);
}

ParseBudget::ParseBudget(std::size_t bytes) : m_bytes(bytes), m_remaining(bytes), m_outer(t_active) {
  InstallAllocationFunctions();
  t_active = this;
}

ParseBudget::~ParseBudget() { t_active = m_outer; }

bool ParseBudget::Take(std::size_t size) {
  if (size > m_remaining) {
    m_spent = true;
    return false;
  }
  m_remaining -= size;
  return true;
}

}  // namespace gantry::xmldetail
