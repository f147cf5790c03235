#include "XmlParseBudget.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <mutex>

namespace gantry::xmldetail {
namespace {

thread_local ParseBudget* t_active = nullptr;

// The same malloc and free the parser uses before they are installed, so a block is freed the same way whichever
// side of the installation it was taken on.
void* Allocate(std::size_t size) {
  if (ParseBudget* budget = t_active; budget != nullptr && !budget->Take(size)) return nullptr;
  return std::malloc(size);
}

void Deallocate(void* pointer) { std::free(pointer); }

// Nothing outside the platform can see or replace them (pugixml is linked in with its symbols kept local).
void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] { pugi::set_memory_management_functions(Allocate, Deallocate); });
}

}  // namespace

ParseBudget::ParseBudget(std::size_t bytes) : m_bytes(bytes), m_remaining(bytes), m_outer(t_active) {
  InstallOnce();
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
