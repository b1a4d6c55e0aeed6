/*
 * Drives TRegistry over a settings file, user.reg, and checks its answers, its error texts and the
 * exact bytes left on disk. A key that already exists has each write stored at once, while a key
 * the object creates is held back and stored whole at CloseKey or on destruction. Writers take the
 * lock file user.reg.lock and keep it until they close. Tests that need a failure pass a store
 * built on TFaultyFileSystem; the others use the real file system.
 */
#include "vcl/core/Registry.h"
#include "tests/vcl_core/FaultyFileSystem.h"
#include "tests/vcl_core/TempConfigHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

constexpr const char* Key = "SOFTWARE\\Brenlow\\Ostrelle\\Setup";
// The file spells out the root in its section lines, while OpenKey takes the path below the root,
// hence two constants for one key.
const std::string Section = "[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n";

class RegistryTest : public TempConfigHome {
protected:
    // Shared with the store, so a switch set by the test reaches the registry and the Replaces
    // counter can be read back afterwards.
    std::shared_ptr<TFaultyFileSystem> FFileSystem = std::make_shared<TFaultyFileSystem>();
    TRegFileStore FaultyStore() const { return TRegFileStore(Folder(), FFileSystem); }
    // The store the folder names, on the real file system.
    static TRegFileStore UserStore() { return TRegFileStore::ForCurrentUser("ostrelle"); }

    // Empty lines give a key that exists but holds no values, which is enough to make later writes
    // go straight to the file.
    void WriteKeyWith(const std::string& lines) {
        WriteStoreFile("REGEDIT4\n\n" + Section + lines);
    }
};

// Catches ERegistryException only; an exception of another type leaves this helper and fails the
// calling test. The message is compared in full because it names the value concerned.
void ExpectRegistryError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

TEST_F(RegistryTest, MissingKeyOpensOnlyWhenCreatedAndCreationMakesFolderAndSection) {
    TRegistry registry(UserStore());
    EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(registry.Access(), KEY_ALL_ACCESS);
    EXPECT_FALSE(registry.OpenKey(Key, false));
    EXPECT_FALSE(std::filesystem::exists(Folder())) << "a failed open leaves no trace";

    ASSERT_TRUE(registry.OpenKey(Key, true));
    EXPECT_EQ(registry.CurrentPath(), Key);
    // A created section reaches the file here, so the file is read only after this call.
    registry.CloseKey();
    EXPECT_EQ(ReadStoreFile(), "REGEDIT4\n\n" + Section);

    TRegistry again(UserStore());
    EXPECT_TRUE(again.OpenKey(Key, false));
    // The leading backslash starts from the root. Without it the path would be looked up below the
    // Setup key, which is open at this point.
    EXPECT_TRUE(again.OpenKey("\\SOFTWARE\\Brenlow", false)) << "a parent of a key exists too";
}

TEST_F(RegistryTest, WritesAndReadsIntegersAndBooleans) {
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey(Key, true));
    registry.WriteInteger("NumSeaGull", -5);
    registry.WriteBool("ShowClock", true);
    registry.WriteBool("PlaySound", false);
    // The cast keeps the bit pattern, so a colour with its top bit set goes through a signed
    // integer and still ends up as 8000000f in the file.
    registry.WriteInteger("ColorClock", int32_t(0x8000000Fu));
    EXPECT_EQ(registry.ReadInteger("numseagull"), -5);
    EXPECT_TRUE(registry.ReadBool("ShowClock"));
    EXPECT_FALSE(registry.ReadBool("PlaySound"));
    EXPECT_EQ(registry.ReadInteger("ColorClock"), int32_t(0x8000000Fu));
    // Matches the value written first and replaces it in place: the file ends with one line, in
    // the first spelling.
    registry.WriteInteger("NUMSEAGULL", 3);
    registry.CloseKey();
    EXPECT_EQ(ReadStoreFile(), "REGEDIT4\n\n" + Section +
                                   "\"NumSeaGull\"=dword:00000003\n"
                                   "\"ShowClock\"=dword:00000001\n"
                                   "\"PlaySound\"=dword:00000000\n"
                                   "\"ColorClock\"=dword:8000000f\n");
}

// Line is the text put below the section header; Value counts only where Error is nullptr.
struct TReadCase {
    const char* Line;
    const char* Error; // nullptr: reads Value
    int32_t Value;
};

class RegistryRead : public RegistryTest, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(RegistryRead, QueriesIntoAFourByteBuffer) {
    WriteKeyWith(GetParam().Line);
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey(Key, false));
    if (GetParam().Error == nullptr) {
        EXPECT_EQ(registry.ReadInteger("V"), GetParam().Value);
    } else {
        ExpectRegistryError([&] { registry.ReadInteger("V"); }, GetParam().Error);
        // ReadBool has to fail with the same message as ReadInteger for every bad value, so each
        // error row is checked through both.
        ExpectRegistryError([&] { registry.ReadBool("V"); }, GetParam().Error);
    }
}

// Length is judged before type. "abc" with its terminating zero is exactly four bytes, fits the
// buffer and is refused for its type; "abcde" needs six, does not fit and fails as data that could
// not be read. A REG_DWORD shorter than four bytes is accepted, low byte first with the rest zero:
// 01,01 reads as 0x101. A missing value gives the same message as one that is too long.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryRead,
    ::testing::Values(TReadCase{"\"V\"=dword:00000007\n", nullptr, 7},
                      TReadCase{"\"v\"=dword:ffffffff\n", nullptr, -1},
                      TReadCase{"\"V\"=hex(4):01,01\n", nullptr, 0x101},
                      TReadCase{"", "Failed to get data for 'V'", 0},
                      TReadCase{"\"W\"=dword:00000001\n", "Failed to get data for 'V'", 0},
                      TReadCase{"\"V\"=\"7\"\n", "Invalid data type for 'V'", 0},
                      TReadCase{"\"V\"=\"abc\"\n", "Invalid data type for 'V'", 0},
                      TReadCase{"\"V\"=\"abcde\"\n", "Failed to get data for 'V'", 0},
                      TReadCase{"\"V\"=hex:01,02,03,04\n", "Invalid data type for 'V'", 0},
                      TReadCase{"\"V\"=hex(5):00,00,00,01\n", "Invalid data type for 'V'", 0},
                      TReadCase{"\"V\"=hex(4):01,02,03,04,05\n", "Failed to get data for 'V'", 0}));

TEST_F(RegistryTest, WithoutAnOpenKeyReadsAndWritesFail) {
    TRegistry registry(UserStore());
    ExpectRegistryError([&] { registry.ReadInteger("A"); }, "Failed to get data for 'A'");
    ExpectRegistryError([&] { registry.WriteInteger("B", 1); }, "Failed to set data for 'B'");
    ExpectRegistryError([&] { registry.WriteBool("C", true); }, "Failed to set data for 'C'");
    // The refused writes must not leave an empty store behind either.
    EXPECT_FALSE(FileExists());
}

TEST_F(RegistryTest, KeyNamesMatchWithoutRegardToCase) {
    WriteStoreFile("REGEDIT4\n\n[hkey_current_user\\software\\BRENLOW\\ostrelle\\SETUP]\n"
                   "\"numseagull\"=dword:00000009\n");
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey(Key, false));
    EXPECT_EQ(registry.ReadInteger("NumSeaGull"), 9);
    // The write has to find the stored section and name despite their case; a plain comparison
    // would add a second section instead of changing the 9 to 4.
    registry.WriteInteger("NumSeaGull", 4);
    registry.CloseKey();
    EXPECT_EQ(ReadStoreFile(),
              "REGEDIT4\n\n[hkey_current_user\\software\\BRENLOW\\ostrelle\\SETUP]\n"
              "\"numseagull\"=dword:00000004\n");
}

TEST_F(RegistryTest, OpensRelativeToTheOpenKey) {
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Brenlow", true));
    // Without a leading backslash the path continues from the open key, and CurrentPath then gives
    // the whole path from the root.
    ASSERT_TRUE(registry.OpenKey("Ostrelle\\Setup", true));
    EXPECT_EQ(registry.CurrentPath(), Key);
    EXPECT_FALSE(registry.OpenKey("Nothing", false));
    EXPECT_EQ(registry.CurrentPath(), Key) << "a failed open keeps the open key";
    // An empty part between two backslashes is refused even when creation is allowed.
    EXPECT_FALSE(registry.OpenKey("A\\\\B", true));
}

TEST_F(RegistryTest, OnlyTheCurrentUserRootHasAStore) {
    TRegistry registry(UserStore());
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Permission to create does not help: a root without a store fails in OpenKey, and the check
    // below shows that nothing is put in the current user's file instead.
    EXPECT_FALSE(registry.OpenKey(Key, true));
    EXPECT_FALSE(FileExists());
}

TEST_F(RegistryTest, UnparsableFileOpensNothingAndIsNeverWritten) {
    // The NumSeaGull line is valid by itself, but the line after it spoils the whole file; no
    // readable part is offered.
    const std::string damaged = "REGEDIT4\n\n" + Section + "\"NumSeaGull\"=dword:7\nrubbish\n";
    WriteStoreFile(damaged);
    TRegistry registry(UserStore());
    EXPECT_FALSE(registry.OpenKey(Key, false));
    EXPECT_FALSE(registry.OpenKey(Key, true));
    // Even an unrelated key is refused, since adding it would mean writing the file back from a
    // document that could not be parsed.
    EXPECT_FALSE(registry.OpenKey("SOFTWARE\\Else", true));
    EXPECT_EQ(ReadStoreFile(), damaged);
}

TEST_F(RegistryTest, FileThatTurnsUnparsableAfterOpenIsNotOverwritten) {
    WriteKeyWith("\"V\"=dword:00000001\n");
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey(Key, false));
    WriteStoreFile("not a registry file");
    EXPECT_EQ(registry.ReadInteger("V"), 1) << "the reads of an open key use what the open read";
    // A write starts from the file as it is now, not from what OpenKey read. It therefore meets
    // the bad text and gives up, where writing the old copy back would destroy the new contents.
    ExpectRegistryError([&] { registry.WriteInteger("V", 2); }, "Failed to set data for 'V'");
    EXPECT_EQ(ReadStoreFile(), "not a registry file");
}

TEST_F(RegistryTest, EmptyFileCountsAsNoSettings) {
    WriteStoreFile("");
    TRegistry registry(UserStore());
    EXPECT_FALSE(registry.OpenKey(Key, false));
    // An empty file parses, unlike a damaged one, so creation goes ahead and supplies the header.
    ASSERT_TRUE(registry.OpenKey(Key, true));
    registry.CloseKey();
    EXPECT_EQ(ReadStoreFile(), "REGEDIT4\n\n" + Section);
}

// A read-only file (a dotfile manager's, say) is read with any access; only writes fail.
TEST_F(RegistryTest, UnwritableStoreOpensForReadingAndRefusesWrites) {
    WriteKeyWith("\"V\"=dword:00000005\n");
    FFileSystem->Writable = false;
    TRegistry registry(FaultyStore());
    ASSERT_TRUE(registry.OpenKey(Key, false)) << "full access does not need a writable store";
    EXPECT_EQ(registry.ReadInteger("V"), 5);
    ExpectRegistryError([&] { registry.WriteInteger("V", 1); }, "Failed to set data for 'V'");
    registry.CloseKey();
    EXPECT_TRUE(registry.OpenKey(Key, true)) << "the key exists: nothing to create";
    // This key does not exist, so opening it would need a write. The refusal comes from OpenKey
    // itself and does not wait for CloseKey.
    EXPECT_FALSE(registry.OpenKey("\\SOFTWARE\\New", true));

    registry.CloseKey();
    registry.SetAccess(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(Key, false));
    EXPECT_EQ(registry.ReadInteger("V"), 5);
    ExpectRegistryError([&] { registry.WriteInteger("V", 1); }, "Failed to set data for 'V'");
    // All the refusals above came before a replacement was even tried.
    EXPECT_EQ(FFileSystem->Replaces, 0);
}

TEST_F(RegistryTest, FailedReplacementIsAFailedWrite) {
    WriteKeyWith("\"A\"=dword:00000001\n");
    const std::string before = ReadStoreFile();
    // One replacement succeeds and the next fails: the write of A uses up the one, and the write
    // of B finds none left.
    FFileSystem->ReplacesLeft = 1;
    TRegistry registry(FaultyStore());
    ASSERT_TRUE(registry.OpenKey(Key, false));
    registry.WriteInteger("A", 2);
    ExpectRegistryError([&] { registry.WriteInteger("B", 3); }, "Failed to set data for 'B'");
    registry.CloseKey();
    EXPECT_EQ(ReadStoreFile(), "REGEDIT4\n\n" + Section + "\"A\"=dword:00000002\n")
        << "the write before the failure stays stored";
}

// With no value written, CloseKey has no name to put in an error and stays silent about the failed
// replacement, unlike a created key that holds values.
TEST_F(RegistryTest, FailedReplacementWhileCreatingStoresNothing) {
    FFileSystem->ReplacesLeft = 0;
    TRegistry registry(FaultyStore());
    ASSERT_TRUE(registry.OpenKey(Key, true)) << "the key is stored at CloseKey";
    EXPECT_NO_THROW(registry.CloseKey()) << "no value to name";
    // The counter goes up before the failure is decided, so the failed attempt counts.
    EXPECT_EQ(FFileSystem->Replaces, 1);
    EXPECT_FALSE(FileExists());
}

// A key this object creates reaches the file with the values written into it, in one
// replace at CloseKey: a reader between two writes finds no key rather than a partial one.
TEST_F(RegistryTest, CreatedKeyReachesTheFileWithItsValuesAtOnce) {
    const std::string other =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"O\"=dword:00000001\n";
    WriteStoreFile(other);
    TRegistry registry(FaultyStore());
    ASSERT_TRUE(registry.OpenKey(Key, true));
    EXPECT_TRUE(registry.KeyCreated());
    registry.WriteInteger("A", 1);
    EXPECT_EQ(registry.ReadInteger("A"), 1) << "the open key reads its own writes";
    registry.WriteBool("B", true);
    EXPECT_EQ(ReadStoreFile(), other) << "nothing stored before CloseKey";
    // A second object on the same folder sees only what is on disk, which shows that the created
    // key lives in the first object alone so far.
    TRegistry reader(UserStore());
    EXPECT_FALSE(reader.OpenKey(Key, false)) << "another reader sees no key yet";
    EXPECT_EQ(FFileSystem->Replaces, 0);

    registry.CloseKey();
    EXPECT_EQ(FFileSystem->Replaces, 1);
    // The new section is added after the existing text with a blank line between, and both values
    // arrive in the same replacement.
    EXPECT_EQ(ReadStoreFile(),
              other + "\n" + Section + "\"A\"=dword:00000001\n\"B\"=dword:00000001\n");

    // The key now exists: each write is stored at once again.
    ASSERT_TRUE(registry.OpenKey(Key, true));
    // Asking for creation is not enough: KeyCreated tells whether the last open really made the
    // key, and that decides between storing at CloseKey and storing at once.
    EXPECT_FALSE(registry.KeyCreated());
    registry.WriteInteger("A", 2);
    EXPECT_EQ(FFileSystem->Replaces, 2);
    EXPECT_NE(ReadStoreFile().find("\"A\"=dword:00000002"), std::string::npos);
}

// The replace at CloseKey fails: nothing of the key is stored, the error names the first
// value written into it, and the lock is free again.
TEST_F(RegistryTest, FailedReplaceOfACreatedKeyStoresNoneOfItsValues) {
    const std::string other = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n";
    WriteStoreFile(other);
    FFileSystem->ReplacesLeft = 0;
    TRegistry registry(FaultyStore());
    ASSERT_TRUE(registry.OpenKey(Key, true));
    registry.WriteInteger("First", 1);
    registry.WriteInteger("Second", 2);
    // Two values were lost, but the error can name only one, and the first one written is used.
    ExpectRegistryError([&] { registry.CloseKey(); }, "Failed to set data for 'First'");
    EXPECT_EQ(ReadStoreFile(), other);
    EXPECT_EQ(registry.CurrentPath(), "") << "closed all the same";
    EXPECT_NO_THROW(registry.CloseKey()) << "nothing left to store";

    // A flock belongs to the opened file, not to the process, so a fresh open conflicts with a
    // lock still held through another descriptor of this same program. LOCK_NB makes a lock left
    // behind show up as an error instead of a hang.
    const int lockFd = ::open((Folder() + "/user.reg.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    EXPECT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    ::close(lockFd);
}

struct TEndCase {
    const char* Name;
    bool ThrowsBeforeTheEnd; // the object dies while an exception unwinds the stack
    bool Stored;
};

class RegistryEnd : public RegistryTest, public ::testing::WithParamInterface<TEndCase> {};

// Destroyed without CloseKey: a created key is stored as CloseKey would store it, unless the
// operation that made it is failing.
TEST_P(RegistryEnd, DestructionStoresACreatedKeyUnlessUnwinding) {
    try {
        // Declared inside the try block so that it is destroyed before the file is read below: at
        // the end of the block in one case, during unwinding and ahead of the handler in the
        // other.
        TRegistry registry(UserStore());
        ASSERT_TRUE(registry.OpenKey(Key, true));
        registry.WriteInteger("A", 1);
        if (GetParam().ThrowsBeforeTheEnd) {
            throw std::runtime_error("failed midway");
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadStoreFile(),
              GetParam().Stored ? "REGEDIT4\n\n" + Section + "\"A\"=dword:00000001\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, RegistryEnd,
                         ::testing::Values(TEndCase{"Returns", false, true},
                                           TEndCase{"Unwinds", true, false}),
                         [](const ::testing::TestParamInfo<TEndCase>& row) {
                             // Gives the cases readable names in the test output; GoogleTest needs
                             // them unique and free of spaces.
                             return std::string(row.param.Name);
                         });

// Another registry object of this process shares the lock and writes while the created key
// waits for CloseKey: both changes are kept.
TEST_F(RegistryTest, CreatedKeyKeepsWhatAnotherWriterOfThisProcessStoredMeanwhile) {
    // Key Other has to exist beforehand so that the second object's write is stored at once and
    // lands while the first still holds its created key back.
    WriteStoreFile("REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n");
    TRegistry creator(UserStore());
    ASSERT_TRUE(creator.OpenKey(Key, true));
    creator.WriteInteger("A", 1);
    TRegistry other(UserStore());
    ASSERT_TRUE(other.OpenKey("SOFTWARE\\Other", false));
    other.WriteInteger("O", 5); // stored at once: that key exists
    other.CloseKey();
    // Has to add the key to the file as it stands now. Storing the document read at OpenKey would
    // bring back the state before O was written and lose the 5.
    creator.CloseKey();
    TRegistry reader(UserStore());
    ASSERT_TRUE(reader.OpenKey("SOFTWARE\\Other", false));
    EXPECT_EQ(reader.ReadInteger("O"), 5);
    // SOFTWARE\Other is still open, so the leading backslash is needed to begin at the root again.
    ASSERT_TRUE(reader.OpenKey("\\" + std::string(Key), false));
    EXPECT_EQ(reader.ReadInteger("A"), 1);
}

TEST_F(RegistryTest, LockThatCannotBeTakenFailsTheWrite) {
    // A real failure that permission bits (ignored for root) play no part in.
    WriteKeyWith("\"A\"=dword:00000001\n");
    const std::string before = ReadStoreFile();
    // A directory in the place of the lock file cannot be opened for writing, not even by root, so
    // the lock fails on the real file system.
    std::filesystem::create_directory(Folder() + "/user.reg.lock");
    TRegistry registry(UserStore());
    // Opening an existing key takes no lock, so reading still works; the lock is first needed by
    // the write below.
    ASSERT_TRUE(registry.OpenKey(Key, false));
    ExpectRegistryError([&] { registry.WriteInteger("A", 2); }, "Failed to set data for 'A'");
    // Creating a key needs the lock already at OpenKey, so here the failure is a false result and
    // not an exception.
    EXPECT_FALSE(registry.OpenKey("SOFTWARE\\New", true));
    EXPECT_EQ(ReadStoreFile(), before);
}

TEST_F(RegistryTest, TwoWritersOfOneProcessShareTheLockAndLoseNoValue) {
    // Each made from its own store of the same file, as two saves of one program would be.
    WriteKeyWith("");
    TRegistry first(UserStore());
    // Both objects open the key while it has no values, so neither has read what the other is
    // about to write.
    TRegistry second(UserStore());
    ASSERT_TRUE(first.OpenKey(Key, false));
    ASSERT_TRUE(second.OpenKey(Key, false));
    first.WriteInteger("A", 1);  // holds the writers' lock from here to CloseKey
    second.WriteInteger("B", 2); // would wait for the first and fail if the lock were not shared
    first.WriteInteger("C", 3);
    first.CloseKey();
    second.WriteInteger("D", 4); // still under the lock the second holds
    second.CloseKey();
    // The values stand in the order they were written across both objects, which is possible only
    // if each write starts from the current file and adds to it. A write from the copy read at
    // OpenKey would have dropped the other object's value.
    EXPECT_EQ(ReadStoreFile(), "REGEDIT4\n\n" + Section +
                                   "\"A\"=dword:00000001\n\"B\"=dword:00000002\n"
                                   "\"C\"=dword:00000003\n\"D\"=dword:00000004\n");

    // Both closed: the lock is free for another process.
    const int other = ::open((Folder() + "/user.reg.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Succeeds only if the last of the sharing objects gave the lock up; closing just the first
    // would not be enough.
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(RegistryTest, FolderPathThroughAFileCannotBeCreated) {
    // A regular file where the parent folder should be makes creating the folder fail for every
    // user, root included.
    std::ofstream(FRoot + "/plainfile") << "x";
    ::setenv("XDG_CONFIG_HOME", (FRoot + "/plainfile").c_str(), 1);
    TRegistry registry(UserStore());
    EXPECT_FALSE(registry.OpenKey(Key, false));
    EXPECT_FALSE(registry.OpenKey(Key, true));
}

// A file that is replaced rather than rewritten is a new file, so its mode has to be carried over
// from the old one. The test sets 0640, which differs from the private mode of a new store, so a
// mode that is not carried over shows.
TEST_F(RegistryTest, ReplacementLeavesNoTemporaryFileAndKeepsTheFileMode) {
    WriteKeyWith("");
    ::chmod(FilePath().c_str(), 0640);
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey(Key, false));
    // The key exists, so each of the five writes replaces the file; a temporary file left by any
    // of them would show in the listing below.
    for (int i = 0; i < 5; ++i) {
        registry.WriteInteger("V", i);
    }
    registry.CloseKey();
    struct stat info {};
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    // The mask removes the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    // The lock file is expected to stay after CloseKey; only the lock on it is given up.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

TEST_F(RegistryTest, NewFolderAndFileArePrivate) {
    TRegistry registry(UserStore());
    ASSERT_TRUE(registry.OpenKey(Key, true));
    registry.CloseKey();
    struct stat info {};
    ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
    // Mask 077 picks the group and other permissions, which must all be off; the owner's bits are
    // not checked.
    EXPECT_EQ(info.st_mode & 077, 0u);
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

// Runs without the fixture and so has to save and restore the environment itself. It uses EXPECT
// and not ASSERT, because an early return would skip the restoring lines and leave changed
// variables to the tests that follow.
TEST(RegFileStoreFolder, FollowsXdgConfigHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // The text is copied because setenv may invalidate what getenv returned. After this the old
    // pointers serve only to tell a variable that was unset from one that was set but empty.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(TRegFileStore::UserFolder("ostrelle"), "/cfg/ostrelle");
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    // A relative XDG_CONFIG_HOME is ignored and the folder falls back to .config below HOME,
    // exactly as for an empty or unset variable.
    EXPECT_EQ(TRegFileStore::UserFolder("ostrelle"), "/home/someone/.config/ostrelle");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(TRegFileStore::UserFolder("ostrelle"), "/home/someone/.config/ostrelle");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TRegFileStore::UserFolder("ostrelle"), "/home/someone/.config/ostrelle");

    // A variable that did not exist before is removed again instead of being left set to an empty
    // string.
    oldXdg ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    oldHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
