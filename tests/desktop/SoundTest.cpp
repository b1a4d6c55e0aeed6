// Which saver plays the sea sound: in a daemon's window none unless the command line asks,
// on its own as the stored setting (or an option for the run) says, and of all the user's
// savers only the one holding the sound lock. SDL's "disk" audio driver writes what a saver plays
// into a file of its own.

#include "app/SaverOptions.h"
#include "app/SoundRule.h"
#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// --- The rule over the command line ----------------------------------------------------------

struct TRuleCase {
    std::vector<std::string> Arguments;
    bool DaemonWindowVariable;
    bool Stored;
    bool Plays;
};

void PrintTo(const TRuleCase& c, std::ostream* out) {
    *out << "{";
    for (const std::string& argument : c.Arguments) *out << " " << argument;
    *out << " }" << (c.DaemonWindowVariable ? " with XSCREENSAVER_WINDOW" : "")
         << (c.Stored ? ", stored on" : ", stored off");
}

class SoundRuleTextTest : public testing::TestWithParam<TRuleCase> {};

// The way the program reads it: the options, the daemon's silence, laid over the stored
// setting.
TEST_P(SoundRuleTextTest, InADaemonsWindowOnlyWhenAsked) {
    const TRuleCase& c = GetParam();
    std::string error;
    auto options = ParseSaverOptions(c.Arguments, error);
    ASSERT_TRUE(options) << error;
    if (SilentUnlessAsked(*options, c.DaemonWindowVariable))
        SilenceSoundUnlessAsked(options->Settings);
    SaverSettings settings;
    settings.SoundEnabled = c.Stored;
    ApplySettingOverrides(options->Settings, settings);
    EXPECT_EQ(settings.SoundEnabled, c.Plays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundRuleTextTest,
    testing::Values(
        // On its own: the stored setting, or the option for the run.
        TRuleCase{{}, false, true, true}, TRuleCase{{"/s"}, false, true, true},
        TRuleCase{{"/s"}, false, false, false}, TRuleCase{{"/s", "--no-sound"}, false, true, false},
        TRuleCase{{"/s", "--sound"}, false, false, true},
        // In a daemon's window: silent whatever is stored...
        TRuleCase{{}, true, true, false}, // xsecurelock: no arguments, the variable
        TRuleCase{{"-root"}, false, true, false}, TRuleCase{{"--root"}, true, true, false},
        TRuleCase{{"--window-id", "0x2a"}, false, true, false}, // the settings preview
        TRuleCase{{"-window-id=42"}, false, true, false},
        TRuleCase{{"--root", "--no-sound"}, true, true, false},
        // ...unless the command line asks.
        TRuleCase{{"--root", "--sound"}, true, true, true},
        TRuleCase{{"--root", "--sound"}, true, false, true},
        TRuleCase{{"--window-id", "0x2a", "--sound"}, false, true, true},
        TRuleCase{{"--sound", "--no-sound", "-root"}, true, true, false},
        // As the wallpaper: silent whatever is stored, unless the command line asks.
        TRuleCase{{"--wallpaper"}, false, true, false},
        TRuleCase{{"--wallpaper", "--sound"}, false, false, true},
        TRuleCase{{"--sound", "--wallpaper"}, false, true, true}));

TEST(SoundLockPathTest, InTheRuntimeFolderElseTheSettingsFolder) {
    EXPECT_EQ(SoundLockPath("/run/user/1000", "/home/a/.config/ostrelle"),
              "/run/user/1000/ostrelle-sound.lock");
    EXPECT_EQ(SoundLockPath(nullptr, "/home/a/.config/ostrelle"),
              "/home/a/.config/ostrelle/sound.lock");
    EXPECT_EQ(SoundLockPath("relative", "/home/a/.config/ostrelle"),
              "/home/a/.config/ostrelle/sound.lock");
    EXPECT_EQ(SoundLockPath("", "/home/a/.config/ostrelle"), "/home/a/.config/ostrelle/sound.lock");
    EXPECT_EQ(SoundLockPath(nullptr, ""), "");
}

// --- Savers that play or keep quiet -------------------------------------------------------------

// A saver with its own file for the disk audio driver.
struct TSoundingSaver {
    std::string AudioFile;
    std::unique_ptr<TSaverProcess> Process;

    // A device was opened: the driver makes the file then.
    bool OpenedDevice() const { return fs::exists(AudioFile); }
    // The file grows: the device is open and being fed.
    bool Growing() const {
        const auto size = [this] {
            std::error_code error;
            const auto bytes = fs::file_size(AudioFile, error);
            return error ? 0 : bytes;
        };
        const auto before = size();
        return WaitUntil([&] { return size() > before; }, 5s);
    }
};

class TSoundRig {
public:
    TSoundRig() : FServer("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"}) {
        if (FServer.IsRunning()) FSession = std::make_unique<TXSession>(FServer.Display());
    }
    bool Ready() const { return FSession && FSession->Valid(); }
    TXSession& X() { return *FSession; }

    // Stored settings with the sound switch as given (the other five at their defaults).
    void StoreSound(bool on) {
        fs::create_directories(FHome.Path() + "/.config/ostrelle");
        std::ofstream(FHome.Path() + "/.config/ostrelle/user.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n"
               "\"NumSeaGull\"=dword:00000007\n\"GammaCycle\"=dword:00000000\n"
               "\"SetGamma\"=dword:00000032\n\"ColorClock\"=dword:000080ff\n"
               "\"ShowClock\"=dword:00000001\n\"PlaySound\"=dword:0000000"
            << (on ? 1 : 0) << "\n";
    }

    // Starts a saver and waits until it draws (in window, or on the whole screen for 0), by
    // which time it has started its sound if it is going to. The window is named in
    // XSCREENSAVER_WINDOW unless the arguments name it.
    TSoundingSaver Start(const std::string& name, std::vector<std::string> arguments,
                         unsigned long window, bool windowVariable = true) {
        TSoundingSaver saver;
        saver.AudioFile = FHome.Path() + "/" + name + ".raw";
        std::vector<std::string> extra = {"SDL_AUDIODRIVER=disk",
                                          "SDL_DISKAUDIOFILE=" + saver.AudioFile,
                                          "XDG_CONFIG_HOME=" + FHome.Path() + "/.config"};
        if (window != 0 && windowVariable) extra.push_back("XSCREENSAVER_WINDOW=" + Hex(window));
        arguments.insert(arguments.begin(), Program);
        saver.Process = std::make_unique<TSaverProcess>(
            arguments, SaverEnvironment(FServer.Display(), FHome.Path(), extra),
            FHome.Path() + "/" + name + ".log");
        const int width = window ? 320 : 800;
        const int height = window ? 240 : 600;
        std::string mismatch;
        EXPECT_TRUE(WaitForScene([&] { return FSession->Capture(window); }, width, height,
                                 kDrawDeadline, mismatch))
            << name << ": " << mismatch << "\n"
            << saver.Process->Output();
        return saver;
    }

private:
    TXServer FServer;
    std::unique_ptr<TXSession> FSession;
    TTempDir FHome;
};

enum class TPlace { Standalone, DaemonVariable, WindowIdOption };

struct TSoundCase {
    const char* Name;
    TPlace Place;
    bool SoundArgument;
    bool StoredSound;
    bool Plays;
};

void PrintTo(const TSoundCase& c, std::ostream* out) { *out << c.Name; }

class SoundPlaceTest : public testing::TestWithParam<TSoundCase> {};

TEST_P(SoundPlaceTest, PlaysOnlyWhereItShould) {
    TSoundRig rig;
    if (!rig.Ready()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    const TSoundCase& c = GetParam();
    rig.StoreSound(c.StoredSound);
    unsigned long window = 0;
    std::vector<std::string> arguments = {"/s"};
    if (c.Place != TPlace::Standalone) window = rig.X().CreateWindow(320, 240, 0x00FF00);
    if (c.Place == TPlace::DaemonVariable) arguments = {"-root"};
    if (c.Place == TPlace::WindowIdOption) arguments = {"--root", "--window-id", Hex(window)};
    if (c.SoundArgument) arguments.push_back("--sound");
    TSoundingSaver saver = rig.Start("saver", arguments, window, c.Place == TPlace::DaemonVariable);
    if (c.Plays) {
        EXPECT_TRUE(saver.Growing()) << "no sound\n" << saver.Process->Output();
    } else {
        EXPECT_FALSE(saver.OpenedDevice()) << "a sound device was opened";
    }
    const TSaverProcess::TEnd end = saver.Process->Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0) << saver.Process->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Places, SoundPlaceTest,
    testing::Values(TSoundCase{"standalone", TPlace::Standalone, false, true, true},
                    TSoundCase{"standalone_stored_off", TPlace::Standalone, false, false, false},
                    TSoundCase{"daemon_window", TPlace::DaemonVariable, false, true, false},
                    TSoundCase{"daemon_window_asked", TPlace::DaemonVariable, true, true, true},
                    TSoundCase{"daemon_window_asked_stored_off", TPlace::DaemonVariable, true,
                               false, true},
                    TSoundCase{"settings_preview", TPlace::WindowIdOption, false, true, false},
                    TSoundCase{"settings_preview_asked", TPlace::WindowIdOption, true, true, true}),
    [](const testing::TestParamInfo<TSoundCase>& param) { return std::string(param.param.Name); });

// One saver per monitor, all asked for the sound: the first plays, the second keeps quiet;
// when the first is killed outright, a saver started afterwards takes the lock over.
TEST(SoundLockTest, OnlyOneSaverOfTheUserPlays) {
    TSoundRig rig;
    if (!rig.Ready()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    rig.StoreSound(true);
    const unsigned long left = rig.X().CreateWindow(320, 240, 0x00FF00);
    const unsigned long right = rig.X().CreateWindow(320, 240, 0x00FF00, 400, 0);

    TSoundingSaver first = rig.Start("first", {"-root", "--sound"}, left);
    ASSERT_TRUE(first.Growing()) << first.Process->Output();
    TSoundingSaver second = rig.Start("second", {"-root", "--sound"}, right);
    EXPECT_TRUE(first.Growing());
    EXPECT_FALSE(second.OpenedDevice()) << "two savers play the sound";

    ASSERT_EQ(kill(first.Process->Pid(), SIGKILL), 0);
    ASSERT_TRUE(first.Process->WaitForEnd(kEndDeadline).Ended);
    const unsigned long below = rig.X().CreateWindow(320, 240, 0x00FF00, 0, 300);
    TSoundingSaver third = rig.Start("third", {"-root", "--sound"}, below);
    EXPECT_TRUE(third.Growing()) << "the lock of a killed saver was not taken over\n"
                                 << third.Process->Output();
    EXPECT_FALSE(second.OpenedDevice()) << "the saver that started silent began to play";

    for (TSoundingSaver* saver : {&second, &third}) {
        const TSaverProcess::TEnd end = saver->Process->Terminate(kEndDeadline);
        EXPECT_TRUE(end.Ended);
        EXPECT_EQ(end.ExitCode, 0);
    }
}

} // namespace
