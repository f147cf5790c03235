// The class registration store, the registrar and object creation through it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "dispatch_test_support.h"
#include "gantry/CodePage.h"
#include "nssmodule/TestNameService.h"
#include "testsupport/Acl.h"
#include "testsupport/Groups.h"
#include "testsupport/PrivateNamespace.h"
#include "testsupport/UmaskTree.h"

namespace gantry {
namespace {

using testing::CreateTestControl;
using testing::RunRegistrar;
using testing::TempDataHome;

// Key path of the test class under CLSID, with a backslash as the separator, matching the keys the
// registrar writes.
std::string ClassKey() { return std::string("CLSID\\") + testcontrol::kClsidText; }

TEST(DispatchRegistry, DefaultPathFollowsXdgDataHome) {
  TempDataHome home;
  EXPECT_EQ(RegistryStore::DefaultPath(), home.Dir() + "/gantry/class-registry");
  // The variable stays set for the rest of this test. A relative value is not used, so the path
  // falls back to the default below the home folder.
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_NE(RegistryStore::DefaultPath().find("/.local/share/gantry/class-registry"), std::string::npos);
}

TEST(DispatchRegistry, RegistrarWritesTheEntriesWithOwnerOnlyMode) {
  TempDataHome home;
  ASSERT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);

  struct stat st {};
  ASSERT_EQ(stat(home.StorePath().c_str(), &st), 0);
  // The store is readable and writable by its owner alone, and its folder is 0700.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((home.Dir() + "/gantry").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  RegistryStore store;
  ASSERT_EQ(store.Open(home.StorePath(), false), kSOk) << store.Error();
  char library[PATH_MAX];
  ASSERT_NE(realpath(GANTRY_TEST_CONTROL_PATH, library), nullptr);
  const std::string key = ClassKey();
  struct Row {
    std::string key, name, value;
  };
  // Every key, value name and value the registrar writes for the test control; the name "@" stands
  // for a key's default value.
  const Row rows[] = {
      {"Gantry.TestControl", "@", "Gantry test control"},
      {"Gantry.TestControl\\CLSID", "@", testcontrol::kClsidText},
      {"Gantry.TestControl\\CurVer", "@", "Gantry.TestControl.1"},
      {"Gantry.TestControl.1\\CLSID", "@", testcontrol::kClsidText},
      {"Gantry.TestControl.1\\CurVer", "@", "Gantry.TestControl.1"},
      {"Gantry16.TestControl\\CLSID", "@", testcontrol::kClsidText},
      {"Gantry16.TestControl\\CurVer", "@", "Gantry.TestControl.1"},
      {key, "@", "Gantry test control"},
      {key + "\\ProgID", "@", "Gantry.TestControl.1"},
      {key + "\\VersionIndependentProgID", "@", "Gantry.TestControl"},
      {key + "\\InprocServer32", "@", library},
      {key + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {key + "\\ToolboxBitmap32", "@", std::string(library) + ", 101"},
      {key + "\\MiscStatus", "@", "0"},
      {key + "\\MiscStatus\\1", "@", "132497"},
      {key + "\\TypeLib", "@", "{6B1C4E21-51A3-4D7E-9A10-2F473C88015D}"},
      {key + "\\Version", "@", "1.0"},
  };
  for (const Row& row : rows) EXPECT_EQ(store.Value(row.key, row.name), row.value) << row.key << " " << row.name;
  // These keys carry no value; they only have to exist.
  for (const char* empty : {"Programmable", "Control", "Insertable"}) EXPECT_TRUE(store.KeyExists(key + "\\" + empty));
}

TEST(DispatchRegistry, CreatesByProgIdAndClsidAndUnregisters) {
  TempDataHome home;
  ASSERT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);
  // ProgIDs and class identifiers are matched without regard to case. Both versioned and
  // version-independent names, and the second ProgID family, all create the same class.
  for (const char* name : {"Gantry.TestControl", "gantry.testcontrol.1", "Gantry16.TestControl",
                           testcontrol::kClsidText, "{6b1c4e20-51a3-4d7e-9a10-2f473c88015d}"}) {
    std::shared_ptr<IDispatchLike> object;
    ASSERT_EQ(CreateObject(name, object), kSOk) << name;
    auto control = std::dynamic_pointer_cast<IControl>(object);
    ASSERT_TRUE(control) << name;
    EXPECT_EQ(control->ClassInfo().clsid, testcontrol::kClsid);
  }
  EXPECT_EQ(ProgIDFromCLSID(testcontrol::kClsid), "Gantry.TestControl.1");
  EXPECT_EQ(CLSIDFromProgID("Gantry.TestControl"), testcontrol::kClsid);

  ASSERT_EQ(RunRegistrar({"-u", "-s", GANTRY_TEST_CONTROL_PATH}), 0);
  RegistryStore store;
  ASSERT_EQ(store.Open(home.StorePath(), false), kSOk);
  // Unregistering removes only this class's keys; the shared CLSID root key is kept.
  EXPECT_TRUE(store.KeyExists("CLSID"));  // the root key stays
  EXPECT_FALSE(store.KeyExists(ClassKey()));
  EXPECT_FALSE(store.KeyExists("Gantry.TestControl.1"));
  EXPECT_FALSE(store.KeyExists("Gantry16.TestControl"));
  EXPECT_EQ(ProgIDFromCLSID(testcontrol::kClsid), std::nullopt);

  std::shared_ptr<IDispatchLike> object;
  // Once unregistered, a ProgID fails as an unknown class string, while a well-formed class
  // identifier fails as a class that is not registered.
  EXPECT_EQ(CreateObject("Gantry.TestControl", object), kCoEClassString);
  EXPECT_EQ(CreateObject(testcontrol::kClsidText, object), kRegDbEClassNotReg);
  const ErrorInfo* info = PeekErrorInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->description.find(u"is not registered"), std::u16string::npos);
  EXPECT_FALSE(object);
}

TEST(DispatchRegistry, CreateObjectFailuresSayWhatIsMissing) {
  TempDataHome home;
  struct Row {
    const char* name;
    HResult hr;
    const char16_t* says;
  };
  std::shared_ptr<IDispatchLike> object;
  // No store at all yet.
  EXPECT_EQ(CreateObject("Gantry.TestControl", object), kRegDbEReadRegDb);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_NE(PeekErrorInfo()->description.find(
                u"(no control has been registered; register the control's library with gantry-regsvr LIBRARY)"),
            std::u16string::npos);

  // Edit hands the lambda the store and returns the lambda's result. Only the last SetDefault is
  // checked, the earlier results are dropped.
  ASSERT_EQ(RegistryStore::Edit(home.StorePath(), [](RegistryStore& s) {
    (void)s.SetDefault("Broken.Class\\CLSID", "{00000000-0000-0000-0000-000000000001}");
    (void)s.SetDefault("CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", "/nonexistent/libx.so");
    (void)s.SetDefault("Relative.Class\\CLSID", "{00000000-0000-0000-0000-000000000002}");
    return s.SetDefault("CLSID\\{00000000-0000-0000-0000-000000000002}\\InprocServer32", "libx.so");
  }), kSOk);
  // Empty or malformed names and unknown ProgIDs are class-string errors. Registered classes whose
  // library path is missing or relative fail at load, each with its own wording.
  const Row rows[] = {
      {"", kCoEClassString, u"neither a ProgID nor a class identifier"},
      {"{not-a-guid}", kCoEClassString, u"neither a ProgID nor a class identifier"},
      {"Unknown.Class", kCoEClassString,
       u"ProgID \"Unknown.Class\" is not registered; register the control's library with gantry-regsvr LIBRARY"},
      {"Broken.Class", kCoEDllNotFound, u"cannot load /nonexistent/libx.so"},
      {"Relative.Class", kCoEDllNotFound, u"no absolute library path"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CreateObject(row.name, object), row.hr) << row.name;
    ASSERT_NE(PeekErrorInfo(), nullptr);
    EXPECT_NE(PeekErrorInfo()->description.find(row.says), std::u16string::npos)
        << row.name << ": " << Utf16ToUtf8(PeekErrorInfo()->description);
  }
}

TEST(DispatchRegistry, RefusesForeignOwnedOrWritableStore) {
  TempDataHome home;
  ASSERT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);
  const std::string path = home.StorePath();
  struct Row {
    const char* what;
    void (*spoil)(const std::string& path);
  };
  // Each row spoils one property of the store or its folder that must lead to refusal; the foreign
  // owner needs root.
  const Row rows[] = {
      {"world-writable", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0666), 0); }},
      {"group-writable", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0620), 0); }},
      {"folder world-writable",
       [](const std::string& p) { ASSERT_EQ(chmod(p.substr(0, p.rfind('/')).c_str(), 0777), 0); }},
      {"foreign-owned",
       [](const std::string& p) {
         // GTEST_SKIP only returns from this lambda, so the loop checks IsSkipped after spoil to
         // stop the test.
         if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
         // 65534 is only used as an owner and group other than the test's own.
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.spoil(path);
    if (::testing::Test::IsSkipped()) return;
    RegistryStore store;
    // The store itself, object creation and a new registration are all refused while the store is
    // spoiled.
    EXPECT_EQ(store.Open(path, false), kEAccessDenied);
    EXPECT_NE(store.Error().find("owned by another user or writable by others"), std::string::npos) << store.Error();
    std::shared_ptr<IDispatchLike> object;
    EXPECT_EQ(CreateObject("Gantry.TestControl", object), kEAccessDenied);
    EXPECT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 1);
    // Restore for the next row.
    ASSERT_EQ(chmod(path.substr(0, path.rfind('/')).c_str(), 0700), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  }
}

TEST(DispatchRegistry, MalformedStoreIsAClearError) {
  TempDataHome home;
  ASSERT_EQ(RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);
  {
    std::ofstream out(home.StorePath(), std::ios::app);
    // A value outside any section and an unclosed section header make the store unreadable, and
    // the error names a line.
    out << "value outside=anything\n[unclosed\n";
  }
  RegistryStore store;
  EXPECT_EQ(store.Open(home.StorePath(), false), kRegDbEReadRegDb);
  EXPECT_NE(store.Error().find("line"), std::string::npos) << store.Error();
}

TEST(DispatchRegistry, ValuesWithLineBreaksAndBackslashesRoundTrip) {
  TempDataHome home;
  // The value holds a backslash, a line break, a carriage return, an equals sign and brackets, all
  // characters the store text has to escape to read them back unchanged.
  const std::string tricky = "a\\b\nc\rd=e[f]";
  ASSERT_EQ(RegistryStore::Edit(home.StorePath(), [&](RegistryStore& s) { return s.SetValue("K\\Sub", "Name", tricky); }),
            kSOk);
  RegistryStore store;
  ASSERT_EQ(store.Open(home.StorePath(), false), kSOk) << store.Error();
  // Lookups ignore case, and writing K\Sub also makes its parent K exist.
  EXPECT_EQ(store.Value("k\\sub", "name"), tricky);
  EXPECT_TRUE(store.KeyExists("K"));
  // A bracket in a key name or an equals sign in a value name is refused outright.
  EXPECT_EQ(store.SetValue("Bad]Key", "x", "y"), kEInvalidArg);
  EXPECT_EQ(store.SetValue("Key", "bad=name", "y"), kEInvalidArg);
  // Deleting a key that is not there returns S_FALSE, not an error.
  EXPECT_EQ(store.DeleteTree("Missing"), kSFalse);
}

TEST(DispatchRegistry, RegistrarReportsBadUseAndMissingLibrary) {
  TempDataHome home;
  // Exit status 2 means bad usage: no arguments, or an unknown option. Status 1 means the library
  // could not be registered.
  EXPECT_EQ(RunRegistrar({}), 2);
  EXPECT_EQ(RunRegistrar({"--bogus", GANTRY_TEST_CONTROL_PATH}), 2);
  EXPECT_EQ(RunRegistrar({"-s", "/nonexistent/libnothing.so"}), 1);
  const std::string other = home.Dir() + "/elsewhere/store";
  // With --store the registrar writes to the given path, which CreateObjectFrom then reads.
  EXPECT_EQ(RunRegistrar({"-s", "--store", other, GANTRY_TEST_CONTROL_PATH}), 0);
  std::shared_ptr<IDispatchLike> object;
  EXPECT_EQ(CreateObjectFrom(other, "Gantry.TestControl", object), kSOk);
}

// The registrar's exit status and what it wrote to its error output.
std::pair<int, std::string> RunRegistrarCapturing(std::vector<std::string> args, const std::string& errorFile) {
  // The registrar's own path becomes argv[0]. argv points into the strings of args, a by-value
  // copy that outlives the spawn.
  args.insert(args.begin(), GANTRY_REGSVR_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 of the child is opened on errorFile and truncated, so the text read back is this
  // run's error output alone.
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errorFile);
  std::ostringstream text;
  text << in.rdbuf();
  // A failed spawn or a child that did not exit normally gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// A copy of the test control in a folder of its own below the private data home (a 0700 folder in /tmp).
class LibraryCopy {
 public:
  // The copy lives in a libs folder below the data home, and Restore sets owners and modes from
  // the start.
  explicit LibraryCopy(const TempDataHome& home) : m_home(home.Dir()), m_folder(home.Dir() + "/libs") {
    m_path = m_folder + "/libgantry-testcontrol-copy.so";
    char original[PATH_MAX];
    EXPECT_NE(realpath(GANTRY_TEST_CONTROL_PATH, original), nullptr);
    m_original = original;
    EXPECT_EQ(mkdir(m_folder.c_str(), 0700), 0);
    std::filesystem::copy_file(m_original, m_path);
    Restore();
  }
  // Back to a library only its owner can change.
  void Restore() const {
    struct stat st {};
    // Undoes the symbolic link row first: the link is removed and the real file renamed back, so
    // the owners and modes below apply to the file itself.
    if (lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      EXPECT_EQ(unlink(m_path.c_str()), 0);
      EXPECT_EQ(rename((m_path + ".real").c_str(), m_path.c_str()), 0);
    }
    // ACLs are removed before the modes are set, since an ACL would change what the group bits
    // mean.
    for (const std::string* p : {&m_home, &m_folder, &m_path}) testsupport::RemoveAcls(*p);
    EXPECT_EQ(chown(m_home.c_str(), geteuid(), getegid()), 0);
    EXPECT_EQ(chown(m_folder.c_str(), geteuid(), getegid()), 0);
    EXPECT_EQ(chown(m_path.c_str(), geteuid(), getegid()), 0);
    // Home and folder go back to 0700 and the library to 0755, which together undo every spoil a
    // row applies.
    EXPECT_EQ(chmod(m_home.c_str(), 0700), 0);
    EXPECT_EQ(chmod(m_folder.c_str(), 0700), 0);
    EXPECT_EQ(chmod(m_path.c_str(), 0755), 0);
  }
  [[nodiscard]] const std::string& Path() const { return m_path; }
  [[nodiscard]] const std::string& Folder() const { return m_folder; }
  [[nodiscard]] const std::string& Home() const { return m_home; }
  // Makes the library's folder and the library again, as a build under `mask` makes them.
  void Remake(mode_t mask) const {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    const mode_t old = umask(mask);
    EXPECT_EQ(mkdir(m_folder.c_str(), 0777), 0);
    std::filesystem::copy_file(m_original, m_path);
    umask(old);
  }

 private:
  std::string m_home, m_folder, m_path, m_original;
};

TEST(DispatchRegistry, LibraryInAClosedFolderBelowStickyTmpIsRegisteredAndCreated) {
  TempDataHome home;
  LibraryCopy library(home);
  ASSERT_EQ(RunRegistrar({"-s", library.Path()}), 0);
  std::shared_ptr<IDispatchLike> object;
  EXPECT_EQ(CreateObject("Gantry.TestControl", object), kSOk);
  // A sticky world-writable folder above the library's own folder cannot be used to replace it.
  ASSERT_EQ(chmod(library.Home().c_str(), 01777), 0);
  EXPECT_EQ(CreateObject("Gantry.TestControl", object), kSOk);
  std::string why;
  EXPECT_EQ(CheckLibraryFile(library.Path(), why), kSOk) << why;
  // The home folder is closed again so later tests find it as it was.
  ASSERT_EQ(chmod(library.Home().c_str(), 0700), 0);
}

// Gives `path` to the group `gid` with write access for it, as umask 002 leaves a file or folder.
void GiveToGroup(const std::string& path, gid_t gid) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // An owner of -1 leaves the owner unchanged; only the group changes.
  ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), gid), 0) << path;
  // Keeps every existing mode bit and adds group write.
  ASSERT_EQ(chmod(path.c_str(), (st.st_mode & 07777) | S_IWGRP), 0) << path;
}

// The fix hint the refusal is expected to give for a path writable by its group or by others.
std::string Fix(const std::string& path) { return "fix: chmod g-w,o-w " + path; }

TEST(DispatchRegistry, LibraryOthersCanChangeIsRefusedAtCreationAndRegistration) {
  TempDataHome home;
  LibraryCopy library(home);
  ASSERT_EQ(RunRegistrar({"-s", library.Path()}), 0);
  // Groups that are not the owner's private group: one another user belongs to, one nobody belongs to.
  const std::optional<gid_t> shared = testsupport::GroupWithAnotherMember();
  const std::optional<gid_t> empty = testsupport::GroupWithoutMembers();
  const gid_t none = static_cast<gid_t>(-1);
  struct Row {
    const char* what;
    bool needsRoot;
    // Rows with a group of 0 need none. A row whose needed group was not found gets none and is
    // skipped.
    gid_t needsGroup;  // `none` when the row needs no group
    std::function<void(const LibraryCopy&)> spoil;
    std::string says;
  };
  const std::string& path = library.Path();
  const std::string& folder = library.Folder();
  const Row rows[] = {
      {"file 0666", false, 0, [](const LibraryCopy& l) { ASSERT_EQ(chmod(l.Path().c_str(), 0666), 0); },
       "it is writable by others; " + Fix(path)},
      {"file writable by a group another user belongs to", false, shared.value_or(none),
       [&](const LibraryCopy& l) { GiveToGroup(l.Path(), *shared); }, "which other users belong to"},
      {"file writable by a group nobody belongs to", true, empty.value_or(none),
       [&](const LibraryCopy& l) { GiveToGroup(l.Path(), *empty); },
       "which its owner root does not belong to; " + Fix(path)},
      {"folder 0777", false, 0, [](const LibraryCopy& l) { ASSERT_EQ(chmod(l.Folder().c_str(), 0777), 0); },
       "folder " + folder + " is writable by others; " + Fix(folder)},
      {"folder writable by a group another user belongs to", false, shared.value_or(none),
       [&](const LibraryCopy& l) { GiveToGroup(l.Folder(), *shared); },
       "folder " + folder + " is writable by its group "},
      {"own folder sticky 1777", false, 0, [](const LibraryCopy& l) { ASSERT_EQ(chmod(l.Folder().c_str(), 01777), 0); },
       "folder " + folder + " is writable by others; " + Fix(folder)},
      {"ancestor 0777, not sticky", false, 0, [](const LibraryCopy& l) { ASSERT_EQ(chmod(l.Home().c_str(), 0777), 0); },
       "folder " + library.Home() + " is writable by others; " + Fix(library.Home())},
      {"ancestor writable by a group another user belongs to", false, shared.value_or(none),
       [&](const LibraryCopy& l) { GiveToGroup(l.Home(), *shared); },
       "folder " + library.Home() + " is writable by its group "},
      {"symbolic link", false, 0,
       [](const LibraryCopy& l) {
         ASSERT_EQ(rename(l.Path().c_str(), (l.Path() + ".real").c_str()), 0);
         ASSERT_EQ(symlink((l.Path() + ".real").c_str(), l.Path().c_str()), 0);
       },
       "it is a symbolic link; fix: "},
      {"file owned by another user", true, 0,
       [](const LibraryCopy& l) { ASSERT_EQ(chown(l.Path().c_str(), 65534, 65534), 0); },
       "it is owned by another user; fix: "},
      {"folder owned by another user", true, 0,
       [](const LibraryCopy& l) { ASSERT_EQ(chown(l.Folder().c_str(), 65534, 65534), 0); },
       "folder " + folder + " is owned by another user; fix: "},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Skipped rows are noted, so the other rows still run and the test is reported as skipped only
    // at the end.
    if ((row.needsRoot && geteuid() != 0) || row.needsGroup == none) {
      skipped = true;  // changing an owner needs root; this user may have no group to give the files to
      continue;
    }
    row.spoil(library);
    std::shared_ptr<IDispatchLike> object;
    // A spoiled library is refused at creation with a message naming it, and the registrar refuses
    // it too, writing no store at the other path.
    EXPECT_EQ(CreateObject("Gantry.TestControl", object), kEAccessDenied);
    EXPECT_FALSE(object);
    ASSERT_NE(PeekErrorInfo(), nullptr);
    const std::string description = Utf16ToUtf8(PeekErrorInfo()->description);
    EXPECT_NE(description.find("refusing to load " + path), std::string::npos) << description;
    EXPECT_NE(description.find(row.says), std::string::npos) << description;

    const std::string other = home.Dir() + "/other-store";
    const auto [status, error] = RunRegistrarCapturing({"-s", "--store", other, path}, home.Dir() + "/stderr");
    EXPECT_EQ(status, 1);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(other));
    // After Restore the same library is created again, so each row starts from a library that
    // loads.
    library.Restore();
    EXPECT_EQ(CreateObject("Gantry.TestControl", object), kSOk);
  }
  if (skipped) GTEST_SKIP() << "the rows with another owner or group need root or a group shared with another user";
}

// A build made under umask 002 by a user with a private group: its folders and library are group-writable, and
// only their owner is in that group.
TEST(DispatchRegistry, LibraryInATreeMadeUnderUmask002IsRegisteredAndCreated) {
  // Group write is accepted only when the group is the owner's private one, so the test needs such
  // a group.
  if (!testsupport::IsOwnPrivateGroup(getegid(), geteuid())) GTEST_SKIP() << "this user's group is not its own";
  testsupport::UmaskTree tree(GANTRY_TEST_CONTROL_PATH);
  struct stat st {};
  ASSERT_EQ(stat(tree.Library().c_str(), &st), 0);
  // The tree is made under umask 002, so library and folder are 0775: group-writable, yet
  // accepted.
  ASSERT_EQ(st.st_mode & 0777, 0775u);
  ASSERT_EQ(stat(tree.Folder().c_str(), &st), 0);
  ASSERT_EQ(st.st_mode & 0777, 0775u);
  std::string why;
  EXPECT_EQ(CheckLibraryFile(tree.Library(), why), kSOk) << why;
  ASSERT_EQ(RunRegistrar({"-s", "--store", tree.StorePath(), tree.Library()}), 0);
  std::shared_ptr<IDispatchLike> object;
  EXPECT_EQ(CreateObjectFrom(tree.StorePath(), "Gantry.TestControl", object), kSOk);
  EXPECT_TRUE(object);
}

// What a refusal of `path` says, through the registry and through the registrar, both of which must refuse it.
void ExpectRefusedEverywhere(const TempDataHome& home, const std::string& path, const std::string& says) {
  std::shared_ptr<IDispatchLike> object;
  EXPECT_EQ(CreateObject("Gantry.TestControl", object), kEAccessDenied);
  EXPECT_FALSE(object);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  const std::string description = Utf16ToUtf8(PeekErrorInfo()->description);
  // Both the creation error and the registrar's error output must hold the same "refusing to load
  // PATH: reason" text.
  EXPECT_NE(description.find("refusing to load " + path + ": " + says), std::string::npos) << description;
  const std::string other = home.Dir() + "/other-store";
  const auto [status, error] = RunRegistrarCapturing({"-s", "--store", other, path}, home.Dir() + "/stderr");
  EXPECT_EQ(status, 1);
  EXPECT_NE(error.find("refusing to load " + path + ": " + says), std::string::npos) << error;
  // A refused registration must not create the store file at all.
  EXPECT_FALSE(std::filesystem::exists(other));
}

// With a POSIX ACL the group bits are only its mask: write an ACL entry gives another user or a group is refused,
// though the owning group is the owner's private one.
TEST(DispatchRegistry, LibraryAnAclLetsOthersChangeIsRefusedAtCreationAndRegistration) {
  TempDataHome home;
  if (!testsupport::FileSystemHasAcls(home.Dir())) GTEST_SKIP() << "the temporary folder's file system has no ACLs";
  LibraryCopy library(home);
  ASSERT_EQ(RunRegistrar({"-s", library.Path()}), 0);
  const std::string other = testsupport::OtherUserName();
  const std::string otherGroup = testsupport::OtherGroupName();
  // The two named ACL entries give another user and another group full access; the library row
  // below sets only read and write.
  const testsupport::NamedAclEntry user {true, testsupport::OtherUid(), 7};
  const testsupport::NamedAclEntry group {false, testsupport::OtherGid(), 7};
  const std::string& path = library.Path();
  const std::string& folder = library.Folder();
  const std::string& above = library.Home();
  struct Row {
    const char* what;
    std::function<void()> spoil;
    std::string says;
  };
  const Row rows[] = {
      {"library with u:OTHER:rw", [&] { ASSERT_EQ(testsupport::SetAcl(path, {{true, user.id, 6}}), 0); },
       "it is writable through its ACL by user " + other + "; fix: setfacl -x u:" + other + " " + path},
      {"folder with u:OTHER:rwx", [&] { ASSERT_EQ(testsupport::SetAcl(folder, {user}), 0); },
       "folder " + folder + " is writable through its ACL by user " + other + "; fix: setfacl -x u:" + other + " " +
           folder},
      {"folder with g:OTHER:rwx", [&] { ASSERT_EQ(testsupport::SetAcl(folder, {group}), 0); },
       "folder " + folder + " is writable through its ACL by group " + otherGroup + "; fix: setfacl -x g:" +
           otherGroup + " " + folder},
      {"folder above with u:OTHER:rwx and g:OTHER:rwx",
       [&] { ASSERT_EQ(testsupport::SetAcl(above, {user, group}), 0); },
       "folder " + above + " is writable through its ACL by user " + other + ", group " + otherGroup +
           "; fix: setfacl -b " + above},
      {"folder made under umask 022 below a default ACL d:u:OTHER:rwx",
       [&] {
         // The true argument sets a default ACL on the folder above. Remake then makes a new
         // folder that inherits the named user entry despite umask 022.
         ASSERT_EQ(testsupport::SetAcl(above, {user}, true), 0);
         library.Remake(022);
       },
       "folder " + folder + " is writable through its ACL by user " + other + "; fix: setfacl -x u:" + other + " " +
           folder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.spoil();
    ExpectRefusedEverywhere(home, path, row.says);
    library.Restore();
    std::shared_ptr<IDispatchLike> object;
    EXPECT_EQ(CreateObject("Gantry.TestControl", object), kSOk);
  }
}

// A default ACL grants nothing on the folder it is set on: only what is made inside inherits it.
TEST(DispatchRegistry, LibraryInAFolderWithADefaultAclAloneIsRegisteredAndCreated) {
  TempDataHome home;
  if (!testsupport::FileSystemHasAcls(home.Dir())) GTEST_SKIP() << "the temporary folder's file system has no ACLs";
  LibraryCopy library(home);
  const testsupport::NamedAclEntry user {true, testsupport::OtherUid(), 7};
  const testsupport::NamedAclEntry group {false, testsupport::OtherGid(), 7};
  // The default ACL is set on the library's own folder after the library exists, so the library
  // itself gains no entry from it.
  ASSERT_EQ(testsupport::SetAcl(library.Folder(), {user, group}, true), 0);
  ASSERT_EQ(RunRegistrar({"-s", library.Path()}), 0);
  std::shared_ptr<IDispatchLike> object;
  EXPECT_EQ(CreateObject("Gantry.TestControl", object), kSOk);
}

// "or build with umask 022" is a fix only where a build made the files: in a tree with a CMakeCache.txt.
TEST(DispatchRegistry, TheUmaskFixIsNamedOnlyInABuildTree) {
  TempDataHome home;
  LibraryCopy library(home);
  const std::string& path = library.Path();
  const std::string& folder = library.Folder();
  // The presence of this file marks the folder above as a build tree, which adds the umask hint to
  // mode-based refusals.
  const std::string cache = library.Home() + "/CMakeCache.txt";
  const bool acls = testsupport::FileSystemHasAcls(home.Dir());
  struct Row {
    const char* what;
    bool inBuildTree;
    std::function<void()> spoil;
    std::string says;
  };
  const Row rows[] = {
      {"library 0666 elsewhere", false, [&] { ASSERT_EQ(chmod(path.c_str(), 0666), 0); },
       "it is writable by others; " + Fix(path) + "\n"},
      {"library 0666 in a build tree", true, [&] { ASSERT_EQ(chmod(path.c_str(), 0666), 0); },
       "it is writable by others; " + Fix(path) + ", or build with umask 022\n"},
      {"folder 0777 elsewhere", false, [&] { ASSERT_EQ(chmod(folder.c_str(), 0777), 0); },
       "folder " + folder + " is writable by others; " + Fix(folder) + "\n"},
      {"folder 0777 in a build tree", true, [&] { ASSERT_EQ(chmod(folder.c_str(), 0777), 0); },
       "folder " + folder + " is writable by others; " + Fix(folder) + ", or build with umask 022\n"},
      {"folder with an ACL in a build tree: the umask does not make ACLs", true,
       [&] {
         if (acls) {
           ASSERT_EQ(testsupport::SetAcl(folder, {{true, testsupport::OtherUid(), 7}}), 0);
         }
       },
       "; fix: setfacl -x u:" + testsupport::OtherUserName() + " " + folder + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The cache file is written for build tree rows only and removed again after the row.
    if (row.inBuildTree) std::ofstream(cache) << "# a build tree\n";
    row.spoil();
    // Without ACL support the ACL row sets nothing, so its expected message cannot appear and the
    // row is passed over.
    if (!acls && row.says.find("setfacl") != std::string::npos) continue;
    const auto [status, error] = RunRegistrarCapturing({"-s", "--store", home.Dir() + "/store", path},
                                                       home.Dir() + "/stderr");
    EXPECT_EQ(status, 1);
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
    std::filesystem::remove(cache);
    library.Restore();
  }
}

// Runs the registrar in a private mount namespace where `group` and `passwd` (when not empty) stand in for
// /etc/group and /etc/passwd: its exit status (77 when such a namespace cannot be made) and its error output.
std::pair<int, std::string> RunRegistrarWithDatabases(std::vector<std::string> args, const std::string& group,
                                                      const std::string& passwd, const std::string& errorFile) {
  args.insert(args.begin(), GANTRY_REGSVR_PATH);
  testsupport::PrivateNamespace space;
  // An empty text means the system file stays in place; otherwise the given file is mounted over
  // it.
  if (!group.empty()) space.binds.emplace_back(group, "/etc/group");
  if (!passwd.empty()) space.binds.emplace_back(passwd, "/etc/passwd");
  return testsupport::RunInNamespace(std::move(args), space, errorFile);
}

// The whole file as text; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the group database with the group's number counts, and every account whose primary group it is,
// as initgroups and login grant them: getgrgid alone sees only the first entry. Needs a private mount namespace
// (root) to put other databases in place of /etc/group and /etc/passwd for the registrar alone.
TEST(DispatchRegistry, EveryGroupEntryAndAccountOfTheGroupNumberCounts) {
  if (!testsupport::IsOwnPrivateGroup(getegid(), geteuid())) GTEST_SKIP() << "this user's group is not its own";
  if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
  testsupport::UmaskTree tree(GANTRY_TEST_CONTROL_PATH);
  const std::string store = tree.Root() + "/store/class-registry";
  ASSERT_EQ(RunRegistrar({"-s", "--store", store, tree.Library()}), 0);
  // The extra lines use the caller's own group number, so that number gains a second entry or
  // another account as its primary group.
  const std::string gid = std::to_string(getegid());
  struct Row {
    const char* what;
    std::string groupLine, passwdLine;
  };
  const Row rows[] = {
      {"a second group entry with the number lists another user", "gantry-share:x:" + gid + ":gantry-other\n", ""},
      {"another account has the group as its primary group", "",
       "gantry-other:x:4242:" + gid + "::/nonexistent:/usr/sbin/nologin\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string group, passwd;
    if (!row.groupLine.empty()) {
      group = tree.Root() + "/group";
      // The system database is copied whole and one line is added, so only that line differs from
      // the real one.
      std::ofstream(group) << FileText("/etc/group") << row.groupLine;
    }
    if (!row.passwdLine.empty()) {
      passwd = tree.Root() + "/passwd";
      std::ofstream(passwd) << FileText("/etc/passwd") << row.passwdLine;
    }
    const auto [status, error] =
        RunRegistrarWithDatabases({"-s", "--store", store, tree.Library()}, group, passwd, tree.Root() + "/stderr");
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 1);
    EXPECT_NE(error.find("refusing to load " + tree.Library() + ": it is writable by its group "), std::string::npos)
        << error;
    EXPECT_NE(error.find(", which other users belong to (gantry-other)"), std::string::npos) << error;
  }
  // Unchanged databases: registered again.
  const auto [status, error] =
      RunRegistrarWithDatabases({"-s", "--store", store, tree.Library()}, "", "", tree.Root() + "/stderr");
  EXPECT_EQ(status, 0) << error;
}

// Gives the folders and files of `tree` to `user` and `group`.
void GiveTree(const testsupport::UmaskTree& tree, uid_t user, gid_t group) {
  // lchown changes the entries themselves and not what a link points to. The iterator does not
  // yield the root, so the root is changed on its own.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root()))
    ASSERT_EQ(lchown(entry.path().c_str(), user, group), 0) << entry.path();
  ASSERT_EQ(lchown(tree.Root().c_str(), user, group), 0);
}

// A name service that answers by number but does not enumerate (sssd and LDAP do not, by default): a walk of the
// databases never sees its user's private group, yet the entry getgrgid gives for the number counts, members and
// all. The registrar runs as that user in a private mount namespace whose nsswitch.conf names a stand-in module
// the system's files know nothing of (root only).
TEST(DispatchRegistry, AGroupTheNameServiceGivesOnlyByNumberCounts) {
  if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace and another user need root";
  testsupport::UmaskTree tree(GANTRY_TEST_CONTROL_PATH);
  const std::string nsswitch = tree.Root() + "/nsswitch.conf";
  std::ofstream(nsswitch) << "passwd: files " << testnss::kService << "\ngroup: files " << testnss::kService << "\n";
  testsupport::PrivateNamespace space;
  space.binds.emplace_back(nsswitch, "/etc/nsswitch.conf");
  // The registrar runs as the test service's user and group.
  space.user = {testnss::kUid, testnss::kGid};
  const char* libraryPath = getenv("LD_LIBRARY_PATH");
  // The test module's folder comes first in the library path so it can be found, and any existing
  // path is kept after it.
  space.environment.push_back(std::string("LD_LIBRARY_PATH=") + GANTRY_TEST_NSS_DIR +
                              (libraryPath != nullptr ? std::string(":") + libraryPath : std::string()));
  GiveTree(tree, testnss::kUid, testnss::kGid);
  struct Row {
    const char* what;
    gid_t libraryGroup;
    std::string says;  // empty: registered
  };
  const Row rows[] = {
      {"the user's private group", testnss::kGid, ""},
      {"a group its entry shares with another user", testnss::kSharedGid,
       "refusing to load " + tree.Library() + ": it is writable by its group " + testnss::kSharedGroupName +
           ", which other users belong to (" + testnss::kPeerName + ")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the library's group changes between rows; the user's private group is accepted, while
    // the shared one is refused naming the peer.
    ASSERT_EQ(lchown(tree.Library().c_str(), testnss::kUid, row.libraryGroup), 0);
    const auto [status, error] = testsupport::RunInNamespace(
        {GANTRY_REGSVR_PATH, "-s", "--store", tree.StorePath(), tree.Library()}, space, tree.Root() + "/stderr");
    if (status == 77) GTEST_SKIP() << "no private mount namespace here, or its user cannot be taken";
    // Exit status 126 means the test user could not run the registrar, so the test is skipped.
    if (status == 126) GTEST_SKIP() << "user " << testnss::kUid << " may not run " << GANTRY_REGSVR_PATH;
    if (row.says.empty()) {
      EXPECT_EQ(status, 0) << error;
      EXPECT_TRUE(std::filesystem::exists(tree.StorePath()));
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_NE(error.find(row.says), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace gantry
