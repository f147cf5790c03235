/*
 * Compares a member name with a table name of equal length, character by character, folding only
 * ASCII A to Z to lower case.
 */
#include "gantry/Dispatch.h"

#include "gantry/Control.h"

namespace gantry {

IUnknownLike::~IUnknownLike() = default;

bool MemberNameEquals(std::u16string_view name, std::string_view tableName) {
  if (name.size() != tableName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t a = name[i];
    // Widening through unsigned char keeps table bytes above 127 as 128 to 255, not negative.
    char16_t b = static_cast<unsigned char>(tableName[i]);
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace gantry
