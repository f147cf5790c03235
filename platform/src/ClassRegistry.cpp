// Registration entries of a control class, and object creation through the store.
#include "gantry/ClassRegistry.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#include "gantry/CodePage.h"
#include "gantry/ControlExports.h"
#include "gantry/ErrorInfo.h"

namespace gantry {
namespace {

// Status flags of a control that shows only at design time.
constexpr std::string_view kMiscStatus = "132497";

// Records `hr` in `first` only when `hr` failed and nothing has failed yet, and hands `hr` back,
// so a run of writes goes on past failures and the earliest failure is what gets reported.
HResult Check(HResult hr, HResult& first) {
  if (Failed(hr) && Succeeded(first)) first = hr;
  return hr;
}

// Replaces one ProgID key whole: the old tree is deleted, then the display name, the class
// identifier and a CurVer entry naming the versioned ProgID are written, even when `progId` is
// that versioned ProgID itself.
HResult WriteProgId(RegistryStore& store, const ControlClassInfo& info, std::string_view progId,
                    const std::string& clsid) {
  HResult first = kSOk;
  const std::string key(progId);
  (void)Check(store.DeleteTree(key), first);
  (void)Check(store.SetDefault(key, info.displayName), first);
  (void)Check(store.SetDefault(key + "\\CLSID", clsid), first);
  (void)Check(store.SetDefault(key + "\\CurVer", info.progId), first);
  return first == kSFalse ? kSOk : first;
}

// Fails with `hr` and leaves `text` as the thread's error information for the caller to show.
HResult CreateFailed(HResult hr, const std::string& text) {
  // The text arrives as UTF-8 and is stored as UTF-16 in the thread's error information.
  ErrorInfo info;
  info.description = Utf8ToUtf16(text);
  SetErrorInfo(std::move(info));
  return hr;
}

}  // namespace

// Refuses a relative library path, and answers kEAccessDenied when the library file check fails;
// the check's reason text is dropped. The ProgID keys are written first and then the class key,
// and every write is tried even after one fails.
HResult RegisterControlClass(RegistryStore& store, const ControlClassInfo& info, std::string_view libraryPath) {
  if (libraryPath.empty() || libraryPath.front() != '/') return kEInvalidArg;
  const std::string clsid = FormatGuid(info.clsid);
  const std::string key = "CLSID\\" + clsid;
  const std::string path(libraryPath);
  std::string why;
  if (Failed(CheckLibraryFile(path, why))) return kEAccessDenied;
  HResult first = kSOk;
  (void)Check(WriteProgId(store, info, info.versionIndependentProgId, clsid), first);
  (void)Check(WriteProgId(store, info, info.progId, clsid), first);
  for (std::string_view other : info.otherProgIds) (void)Check(WriteProgId(store, info, other, clsid), first);
  (void)store.DeleteTree(key);  // the class key is replaced whole
  (void)Check(store.SetDefault(key, info.displayName), first);
  (void)Check(store.SetDefault(key + "\\ProgID", info.progId), first);
  (void)Check(store.SetDefault(key + "\\VersionIndependentProgID", info.versionIndependentProgId), first);
  // These three subkeys are created with no value; only their presence is written.
  for (const char* empty : {"Programmable", "Control", "Insertable"}) (void)Check(store.CreateKey(key + "\\" + empty), first);
  (void)Check(store.SetDefault(key + "\\InprocServer32", path), first);
  (void)Check(store.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment"), first);
  (void)Check(store.SetDefault(key + "\\ToolboxBitmap32", path + ", 101"), first);
  (void)Check(store.SetDefault(key + "\\MiscStatus", "0"), first);
  (void)Check(store.SetDefault(key + "\\MiscStatus\\1", kMiscStatus), first);
  (void)Check(store.SetDefault(key + "\\TypeLib", FormatGuid(info.typeLibId)), first);
  (void)Check(store.SetDefault(key + "\\Version", info.version), first);
  return first;
}

// Deletes the class key and every ProgID key, going on past failures and returning the first one.
HResult UnregisterControlClass(RegistryStore& store, const ControlClassInfo& info) {
  HResult first = kSOk;
  (void)Check(store.DeleteTree("CLSID\\" + FormatGuid(info.clsid)), first);
  (void)Check(store.DeleteTree(info.versionIndependentProgId), first);
  (void)Check(store.DeleteTree(info.progId), first);
  for (std::string_view other : info.otherProgIds) (void)Check(store.DeleteTree(other), first);
  return first;
}

// Opens the default store on each call; a store that cannot be opened gives nullopt, as does a
// missing ProgID entry.
std::optional<std::string> ProgIDFromCLSID(const Guid& clsid) {
  RegistryStore store;
  if (Failed(store.Open(RegistryStore::DefaultPath(), false))) return std::nullopt;
  return store.Value("CLSID\\" + FormatGuid(clsid) + "\\ProgID");
}

std::optional<Guid> CLSIDFromProgID(std::string_view progId) {
  RegistryStore store;
  if (Failed(store.Open(RegistryStore::DefaultPath(), false))) return std::nullopt;
  const auto text = store.Value(std::string(progId) + "\\CLSID");
  // A registered value that does not parse as a GUID also gives nullopt.
  return text ? ParseGuid(*text) : std::nullopt;
}

HResult CreateObject(std::string_view progIdOrClsid, std::shared_ptr<IDispatchLike>& object) {
  return CreateObjectFrom(RegistryStore::DefaultPath(), progIdOrClsid, object);
}

HResult CreateObjectFrom(const std::string& storePath, std::string_view name, std::shared_ptr<IDispatchLike>& object) {
  object.reset();
  const std::string text(name);
  RegistryStore store;
  const HResult opened = store.Open(storePath, false);
  if (Failed(opened)) return CreateFailed(opened, "Cannot create \"" + text + "\": " + store.Error());

  // A name that parses as a GUID is used as the class identifier directly; anything else is looked
  // up as a ProgID.
  std::optional<Guid> clsid = ParseGuid(text);
  if (!clsid) {
    // A name starting with '{' that failed to parse as a GUID is refused. So is a name holding a
    // backslash, which is the key separator here and would reach into another key once joined into
    // the lookup path.
    if (text.empty() || text.front() == '{' || text.find_first_of("\\[]\n\r") != std::string::npos) {
      return CreateFailed(kCoEClassString, "\"" + text + "\" is neither a ProgID nor a class identifier");
    }
    const auto value = store.Value(text + "\\CLSID");
    clsid = value ? ParseGuid(*value) : std::nullopt;
    if (!clsid) return CreateFailed(kCoEClassString, "ProgID \"" + text + "\" is not registered" + kHowToRegister);
  }
  const std::string clsidText = FormatGuid(*clsid);
  // The default value of InprocServer32 holds the library path, as RegisterControlClass writes it.
  const auto library = store.Value("CLSID\\" + clsidText + "\\InprocServer32");
  if (!library) return CreateFailed(kRegDbEClassNotReg, "class " + clsidText + " is not registered" + kHowToRegister);
  // Only an absolute path is loaded, so dlopen never searches its library directories for a bare
  // name.
  if (library->empty() || library->front() != '/') {
    return CreateFailed(kCoEDllNotFound, "class " + clsidText + " names no absolute library path");
  }
  std::string refused;
  if (const HResult checked = CheckLibraryFile(*library, refused); Failed(checked)) return CreateFailed(checked, refused);
  // Loaded libraries stay loaded: their objects may live as long as the process.
  void* handle = dlopen(library->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here rather
  // than later in a call.
  if (handle == nullptr) {
    const char* why = dlerror();
    return CreateFailed(kCoEDllNotFound, "cannot load " + *library + ": " + (why ? why : "unknown error"));
  }
  auto create = reinterpret_cast<CreateObjectFunction>(dlsym(handle, kCreateObjectExport));
  if (create == nullptr) {
    return CreateFailed(kCoEErrorInDll, *library + " does not export " + std::string(kCreateObjectExport));
  }
  IDispatchLike* raw = nullptr;
  const HResult hr = create(clsidText.c_str(), &raw);
  // A factory that reports success but gives no object is treated as kEUnexpected.
  if (Failed(hr) || raw == nullptr) {
    return CreateFailed(Failed(hr) ? hr : kEUnexpected, *library + " could not create class " + clsidText);
  }
  try {
    // The shared pointer takes ownership of `raw` and releases it with its default deleter.
    object.reset(raw);
  } catch (const std::bad_alloc&) {
    return kEOutOfMemory;  // shared_ptr deletes raw when it cannot allocate its count
  }
  return kSOk;
}

}  // namespace gantry
