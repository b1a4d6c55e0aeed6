// The settings store under faults: saves killed at random moments, two processes saving a
// thousand times at once, a store that cannot be written, and a disk that fills up in the
// middle of a file. The stored file must always parse, hold only values that were written
// (in the order they are written), and never lose what was stored before a failed write.

#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"
#include "tests/reliability/DiskFaults.h"
#include "tests/reliability/Watchdog.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/vcl_core/FaultyFileSystem.h"
#include "vcl/core/RegFile.h"
#include "vcl/core/Registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the value sets ----

using TFields = std::array<int64_t, 6>;

TFields FieldsOf(const SaverSettings& s) {
    return {s.GullCount,  s.GammaCycleEnabled, s.LowerGamma,
            s.ClockColor, s.ClockVisible,      s.SoundEnabled};
}

// Save number n: every field follows from n, so a value from another save shows.
SaverSettings SetNumber(int32_t n) {
    return {n, n % 2 == 1, n + 7, n + 13, n % 3 == 0, n % 2 == 0};
}

std::string Describe(const SaverSettings& s) {
    std::ostringstream out;
    out << "{" << s.GullCount << ", " << s.GammaCycleEnabled << ", " << s.LowerGamma << ", "
        << s.ClockColor << ", " << s.ClockVisible << ", " << s.SoundEnabled << "}";
    return out.str();
}

enum class TFound { Old, WholeNewSet, PartlyWritten, Foreign };

// What a load after an interrupted run of saves number old+1, old+2, ... shows. The six
// values are written one after another, so a save cut short leaves its first values and
// the previous save's others.
TFound Classify(const SaverSettings& loaded, int32_t old) {
    const TFields got = FieldsOf(loaded);
    if (got == FieldsOf(SetNumber(old))) return TFound::Old;
    const int32_t n = loaded.GullCount;
    if (n <= old) return TFound::Foreign;
    if (got == FieldsOf(SetNumber(n))) return TFound::WholeNewSet;
    const TFields newer = FieldsOf(SetNumber(n));
    const TFields older = FieldsOf(SetNumber(n - 1));
    for (size_t written = 1; written < 6; ++written) {
        bool fits = true;
        for (size_t i = 0; i < 6; ++i) fits = fits && got[i] == (i < written ? newer[i] : older[i]);
        if (fits) return TFound::PartlyWritten;
    }
    return TFound::Foreign;
}

// ---- files ----

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Files beside user.reg that a writer left: its temporary copies.
std::vector<std::string> StrayFiles(const fs::path& folder) {
    std::vector<std::string> strays;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "user.reg" && name != "user.reg.lock") strays.push_back(name);
    }
    return strays;
}

bool SetImmutable(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Runs body in a child process; its exit code 0 means it held.
pid_t Fork(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

bool Succeeded(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// ---- the fixture ----

// A fresh XDG_CONFIG_HOME for each test, on a memory file system where there is one: a
// killed or racing process behaves the same there, and thousands of fsyncs cost nothing.
class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        MakeRoot(fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    }

    void TearDown() override {
        DiskFaults::Disarm();
        for (const fs::path& path : FImmutable) SetImmutable(path, false);
        std::error_code ignored;
        fs::remove_all(Root, ignored);
        ::unsetenv("XDG_CONFIG_HOME");
    }

    void MakeRoot(const fs::path& under) {
        if (!Root.empty()) fs::remove_all(Root);
        std::string pattern = (under / "ostrelle-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        ::setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
    }

    fs::path Folder() const { return Root / "ostrelle"; }
    fs::path File() const { return Folder() / "user.reg"; }

    bool MakeImmutable(const fs::path& path) {
        if (!SetImmutable(path, true)) return false;
        FImmutable.push_back(path);
        return true;
    }

    // The file parses as a registry file and loads without an error.
    void ExpectSound(const std::string& when) {
        const std::string text = ReadFile(File());
        ASSERT_TRUE(TRegFileDocument::Parse(text).has_value()) << when << ": broken file:\n"
                                                               << text;
        EXPECT_NO_THROW((void)LoadSettings()) << when << ":\n" << text;
    }

    fs::path Root;

private:
    std::vector<fs::path> FImmutable;
};

// ---- saves killed at random moments ----

struct TKillRounds {
    int Old = 0;
    int WholeNewSet = 0;
    int PartlyWritten = 0;
    size_t StrayFiles = 0; // temporary copies still there after the next save, summed
    std::vector<std::string> Problems;
};

// Each round stores a whole old set, starts a child that saves new sets without pause,
// kills it after a random delay and looks at what the file holds.
TKillRounds KillSavesAtRandom(const fs::path& file, int rounds, uint32_t seed) {
    TKillRounds result;

    // How long one save takes here, to spread the kills over the first few saves.
    const auto calibrationStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) SaveSettings(SetNumber(1));
    const auto saveTime = (std::chrono::steady_clock::now() - calibrationStart) / 20;
    const long longest = std::max<long>(
        50, long(std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 4));

    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, longest);
    for (int round = 0; round < rounds; ++round) {
        const int32_t old = (round + 1) * 1000;
        {
            // A killed writer held the lock; the kernel lets go of it with the process.
            TWatchdog watchdog("the save after a killed save", TWatchdog::Scaled(30s));
            SaveSettings(SetNumber(old));
        }
        // A save clears what a killed one left.
        result.StrayFiles += StrayFiles(file.parent_path()).size();
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                for (int32_t n = old + 1;; ++n) SaveSettings(SetNumber(n));
            } catch (...) {
            }
            ::_exit(1); // a save failed: the parent sees an exit instead of the kill
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string at = "round " + std::to_string(round);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            result.Problems.push_back(at + ": the saving child ended by itself (a save failed)");

        const std::string text = ReadFile(file);
        if (!TRegFileDocument::Parse(text)) {
            result.Problems.push_back(at + ": broken file:\n" + text);
            continue;
        }
        SaverSettings loaded;
        try {
            loaded = LoadSettings();
        } catch (const std::exception& e) {
            result.Problems.push_back(at + ": the load failed: " + e.what() + "\n" + text);
            continue;
        }
        switch (Classify(loaded, old)) {
        case TFound::Old: ++result.Old; break;
        case TFound::WholeNewSet: ++result.WholeNewSet; break;
        case TFound::PartlyWritten: ++result.PartlyWritten; break;
        case TFound::Foreign:
            result.Problems.push_back(at + ": values no save wrote: " + Describe(loaded));
            break;
        }
    }
    SaveSettings(SetNumber(0));
    result.StrayFiles += StrayFiles(file.parent_path()).size();
    return result;
}

constexpr int KillRounds = 300;
constexpr uint32_t KillSeed = 20240611;

TEST_F(StoreFaults, KilledSaveLeavesAFileThatParsesWithValuesInWriteOrder) {
    TWatchdog watchdog("the kill rounds", TWatchdog::Scaled(300s));
    const TKillRounds rounds = KillSavesAtRandom(File(), KillRounds, KillSeed);
    for (const std::string& problem : rounds.Problems) ADD_FAILURE() << problem;
    // The kills must have landed both between saves and inside them to mean anything.
    EXPECT_GT(rounds.Old + rounds.WholeNewSet, 0);
    RecordProperty("old", rounds.Old);
    RecordProperty("whole_new_set", rounds.WholeNewSet);
    RecordProperty("partly_written", rounds.PartlyWritten);
    std::printf("kills: %d left the old set, %d a whole new set, %d a save cut between two of "
                "its values; %zu temporary files outlived the next save\n",
                rounds.Old, rounds.WholeNewSet, rounds.PartlyWritten, rounds.StrayFiles);
    ExpectSound("after the last kill");
}

// Each value is stored on its own (a failed write keeps the ones before it), so a save
// killed between two values leaves part of the new set; a save that commits its six values
// at once would pass this.
TEST_F(StoreFaults, DISABLED_KilledSaveLeavesTheOldOrAWholeNewSet) {
    TWatchdog watchdog("the kill rounds", TWatchdog::Scaled(300s));
    const TKillRounds rounds = KillSavesAtRandom(File(), KillRounds, KillSeed);
    EXPECT_TRUE(rounds.Problems.empty());
    EXPECT_EQ(rounds.PartlyWritten, 0) << "saves cut between two of their values";
}

// A writer killed between creating its temporary copy and renaming it leaves the copy; the
// next writer, holding the lock, clears it, so killed saves do not fill the folder.
TEST_F(StoreFaults, KilledSavesLeaveNoTemporaryFilesBehind) {
    TWatchdog watchdog("the kill rounds", TWatchdog::Scaled(300s));
    const TKillRounds rounds = KillSavesAtRandom(File(), KillRounds, KillSeed + 1);
    EXPECT_EQ(rounds.StrayFiles, 0u)
        << "left beside user.reg: " << ::testing::PrintToString(StrayFiles(Folder()));
}

// ---- two processes at once: a thousand saves each ----

TEST_F(StoreFaults, TwoThousandSavesFromTwoProcessesLeaveOneWrittenSet) {
    constexpr int SavesPerWriter = 1000;
    TWatchdog watchdog("two writers", TWatchdog::Scaled(300s));
    SaveSettings(SetNumber(0));
    const auto writer = [](int id) {
        return [id] {
            for (int i = 1; i <= SavesPerWriter; ++i) SaveSettings(SetNumber(id * 100000 + i));
            return true;
        };
    };
    const pid_t first = Fork(writer(1));
    const pid_t second = Fork(writer(2));
    // Meanwhile the file is always whole and always loads.
    const pid_t reader = Fork([this] {
        for (int i = 0; i < 2 * SavesPerWriter; ++i) {
            if (!TRegFileDocument::Parse(ReadFile(File()))) return false;
            (void)LoadSettings();
        }
        return true;
    });
    EXPECT_TRUE(Succeeded(first));
    EXPECT_TRUE(Succeeded(second));
    EXPECT_TRUE(Succeeded(reader))
        << "a load failed or the file was broken while two processes saved";

    ExpectSound("after both writers");
    const SaverSettings final = LoadSettings();
    const bool lastOfOne = FieldsOf(final) == FieldsOf(SetNumber(100000 + SavesPerWriter)) ||
                           FieldsOf(final) == FieldsOf(SetNumber(200000 + SavesPerWriter));
    EXPECT_TRUE(lastOfOne) << "not the last whole set of either writer: " << Describe(final);
    EXPECT_TRUE(StrayFiles(Folder()).empty());
}

// ---- a store that cannot be written ----

// The old file stays byte for byte and is read; a save stores nothing and fails as a failed
// write does.
TEST_F(StoreFaults, ImmutableStoreLosesNothing) {
    MakeRoot(fs::temp_directory_path()); // memory file systems may not know the flag
    SaveSettings(SetNumber(4242));
    const std::string before = ReadFile(File());
    if (!MakeImmutable(File()) || !MakeImmutable(Folder()))
        GTEST_SKIP() << "this file system cannot mark files immutable";

    EXPECT_EQ(FieldsOf(LoadSettings()), FieldsOf(SetNumber(4242)));
    EXPECT_THROW(SaveSettings(SetNumber(7777)), ERegistryException);
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_TRUE(StrayFiles(Folder()).empty());
}

TEST_F(StoreFaults, StoreFolderBehindARegularFileGivesDefaultsAndTheSaveSaysSo) {
    const fs::path blocker = Root / "blocker";
    WriteFile(blocker, "not a folder\n");
    ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    EXPECT_EQ(FieldsOf(LoadSettings()), FieldsOf(DefaultSettings));
    EXPECT_THROW(SaveSettings(SetNumber(5)), ERegistryException);
    EXPECT_EQ(ReadFile(blocker), "not a folder\n");
}

TEST_F(StoreFaults, UnwritableFileSystemKeepsTheFileByteForByte) {
    SaveSettings(SetNumber(31));
    const std::string before = ReadFile(File());
    auto fileSystem = std::make_shared<TFaultyFileSystem>();
    fileSystem->Writable = false;
    fileSystem->ReplacesLeft = 0;
    const TRegFileStore store(Folder().string(), fileSystem);

    SaverSettings loaded;
    LoadSettingsFrom(store, loaded);
    EXPECT_EQ(FieldsOf(loaded), FieldsOf(SetNumber(31)));
    EXPECT_THROW(SaveSettingsTo(store, SetNumber(32)), ERegistryException);
    EXPECT_EQ(fileSystem->Replaces, 0);
    EXPECT_EQ(ReadFile(File()), before);
}

// ---- a full disk ----

// What still fits on the disk when the save starts.
enum class TRoom { Nothing, TenBytes, Plenty, OneFileAndAHalf };

struct TDiskCase {
    const char* Name;
    TRoom Room;
    bool FsyncFails;
    const char* FailingValue;
    int ValuesStored; // of the new set, in write order
};

class FullDisk : public StoreFaults, public ::testing::WithParamInterface<TDiskCase> {};

TEST_P(FullDisk, KeepsTheOldFileOrTheValuesBeforeTheFailure) {
    const TDiskCase& c = GetParam();
    SaveSettings(SetNumber(10));
    const std::string before = ReadFile(File());
    // Each value written replaces the whole file: one and a half files' worth of room lets
    // the first value through and fills up in the middle of the second.
    const long fileSize = long(before.size());
    DiskFaults::TFullDisk disk;
    disk.PathPrefix = (Folder() / ".user.reg.").string();
    switch (c.Room) {
    case TRoom::Nothing: disk.BytesLeft = 0; break;
    case TRoom::TenBytes: disk.BytesLeft = 10; break;
    case TRoom::Plenty: disk.BytesLeft = -1; break;
    case TRoom::OneFileAndAHalf: disk.BytesLeft = fileSize + fileSize / 2; break;
    }
    disk.FsyncFails = c.FsyncFails;
    DiskFaults::Arm(disk);

    try {
        SaveSettings(SetNumber(11));
        ADD_FAILURE() << "a save on a full disk reported nothing";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Failed to set data for '") + c.FailingValue + "'");
    }
    EXPECT_GT(DiskFaults::Refusals(), 0) << "the disk was never full";
    DiskFaults::Disarm();

    if (c.ValuesStored == 0) {
        EXPECT_EQ(ReadFile(File()), before) << "the old file is intact";
    }
    ExpectSound("after the failed save");
    const TFields loaded = FieldsOf(LoadSettings());
    const TFields newer = FieldsOf(SetNumber(11));
    const TFields older = FieldsOf(SetNumber(10));
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(loaded[i], int(i) < c.ValuesStored ? newer[i] : older[i]) << "value " << i;
    EXPECT_TRUE(StrayFiles(Folder()).empty()) << "the temporary copy was removed";

    // Once there is room again the next save goes through whole.
    SaveSettings(SetNumber(12));
    EXPECT_EQ(FieldsOf(LoadSettings()), FieldsOf(SetNumber(12)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullDisk,
    ::testing::Values(TDiskCase{"NoRoomAtAll", TRoom::Nothing, false, "NumSeaGull", 0},
                      TDiskCase{"FullAfterTenBytes", TRoom::TenBytes, false, "NumSeaGull", 0},
                      TDiskCase{"FsyncReportsIt", TRoom::Plenty, true, "NumSeaGull", 0},
                      TDiskCase{"FullInTheSecondValue", TRoom::OneFileAndAHalf, false, "GammaCycle",
                                1}),
    [](const ::testing::TestParamInfo<TDiskCase>& row) { return std::string(row.param.Name); });

// ---- first runs ----

// What still fits when a first run stores its defaults.
enum class TFirstRoom { Nothing, TheSectionOnly, HalfTheFile, Plenty };

struct TFirstRunDiskCase {
    const char* Name;
    TFirstRoom Room;
    bool FsyncFails;
};

class FirstRunOnAFullDisk : public StoreFaults,
                            public ::testing::WithParamInterface<TFirstRunDiskCase> {};

// The key and the six defaults go into the file in one replace, so a disk that fills up
// anywhere in it leaves no file at all: the load gives the defaults without a message, a
// save reports the first value, and once there is room the next start stores them whole.
TEST_P(FirstRunOnAFullDisk, LeavesNoFileAndTheNextStartIsClean) {
    const TFirstRunDiskCase& c = GetParam();
    const long sectionOnly = long(("REGEDIT4\n\n" + Section).size());
    const long wholeFile = long(StoredFile(DefaultSettings).size());
    DiskFaults::TFullDisk disk;
    disk.PathPrefix = (Folder() / ".user.reg.").string();
    switch (c.Room) {
    case TFirstRoom::Nothing: disk.BytesLeft = 0; break;
    case TFirstRoom::TheSectionOnly: disk.BytesLeft = sectionOnly; break;
    case TFirstRoom::HalfTheFile: disk.BytesLeft = wholeFile / 2; break;
    case TFirstRoom::Plenty: disk.BytesLeft = -1; break;
    }
    disk.FsyncFails = c.FsyncFails;

    for (const bool save : {false, true}) {
        DiskFaults::Arm(disk);
        if (save) {
            try {
                SaveSettings(SetNumber(5));
                ADD_FAILURE() << "a save on a full disk reported nothing";
            } catch (const ERegistryException& e) {
                EXPECT_EQ(std::string(e.what()), "Failed to set data for 'NumSeaGull'");
            }
        } else {
            SaverSettings loaded;
            EXPECT_NO_THROW(loaded = LoadSettings());
            EXPECT_EQ(FieldsOf(loaded), FieldsOf(DefaultSettings));
        }
        EXPECT_GT(DiskFaults::Refusals(), 0) << "the disk was never full";
        DiskFaults::Disarm();
        EXPECT_FALSE(fs::exists(File())) << (save ? "the save" : "the load") << " left:\n"
                                         << ReadFile(File());
        EXPECT_TRUE(StrayFiles(Folder()).empty());
    }

    EXPECT_EQ(FieldsOf(LoadSettings()), FieldsOf(DefaultSettings));
    EXPECT_EQ(ReadFile(File()), StoredFile(DefaultSettings));
    EXPECT_EQ(FieldsOf(LoadSettings()), FieldsOf(DefaultSettings));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstRunOnAFullDisk,
    ::testing::Values(TFirstRunDiskCase{"NoRoomAtAll", TFirstRoom::Nothing, false},
                      TFirstRunDiskCase{"RoomForTheSectionOnly", TFirstRoom::TheSectionOnly, false},
                      TFirstRunDiskCase{"RoomForHalfTheFile", TFirstRoom::HalfTheFile, false},
                      TFirstRunDiskCase{"FsyncReportsIt", TFirstRoom::Plenty, true}),
    [](const ::testing::TestParamInfo<TFirstRunDiskCase>& row) {
        return std::string(row.param.Name);
    });

struct TTogetherCase {
    const char* Name;
    int Savers; // processes loading at once, as a daemon starts one saver per monitor
    int Rounds;
};

class FirstRunsTogether : public StoreFaults,
                          public ::testing::WithParamInterface<TTogetherCase> {};

// Savers starting at the same moment on a first run: every one gets the defaults (none
// finds the key without its values), and the file holds the six defaults once.
TEST_P(FirstRunsTogether, EveryLoadGetsTheDefaults) {
    const TTogetherCase& c = GetParam();
    TWatchdog watchdog("first runs together", TWatchdog::Scaled(300s));
    int failedRounds = 0;
    int failedLoads = 0;
    for (int round = 0; round < c.Rounds; ++round) {
        MakeRoot("/dev/shm");
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> savers;
        for (int i = 0; i < c.Savers; ++i) {
            savers.push_back(Fork([&gate] {
                ::close(gate[1]);
                char released = 0;
                (void)::read(gate[0], &released, 1); // returns when the parent closes it
                return FieldsOf(LoadSettings()) == FieldsOf(DefaultSettings);
            }));
        }
        ::close(gate[0]);
        std::this_thread::sleep_for(20ms); // every saver waits at the gate
        ::close(gate[1]);
        int failed = 0;
        for (const pid_t saver : savers) failed += Succeeded(saver) ? 0 : 1;
        failedLoads += failed;
        failedRounds += failed > 0 ? 1 : 0;
        EXPECT_EQ(ReadFile(File()), StoredFile(DefaultSettings)) << "round " << round;
    }
    RecordProperty("failed_rounds", failedRounds);
    std::printf("%d savers at once: %d of %d rounds with a failed load (%d loads)\n", c.Savers,
                failedRounds, c.Rounds, failedLoads);
    EXPECT_EQ(failedRounds, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstRunsTogether,
                         ::testing::Values(TTogetherCase{"TwoSavers", 2, 50},
                                           TTogetherCase{"TenSavers", 10, 20}),
                         [](const ::testing::TestParamInfo<TTogetherCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
