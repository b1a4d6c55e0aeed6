// Two processes saving at once, a third loading meanwhile and a fourth looking between saves
// (it takes the writers' lock): the file is never broken, no load fails, a save never mixes
// with another, and the file ends up holding one whole set that was saved.

#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/vcl_core/TempConfigHome.h"
#include "vcl/core/RegFileStore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>

namespace {

constexpr int SavesPerWriter = 200;

// Every field follows from the writer and the round, so a mix of two saves shows.
SaverSettings SetFor(int writer, int round) {
    const int32_t base = writer * 100000 + round;
    return {base, (round % 2) == 0, base + 1, base + 2, (round % 3) == 0, writer == 1};
}

// The defaults or one writer's whole set of one round.
bool IsWholeSet(const SaverSettings& settings) {
    if (settings == DefaultSettings) {
        return true;
    }
    const int writer = settings.GullCount / 100000;
    const int round = settings.GullCount % 100000;
    return (writer == 1 || writer == 2) && round < SavesPerWriter &&
           settings == SetFor(writer, round);
}

pid_t RunChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

bool ChildSucceeded(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class ConcurrentSaveTest : public TempConfigHome {};

TEST_F(ConcurrentSaveTest, LaterSaveWinsWholeAndNothingBreaks) {
    (void)LoadSettings(); // stores the defaults, so that every load below finds all six values

    const auto writer = [](int id) {
        return [id] {
            for (int round = 0; round < SavesPerWriter; ++round) {
                SaveSettings(SetFor(id, round));
            }
            return true;
        };
    };
    const pid_t first = RunChild(writer(1));
    const pid_t second = RunChild(writer(2));
    const pid_t reader = RunChild([] {
        for (int i = 0; i < SavesPerWriter; ++i) {
            (void)LoadSettings(); // any torn or half-written file would raise here
        }
        return true;
    });
    const pid_t observer = RunChild([] {
        for (int i = 0; i < SavesPerWriter; ++i) {
            const auto lock = TRegFileStore::ForCurrentUser(SettingsFolderName).LockForWriting();
            if (!lock || !IsWholeSet(LoadSettings())) {
                return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(ChildSucceeded(first));
    EXPECT_TRUE(ChildSucceeded(second));
    EXPECT_TRUE(ChildSucceeded(reader));
    EXPECT_TRUE(ChildSucceeded(observer)) << "between two saves the file holds one whole set";

    const std::string text = ReadStoreFile();
    const SaverSettings final = LoadSettings();
    bool matches = false;
    for (const int id : {1, 2}) {
        for (int round = 0; round < SavesPerWriter; ++round) {
            if (final == SetFor(id, round)) {
                matches = true;
                EXPECT_EQ(round, SavesPerWriter - 1) << "a writer's last save is its final word";
            }
        }
    }
    EXPECT_TRUE(matches) << "not one whole saved set:\n" << text;
    EXPECT_EQ(text, StoredFile(final));
}

} // namespace
