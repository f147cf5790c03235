#pragma once
// The per-user class registration store and object creation through it.
//
// The store is a text file, $XDG_DATA_HOME/gantry/class-registry (~/.local/share/gantry/class-registry when
// XDG_DATA_HOME is unset, empty or relative), mode 0600 in a 0700 folder, written atomically. It holds the keys
// a control's registration writes, one section per key:
//
//   GANTRY CLASS REGISTRY 1
//   [Gantry.Molvane.1]
//   @=Molvane postal rates control
//   [Gantry.Molvane.1\CLSID]
//   @={01234567-89AB-CDEF-0123-456789ABCDEF}
//
// "[key path]" opens a key (subkeys separated by "\"), "name=value" sets a value of it, "@" is the default value;
// in values "\\", "\n" and "\r" stand for a backslash, a line feed and a carriage return. A store owned by
// another user, or writable by its group or others (file or folder), is refused: it names the libraries that
// CreateObject loads.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gantry/Control.h"
#include "gantry/Dispatch.h"
#include "gantry/Guid.h"
#include "gantry/HResult.h"

namespace gantry {

// What a "not registered" error adds: how a control gets registered (each build puts gantry-regsvr in its bin folder).
inline constexpr char kHowToRegister[] = "; register the control's library with gantry-regsvr LIBRARY";

class RegistryStore {
 public:
  // The store's path for the current user.
  [[nodiscard]] static std::string DefaultPath();

  // Reads the store at `path`. A missing file is an empty store when `createIfMissing`, else
  // REGDB_E_READREGDB; a foreign-owned or group/world-writable store, or one in such a folder, is
  // E_ACCESSDENIED; a malformed one REGDB_E_READREGDB. Error() explains each.
  [[nodiscard]] HResult Open(const std::string& path, bool createIfMissing);
  // Writes the store atomically (temporary file, mode 0600, rename), creating its folder with mode 0700.
  [[nodiscard]] HResult Save();

  // Locks the store at `path` against other editors, opens it (creating it when missing), runs `edit` and
  // saves when `edit` succeeds.
  [[nodiscard]] static HResult Edit(const std::string& path, const std::function<HResult(RegistryStore&)>& edit,
                                    std::string* error = nullptr);

  [[nodiscard]] const std::string& Path() const { return m_path; }
  [[nodiscard]] const std::string& Error() const { return m_error; }

  // Keys are paths such as "CLSID\{...}\InprocServer32", compared without regard to case. Creating or writing
  // a key creates its parents. A key or value name holding a line break or "]", or an empty path step, is
  // refused with E_INVALIDARG.
  [[nodiscard]] HResult CreateKey(std::string_view key);
  [[nodiscard]] HResult SetValue(std::string_view key, std::string_view name, std::string_view value);
  [[nodiscard]] HResult SetDefault(std::string_view key, std::string_view value) { return SetValue(key, "@", value); }
  // Removes the key with all its subkeys; S_FALSE when it did not exist.
  [[nodiscard]] HResult DeleteTree(std::string_view key);
  [[nodiscard]] bool KeyExists(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> Value(std::string_view key, std::string_view name = "@") const;

 private:
  struct NoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
    static bool Equal(std::string_view a, std::string_view b) { return !NoCase{}(a, b) && !NoCase{}(b, a); }
  };
  using Values = std::map<std::string, std::string, NoCase>;
  [[nodiscard]] HResult Fail(HResult hr, std::string text);
  [[nodiscard]] HResult Parse(std::string_view text);

  std::string m_path;
  std::string m_error;
  std::map<std::string, Values, NoCase> m_keys;
};

// Whether the library at `path` may be loaded, as careful loaders check what they execute: an absolute path
// without links, "." or "..", naming a regular file owned by the current user or root, in folders up to the root
// that are owned by the user or root, none of which anyone else can write (WriteAccess.h: write access for
// others, or through a named entry of a POSIX ACL, is refused; for the group only accepted when it is the owner's
// own private group). A sticky folder (such as /tmp) is accepted above the library's folder but not as that folder
// (CheckFolderChain). S_OK, E_ACCESSDENIED when the library is refused, CO_E_DLLNOTFOUND when it cannot be
// examined; `why` then names the path, the reason and the fix (", or build with umask 022" too where the mode bits
// are the cause and the path lies in a build tree, one with a CMakeCache.txt).
[[nodiscard]] HResult CheckLibraryFile(const std::string& path, std::string& why);

// Writes the registration entries of a control class (the ProgID keys with CLSID and CurVer, the class key
// with ProgID, VersionIndependentProgID, Programmable, Control, Insertable, InprocServer32 with the library's
// absolute path and ThreadingModel Apartment, ToolboxBitmap32, MiscStatus, TypeLib, Version). The class key is
// replaced whole. A library that CheckLibraryFile refuses is not registered (E_ACCESSDENIED).
[[nodiscard]] HResult RegisterControlClass(RegistryStore& store, const ControlClassInfo& info,
                                           std::string_view libraryPath);
// Removes the class key and the ProgID keys; the CLSID root key stays.
[[nodiscard]] HResult UnregisterControlClass(RegistryStore& store, const ControlClassInfo& info);

// The ProgID registered for `clsid` in the current user's store; std::nullopt when the class, or a usable
// store, is not there.
[[nodiscard]] std::optional<std::string> ProgIDFromCLSID(const Guid& clsid);
// The class a ProgID names; std::nullopt when it is not registered.
[[nodiscard]] std::optional<Guid> CLSIDFromProgID(std::string_view progId);

// Creates an object from a ProgID ("Gantry.Molvane") or a braced CLSID text through the current user's store:
// checks the registered library (CheckLibraryFile), loads it and calls its exported factory (ControlExports.h).
// A failure sets the thread's
// error information with a description that says what was missing (store, class, library, export).
[[nodiscard]] HResult CreateObject(std::string_view progIdOrClsid, std::shared_ptr<IDispatchLike>& object);
// The same through the store at `storePath`.
[[nodiscard]] HResult CreateObjectFrom(const std::string& storePath, std::string_view progIdOrClsid,
                                       std::shared_ptr<IDispatchLike>& object);

}  // namespace gantry
