/*
 * Turns property get, property put and method calls into one Invoke on the held object, with a
 * put's value passed after its index arguments. On failure, m_error records the code, its error
 * number and the exception fields, and any result is cleared.
 */
#include "gantry/DispatchClient.h"

#include <vector>

#include "gantry/ErrorInfo.h"

namespace gantry {

HResult DispatchClient::Get(DispId id, Variant& value, std::initializer_list<Variant> index) {
  value = Variant();
  return Run(id, kDispatchPropertyGet, index, nullptr, &value);
}

HResult DispatchClient::Put(DispId id, const Variant& value, std::initializer_list<Variant> index) {
  return Run(id, kDispatchPropertyPut, index, &value, nullptr);
}

HResult DispatchClient::Call(DispId id, std::initializer_list<Variant> args, Variant* result) {
  return Run(id, kDispatchMethod, args, nullptr, result);
}

HResult DispatchClient::Run(DispId id, std::uint16_t flags, std::initializer_list<Variant> args,
                            const Variant* value, Variant* result) {
  std::vector<Variant> all(args);
  if (value != nullptr) all.push_back(*value);
  ExcepInfo excep;
  // A null object gives kEPointer without calling anything.
  const HResult hr = m_object ? m_object->Invoke(id, flags, all, result, &excep) : kEPointer;
  if (Failed(hr)) {
    m_error = CallError{hr, ErrorNumber(hr), excep.description, excep.source, excep.helpFile, excep.helpContext};
    if (result) *result = Variant();
  }
  return hr;
}

}  // namespace gantry
