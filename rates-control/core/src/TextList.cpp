#include "molvane/TextList.h"

#include <new>

#include "molvane/RecordList.h"

namespace gantry {
namespace {
const std::string kEmpty;
}

const std::string& TextList::Get(std::int32_t i) const {
  return (i < 0 || i >= Count()) ? kEmpty : m_entries[static_cast<std::size_t>(i)];
}

int TextList::Set(std::int32_t i, std::string_view text) {
  if (i < 0 || i >= Count()) {
    return kErrListIndex;
  }
  if (ListAllocationRefused(text.size())) {
    return kListOutOfMemory;
  }
  try {
    m_entries[static_cast<std::size_t>(i)].assign(text);
  } catch (const std::bad_alloc&) {
    return kListOutOfMemory;
  }
  return 0;
}

int TextList::SetInt(std::int32_t i, std::int32_t value) { return Set(i, std::to_string(value)); }

int TextList::Append(std::string_view text) {
  if (Count() >= kMaxListEntries || ListAllocationRefused(text.size() + sizeof(std::string))) {
    return kListOutOfMemory;
  }
  try {
    m_entries.emplace_back(text);
  } catch (const std::bad_alloc&) {
    return kListOutOfMemory;
  }
  return 0;
}

int TextList::Resize(std::int32_t n) {
  if (n < 0) {
    return 0;
  }
  if (n > kMaxListEntries) {
    return kListOutOfMemory;
  }
  if (n > Count() && ListAllocationRefused(static_cast<std::size_t>(n) * sizeof(std::string))) {
    return kListOutOfMemory;
  }
  try {
    m_entries.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return kListOutOfMemory;
  }
  return 0;
}

int TextList::ResetToOneEntry() {
  m_entries.clear();
  return Resize(1);
}

}  // namespace gantry
