// The saver window's lifecycle: the start-up order, the five picture failures, the key
// handler with and without a password provider, and the shutdown every way out runs.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/FaultyDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "saver/Unit1.h"
#include "settings/SaverSettings.h"
#include "tests/support/PictureFixtures.h"
#include "vcl/app/Forms.h"
#include "vcl/core/SysUtils.h"
#include "win32/fake/FakeWin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SaverFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Application.Initialize(); }

    void SetUp() override {
        FConfig = fs::temp_directory_path() /
                  ("ostrelle-saver-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FConfig);
        fs::create_directories(FConfig);
        ::setenv("XDG_CONFIG_HOME", FConfig.c_str(), 1);
    }
    void TearDown() override {
        Form.reset();
        fs::remove_all(FConfig);
    }

    // Constructs the form without the application, so a test can change it before start-up.
    TForm1& MakeForm() {
        Form = std::make_unique<TForm1>(Win32, Driver);
        return *Form;
    }
    TForm1& StartForm() {
        MakeForm().FormCreate();
        return *Form;
    }
    static void Store(const SaverSettings& settings) { SaveSettings(settings); }

    size_t IndexOf(const std::string& call) const {
        const auto names = Win32.CallNames();
        return size_t(std::find(names.begin(), names.end(), call) - names.begin());
    }

    TFakeWin32 Win32;
    TNullPresenterFactory Presenters;
    TSoftwareDisplayDriver Software{Presenters};
    TFaultyDisplayDriver Driver{Software};
    std::unique_ptr<TForm1> Form;

private:
    fs::path FConfig;
};

TEST_F(SaverFormTest, StartUpRunsInOrderAndLeavesTheSaverRunning) {
    auto& form = StartForm();

    EXPECT_FALSE(form.IsShutDown());
    EXPECT_TRUE(form.Timer1.Enabled());
    EXPECT_EQ(form.Timer1.Interval(), 50u);
    EXPECT_TRUE(Win32.SaverRunning());
    EXPECT_TRUE(Win32.SoundPlaying());
    EXPECT_EQ(Win32.CursorCount(), -1);
    EXPECT_EQ(form.Scene().TickCount(), 0);
    EXPECT_NE(form.Scene().Display().Primary(), nullptr);

    // The flag comes after the pictures, the clock before the timer's first time, then the
    // sound, and the cursor is hidden last.
    const size_t flag = IndexOf("SystemParametersInfoA");
    const size_t clock = IndexOf("GetLocalTime");
    const size_t time = IndexOf("timeGetTime");
    const size_t sound = IndexOf("PlaySoundA");
    const size_t cursor = IndexOf("ShowCursor");
    EXPECT_LT(flag, clock);
    EXPECT_LT(clock, time);
    EXPECT_LT(time, sound);
    EXPECT_LT(sound, cursor);
    EXPECT_EQ(Win32.CallsOf("PlaySoundA").front().Text(),
              "PlaySoundA(SoundName, <null>, " +
                  std::to_string(SND_RESOURCE | SND_LOOP | SND_ASYNC) + ")");
    // Every picture became a surface and none failed.
    EXPECT_EQ(Win32.CountOf("MessageBoxA"), 0u);
    EXPECT_EQ(Driver.Calls("CreateSurface"), 6);
    EXPECT_EQ(Driver.Calls("SetColorKey"), 3);
}

TEST_F(SaverFormTest, FirstStartStoresTheDefaults) {
    StartForm();
    SaverSettings stored;
    LoadSettings(stored);
    EXPECT_EQ(stored.GullCount, 7);
    EXPECT_EQ(stored.LowerGamma, 50);
    EXPECT_EQ(stored.ClockColor, 33023);
    EXPECT_TRUE(stored.SoundEnabled);
}

TEST_F(SaverFormTest, SoundOffNeverCallsTheSoundAtAll) {
    SaverSettings settings = DefaultSettings;
    settings.SoundEnabled = false;
    Store(settings);

    auto& form = StartForm();
    form.Timer1Timer();
    Presenters.Frames().Unseen = true; // a pause and its end neither stop nor start one
    form.Timer1Timer();
    form.Timer1Timer();
    ASSERT_TRUE(form.Scene().FramesPaused());
    Presenters.Frames().Unseen = false;
    form.OnFramesWanted();
    form.ShutdownSaver();
    EXPECT_EQ(Win32.CountOf("PlaySoundA"), 0u);
}

// The frames never draw the screen's last column beside the sea (sprites stop short of it);
// that column must still look like the sea beside it in every frame, not black, nor the
// still of the scene the flip chain held before the first frame.
TEST_F(SaverFormTest, TheLastColumnBesideTheSeaLooksLikeTheSea) {
    SaverSettings settings = DefaultSettings;
    settings.GullCount = 0; // no gull passes the columns compared
    settings.ClockVisible = false;
    Store(settings);
    Presenters.Frames().KeepFrames = true;
    auto& form = StartForm();

    for (int tick = 0; tick < 6; ++tick) {
        form.Timer1Timer();
        const TPresentedFrames& shown = Presenters.Frames();
        ASSERT_EQ(shown.Width, 800);
        ASSERT_EQ(shown.LastFrame.size(), size_t(800 * 600 * 3));
        const auto at = [&](int x, int y, int channel) {
            return int(shown.LastFrame[(size_t(y) * 800 + size_t(x)) * 3 + size_t(channel)]);
        };
        // Rows of open sea above the rocks: mean difference per channel between the last
        // two columns (black there gave about 77 of 255; neighbouring sea columns differ
        // by about 2, the still of the scene in the last one by at most about 10).
        double difference = 0;
        int darkest = 255 * 3;
        for (int y = 390; y < 423; ++y) {
            int sum = 0;
            for (int channel = 0; channel < 3; ++channel) {
                difference += std::abs(at(799, y, channel) - at(798, y, channel));
                sum += at(799, y, channel);
            }
            darkest = std::min(darkest, sum);
        }
        difference /= 33 * 3;
        EXPECT_LE(difference, 12) << "tick " << tick;
        EXPECT_GT(darkest, 60) << "tick " << tick << ": a black pixel in the last column";
    }
    form.ShutdownSaver();
}

struct TPictureFailure {
    const char* Message;
    void (*Spoil)(TForm1&);
    const char* Name;
    int LoadsTried; // surfaces asked for: the flip chain, the pictures before, the failing one
};

class PictureFailureTest : public SaverFormTest,
                           public ::testing::WithParamInterface<TPictureFailure> {};

TEST_P(PictureFailureTest, ShowsItsMessageOnceAndEndsInOrder) {
    auto& form = MakeForm();
    GetParam().Spoil(form);
    form.FormCreate();

    const auto boxes = Win32.CallsOf("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Args[1], GetParam().Message);
    EXPECT_EQ(boxes[0].Args[2], "Screen saver");
    EXPECT_EQ(boxes[0].Args[3], "0");
    // No later picture was tried, the saver never started, and it ended in order.
    EXPECT_EQ(Driver.Calls("CreateSurface"), GetParam().LoadsTried);
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(form.Scene().Display().DirectDraw(), nullptr);
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_FALSE(Win32.SaverRunning());
    EXPECT_EQ(Win32.CursorCount(), 1);
    EXPECT_EQ(IndexOf("PlaySoundA"), IndexOf("MessageBoxA") + 1); // the stop, never a start
}

INSTANTIATE_TEST_SUITE_P(
    EachPicture, PictureFailureTest,
    ::testing::Values(TPictureFailure{"Load ground image FAILED",
                                      [](TForm1& f) { f.Image_ground.Picture.Clear(); }, "Sky", 2},
                      TPictureFailure{"Load sea image FAILED",
                                      [](TForm1& f) { f.Image_sea.Picture.Clear(); }, "Sea", 3},
                      TPictureFailure{"Load Stone image FAILED",
                                      [](TForm1& f) { f.Image_stone.Picture.Clear(); }, "Rocks", 4},
                      TPictureFailure{"Load bird image FAILED",
                                      [](TForm1& f) { f.Image_bird.Picture.Clear(); }, "BigGulls",
                                      5},
                      TPictureFailure{"Load birdsm image FAILED",
                                      [](TForm1& f) { f.Image_birdsmall.Picture.Clear(); },
                                      "SmallGulls", 6}),
    [](const ::testing::TestParamInfo<TPictureFailure>& param) {
        return std::string(param.param.Name);
    });

// The sea strip's check runs beside the display's start: a strip that does not decode must
// still fail the start where its load is, before its surface is made, as the check did there.
TEST_F(SaverFormTest, ASeaStripThatDoesNotDecodeFailsTheStartBeforeItsSurface) {
    auto stream = Fixtures::Jpeg(48, 32, [](int32_t x, int32_t y) {
        return Fixtures::TRgb{uint8_t(x * 5), uint8_t(y * 7), 90};
    });
    size_t scan = 2; // the entropy-coded data damaged, the headers whole
    while (!(stream[scan] == 0xFF && stream[scan + 1] == 0xDA)) ++scan;
    for (size_t i = scan + 20; i < stream.size() - 2; i += 5) stream[i] ^= 0x33;
    auto& form = MakeForm();
    form.Image_sea.Picture.LoadFromFormData(Fixtures::FormData("TJPEGImage", stream));
    EXPECT_THROW(form.FormCreate(), EInvalidGraphic);
    EXPECT_EQ(Driver.Calls("CreateSurface"), 2); // the flip chain and the sky, not the sea
    EXPECT_EQ(form.Scene().Display().SeaSurface(), nullptr);
}

TEST_F(SaverFormTest, NoDisplayEndsWithoutAMessage) {
    Driver.Script("DirectDrawCreate", TFault::Failed);
    auto& form = StartForm();
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(Win32.CountOf("MessageBoxA"), 0u);
    EXPECT_EQ(Driver.TotalCalls(), 1);
    EXPECT_FALSE(Win32.SaverRunning());
}

TEST_F(SaverFormTest, AKeyEndsTheSaverWhereTheLockerOwnsThePassword) {
    auto& form = StartForm();
    WORD key = 'A';
    form.FormKeyDown(key, TShiftState());

    EXPECT_TRUE(form.IsShutDown());
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_FALSE(Win32.SaverRunning());
    EXPECT_FALSE(Win32.SoundPlaying());
    EXPECT_EQ(Win32.CursorCount(), 1); // shown for the check, then by the shutdown
    EXPECT_EQ(form.Scene().Display().DirectDraw(), nullptr);
    EXPECT_EQ(Win32.CountOf("LoadLibraryA"), 0u); // no provider is asked on this platform
}

BOOL AcceptPassword(HWND) { return TRUE; }

// What the password check saw of the frame timer: no tick may run under its dialog.
const TTimer* CheckedTimer = nullptr;
bool TimerRanDuringTheCheck = false;
BOOL RefusePassword(HWND) {
    TimerRanDuringTheCheck = CheckedTimer && CheckedTimer->Enabled();
    return FALSE;
}

TEST_F(SaverFormTest, ARefusedPasswordResumesTheSaver) {
    Win32.Version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    Win32.AddLibrary("PASSWORD.CPL",
                     {{"VerifyScreenSavePwd", reinterpret_cast<FARPROC>(&RefusePassword)}});
    auto& form = StartForm();
    CheckedTimer = &form.Timer1;
    Win32.Milliseconds = 90000; // the dialog stayed up a long time
    WORD key = 0x10;            // Shift alone
    form.FormKeyDown(key, TShiftState(ssShift));
    CheckedTimer = nullptr;

    EXPECT_FALSE(TimerRanDuringTheCheck) << "the frame timer ran during the password check";
    EXPECT_FALSE(form.IsShutDown());
    EXPECT_TRUE(form.Timer1.Enabled());
    EXPECT_EQ(Win32.CursorCount(), -1);
    EXPECT_EQ(form.Scene().LastTick(), 90000u); // the wait is no stall
    EXPECT_EQ(Win32.OpenLibraryCount(), 0);
}

TEST_F(SaverFormTest, AnAcceptedPasswordEndsTheSaver) {
    Win32.Version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    Win32.AddLibrary("PASSWORD.CPL",
                     {{"VerifyScreenSavePwd", reinterpret_cast<FARPROC>(&AcceptPassword)}});
    auto& form = StartForm();
    WORD key = ' ';
    form.FormKeyDown(key, TShiftState());
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(Win32.OpenLibraryCount(), 0);
}

TEST_F(SaverFormTest, AMissingPasswordProviderCountsAsPassed) {
    Win32.Version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    auto& form = StartForm();
    WORD key = ' ';
    form.FormKeyDown(key, TShiftState());
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(Win32.CountOf("LoadLibraryA"), 1u);
}

TEST_F(SaverFormTest, TheKeyWaitsForAnEvenTickCount) {
    auto& form = StartForm();
    form.Timer1Timer();
    ASSERT_EQ(form.Scene().TickCount(), 1);
    WORD key = ' ';
    form.FormKeyDown(key, TShiftState()); // the timer still runs, so a tick comes
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(form.Scene().TickCount() % 2, 0);
}

// While nothing of the saver can be seen the frame timer stops; a frame wanted again runs
// it, with a tick at once; and a key during the pause ends the saver without waiting for a
// tick that will not come (a pause begins only at an even count).
TEST_F(SaverFormTest, ThePauseWhileUnseenStopsTheTimerAndAKeyStillEndsIt) {
    auto& form = StartForm();
    form.Timer1Timer();
    ASSERT_EQ(form.Scene().TickCount(), 1);
    Presenters.Frames().Unseen = true;
    form.Timer1Timer(); // the count is odd: this tick is still drawn
    EXPECT_TRUE(form.Timer1.Enabled());
    form.Timer1Timer();
    EXPECT_TRUE(form.Scene().FramesPaused());
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_EQ(form.Scene().TickCount(), 2);

    Presenters.Frames().Unseen = false;
    Win32.Milliseconds += 60000; // a long pause is no stalled timer
    ASSERT_TRUE(form.OnFramesWanted);
    form.OnFramesWanted();
    EXPECT_TRUE(form.Timer1.Enabled());
    EXPECT_FALSE(form.IsShutDown());
    EXPECT_EQ(form.Scene().TickCount(), 3);

    form.Timer1Timer();
    Presenters.Frames().Unseen = true;
    form.Timer1Timer();
    ASSERT_FALSE(form.Timer1.Enabled());
    WORD key = ' ';
    form.FormKeyDown(key, TShiftState());
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(form.Scene().TickCount() % 2, 0);
    // A frame wanted after the end starts nothing.
    form.OnFramesWanted();
    EXPECT_FALSE(form.Timer1.Enabled());
}

// The sea sound goes quiet with the frames while nothing can be seen and starts again with
// them (with the sound off the pause touches no sound at all: SoundOffNeverCallsTheSoundAtAll).
TEST_F(SaverFormTest, TheSoundStopsWhileUnseenAndStartsAgainWithTheFrames) {
    const std::string start = "PlaySoundA(SoundName, <null>, " +
                              std::to_string(SND_RESOURCE | SND_LOOP | SND_ASYNC) + ")";
    const std::string stop = "PlaySoundA(<null>, <null>, 0)";
    const auto played = [&] {
        std::vector<std::string> calls;
        for (const auto& call : Win32.CallsOf("PlaySoundA")) calls.push_back(call.Text());
        return calls;
    };
    auto& form = StartForm();
    form.Timer1Timer();
    Presenters.Frames().Unseen = true;
    form.Timer1Timer();
    form.Timer1Timer();
    ASSERT_TRUE(form.Scene().FramesPaused());
    EXPECT_EQ(played(), (std::vector<std::string>{start, stop}));

    Presenters.Frames().Unseen = false;
    form.OnFramesWanted();
    form.Timer1Timer(); // frames go on: started once, not at every tick
    EXPECT_EQ(played(), (std::vector<std::string>{start, stop, start}));
    form.ShutdownSaver();
    EXPECT_EQ(played(), (std::vector<std::string>{start, stop, start, stop}));
}

TEST_F(SaverFormTest, AKeyAfterTheShutdownDoesNotWait) {
    auto& form = StartForm();
    form.Timer1Timer();     // odd count
    form.ShutdownAndQuit(); // as a stalled tick would: the timer is off now
    const auto start = std::chrono::steady_clock::now();
    WORD key = ' ';
    form.FormKeyDown(key, TShiftState());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(SaverFormTest, ShutdownTwiceReleasesOnceAndShowsTheCursorTwice) {
    auto& form = StartForm();
    form.ShutdownSaver();
    const int releasesAfterFirst = Driver.Calls("Release");
    form.ShutdownSaver();

    EXPECT_EQ(Driver.Calls("Release"), releasesAfterFirst);
    EXPECT_EQ(Win32.CountOf("ShowCursor"), 3u); // hidden at start, shown twice
    EXPECT_EQ(Win32.CursorCount(), 1);
    EXPECT_EQ(Win32.CountOf("PlaySoundA"), 3u); // started once, stopped twice
}

TEST_F(SaverFormTest, CloseRunsTheShutdown) {
    auto& form = StartForm();
    TCloseAction action = caFree;
    form.FormClose(action);
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_EQ(action, caFree);
    EXPECT_FALSE(Win32.SaverRunning());
}

TEST_F(SaverFormTest, ALostDisplayEndsTheSaverFromTheTick) {
    auto& form = StartForm();
    Presenters.Frames().Lost = true;
    form.Timer1Timer();
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_FALSE(Win32.SaverRunning());
}

} // namespace
