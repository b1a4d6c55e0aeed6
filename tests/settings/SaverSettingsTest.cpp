/*
 * Checks how the six saver settings travel between the record and the registry text file, in both
 * directions. Tests prepare the file in a temporary configuration home, load or save, then compare
 * the record, the fields reported to the callback and the exact file text. A load takes the values
 * in a fixed order and stops at the first bad one, while a missing key or an unreadable file gives
 * the defaults. A save into an existing key replaces the file once per value, but one that creates
 * the key writes all six together. Failures come from a faulty file system passed to a separate
 * store, or from real obstacles in the folder.
 */
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/vcl_core/FaultyFileSystem.h"
#include "tests/vcl_core/TempConfigHome.h"
#include "vcl/core/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

// A record whose every field differs from the defaults and from any stored test value.
constexpr SaverSettings CallerValues{-99, true, -98, -97, false, false};

// Collects the fields in the order the load reports them. The list starts empty for each test, but
// a test that records several loads must clear it in between. The recorder holds a pointer to the
// fixture and must not outlive it.
class SaverSettingsTest : public TempConfigHome {
protected:
    std::vector<TSettingField> FTakenOver;
    std::function<void(TSettingField)> Recorder() {
        return [this](TSettingField field) { FTakenOver.push_back(field); };
    }

    // Loads into CallerValues and expects the given message; gives the record as it was left.
    SaverSettings LoadExpectingError(const std::string& message) {
        // The load fills this record by reference, so whatever it set before throwing is still
        // there to be returned and compared. The missing exception is reported with ADD_FAILURE
        // because a fatal FAIL cannot be used in a function that returns a value.
        SaverSettings settings = CallerValues;
        try {
            LoadSettings(settings, Recorder());
            ADD_FAILURE() << "no exception, expected: " << message;
        } catch (const ERegistryException& error) {
            EXPECT_EQ(error.Message(), message);
        }
        return settings;
    }
};

// The order in which a load takes its values, the same as the record's members. Vectors compare
// element by element, so a changed order fails as surely as a missing field.
const std::vector<TSettingField> AllFields = {
    TSettingField::GullCount,  TSettingField::GammaCycleEnabled, TSettingField::LowerGamma,
    TSettingField::ClockColor, TSettingField::ClockVisible,      TSettingField::SoundEnabled};

TEST_F(SaverSettingsTest, NoKeyGivesAndStoresTheDefaults) {
    // Each caller value differs from its default, so a field the load forgot would show.
    SaverSettings settings = CallerValues;
    LoadSettings(settings, Recorder());
    EXPECT_EQ(settings, DefaultSettings);
    EXPECT_EQ(FTakenOver, AllFields);
    EXPECT_EQ(ReadStoreFile(), StoredFile(7, 0, 50, 33023, 1, 1));

    // The first load has created the key, so this one reads stored values and must leave the text
    // unchanged.
    EXPECT_EQ(LoadSettings(), DefaultSettings) << "the stored defaults read back";
    EXPECT_EQ(ReadStoreFile(), StoredFile(7, 0, 50, 33023, 1, 1));
}

TEST_F(SaverSettingsTest, StoredValuesLoadOneByOneInOrder) {
    WriteStoreFile(StoredFile(3, 1, 200, 0xFF, 0, 1));
    SaverSettings settings = CallerValues;
    std::vector<SaverSettings> seen;
    // The lambda copies the record at each callback, giving one snapshot per field. A field must
    // therefore be set before its callback runs.
    LoadSettings(settings, [&](TSettingField) { seen.push_back(settings); });
    const SaverSettings expected{3, true, 200, 0xFF, false, true};
    EXPECT_EQ(settings, expected);
    ASSERT_EQ(seen.size(), 6u);
    // Each callback sees its own field set and the later ones still as the caller had them.
    EXPECT_EQ(seen[0], (SaverSettings{3, true, -98, -97, false, false}));
    // Snapshots 1 and 4 are left out because they would equal the ones before them: the stored
    // booleans there match what the caller already had.
    EXPECT_EQ(seen[2], (SaverSettings{3, true, 200, -97, false, false}));
    EXPECT_EQ(seen[3], (SaverSettings{3, true, 200, 0xFF, false, false}));
    EXPECT_EQ(seen[5], expected);
}

TEST_F(SaverSettingsTest, EmptyKeyFailsAtTheFirstValueAndWritesNothing) {
    // A key without values is not a missing key. Defaults stand in for a missing key, whereas a
    // missing value in an existing one is an error.
    WriteStoreFile("REGEDIT4\n\n" + Section);
    const SaverSettings settings = LoadExpectingError("Failed to get data for 'NumSeaGull'");
    EXPECT_EQ(settings, CallerValues);
    EXPECT_TRUE(FTakenOver.empty());
    EXPECT_EQ(ReadStoreFile(), "REGEDIT4\n\n" + Section);
}

// One replacement for the gull count's line, with the message the load must raise. An empty line
// removes the value altogether.
struct TDamageCase {
    const char* NumSeaGullLine;
    const char* Message;
};

class SaverSettingsDamage : public SaverSettingsTest,
                            public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(SaverSettingsDamage, StopsTheLoadAndLeavesTheKeyAsItIs) {
    std::string text = StoredFile(3, 1, 200, 0xFF, 0, 1);
    const std::string good = "\"NumSeaGull\"=dword:00000003\n";
    // The searched line must match the text of StoredFile exactly. If it were not found, replace
    // would throw out_of_range, so a changed format cannot quietly leave the file undamaged.
    text.replace(text.find(good), good.size(), GetParam().NumSeaGullLine);
    WriteStoreFile(text);
    EXPECT_EQ(LoadExpectingError(GetParam().Message), CallerValues);
    EXPECT_TRUE(FTakenOver.empty());
    EXPECT_EQ(ReadStoreFile(), text);
}

// The messages fit a read into a four-byte number. Data that fits but has another type, such as
// the string "7" or four binary bytes, is an invalid type. Data that is too long, such as "seven"
// or five bytes marked as type 4, cannot be fetched at all, and neither can a missing value.
INSTANTIATE_TEST_SUITE_P(Table, SaverSettingsDamage,
                         ::testing::Values(TDamageCase{"\"NumSeaGull\"=\"7\"\n",
                                                       "Invalid data type for 'NumSeaGull'"},
                                           TDamageCase{"\"NumSeaGull\"=\"seven\"\n",
                                                       "Failed to get data for 'NumSeaGull'"},
                                           TDamageCase{"\"NumSeaGull\"=hex:07,00,00,00\n",
                                                       "Invalid data type for 'NumSeaGull'"},
                                           TDamageCase{"\"NumSeaGull\"=hex(4):07,00,00,00,00\n",
                                                       "Failed to get data for 'NumSeaGull'"},
                                           TDamageCase{"", "Failed to get data for 'NumSeaGull'"}));

TEST_F(SaverSettingsTest, FailureMidwayKeepsTheFieldsReadBeforeIt) {
    std::string text = StoredFile(3, 1, 200, 0xFF, 0, 1);
    const std::string setGamma = "\"SetGamma\"=dword:000000c8\n";
    text.erase(text.find(setGamma), setGamma.size());
    WriteStoreFile(text);
    const SaverSettings settings = LoadExpectingError("Failed to get data for 'SetGamma'");
    // The third value is gone, so the first two come from the file and the other four stay as the
    // caller had them. A failed load does not roll back.
    EXPECT_EQ(settings, (SaverSettings{3, true, -98, -97, false, false}));
    EXPECT_EQ(FTakenOver, (std::vector<TSettingField>{TSettingField::GullCount,
                                                      TSettingField::GammaCycleEnabled}));
    EXPECT_EQ(ReadStoreFile(), text);
}

TEST_F(SaverSettingsTest, BooleanReadsNonzeroAndIsSavedAsOne) {
    // Both 2 and 0xFFFFFFFF count as true. The record keeps just the truth value, so the save
    // writes 1 and the original number is lost.
    WriteStoreFile(StoredFile(7, 2, 50, 33023, 0xFFFFFFFF, 0));
    const SaverSettings settings = LoadSettings();
    EXPECT_TRUE(settings.GammaCycleEnabled);
    EXPECT_TRUE(settings.ClockVisible);
    EXPECT_FALSE(settings.SoundEnabled);
    SaveSettings(settings);
    EXPECT_EQ(ReadStoreFile(), StoredFile(7, 1, 50, 33023, 1, 0));
}

TEST_F(SaverSettingsTest, SystemColourAndAnyNumberAreKeptUnchanged) {
    // With its top bit set the colour is negative as a signed number, yet it must come back as the
    // same 32 bits and not be resolved to an RGB value.
    WriteStoreFile(StoredFile(7, 0, 50, 0x8000000F, 1, 1));
    SaverSettings settings = LoadSettings();
    EXPECT_EQ(settings.ClockColor, clBtnFace);
    SaveSettings(settings);
    EXPECT_EQ(ReadStoreFile(), StoredFile(7, 0, 50, 0x8000000F, 1, 1));

    // Neither direction limits the range: 25 gulls, more than the scene has, and -1, stored as
    // ffffffff, return as they were.
    for (const int32_t gulls : {0, 25, -1, INT32_MAX}) {
        settings.GullCount = gulls;
        settings.LowerGamma = gulls;
        SaveSettings(settings);
        const SaverSettings loaded = LoadSettings();
        EXPECT_EQ(loaded.GullCount, gulls);
        EXPECT_EQ(loaded.LowerGamma, gulls);
    }
}

TEST_F(SaverSettingsTest, SaveKeepsOtherKeysCommentsAndSpelling) {
    const std::string other =
        "REGEDIT4\n\n; written by hand\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n"
        "\"Blob\"=hex:01,02,\\\n  03\n\n";
    // The key and its first value are in lower case and the other five values are missing. A save
    // must find both despite the case rather than add a second key.
    WriteStoreFile(other + "[hkey_current_user\\software\\brenlow\\ostrelle\\setup]\n"
                           "\"numseagull\"=dword:00000002\n\"Extra\"=\"kept\"\n\n"
                           "[HKEY_CURRENT_USER\\SOFTWARE\\Later]\n");
    // Names match without regard to case; the load stops at the first missing value.
    EXPECT_EQ(LoadExpectingError("Failed to get data for 'GammaCycle'").GullCount, 2);
    ASSERT_EQ(ReadStoreFile().find("Setup"), std::string::npos) << "a failed load writes nothing";

    SaveSettings({4, false, 60, 0x123456, false, true});
    // The known value changes in place under its old spelling. The missing ones are appended in
    // load order after "Extra", inside the same section, and everything around it stays byte for
    // byte.
    EXPECT_EQ(ReadStoreFile(), other +
                                   "[hkey_current_user\\software\\brenlow\\ostrelle\\setup]\n"
                                   "\"numseagull\"=dword:00000004\n\"Extra\"=\"kept\"\n"
                                   "\"GammaCycle\"=dword:00000000\n\"SetGamma\"=dword:0000003c\n"
                                   "\"ColorClock\"=dword:00123456\n\"ShowClock\"=dword:00000000\n"
                                   "\"PlaySound\"=dword:00000001\n\n"
                                   "[HKEY_CURRENT_USER\\SOFTWARE\\Later]\n");
    EXPECT_EQ(LoadSettings(), (SaverSettings{4, false, 60, 0x123456, false, true}));
}

TEST_F(SaverSettingsTest, SaveRepairsADamagedKey) {
    WriteStoreFile("REGEDIT4\n\n" + Section + "\"NumSeaGull\"=\"7\"\n");
    // A save overwrites without reading first, so the string that would stop a load is simply
    // replaced by a number, and the five missing values are added.
    SaveSettings(DefaultSettings);
    EXPECT_EQ(ReadStoreFile(), StoredFile(7, 0, 50, 33023, 1, 1));
}

// A damaged file is never written over: a load gives the defaults and writes nothing; a save
// keeps it under a free ".bad" name (an earlier one stays) and stores the new values.
TEST_F(SaverSettingsTest, DamagedFileIsNeverOverwrittenAndASaveKeepsItAside) {
    // The gull count's line is valid, but the last line makes the whole file unreadable. The load
    // must then give the default 7 and not the 3, and unlike a single bad value this raises
    // nothing.
    const std::string damaged =
        "REGEDIT4\n\n" + Section + "\"NumSeaGull\"=dword:00000003\n<<garbage>>\n";
    WriteStoreFile(damaged);
    SaverSettings settings = CallerValues;
    LoadSettings(settings);
    EXPECT_EQ(settings, DefaultSettings) << "an unreadable store gives the defaults";
    EXPECT_EQ(ReadStoreFile(), damaged) << "a load writes nothing";

    const std::string folder = Folder();
    EXPECT_EQ(SaveSettings({1, true, 2, 3, true, true}).SetAsidePath, folder + "/user.reg.bad");
    EXPECT_EQ(LoadSettings(), (SaverSettings{1, true, 2, 3, true, true}));
    EXPECT_EQ(ReadFileText(folder + "/user.reg.bad"), damaged);

    WriteStoreFile("second damaged file");
    // The name ".bad" is taken by now, so the next free one gets a number.
    EXPECT_EQ(SaveSettings({4, true, 5, 6, true, true}).SetAsidePath, folder + "/user.reg.bad1");
    EXPECT_EQ(ReadFileText(folder + "/user.reg.bad"), damaged) << "an earlier file set aside stays";
    EXPECT_EQ(ReadFileText(folder + "/user.reg.bad1"), "second damaged file");
    EXPECT_EQ(SaveSettings({4, true, 5, 6, true, true}).SetAsidePath, "")
        << "nothing left to set aside";
}

// First run, raced: another process (a Save in Setup) stores its values while this load
// waits for the lock. They stand, and the load gives them instead of writing the defaults.
TEST_F(SaverSettingsTest, FirstRunWritesNoDefaultsOverASaveThatCameFirst) {
    auto fileSystem = std::make_shared<TFaultyFileSystem>();
    const TRegFileStore store(Folder(), fileSystem);
    const SaverSettings setupValues{4, true, 60, 0x123456, false, true};
    // The hook saves through the ordinary store just before the load gets its lock. The load found
    // no key earlier, so it must look again once it holds the lock, or it would write the defaults
    // over these values.
    fileSystem->BeforeLock = [&] { SaveSettings(setupValues); };
    SaverSettings settings = CallerValues;
    LoadSettingsFrom(store, settings);
    EXPECT_EQ(settings, setupValues);
    EXPECT_EQ(LoadSettings(), setupValues) << "the defaults overwrote the other save";

    std::filesystem::remove(FilePath());
    // With the file gone this is a first run again. It holds as long as the hook does not save a
    // second time.
    LoadSettingsFrom(store, settings);
    EXPECT_EQ(LoadSettings(), DefaultSettings) << "an unraced first run stores the defaults";
}

TEST_F(SaverSettingsTest, FolderThatCannotBeCreatedGivesDefaultsAndTheSaveSaysSo) {
    // A path through a regular file fails for root as well.
    std::ofstream(FRoot + "/plainfile") << "x";
    ::setenv("XDG_CONFIG_HOME", (FRoot + "/plainfile/deeper").c_str(), 1);
    SaverSettings settings = CallerValues;
    // Storing the defaults fails here, but the load hides that and still reports all six fields.
    // The save below has no such fallback and must raise.
    EXPECT_NO_THROW(LoadSettings(settings, Recorder()));
    EXPECT_EQ(settings, DefaultSettings);
    EXPECT_EQ(FTakenOver, AllFields);
    EXPECT_THROW(SaveSettings({1, true, 2, 3, true, true}), ERegistryException);
    EXPECT_EQ(std::filesystem::file_size(FRoot + "/plainfile"), 1u);
}

// A read-only store is read; a save into it fails as a failed write does.
TEST_F(SaverSettingsTest, UnwritableStoreIsReadAndRefusesTheSave) {
    const std::string stored = StoredFile(3, 1, 200, 0xFF, 0, 1);
    WriteStoreFile(stored);
    auto fileSystem = std::make_shared<TFaultyFileSystem>();
    fileSystem->Writable = false;
    const TRegFileStore store(Folder(), fileSystem);

    SaverSettings settings = CallerValues;
    EXPECT_NO_THROW(LoadSettingsFrom(store, settings));
    EXPECT_EQ(settings, (SaverSettings{3, true, 200, 0xFF, false, true}));
    try {
        SaveSettingsTo(store, {1, true, 2, 3, true, true});
        ADD_FAILURE() << "a save into a read-only store reported nothing";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Failed to set data for 'NumSeaGull'");
    }
    // The save is refused before any replace is tried, and the message names the first value.
    EXPECT_EQ(fileSystem->Replaces, 0);
    EXPECT_EQ(ReadStoreFile(), stored);
}

TEST_F(SaverSettingsTest, ReadOnlyFolderByPermissionBits) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores permission bits; the faulty file system covers this";
    }
    const std::string stored = StoredFile(3, 1, 200, 0xFF, 0, 1);
    WriteStoreFile(stored);
    ::chmod(Folder().c_str(), 0500);
    SaverSettings settings = CallerValues;
    EXPECT_NO_THROW(LoadSettings(settings));
    EXPECT_EQ(settings, (SaverSettings{3, true, 200, 0xFF, false, true}));
    // These checks are non-fatal, so the test goes on to restore the permissions even when one
    // fails. A save needs write permission on the folder itself, since it replaces the file and
    // locks another beside it.
    EXPECT_THROW(SaveSettings({1, true, 2, 3, true, true}), ERegistryException);
    ::chmod(Folder().c_str(), 0700);
    EXPECT_EQ(ReadStoreFile(), stored);
}

TEST_F(SaverSettingsTest, FailedWriteRaisesAndKeepsTheEarlierValues) {
    WriteStoreFile(StoredFile(3, 1, 200, 0xFF, 0, 1));
    auto fileSystem = std::make_shared<TFaultyFileSystem>();
    // The key exists, so each value is a replace of its own. Gull count and gamma cycle get
    // through, and the third replace, for SetGamma, fails.
    fileSystem->ReplacesLeft = 2;
    const TRegFileStore store(Folder(), fileSystem);
    try {
        SaveSettingsTo(store, {9, false, 10, 11, true, false});
        FAIL() << "no exception";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Failed to set data for 'SetGamma'");
    }
    // The file holds a mix: 9 and 0 from the new set, the remaining four from the old one. Values
    // already written are not taken back.
    EXPECT_EQ(ReadStoreFile(), StoredFile(9, 0, 200, 0xFF, 0, 1));
}

// The first run's defaults go into the file with their key in one replace. When it fails
// the file stays as it was (here: absent, or holding another key), the run goes on with the
// defaults without a message, and the next start stores them.
TEST_F(SaverSettingsTest, FailedWriteOfTheDefaultsStoresNothingAndRunsWithThem) {
    for (const std::string& before :
         {std::string(), std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n")}) {
        // Also clears what the previous round stored, so each round starts as a first run.
        std::filesystem::remove(FilePath());
        if (!before.empty()) {
            WriteStoreFile(before);
        }
        auto fileSystem = std::make_shared<TFaultyFileSystem>();
        fileSystem->ReplacesLeft = 0;
        const TRegFileStore store(Folder(), fileSystem);
        SaverSettings settings = CallerValues;
        FTakenOver.clear();
        EXPECT_NO_THROW(LoadSettingsFrom(store, settings, Recorder()));
        EXPECT_EQ(settings, DefaultSettings);
        EXPECT_EQ(FTakenOver, AllFields);
        EXPECT_EQ(fileSystem->Replaces, 1) << "the key and its six values in one replace";
        // A failed replace must not leave an empty or partial file where there was none.
        EXPECT_EQ(FileExists(), !before.empty());
        EXPECT_EQ(ReadStoreFile(), before);

        EXPECT_EQ(LoadSettings(), DefaultSettings) << "the next start";
        EXPECT_EQ(LoadSettings(), DefaultSettings) << "and the one after reads them";
        // The first ten characters are "REGEDIT4" and two line breaks. Without them the stored
        // section can be found behind the other key as well.
        EXPECT_NE(ReadStoreFile().find(StoredFile(DefaultSettings).substr(10)), std::string::npos);
    }
}

// A save that creates the key stores it with all six values or none, and reports the first.
TEST_F(SaverSettingsTest, FailedSaveThatCreatesTheKeyStoresNothingAndRaises) {
    auto fileSystem = std::make_shared<TFaultyFileSystem>();
    fileSystem->ReplacesLeft = 0;
    const TRegFileStore store(Folder(), fileSystem);
    try {
        SaveSettingsTo(store, {9, false, 10, 11, true, false});
        FAIL() << "no exception";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Failed to set data for 'NumSeaGull'");
    }
    // Replaces counts attempts, the failed one included. A single attempt shows that key and
    // values went together, although the message names just the first value.
    EXPECT_EQ(fileSystem->Replaces, 1);
    EXPECT_FALSE(FileExists());
}

TEST_F(SaverSettingsTest, LockThatCannotBeTakenFailsTheSave) {
    // A real write failure without any stand-in: the lock file's name is taken by a folder.
    WriteStoreFile(StoredFile(3, 1, 200, 0xFF, 0, 1));
    // A folder cannot be opened for writing as a file, whoever runs the test, so the lock fails
    // for root as well.
    std::filesystem::create_directory(Folder() + "/user.reg.lock");
    try {
        SaveSettings({9, false, 10, 11, true, false});
        FAIL() << "no exception";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Failed to set data for 'NumSeaGull'");
    }
    EXPECT_EQ(ReadStoreFile(), StoredFile(3, 1, 200, 0xFF, 0, 1));
}

TEST_F(SaverSettingsTest, SaveCreatesTheKeyWhenMissing) {
    // Zero and false must be written out as values of their own, since a load treats a missing one
    // as an error.
    SaveSettings({0, true, 256, 0, false, false});
    EXPECT_EQ(ReadStoreFile(), StoredFile(0, 1, 256, 0, 0, 0));
}

} // namespace
