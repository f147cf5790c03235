#pragma once
// The C ABI a control library exports. The platform finds these three functions with dlsym after loading the
// library named in the registration store; the registrar (gantry-regsvr) calls the register pair.
//
//   extern "C" int32_t GantryCreateObject(const char* clsid, gantry::IDispatchLike** object);
//     Creates a new object of the class whose braced CLSID text is `clsid` (either case). On success returns
//     S_OK and stores a new object allocated with `new`; the caller owns it and destroys it with `delete`
//     through its virtual destructor (the platform wraps it in a std::shared_ptr). For a class the library
//     does not implement: CLASS_E_CLASSNOTAVAILABLE and *object = nullptr. Never throws.
//
//   extern "C" int32_t GantryRegisterServer(gantry::RegistryStore* store, const char* libraryPath);
//     Writes the library's registration entries into `store` (usually with gantry::RegisterControlClass),
//     `libraryPath` being the library's absolute path. The caller saves the store. Returns an HRESULT.
//
//   extern "C" int32_t GantryUnregisterServer(gantry::RegistryStore* store);
//     Removes the entries again (gantry::UnregisterControlClass). Returns an HRESULT.
//
// A library never unloads once loaded, so objects may outlive everything but the process.
// GANTRY_CONTROL_EXPORTS(info, Type) defines all three for a library with one control class `Type`, which must
// be default-constructible and derive from gantry::IDispatchLike; `info` is its gantry::ControlClassInfo.
#include <cstdint>
#include <new>

#include "gantry/ClassRegistry.h"
#include "gantry/Dispatch.h"
#include "gantry/HResult.h"

namespace gantry {

inline constexpr HResult kClassEClassNotAvailable = MakeHResult(0x80040111u);

inline constexpr char kCreateObjectExport[] = "GantryCreateObject";
inline constexpr char kRegisterServerExport[] = "GantryRegisterServer";
inline constexpr char kUnregisterServerExport[] = "GantryUnregisterServer";

using CreateObjectFunction = std::int32_t (*)(const char* clsid, IDispatchLike** object);
using RegisterServerFunction = std::int32_t (*)(RegistryStore* store, const char* libraryPath);
using UnregisterServerFunction = std::int32_t (*)(RegistryStore* store);

// The body of GantryCreateObject for one class.
template <class T>
[[nodiscard]] HResult CreateControlObject(const ControlClassInfo& info, const char* clsid, IDispatchLike** object) {
  if (object == nullptr) return kEPointer;
  *object = nullptr;
  const auto wanted = clsid ? ParseGuid(clsid) : std::nullopt;
  if (!wanted || *wanted != info.clsid) return kClassEClassNotAvailable;
  T* created = new (std::nothrow) T();
  if (created == nullptr) return kEOutOfMemory;
  *object = created;
  return kSOk;
}

}  // namespace gantry

#define GANTRY_EXPORT extern "C" __attribute__((visibility("default")))

#define GANTRY_CONTROL_EXPORTS(info, Type)                                                              \
  GANTRY_EXPORT std::int32_t GantryCreateObject(const char* clsid, ::gantry::IDispatchLike** object) {   \
    try {                                                                                               \
      return ::gantry::CreateControlObject<Type>((info), clsid, object);                                \
    } catch (...) {                                                                                     \
      return ::gantry::kEOutOfMemory;                                                                   \
    }                                                                                                   \
  }                                                                                                     \
  GANTRY_EXPORT std::int32_t GantryRegisterServer(::gantry::RegistryStore* store, const char* path) {    \
    if (store == nullptr || path == nullptr) return ::gantry::kEPointer;                                \
    try {                                                                                               \
      return ::gantry::RegisterControlClass(*store, (info), path);                                      \
    } catch (...) {                                                                                     \
      return ::gantry::kEOutOfMemory;                                                                   \
    }                                                                                                   \
  }                                                                                                     \
  GANTRY_EXPORT std::int32_t GantryUnregisterServer(::gantry::RegistryStore* store) {                   \
    if (store == nullptr) return ::gantry::kEPointer;                                                   \
    try {                                                                                               \
      return ::gantry::UnregisterControlClass(*store, (info));                                          \
    } catch (...) {                                                                                     \
      return ::gantry::kEOutOfMemory;                                                                   \
    }                                                                                                   \
  }
