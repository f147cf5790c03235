#include "molvane/RatesAnswerSize.h"

#include <cstdint>
#include <new>
#include <string>

#include "molvane/RatesComponent.h"
#include "postal/AnswerChecks.h"

namespace gantry {
namespace {

std::int64_t CountChildren(const XmlReader& reader, XmlElement parent, std::string_view name) {
  std::int64_t count = 0;
  for (XmlElement child = reader.ChildElement(parent, name); child; child = reader.NextElementOfName(child)) ++count;
  return count;
}

// The restriction items the reader takes: the Restrictions elements of the first Restriction, read only when the
// first of them has a text.
std::int64_t CountRestrictionItems(const XmlReader& reader, XmlElement package) {
  const XmlElement restriction = reader.ChildElement(package, "Restriction");
  const XmlElement first = restriction ? reader.ChildElement(restriction, "Restrictions") : XmlElement();
  std::string scratch;
  if (!first || reader.TextOf(first, scratch).empty()) return 0;
  return CountChildren(reader, restriction, "Restrictions");
}

}  // namespace

int CheckRatesAnswerSize(RatesComponent& rates, const RatesAnswerShape& shape) try {
  XmlReader& reader = rates.AnswerReader();
  const std::int32_t count = rates.MultipleRates() ? rates.PackageCount() : 1;
  XmlElement package = reader.ElementAt("/" + std::string(shape.root) + "/Package");
  // The services of all packages together fit one list: a record each costs far more than its element, so a list
  // per package would let an answer of many packages take many times the memory of the largest list.
  std::int64_t services = 0;
  // The packages in answer order, as the reader matches them to the request's; it stops at a package's Error.
  for (std::int32_t i = 0; i < count && package; ++i, package = reader.NextElementOfName(package)) {
    if (reader.ChildElement(package, "Error")) break;
    services += CountChildren(reader, package, shape.serviceName);
    if (!shape.restrictionItems) continue;
    if (const int rc = CheckAnswerEntryCount(rates, CountRestrictionItems(reader, package), "restrictions");
        rc != 0) {
      return rc;
    }
  }
  return CheckAnswerEntryCount(rates, services, "services");
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

}  // namespace gantry
