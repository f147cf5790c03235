#pragma once
// The host side of late binding: calls a dispatch object by DISPID and keeps the last failure the way a
// program's error object does (number, description, source, help), until the program clears it.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "gantry/Dispatch.h"

namespace gantry {

struct CallError {
  HResult hr = kSOk;
  std::int32_t number = 0;  // ErrorNumber(hr): what a program shows
  std::u16string description;
  std::u16string source;
  std::u16string helpFile;
  std::uint32_t helpContext = 0;
};

class DispatchClient {
 public:
  DispatchClient() = default;
  explicit DispatchClient(std::shared_ptr<IDispatchLike> object) : m_object(std::move(object)) {}

  [[nodiscard]] const std::shared_ptr<IDispatchLike>& Object() const { return m_object; }
  void SetObject(std::shared_ptr<IDispatchLike> object) { m_object = std::move(object); }

  // Property get, optionally indexed; `value` is EMPTY after a failure.
  HResult Get(DispId id, Variant& value, std::initializer_list<Variant> index = {});
  // Property put, optionally indexed (index first, then the value).
  HResult Put(DispId id, const Variant& value, std::initializer_list<Variant> index = {});
  // Method call; `result` may be null.
  HResult Call(DispId id, std::initializer_list<Variant> args = {}, Variant* result = nullptr);

  // The last failure since the last ClearError; number 0 when none.
  [[nodiscard]] const CallError& LastError() const { return m_error; }
  void ClearError() { m_error = CallError{}; }

 private:
  HResult Run(DispId id, std::uint16_t flags, std::initializer_list<Variant> args, const Variant* value,
              Variant* result);

  std::shared_ptr<IDispatchLike> m_object;
  CallError m_error;
};

}  // namespace gantry
