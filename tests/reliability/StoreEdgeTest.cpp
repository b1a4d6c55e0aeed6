// The settings store at the edges of the file system: what sits at the settings path (a
// FIFO, a folder, links, a read-only file, a file of another owner, a huge file, a lock
// that another process holds), and the files beside the store that a save's clean-up must
// leave alone. Nothing may block, nothing of the user's may be lost or damaged, and a
// readable file is read.

#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"
#include "tests/reliability/Watchdog.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/vcl_core/FaultyFileSystem.h"
#include "vcl/core/RegFile.h"
#include "vcl/core/Registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr SaverSettings OldValues{3, true, 200, 0xFF, false, true};
constexpr SaverSettings NewValues{9, false, 10, 0x123456, true, false};
constexpr uid_t OtherOwner = 4321;
constexpr gid_t OtherGroup = 4322;
// A third user, whose folder another user's link must not lead root into.
constexpr uid_t ThirdOwner = 4323;
constexpr gid_t ThirdGroup = 4324;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string FileWith(const SaverSettings& s) { return StoredFile(s); }

// No temporary copy outlived its save.
bool StrayFilesAreNone(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".user.reg.", 0) == 0) return false;
    }
    return true;
}

// Every entry below root (path, kind, bytes of regular files), to see that nothing changed.
// The writers' lock file is left out: a writer makes it (empty) when it asks for the lock.
std::string Snapshot(const fs::path& root) {
    std::ostringstream out;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->path().filename() == "user.reg.lock") continue;
        const fs::file_status status = it->symlink_status();
        out << it->path().string() << " " << int(status.type());
        if (status.type() == fs::file_type::regular) out << " " << ReadText(it->path());
        if (status.type() == fs::file_type::symlink)
            out << " -> " << fs::read_symlink(it->path()).string();
        out << "\n";
    }
    return out.str();
}

// A settings folder of the given owner holding a file with the old values.
bool MakeStoreOf(const fs::path& folder, uid_t owner, gid_t group) {
    WriteText(folder / "user.reg", FileWith(OldValues));
    for (const fs::path& path : {folder.parent_path(), folder, folder / "user.reg"})
        if (::chown(path.c_str(), owner, group) != 0) return false;
    return true;
}

// The user's settings folder made a link (of the user's) to target.
bool LinkFolderAsTheUser(const fs::path& folder, const fs::path& target) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directory_symlink(target, folder);
    return ::lchown(folder.c_str(), OtherOwner, OtherGroup) == 0;
}

class StoreEdges : public ::testing::Test {
public: // the case table reaches the folders through these
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ostrelle-edges-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        fs::create_directories(Folder());
        FileSystem = std::make_shared<TFaultyFileSystem>();
        FileSystem->LockWaitMs = 300; // the program waits longer; the rule is the same
    }
    void TearDown() override {
        std::error_code ignored;
        ::chmod((Root / "store").c_str(), 0755);
        fs::remove_all(Root, ignored);
    }

    fs::path Folder() const { return Root / "ostrelle"; }
    fs::path File() const { return Folder() / "user.reg"; }
    TRegFileStore Store() const { return TRegFileStore(Folder().string(), FileSystem); }

    fs::path Root;
    std::shared_ptr<TFaultyFileSystem> FileSystem;
};

// ---- what sits at the settings path ----

enum class TLoad { Stored, Defaults };
enum class TSave {
    Written,    // the new values are stored
    SetAside,   // the old file is kept as user.reg.bad, the new values are stored
    WriteFails, // "Failed to set data for 'NumSeaGull'", nothing changes
};

struct TPathCase {
    const char* Name;
    // Makes the path; returns false to skip the case here (a reason goes to the log).
    std::function<bool(StoreEdges&)> Plant;
    TLoad Load;
    TSave Save;
    // Further checks after the save.
    std::function<void(StoreEdges&)> After;
};

void PrintTo(const TPathCase& c, std::ostream* out) { *out << c.Name; }

// A second open of the lock file, as another process's: flock locks belong to the open.
struct THeldLock {
    int Fd = -1;
    ~THeldLock() {
        if (Fd >= 0) ::close(Fd);
    }
};
THeldLock HeldLock; // for the case that holds it; released in the test

std::vector<TPathCase> PathCases() {
    const auto storeOld = [](StoreEdges& t) {
        WriteText(t.File(), FileWith(OldValues));
        return true;
    };
    return {
        {"Fifo", [](StoreEdges& t) { return ::mkfifo(t.File().c_str(), 0600) == 0; },
         TLoad::Defaults, TSave::WriteFails,
         [](StoreEdges& t) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(t.File()))); }},
        {"Directory", [](StoreEdges& t) { return fs::create_directory(t.File()); }, TLoad::Defaults,
         TSave::WriteFails, [](StoreEdges& t) { EXPECT_TRUE(fs::is_directory(t.File())); }},
        {"SymlinkToAFile",
         [](StoreEdges& t) {
             WriteText(t.Root / "dotfiles" / "ostrelle.reg", FileWith(OldValues));
             fs::create_symlink("../dotfiles/ostrelle.reg", t.File());
             return true;
         },
         TLoad::Stored, TSave::Written,
         [](StoreEdges& t) {
             EXPECT_TRUE(fs::is_symlink(t.File())) << "the link was replaced by a plain file";
             EXPECT_EQ(ReadText(t.Root / "dotfiles" / "ostrelle.reg"), FileWith(NewValues));
         }},
        {"SymlinkIntoAReadOnlyFolder",
         [](StoreEdges& t) {
             WriteText(t.Root / "store" / "ostrelle.reg", FileWith(OldValues));
             fs::create_symlink(t.Root / "store" / "ostrelle.reg", t.File());
             ::chmod((t.Root / "store").c_str(),
                     0555); // root ignores it: the faulty file system says it
             t.FileSystem->ReadOnlyUnder = (t.Root / "store").string();
             return true;
         },
         TLoad::Stored, TSave::WriteFails,
         [](StoreEdges& t) {
             ::chmod((t.Root / "store").c_str(), 0755);
             EXPECT_TRUE(fs::is_symlink(t.File()));
             EXPECT_EQ(ReadText(t.Root / "store" / "ostrelle.reg"), FileWith(OldValues));
         }},
        // As root in a user's folder: the user's link to a file of root's is not written
        // through (an empty file reads as no settings, so a first run would replace it).
        {"UsersLinkToAFileOfRoot",
         [](StoreEdges& t) {
             if (::geteuid() != 0) {
                 std::printf("needs root to own the link's target\n");
                 return false;
             }
             WriteText(t.Root / "roots" / "empty", "");
             fs::create_symlink(t.Root / "roots" / "empty", t.File());
             return ::lchown(t.File().c_str(), OtherOwner, OtherGroup) == 0;
         },
         TLoad::Defaults, TSave::WriteFails,
         [](StoreEdges& t) {
             EXPECT_TRUE(fs::is_symlink(t.File()));
             EXPECT_EQ(fs::file_size(t.Root / "roots" / "empty"), 0u);
         }},
        {"UsersLinkToAFileOfTheUser",
         [](StoreEdges& t) {
             if (::geteuid() != 0) {
                 std::printf("needs root to give the link away\n");
                 return false;
             }
             const fs::path target = t.Root / "dotfiles" / "ostrelle.reg";
             WriteText(target, FileWith(OldValues));
             fs::create_symlink(target, t.File());
             return ::lchown(t.File().c_str(), OtherOwner, OtherGroup) == 0 &&
                    ::chown(target.c_str(), OtherOwner, OtherGroup) == 0;
         },
         TLoad::Stored, TSave::Written,
         [](StoreEdges& t) {
             EXPECT_TRUE(fs::is_symlink(t.File()));
             EXPECT_EQ(ReadText(t.Root / "dotfiles" / "ostrelle.reg"), FileWith(NewValues));
         }},
        // As root with a user's HOME: the user's settings folder is a link into a third
        // user's folder. Nothing there is read, written or locked.
        {"UsersFolderLinkIntoAThirdUsersFolder",
         [](StoreEdges& t) {
             if (::geteuid() != 0) {
                 std::printf("needs root to give folders away\n");
                 return false;
             }
             return MakeStoreOf(t.Root / "third" / "ostrelle", ThirdOwner, ThirdGroup) &&
                    LinkFolderAsTheUser(t.Folder(), t.Root / "third" / "ostrelle");
         },
         TLoad::Defaults, TSave::WriteFails,
         [](StoreEdges& t) {
             EXPECT_TRUE(fs::is_symlink(t.Folder()));
             EXPECT_FALSE(fs::exists(t.Root / "third" / "ostrelle" / "user.reg.lock"));
         }},
        {"UsersFolderLinkIntoTheUsersOwnFolder",
         [](StoreEdges& t) {
             if (::geteuid() != 0) {
                 std::printf("needs root to give folders away\n");
                 return false;
             }
             return MakeStoreOf(t.Root / "dotfiles" / "ostrelle", OtherOwner, OtherGroup) &&
                    LinkFolderAsTheUser(t.Folder(), t.Root / "dotfiles" / "ostrelle");
         },
         TLoad::Stored, TSave::Written,
         [](StoreEdges& t) {
             EXPECT_TRUE(fs::is_symlink(t.Folder()));
             EXPECT_EQ(ReadText(t.Root / "dotfiles" / "ostrelle" / "user.reg"),
                       FileWith(NewValues));
         }},
        {"ReadOnlyFile",
         [storeOld](StoreEdges& t) {
             storeOld(t);
             ::chmod(t.File().c_str(), 0444);
             t.FileSystem->ReadOnlyUnder = t.File().string();
             return true;
         },
         TLoad::Stored,
         TSave::WriteFails,
         {}},
        {"FileOfAnotherOwner",
         [storeOld](StoreEdges& t) {
             if (::geteuid() != 0) {
                 std::printf("needs root to give a file away\n");
                 return false;
             }
             storeOld(t);
             return ::chown(t.File().c_str(), OtherOwner, OtherGroup) == 0 &&
                    ::chmod(t.File().c_str(), 0640) == 0;
         },
         TLoad::Stored, TSave::Written,
         [](StoreEdges& t) {
             struct stat info {};
             ASSERT_EQ(::stat(t.File().c_str(), &info), 0);
             EXPECT_EQ(info.st_uid, OtherOwner);
             EXPECT_EQ(info.st_gid, OtherGroup);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
         }},
        {"OversizedFile",
         [](StoreEdges& t) {
             // A valid file behind 2 MB of blank lines: far beyond any settings file.
             WriteText(t.File(),
                       "REGEDIT4\n" + std::string(2 << 20, '\n') + FileWith(OldValues).substr(9));
             return true;
         },
         TLoad::Defaults,
         TSave::SetAside,
         {}},
        {"LockHeldOnFirstRun",
         [](StoreEdges& t) {
             HeldLock.Fd =
                 ::open((t.Folder() / "user.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             return HeldLock.Fd >= 0 && ::flock(HeldLock.Fd, LOCK_EX) == 0;
         },
         TLoad::Defaults, TSave::WriteFails,
         [](StoreEdges& t) { EXPECT_FALSE(fs::exists(t.File())); }},
        // A link planted at the lock's name is never followed: nothing is made or locked
        // at its target, and a save fails as any save that cannot take the lock does.
        {"LockIsADanglingLink",
         [](StoreEdges& t) {
             fs::create_directories(t.Root / "elsewhere");
             fs::create_symlink(t.Root / "elsewhere" / "made-through-the-link",
                                t.Folder() / "user.reg.lock");
             return true;
         },
         TLoad::Defaults, TSave::WriteFails,
         [](StoreEdges& t) {
             EXPECT_FALSE(
                 fs::exists(fs::symlink_status(t.Root / "elsewhere" / "made-through-the-link")));
             EXPECT_TRUE(fs::is_symlink(t.Folder() / "user.reg.lock"));
             EXPECT_FALSE(fs::exists(t.File()));
         }},
        {"LockIsALinkToAFileOverAStoredFile",
         [storeOld](StoreEdges& t) {
             storeOld(t);
             WriteText(t.Root / "elsewhere" / "target", "kept");
             fs::create_symlink(t.Root / "elsewhere" / "target", t.Folder() / "user.reg.lock");
             return true;
         },
         TLoad::Stored, TSave::WriteFails,
         [](StoreEdges& t) {
             EXPECT_TRUE(fs::is_symlink(t.Folder() / "user.reg.lock"));
             EXPECT_EQ(ReadText(t.Root / "elsewhere" / "target"), "kept");
         }},
        {"LockHeldOverAStoredFile",
         [storeOld](StoreEdges& t) {
             storeOld(t);
             HeldLock.Fd =
                 ::open((t.Folder() / "user.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             return HeldLock.Fd >= 0 && ::flock(HeldLock.Fd, LOCK_EX) == 0;
         },
         TLoad::Stored,
         TSave::WriteFails,
         {}},
    };
}

class StorePaths : public StoreEdges, public ::testing::WithParamInterface<TPathCase> {};

TEST_P(StorePaths, NeverBlockLoseOrIgnoreTheUsersFile) {
    const TPathCase& c = GetParam();
    if (!c.Plant(*this)) GTEST_SKIP() << "cannot set this case up here";
    const std::string before = Snapshot(Root);
    {
        // A load that waits on the path or the lock without bound trips this.
        TWatchdog watchdog(std::string("the load with ") + c.Name, TWatchdog::Scaled(20s));
        SaverSettings loaded;
        LoadSettingsFrom(Store(), loaded);
        EXPECT_EQ(loaded, c.Load == TLoad::Stored ? OldValues : DefaultSettings);
    }
    EXPECT_EQ(Snapshot(Root), before) << "the load changed something";

    TWatchdog watchdog(std::string("the save with ") + c.Name, TWatchdog::Scaled(20s));
    TSaveReport report;
    try {
        report = SaveSettingsTo(Store(), NewValues);
        EXPECT_NE(c.Save, TSave::WriteFails) << "the save reported nothing";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(c.Save, TSave::WriteFails) << error.Message();
        EXPECT_EQ(error.Message(), "Failed to set data for 'NumSeaGull'");
    }
    if (HeldLock.Fd >= 0) {
        ::close(HeldLock.Fd);
        HeldLock.Fd = -1;
    }
    switch (c.Save) {
    case TSave::Written:
    case TSave::SetAside: {
        SaverSettings loaded;
        LoadSettingsFrom(Store(), loaded);
        EXPECT_EQ(loaded, NewValues);
        EXPECT_EQ(report.SetAsidePath,
                  c.Save == TSave::SetAside ? (Folder() / "user.reg.bad").string() : "");
        break;
    }
    case TSave::WriteFails:
        EXPECT_EQ(Snapshot(Root), before) << "the save changed something";
        break;
    }
    if (c.After) c.After(*this);
}

INSTANTIATE_TEST_SUITE_P(Table, StorePaths, ::testing::ValuesIn(PathCases()),
                         [](const ::testing::TestParamInfo<TPathCase>& row) {
                             return std::string(row.param.Name);
                         });

// The user's folder swapped for a link into a third user's folder while a save already holds
// the lock in it: the replace does not follow the new link.
TEST_F(StoreEdges, FolderSwappedForALinkDuringTheSaveIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders away";
    ASSERT_TRUE(MakeStoreOf(Folder(), OtherOwner, OtherGroup));
    ASSERT_TRUE(MakeStoreOf(Root / "third" / "ostrelle", ThirdOwner, ThirdGroup));
    FileSystem->BeforeReplace = [this] {
        fs::rename(Folder(), Root / "moved");
        ASSERT_TRUE(LinkFolderAsTheUser(Folder(), Root / "third" / "ostrelle"));
    };
    EXPECT_THROW(SaveSettingsTo(Store(), NewValues), ERegistryException);
    EXPECT_EQ(ReadText(Root / "third" / "ostrelle" / "user.reg"), FileWith(OldValues));
    EXPECT_EQ(ReadText(Root / "moved" / "user.reg"), FileWith(OldValues));
    EXPECT_TRUE(StrayFilesAreNone(Root / "third" / "ostrelle"));
}

// A first save (no file yet) while another program holds the lock waits for it once, then
// says that it stored nothing.
TEST_F(StoreEdges, FirstSaveUnderAHeldLockWaitsOnceAndSaysSo) {
    HeldLock.Fd = ::open((Folder() / "user.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_TRUE(HeldLock.Fd >= 0 && ::flock(HeldLock.Fd, LOCK_EX) == 0);
    EXPECT_THROW(SaveSettingsTo(Store(), NewValues), ERegistryException);
    ::close(HeldLock.Fd);
    HeldLock.Fd = -1;
    EXPECT_EQ(FileSystem->LockRequests, 1);
    EXPECT_FALSE(fs::exists(File()));
}

// A first run holds the lock until its defaults are stored: a save by another process that
// comes meanwhile waits for it, and its values are the ones that stand.
TEST_F(StoreEdges, FirstRunHoldsTheLockUntilItsDefaultsAreStored) {
    pid_t child = -1;
    FileSystem->BeforeReplace = [&] {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            // Spelled otherwise, so that the table of this process's held locks, which the
            // fork copied, does not count the parent's lock as the child's own.
            const TRegFileStore other(Folder().string() + "/.",
                                      std::make_shared<TPosixFileSystem>());
            ::close(ready[1]); // about to ask for the lock
            try {
                SaveSettingsTo(other, NewValues);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 0);
        ::close(ready[0]);
        // Time for the other save to come through, were the lock free.
        std::this_thread::sleep_for(300ms);
    };
    SaverSettings loaded;
    LoadSettingsFrom(Store(), loaded);
    EXPECT_EQ(loaded, DefaultSettings);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other save failed";
    SaverSettings after;
    LoadSettingsFrom(Store(), after);
    EXPECT_EQ(after, NewValues) << "the first run's defaults overwrote the other save";
}

// The oversized file set aside is the user's file, byte for byte.
TEST_F(StoreEdges, OversizedFileSetAsideKeepsItsBytes) {
    const std::string huge = "REGEDIT4\n" + std::string(2 << 20, '\n');
    WriteText(File(), huge);
    EXPECT_EQ(SaveSettingsTo(Store(), NewValues).SetAsidePath,
              (Folder() / "user.reg.bad").string());
    EXPECT_EQ(ReadText(Folder() / "user.reg.bad"), huge);
}

// ---- root in a home of another user ----

// What exists of the home before root's first run there.
enum class THomeStart { HomeOnly, ConfigFolder, DamagedFile };

struct THomeCase {
    const char* Name;
    THomeStart Start;
};

class ForeignHome : public StoreEdges, public ::testing::WithParamInterface<THomeCase> {
protected:
    fs::path Home() const { return Root / "home"; }
    fs::path Config() const { return Home() / ".config"; }
    fs::path UserStore() const { return Config() / "ostrelle"; }
    TRegFileStore Store() const {
        return TRegFileStore(UserStore().string(), std::make_shared<TPosixFileSystem>());
    }
};

void ExpectOwnedByTheUser(const fs::path& path, unsigned mode) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, OtherOwner) << path;
    EXPECT_EQ(info.st_gid, OtherGroup) << path;
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
}

// Root runs the store with a user's HOME (`ostrelle /c` through sudo): every folder and file
// it makes there takes the owner of the folder it is made in, with the usual modes, and the
// user can afterwards save and make folders of their own as if root had never been there.
TEST_P(ForeignHome, WhatRootMakesBelongsToTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run in a home of another user";
    const THomeCase& c = GetParam();
    ASSERT_EQ(::chmod(Root.c_str(), 0755), 0); // the user passes through to the home
    fs::create_directories(Home());
    ASSERT_EQ(::chown(Home().c_str(), OtherOwner, OtherGroup), 0);
    const auto makeAsTheUser = [](const fs::path& folder, unsigned mode) {
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), OtherOwner, OtherGroup), 0);
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    };
    if (c.Start != THomeStart::HomeOnly) makeAsTheUser(Config(), 0755);
    if (c.Start == THomeStart::DamagedFile) {
        makeAsTheUser(UserStore(), 0700);
        WriteText(UserStore() / "user.reg", "not a registry file");
        ASSERT_EQ(::chown((UserStore() / "user.reg").c_str(), OtherOwner, OtherGroup), 0);
        ASSERT_EQ(::chmod((UserStore() / "user.reg").c_str(), 0600), 0);
    }

    SaverSettings loaded;
    LoadSettingsFrom(Store(), loaded);
    const TSaveReport report = SaveSettingsTo(Store(), NewValues);

    ExpectOwnedByTheUser(Config(), c.Start == THomeStart::HomeOnly ? 0700 : 0755);
    ExpectOwnedByTheUser(UserStore(), 0700);
    ExpectOwnedByTheUser(UserStore() / "user.reg", 0600);
    ExpectOwnedByTheUser(UserStore() / "user.reg.lock", 0600);
    if (c.Start == THomeStart::DamagedFile) {
        EXPECT_EQ(report.SetAsidePath, (UserStore() / "user.reg.bad").string());
        ExpectOwnedByTheUser(UserStore() / "user.reg.bad", 0600);
    }
    EXPECT_TRUE(StrayFilesAreNone(UserStore()));

    // The user, afterwards: a save and a folder of another program's.
    const pid_t child = ::fork();
    if (child == 0) {
        bool ok =
            ::setgroups(0, nullptr) == 0 && ::setgid(OtherGroup) == 0 && ::setuid(OtherOwner) == 0;
        try {
            SaveSettingsTo(Store(), OldValues);
            SaverSettings again;
            LoadSettingsFrom(Store(), again);
            ok = ok && again == OldValues;
        } catch (...) {
            ok = false;
        }
        ok = ok && ::mkdir((Config() / "another-program").c_str(), 0700) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the user could not save or make a folder in their own ~/.config";
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignHome,
                         ::testing::Values(THomeCase{"HomeOnly", THomeStart::HomeOnly},
                                           THomeCase{"ConfigFolder", THomeStart::ConfigFolder},
                                           THomeCase{"DamagedFile", THomeStart::DamagedFile}),
                         [](const ::testing::TestParamInfo<THomeCase>& row) {
                             return std::string(row.param.Name);
                         });

// Root's own store stays root's: an entry takes the owner of its folder, not of HOME.
TEST_F(StoreEdges, RootsOwnStoreStaysRoots) {
    if (::geteuid() != 0) GTEST_SKIP() << "the owner rule changes nothing for a user's own";
    const fs::path folder = Root / "rootconfig" / "ostrelle";
    const TRegFileStore store(folder.string(), std::make_shared<TPosixFileSystem>());
    SaveSettingsTo(store, NewValues);
    for (const fs::path& path : {folder.parent_path(), folder, folder / "user.reg"}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << path;
    }
}

// ---- what lies beside the store ----

enum class TKind { File, OtherOwnersFile, Symlink, Directory };

struct TNeighbour {
    const char* Name;
    TKind Kind;
    bool Removed; // by the next save: only a killed save's leftover copy of ours
};

const char* const KilledSaveLeftover = ".user.reg.ostrelle-tmp-Ab3xZ9";

std::vector<TNeighbour> Neighbours() {
    return {
        {"user.reg.backup", TKind::File, false},
        {"user.reg.bak", TKind::File, false},
        {"user.reg.old123", TKind::File, false},
        {"user.reg.ABCDEF", TKind::File, false},
        {"user.reg.a1b2c3", TKind::File, false},
        {"user.reg.bad", TKind::File, false},
        {".user.reg.ostrelle-tmp-Ab3xZ", TKind::File, false},   // one letter short
        {".user.reg.ostrelle-tmp-Ab3xZ9a", TKind::File, false}, // one too many
        {".user.reg.ostrelle-tmp-link01", TKind::Symlink, false},
        {".user.reg.ostrelle-tmp-fold01", TKind::Directory, false},
        {".user.reg.ostrelle-tmp-other1", TKind::OtherOwnersFile, false},
        {KilledSaveLeftover, TKind::File, true},
    };
}

TEST_F(StoreEdges, CleanUpRemovesOnlyAKilledSavesLeftover) {
    WriteText(File(), FileWith(OldValues));
    const bool root = ::geteuid() == 0;
    for (const TNeighbour& n : Neighbours()) {
        const fs::path path = Folder() / n.Name;
        switch (n.Kind) {
        case TKind::File: WriteText(path, std::string("kept: ") + n.Name); break;
        case TKind::OtherOwnersFile:
            WriteText(path, std::string("kept: ") + n.Name);
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), OtherOwner, OtherGroup), 0);
            }
            break;
        case TKind::Symlink: fs::create_symlink("user.reg", path); break;
        case TKind::Directory: fs::create_directory(path); break;
        }
    }
    SaveSettingsTo(Store(), NewValues);
    for (const TNeighbour& n : Neighbours()) {
        const fs::path path = Folder() / n.Name;
        if (n.Kind == TKind::OtherOwnersFile && !root) continue; // cannot be made here
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), !n.Removed) << n.Name;
        if (!n.Removed && n.Kind == TKind::File) {
            EXPECT_EQ(ReadText(path), std::string("kept: ") + n.Name) << n.Name;
        }
    }
    EXPECT_EQ(ReadText(File()), FileWith(NewValues));
}

// A save's own temporary copy carries the mark the clean-up looks for.
TEST_F(StoreEdges, TemporaryCopiesCarryTheLeftoverMark) {
    struct stat ours {};
    ours.st_mode = S_IFREG | 0600;
    ours.st_uid = ::geteuid();
    EXPECT_TRUE(IsLeftoverCopy("user.reg", KilledSaveLeftover, ours, ::geteuid()));
    EXPECT_EQ(TemporaryCopyPrefix("user.reg") + "XXXXXX",
              std::string(".user.reg.ostrelle-tmp-XXXXXX"));
}

} // namespace
