// The per-user registration store: a small text file read whole and written atomically.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gantry/ClassRegistry.h"

namespace gantry {
namespace {

constexpr std::string_view kHeader = "GANTRY CLASS REGISTRY 1";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Errno() { return std::strerror(errno); }

std::string Escape(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

std::string Unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

bool ValidKey(std::string_view key) {
  if (key.empty() || key.front() == '\\' || key.back() == '\\') return false;
  if (key.find("\\\\") != std::string_view::npos) return false;
  return key.find_first_of("]\n\r") == std::string_view::npos;
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.find_first_of("=\n\r") == std::string_view::npos && name.front() != '[' &&
         name.front() != '#';
}

std::string ParentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The store names libraries that get loaded: only its owner may be able to change it.
bool TrustedByOwner(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty() || folder == "/" || folder == ".") return true;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeFolders(ParentFolder(folder))) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

bool RegistryStore::NoCase::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

std::string RegistryStore::DefaultPath() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = getpwuid(geteuid());
      home = pw ? pw->pw_dir : "/";
    }
    base = std::string(home) + "/.local/share";
  }
  return base + "/gantry/class-registry";
}

HResult RegistryStore::Fail(HResult hr, std::string text) {
  m_error = std::move(text);
  return hr;
}

// Clears the path, error text and keys before anything else, so a failed Open leaves an empty
// store. The folder is checked only when it exists, and a missing folder is left for Save or Edit
// to create.
HResult RegistryStore::Open(const std::string& path, bool createIfMissing) {
  m_path = path;
  m_error.clear();
  m_keys.clear();
  const std::string folder = ParentFolder(path);
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0 && !TrustedByOwner(st)) {
    return Fail(kEAccessDenied, "class registration store folder " + folder +
                                    " is owned by another user or writable by others; refusing to use it");
  }
  // lstat is used rather than stat, so a symbolic link at the path fails the regular-file test
  // below instead of being followed.
  if (lstat(path.c_str(), &st) != 0) {
    const bool missing = errno == ENOENT;
    // A missing file with createIfMissing gives an empty store and success; nothing is written
    // until Save.
    if (missing && createIfMissing) return kSOk;
    std::string why = "class registration store " + path + " cannot be read: " + Errno();
    if (missing) why += std::string(" (no control has been registered") + kHowToRegister + ")";
    return Fail(kRegDbEReadRegDb, std::move(why));
  }
  if (!S_ISREG(st.st_mode)) return Fail(kEAccessDenied, "class registration store " + path + " is not a regular file");
  if (!TrustedByOwner(st)) {
    return Fail(kEAccessDenied, "class registration store " + path +
                                    " is owned by another user or writable by others; refusing to use it");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(kRegDbEReadRegDb, "class registration store " + path + " cannot be read: " + Errno());
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

// Merges the text's keys into m_keys. A repeated section adds to the same key, and a repeated name
// keeps its last value. A value line holds the name up to the first '=' and keeps any later '=' in
// the value.
HResult RegistryStore::Parse(std::string_view text) {
  std::string current;
  bool haveHeader = false;
  std::size_t lineNo = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    // Dropping a trailing CR lets files with CRLF line ends parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto bad = [&](const std::string& what) {
      return Fail(kRegDbEReadRegDb, "class registration store " + m_path + ", line " + std::to_string(lineNo) + ": " + what);
    };
    if (!haveHeader) {
      if (line != kHeader) return bad("not a class registration store");
      haveHeader = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || !ValidKey(line.substr(1, line.size() - 2))) return bad("malformed key");
      current = std::string(line.substr(1, line.size() - 2));
      // Inserting the key on its own lets a section with no values survive a load and save round
      // trip.
      m_keys[current];
      continue;
    }
    const auto eq = line.find('=');
    if (current.empty() || eq == std::string_view::npos || !ValidName(line.substr(0, eq))) return bad("malformed value");
    m_keys[current][std::string(line.substr(0, eq))] = Unescape(line.substr(eq + 1));
  }
  // Empty text never enters the loop, so it fails here whenever a path is set. Only a Parse with
  // no path accepts it.
  if (!haveHeader && !m_path.empty()) return Fail(kRegDbEReadRegDb, "class registration store " + m_path + " is empty");
  return kSOk;
}

// Builds the whole text, writes it to a temporary file in the same folder, flushes it to disk and
// renames it over the store. A reader therefore sees either the old file or the new one, never a
// partial write. Keys and names come out in map order.
HResult RegistryStore::Save() {
  const std::string folder = ParentFolder(m_path);
  if (!MakeFolders(folder)) return Fail(kRegDbEWriteRegDb, "cannot create folder " + folder + ": " + Errno());
  std::string text(kHeader);
  text += '\n';
  for (const auto& [key, values] : m_keys) {
    text += "[" + key + "]\n";
    for (const auto& [name, value] : values) text += name + "=" + Escape(value) + "\n";
  }
  std::string temp = m_path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Fail(kRegDbEWriteRegDb, "cannot write class registration store " + m_path + ": " + Errno());
  bool ok = fchmod(fd, 0600) == 0;
  // Loops until every byte is written: partial writes continue from `done`, and EINTR retries. A
  // zero or negative count ends the loop with ok false.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  // The errno text is taken before close, so a later close or unlink cannot overwrite the reason
  // the write or fsync failed.
  const std::string why = ok ? "" : Errno();
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(temp.c_str(), m_path.c_str()) != 0) {
    // An empty why means write and fsync succeeded, so errno now holds the failure of close or
    // rename. On any failure the temporary file is removed.
    const std::string reason = why.empty() ? Errno() : why;
    unlink(temp.c_str());
    return Fail(kRegDbEWriteRegDb, "cannot write class registration store " + m_path + ": " + reason);
  }
  return kSOk;
}

// Runs Open (creating when missing), then the caller's edit, then Save, all under an exclusive
// flock on path + ".lock". Each step runs only if the one before succeeded. The lock is released
// by closing its descriptor, and the lock file is left in place. O_NOFOLLOW makes the open fail
// when the lock path is a symbolic link.
HResult RegistryStore::Edit(const std::string& path, const std::function<HResult(RegistryStore&)>& edit,
                            std::string* error) {
  RegistryStore store;
  auto fail = [&](HResult hr, const std::string& text) {
    if (error) *error = text;
    return hr;
  };
  const std::string folder = ParentFolder(path);
  if (!MakeFolders(folder)) return fail(kRegDbEWriteRegDb, "cannot create folder " + folder + ": " + Errno());
  // Registrars running at once must not lose each other's entries.
  const std::string lockPath = path + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return fail(kRegDbEWriteRegDb, "cannot lock " + lockPath + ": " + Errno());
  if (flock(lock, LOCK_EX) != 0) {
    close(lock);
    return fail(kRegDbEWriteRegDb, "cannot lock " + lockPath + ": " + Errno());
  }
  HResult hr = store.Open(path, true);
  if (Succeeded(hr)) hr = edit(store);
  if (Succeeded(hr)) hr = store.Save();
  close(lock);
  // The fallback text covers an edit callback that fails without calling Fail, which leaves the
  // store's error empty.
  if (Failed(hr)) return fail(hr, store.Error().empty() ? "registration failed" : store.Error());
  return hr;
}

// Also creates every ancestor. For "A\B\C" it inserts "A", "A\B" and "A\B\C", and existing keys
// keep their values.
HResult RegistryStore::CreateKey(std::string_view key) {
  if (!ValidKey(key)) return Fail(kEInvalidArg, "invalid key \"" + std::string(key) + "\"");
  for (std::size_t pos = key.find('\\'); pos != std::string_view::npos; pos = key.find('\\', pos + 1)) {
    m_keys[std::string(key.substr(0, pos))];
  }
  m_keys[std::string(key)];
  return kSOk;
}

// The value is stored as given; escaping happens only in Save. The find cannot miss, because
// CreateKey has just inserted the key.
HResult RegistryStore::SetValue(std::string_view key, std::string_view name, std::string_view value) {
  if (!ValidName(name)) return Fail(kEInvalidArg, "invalid value name \"" + std::string(name) + "\"");
  const HResult hr = CreateKey(key);
  if (Failed(hr)) return hr;
  m_keys.find(key)->second[std::string(name)] = std::string(value);
  return kSOk;
}

// A key matches when its first key.size() characters equal `key` under NoCase::Equal and it either
// ends there or goes on with a backslash. Deleting "A\B" removes "A\B" and "A\B\C" but not "A\BC".
// kSFalse means nothing matched.
HResult RegistryStore::DeleteTree(std::string_view key) {
  if (!ValidKey(key)) return Fail(kEInvalidArg, "invalid key \"" + std::string(key) + "\"");
  bool found = false;
  for (auto it = m_keys.begin(); it != m_keys.end();) {
    const std::string& k = it->first;
    const bool match = k.size() >= key.size() && NoCase::Equal(std::string_view(k).substr(0, key.size()), key) &&
                       (k.size() == key.size() || k[key.size()] == '\\');
    if (match) {
      it = m_keys.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? kSOk : kSFalse;
}

bool RegistryStore::KeyExists(std::string_view key) const { return m_keys.find(key) != m_keys.end(); }

// Returns nullopt for a missing key or name, while a present empty value returns an empty string.
std::optional<std::string> RegistryStore::Value(std::string_view key, std::string_view name) const {
  const auto k = m_keys.find(key);
  if (k == m_keys.end()) return std::nullopt;
  const auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

}  // namespace gantry
