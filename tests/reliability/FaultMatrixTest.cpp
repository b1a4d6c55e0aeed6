// The saver window under faults, one table row at a time: every display call of start-up,
// tick and shutdown answering failed, busy (three times, or for ever) or lost; a store that
// cannot be written, is damaged or holds a value of the wrong type; no sound device; a
// missing picture. Each case runs FormCreate, up to 100 ticks with the fake clock moving
// 50 ms a tick (across the 32-bit wrap) and then a key press or a close, all under a
// watchdog. It must either go on (every tick flips exactly once) or end the way the saver
// ends: its message where one is due, the display objects released, the timer stopped, the
// sound stopped, the saver-running flag cleared, the cursor shown and the application's end
// requested, with nothing touching the display afterwards.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/FaultyDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "display/SaverDisplay.h"
#include "saver/Unit1.h"
#include "settings/SaverSettings.h"
#include "tests/reliability/NthSurfaceFault.h"
#include "tests/reliability/Watchdog.h"
#include "vcl/app/Forms.h"
#include "vcl/core/RegFile.h"
#include "win32/fake/FakeWin32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int TickLimit = 100;
constexpr DWORD TickMilliseconds = 50;
// The first tick comes 50 ms after start-up; the counter wraps at the 20th.
constexpr DWORD StartMilliseconds = 0xFFFFFFFFu - 20 * TickMilliseconds + 1;

// Everything one case runs on. Members end in reverse order: the form first, the display
// underneath last.
struct TRig {
    TFakeWin32 Win32;
    TNullPresenterFactory Presenters;
    TSoftwareDisplayDriver Software{Presenters};
    TNthSurfaceFault Surfaces{Software};
    TFaultyDisplayDriver Driver{Surfaces};
    std::unique_ptr<TForm1> Form;

    fs::path Root;                   // the temporary XDG_CONFIG_HOME
    std::string SkipReason;          // set by a case that cannot be arranged here
    std::vector<fs::path> Immutable; // cleared again before the folder is removed

    fs::path StoreFolder() const { return Root / "ostrelle"; }
    fs::path StoreFile() const { return StoreFolder() / "user.reg"; }
};

enum class TOutcome {
    GoesOn,        // start-up completes and every tick flips
    EndsAtStart,   // start-up runs the shutdown (with Message shown, if any)
    EndsInTicks,   // a tick runs the shutdown
    StartUpRaises, // start-up stops at an exception whose text is Message
};

struct TMatrixCase {
    std::string Name;
    TOutcome Outcome = TOutcome::GoesOn;
    std::string Message;
    std::function<void(TRig&)> BeforeStart; // the form exists; FormCreate has not run
    std::function<void(TRig&)> AfterStart;  // FormCreate has run; no tick yet
    std::function<void(TRig&)> Check;       // extra checks once the case has ended
    bool FinishWithKey = true;              // else the close request
    bool DisplayStarted = false; // StartUpRaises: the raise came after the display started
};

void PrintTo(const TMatrixCase& c, std::ostream* out) { *out << c.Name; }

// ---- the store ----

const std::string SettingsSection = "[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n";

std::string StoreText(const std::string& values) {
    return "REGEDIT4\n\n" + SettingsSection + values;
}

// Every setting that makes the tick do the most: ten gulls, clock, gamma, sound.
const std::string BusiestValues =
    "\"NumSeaGull\"=dword:0000000a\n\"GammaCycle\"=dword:00000001\n\"SetGamma\"=dword:00000032\n"
    "\"ColorClock\"=dword:000080ff\n\"ShowClock\"=dword:00000001\n\"PlaySound\"=dword:00000001\n";

// A user's own choices, none of them a default, so a load that fell back shows.
const std::string OwnValues =
    "\"NumSeaGull\"=dword:00000003\n\"GammaCycle\"=dword:00000001\n\"SetGamma\"=dword:00000064\n"
    "\"ColorClock\"=dword:000000ff\n\"ShowClock\"=dword:00000000\n\"PlaySound\"=dword:00000000\n";

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Running as root, permission bits do not stop a write; the immutable flag does.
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

bool IsDefault(const SaverSettings& s) {
    return s.GullCount == DefaultSettings.GullCount &&
           s.GammaCycleEnabled == DefaultSettings.GammaCycleEnabled &&
           s.LowerGamma == DefaultSettings.LowerGamma &&
           s.ClockColor == DefaultSettings.ClockColor &&
           s.ClockVisible == DefaultSettings.ClockVisible &&
           s.SoundEnabled == DefaultSettings.SoundEnabled;
}

// ---- the application's end ----

// Quit requests waiting in the event queue (every user event that is not a timer tick).
int PendingQuitRequests() {
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT);
    int quits = 0;
    for (int i = 0; i < n; ++i)
        if (events[i].type != Application.TimerEventType()) ++quits;
    return quits;
}

void DropQuitRequests() {
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i)
        if (events[i].type != Application.TimerEventType()) SDL_FlushEvent(events[i].type);
}

// ---- the display objects ----

// The objects Release was called on, in order, from the call log.
std::vector<const void*> Releases(const TFaultyDisplayDriver& driver) {
    std::vector<const void*> released;
    for (const TDisplayCall& call : driver.CallLog())
        if (call.Operation == "Release") released.push_back(call.Object);
    return released;
}

// The DirectDraw object as the log knows it: the one the cooperative level was set on.
const void* DirectDrawOf(const TFaultyDisplayDriver& driver) {
    for (const TDisplayCall& call : driver.CallLog())
        if (call.Operation == "SetCooperativeLevel") return call.Object;
    return nullptr;
}

// ---- the table ----

struct TFaultKind {
    const char* Name;
    TFault Fault;
    int Count; // < 0: for ever
};

const TFaultKind FaultKinds[] = {
    {"FailedOnce", TFault::Failed, 1},   {"FailedForever", TFault::Failed, -1},
    {"BusyThreeTimes", TFault::Busy, 3}, {"BusyForever", TFault::Busy, -1},
    {"LostOnce", TFault::Lost, 1},       {"LostForever", TFault::Lost, -1},
};

HRESULT FaultResult(TFault fault) {
    switch (fault) {
    case TFault::Busy: return DDERR_WASSTILLDRAWING;
    case TFault::Lost: return DDERR_SURFACELOST;
    case TFault::Failed: break;
    }
    return DDERR_GENERIC;
}

enum class TPhase { StartUp, Ticks };

struct TOperationRow {
    const char* Label;
    const char* Operation; // TFaultyDisplayDriver's name
    TPhase Phase;
    std::function<TOutcome(const TFaultKind&)> Outcome;
    std::string Message = {};
    std::function<void(TRig&)> Prelude = {}; // scripts that lead the call to be made at all
};

std::vector<TOperationRow> OperationRows() {
    const auto endsAtStart = [](const TFaultKind&) { return TOutcome::EndsAtStart; };
    const auto goesOn = [](const TFaultKind&) { return TOutcome::GoesOn; };
    const auto endsInTicks = [](const TFaultKind&) { return TOutcome::EndsInTicks; };
    return {
        // InitDisplay: any answer but DD_OK ends the saver without a message.
        {"DirectDrawCreate", "DirectDrawCreate", TPhase::StartUp, endsAtStart},
        {"SetCooperativeLevel", "SetCooperativeLevel", TPhase::StartUp, endsAtStart},
        {"SetDisplayMode", "SetDisplayMode", TPhase::StartUp, endsAtStart},
        {"GetAttachedSurface", "GetAttachedSurface", TPhase::StartUp, endsAtStart},
        // The first device context asked for is the sky picture's.
        {"GetDCOfTheFirstPicture", "GetDC", TPhase::StartUp, endsAtStart,
         "Load ground image FAILED"},
        // The colour keys: a lock that fails leaves CLR_INVALID as the key, busy is retried
        // (with a bound), and SetColorKey's and Unlock's answers are not acted on.
        {"Lock", "Lock", TPhase::StartUp, goesOn},
        {"Unlock", "Unlock", TPhase::StartUp, goesOn},
        {"SetColorKey", "SetColorKey", TPhase::StartUp, goesOn},
        // The gamma probe: a failing query reads as no support.
        {"GetCaps", "GetCaps", TPhase::StartUp, goesOn},
        {"QueryInterface", "QueryInterface", TPhase::StartUp, goesOn},
        // The tick: a refused copy leaves its picture out; busy is retried with a bound.
        {"BltFast", "BltFast", TPhase::Ticks, goesOn},
        // Restores come only after a copy found a surface lost.
        {"Restore", "Restore", TPhase::Ticks, goesOn, "",
         [](TRig& rig) { rig.Driver.Script("BltFast", TFault::Lost, -1); }},
        // Anything but DD_OK from IsLost counts as a lost primary: the saver ends.
        {"IsLost", "IsLost", TPhase::Ticks, endsInTicks},
        // A refused or busy flip is retried (with a bound that ends the saver); lost ends it.
        {"Flip", "Flip", TPhase::Ticks,
         [](const TFaultKind& kind) {
             if (kind.Fault == TFault::Lost || kind.Count < 0) return TOutcome::EndsInTicks;
             return TOutcome::GoesOn;
         }},
        // The clock's device context: a frame without a clock.
        {"GetDCOfTheClock", "GetDC", TPhase::Ticks, goesOn},
        // A device context never given back keeps the back buffer busy: the flip is refused
        // until its bound ends the saver.
        {"ReleaseDC", "ReleaseDC", TPhase::Ticks, endsInTicks},
        // The pulse: no ramp that step; the level moves on all the same.
        {"GetGammaRamp", "GetGammaRamp", TPhase::Ticks, goesOn},
        {"SetGammaRamp", "SetGammaRamp", TPhase::Ticks, goesOn},
    };
}

const char* const PictureMessages[] = {"Load ground image FAILED", "Load sea image FAILED",
                                       "Load Stone image FAILED", "Load bird image FAILED",
                                       "Load birdsm image FAILED"};

std::vector<TMatrixCase> MatrixCases() {
    std::vector<TMatrixCase> cases;

    for (const TOperationRow& row : OperationRows()) {
        for (const TFaultKind& kind : FaultKinds) {
            TMatrixCase c;
            c.Name = std::string(row.Label) + "_" + kind.Name;
            c.Outcome = row.Outcome(kind);
            c.Message = c.Outcome == TOutcome::EndsAtStart ? row.Message : "";
            const std::string operation = row.Operation;
            const auto prelude = row.Prelude;
            const auto script = [operation, kind, prelude](TRig& rig) {
                if (prelude) prelude(rig);
                rig.Driver.Script(operation, kind.Fault, kind.Count);
            };
            (row.Phase == TPhase::StartUp ? c.BeforeStart : c.AfterStart) = script;
            c.Check = [operation](TRig& rig) {
                EXPECT_GT(rig.Driver.Calls(operation), 0) << operation << " was never called";
            };
            cases.push_back(std::move(c));
        }
    }

    // The six surfaces of start-up: the flip chain's primary, then the five pictures.
    for (int n = 1; n <= 6; ++n) {
        for (const TFaultKind& kind : FaultKinds) {
            TMatrixCase c;
            c.Name = "CreateSurface" + std::to_string(n) + "_" + kind.Name;
            c.Outcome = TOutcome::EndsAtStart;
            c.Message = n == 1 ? "" : PictureMessages[n - 2];
            c.BeforeStart = [n, kind](TRig& rig) {
                rig.Surfaces.FailFrom(n, FaultResult(kind.Fault), kind.Count);
            };
            c.Check = [n](TRig& rig) {
                EXPECT_EQ(rig.Surfaces.Calls(), n) << "no surface asked for after the failing one";
            };
            cases.push_back(std::move(c));
        }
    }

    // The sky picture's device context raises (a class library error while it is drawn):
    // start-up stops there, and the sky surface made just before is held until the
    // shutdown, which releases it second, after the primary (the release order check).
    {
        TMatrixCase c;
        c.Name = "GetDCOfTheFirstPictureRaises";
        c.Outcome = TOutcome::StartUpRaises;
        c.Message = "device context raised";
        c.DisplayStarted = true;
        c.BeforeStart = [](TRig& rig) { rig.Driver.ScriptRaise("GetDC", "device context raised"); };
        c.AfterStart = [](TRig& rig) {
            EXPECT_NE(rig.Form->Scene().Display().SkySurface(), nullptr)
                << "the sky surface was let go while the exception passed";
            EXPECT_EQ(rig.Driver.Calls("Release"), 0);
        };
        cases.push_back(std::move(c));
    }

    // A picture missing from the form.
    using TPictureOf = TImage TForm1::*;
    const TPictureOf images[] = {&TForm1::Image_ground, &TForm1::Image_sea, &TForm1::Image_stone,
                                 &TForm1::Image_bird, &TForm1::Image_birdsmall};
    const char* const imageNames[] = {"Ground", "Sea", "Stone", "Bird", "BirdSmall"};
    for (int i = 0; i < 5; ++i) {
        TMatrixCase c;
        c.Name = std::string("MissingPicture") + imageNames[i];
        c.Outcome = TOutcome::EndsAtStart;
        c.Message = PictureMessages[i];
        const TPictureOf image = images[i];
        c.BeforeStart = [image](TRig& rig) { ((*rig.Form).*image).Picture.Clear(); };
        cases.push_back(std::move(c));
    }

    // No sound device: the saver stays silent and goes on.
    {
        TMatrixCase c;
        c.Name = "NoAudioDevice";
        c.BeforeStart = [](TRig& rig) { rig.Win32.PlaySoundAnswer = FALSE; };
        c.Check = [](TRig& rig) {
            const auto plays = rig.Win32.CallsOf("PlaySoundA");
            ASSERT_FALSE(plays.empty());
            EXPECT_EQ(plays.front().Args[0], "SoundName") << "the start was tried";
        };
        cases.push_back(std::move(c));
    }

    // The store. Where it cannot be written the saver runs with what it can read (the
    // defaults where it can read nothing) and the stored file stays byte for byte as it was.
    {
        TMatrixCase c;
        c.Name = "StoreFolderBehindAFile";
        c.BeforeStart = [](TRig& rig) {
            const fs::path blocker = rig.Root / "not-a-folder";
            WriteFile(blocker, "a file where the config folder should be\n");
            ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
        };
        c.Check = [](TRig& rig) {
            EXPECT_TRUE(IsDefault(rig.Form->Settings()));
            EXPECT_EQ(ReadFile(rig.Root / "not-a-folder"),
                      "a file where the config folder should be\n");
        };
        cases.push_back(std::move(c));
    }
    {
        TMatrixCase c;
        c.Name = "StoreImmutable";
        c.BeforeStart = [](TRig& rig) {
            WriteFile(rig.StoreFile(), StoreText(OwnValues));
            for (const fs::path& path : {rig.StoreFile(), rig.StoreFolder()}) {
                if (!SetImmutable(path, true)) {
                    rig.SkipReason = "this file system cannot mark " + path.string() + " immutable";
                    return;
                }
                rig.Immutable.push_back(path);
            }
        };
        c.Check = [](TRig& rig) {
            // Read although it cannot be written: the user's own choices, not the defaults.
            EXPECT_EQ(rig.Form->Settings().GullCount, 3);
            EXPECT_EQ(rig.Form->Settings().LowerGamma, 100);
            EXPECT_FALSE(rig.Form->Settings().ClockVisible);
            EXPECT_FALSE(rig.Form->Settings().SoundEnabled);
            EXPECT_EQ(ReadFile(rig.StoreFile()), StoreText(OwnValues));
            EXPECT_EQ(
                std::distance(fs::directory_iterator(rig.StoreFolder()), fs::directory_iterator()),
                1)
                << "nothing was added beside the file";
        };
        cases.push_back(std::move(c));
    }
    {
        TMatrixCase c;
        c.Name = "StoreCorruptFile";
        static const std::string corrupt =
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup\n\"NumSeaGull\"="
            "dword:0000";
        c.BeforeStart = [](TRig& rig) {
            ASSERT_FALSE(TRegFileDocument::Parse(corrupt))
                << "the damage must be one the parser sees";
            WriteFile(rig.StoreFile(), corrupt);
        };
        c.Check = [](TRig& rig) {
            EXPECT_TRUE(IsDefault(rig.Form->Settings()));
            EXPECT_EQ(ReadFile(rig.StoreFile()), corrupt) << "a damaged file is never written";
        };
        cases.push_back(std::move(c));
    }
    for (const auto& [name, values, message] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"StoreWrongTypedValue", "\"NumSeaGull\"=\"7\"\n",
              "Invalid data type for 'NumSeaGull'"},
             {"StoreTooLongValue", "\"NumSeaGull\"=hex:07,00,00,00,00\n",
              "Failed to get data for 'NumSeaGull'"},
             {"StoreKeyWithoutValues", "", "Failed to get data for 'NumSeaGull'"}}) {
        TMatrixCase c;
        c.Name = name;
        c.Outcome = TOutcome::StartUpRaises;
        c.Message = message;
        const std::string text = StoreText(values);
        c.BeforeStart = [text](TRig& rig) { WriteFile(rig.StoreFile(), text); };
        c.Check = [text](TRig& rig) {
            EXPECT_EQ(ReadFile(rig.StoreFile()), text) << "a damaged key stays as it was";
        };
        cases.push_back(std::move(c));
    }

    // Every row ends with both a key and a close somewhere among its fault kinds.
    for (size_t i = 0; i < cases.size(); ++i) cases[i].FinishWithKey = i % 2 == 0;
    for (TMatrixCase& c : cases) c.Name += c.FinishWithKey ? "_ThenKey" : "_ThenClose";
    return cases;
}

// ---- the run ----

class FaultRig : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Application.Initialize(); }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ostrelle-faults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Rig.Root = pattern;
        ::setenv("XDG_CONFIG_HOME", Rig.Root.c_str(), 1);
        WriteFile(Rig.StoreFile(), StoreText(BusiestValues));
        DropQuitRequests();
        FWasTerminated = Application.Terminated();
        Application.OnException = [this](const std::exception& e) { Raised.push_back(e.what()); };
    }

    void TearDown() override {
        Application.OnException = nullptr;
        Rig.Form.reset();
        for (const fs::path& path : Rig.Immutable) SetImmutable(path, false);
        std::error_code ignored;
        fs::remove_all(Rig.Root, ignored);
    }

    bool EndRequested() const {
        return PendingQuitRequests() > 0 || (!FWasTerminated && Application.Terminated());
    }

    // As the class library creates a form: an exception from FormCreate is shown and the
    // form stays.
    void CreateForm() {
        try {
            Rig.Form->FormCreate();
        } catch (...) {
            Application.HandleException();
        }
    }

    TRig Rig;
    std::vector<std::string> Raised;

private:
    bool FWasTerminated = false;
};

class FaultMatrix : public FaultRig, public ::testing::WithParamInterface<TMatrixCase> {};

TEST_P(FaultMatrix, GoesOnOrEndsInOrder) {
    const TMatrixCase& c = GetParam();
    TWatchdog watchdog("fault case " + c.Name, TWatchdog::Scaled(60s));

    Rig.Win32.Milliseconds = StartMilliseconds;
    Rig.Form = std::make_unique<TForm1>(Rig.Win32, Rig.Driver);
    TForm1& form = *Rig.Form;
    if (c.BeforeStart) c.BeforeStart(Rig);
    if (HasFatalFailure()) return;
    if (!Rig.SkipReason.empty()) GTEST_SKIP() << Rig.SkipReason;

    CreateForm();
    const auto startedAs = [&] {
        std::ostringstream out;
        out << "after start-up: shut down " << form.IsShutDown() << ", timer "
            << form.Timer1.Enabled() << ", raised " << Raised.size();
        return out.str();
    };
    switch (c.Outcome) {
    case TOutcome::GoesOn:
    case TOutcome::EndsInTicks:
        ASSERT_FALSE(form.IsShutDown()) << startedAs();
        ASSERT_TRUE(form.Timer1.Enabled());
        EXPECT_TRUE(Rig.Win32.SaverRunning());
        EXPECT_EQ(Rig.Win32.CursorCount(), -1);
        break;
    case TOutcome::EndsAtStart:
        ASSERT_TRUE(form.IsShutDown()) << startedAs();
        EXPECT_TRUE(EndRequested());
        break;
    case TOutcome::StartUpRaises:
        // The later steps never ran: no display, no timer, no sound, the cursor untouched.
        ASSERT_EQ(Raised, std::vector<std::string>{c.Message});
        EXPECT_FALSE(form.IsShutDown());
        EXPECT_FALSE(form.Timer1.Enabled());
        EXPECT_EQ(form.Scene().Display().DirectDraw() != nullptr, c.DisplayStarted);
        EXPECT_EQ(Rig.Win32.CountOf("ShowCursor"), 0u);
        EXPECT_EQ(Rig.Win32.CountOf("PlaySoundA"), 0u);
        break;
    }
    if (c.Outcome != TOutcome::StartUpRaises) {
        EXPECT_TRUE(Raised.empty()) << Raised.front();
    }

    // What the shutdown is to release, in its order, when start-up got all the way.
    std::vector<const void*> toRelease;
    if (!form.IsShutDown() && form.Scene().Display().DirectDraw()) {
        const TSaverDisplay& display = form.Scene().Display();
        for (const void* object : {static_cast<const void*>(display.Primary()),
                                   static_cast<const void*>(display.SkySurface()),
                                   static_cast<const void*>(display.SeaSurface()),
                                   static_cast<const void*>(display.StoneSurface()),
                                   static_cast<const void*>(display.GammaControl()),
                                   static_cast<const void*>(display.DirectDraw())})
            if (object) toRelease.push_back(object);
    }

    if (c.AfterStart) c.AfterStart(Rig);

    // The timer's ticks, as long as the timer runs.
    int ticks = 0;
    int endedAtTick = 0;
    int displayCallsAtEnd = form.IsShutDown() ? Rig.Driver.TotalCalls() : -1;
    while (ticks < TickLimit && form.Timer1.Enabled()) {
        Rig.Win32.Milliseconds += TickMilliseconds;
        form.Timer1Timer();
        ++ticks;
        if (form.IsShutDown()) {
            endedAtTick = ticks;
            displayCallsAtEnd = Rig.Driver.TotalCalls();
            EXPECT_FALSE(form.Timer1.Enabled());
            EXPECT_TRUE(EndRequested())
                << "the tick that ended the saver asked the application to end";
        }
    }
    const int framesShown = Rig.Presenters.Frames().Count;
    switch (c.Outcome) {
    case TOutcome::GoesOn:
        EXPECT_EQ(ticks, TickLimit);
        EXPECT_FALSE(form.IsShutDown());
        EXPECT_EQ(form.Scene().TickCount(), TickLimit);
        EXPECT_EQ(framesShown, TickLimit) << "every tick shows exactly one frame";
        EXPECT_EQ(Rig.Win32.CursorCount(), -1);
        EXPECT_TRUE(Rig.Win32.SaverRunning());
        break;
    case TOutcome::EndsInTicks:
        ASSERT_GT(endedAtTick, 0) << "still running after " << ticks << " ticks";
        EXPECT_EQ(framesShown, endedAtTick - 1) << "the ending tick shows nothing";
        break;
    case TOutcome::EndsAtStart:
    case TOutcome::StartUpRaises:
        EXPECT_EQ(ticks, 0) << "no timer runs after this start-up";
        EXPECT_EQ(framesShown, 0);
        break;
    }

    // A timer event already queued when the saver ended still finds nothing to draw on.
    if (form.IsShutDown()) {
        form.Timer1Timer();
        EXPECT_EQ(Rig.Driver.TotalCalls(), displayCallsAtEnd)
            << "a tick after the end touched the display";
    }

    if (c.FinishWithKey) {
        WORD key = 'Q';
        form.FormKeyDown(key, TShiftState());
    } else {
        TCloseAction action = caHide;
        form.FormClose(action);
        EXPECT_NE(action, caNone) << "the close goes through, so the application ends";
    }

    // The orderly end.
    EXPECT_TRUE(form.IsShutDown());
    EXPECT_FALSE(form.Timer1.Enabled());
    if (c.FinishWithKey || c.Outcome == TOutcome::EndsAtStart || endedAtTick > 0) {
        EXPECT_TRUE(EndRequested());
    }
    const TSaverDisplay& display = form.Scene().Display();
    for (auto* field :
         {display.Primary(), display.BackBuffer(), display.SkySurface(), display.SeaSurface(),
          display.StoneSurface(), display.GullSurface(), display.SmallGullSurface()}) {
        EXPECT_EQ(field, nullptr);
    }
    EXPECT_EQ(display.GammaControl(), nullptr);
    EXPECT_EQ(display.DirectDraw(), nullptr);
    // Each display object released once, the DirectDraw object (which ends the others) last.
    const std::vector<const void*> released = Releases(Rig.Driver);
    if (!toRelease.empty()) {
        EXPECT_EQ(released, toRelease) << "primary, sky, sea, rocks, gamma control, DirectDraw";
    } else if (const void* directDraw = DirectDrawOf(Rig.Driver)) {
        ASSERT_FALSE(released.empty()) << "the DirectDraw object was never released";
        EXPECT_EQ(released.back(), directDraw) << "the DirectDraw object goes last";
        EXPECT_EQ(std::set<const void*>(released.begin(), released.end()).size(), released.size())
            << "an object was released twice";
    } else {
        EXPECT_TRUE(released.empty()) << "no DirectDraw object, nothing to release";
    }
    if (displayCallsAtEnd >= 0) {
        EXPECT_EQ(Rig.Driver.TotalCalls(), displayCallsAtEnd)
            << "the display was used after the end";
    }

    EXPECT_FALSE(Rig.Win32.SaverRunning());
    const auto flags = Rig.Win32.CallsOf("SystemParametersInfoA");
    if (!flags.empty()) {
        EXPECT_EQ(flags.back().Args[1], "0") << "the flag's last word clears it";
    }
    EXPECT_FALSE(Rig.Win32.SoundPlaying());
    const auto sounds = Rig.Win32.CallsOf("PlaySoundA");
    if (!sounds.empty()) {
        EXPECT_EQ(sounds.back().Args[0], "<null>") << "the sound's last word stops it";
    }
    const auto cursor = Rig.Win32.CallsOf("ShowCursor");
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.back().Args[0], "1") << "the cursor's last word shows it";
    EXPECT_GE(Rig.Win32.CursorCount(), 0) << "the cursor is visible";
    EXPECT_EQ(Rig.Win32.OpenLibraryCount(), 0);

    const auto boxes = Rig.Win32.CallsOf("MessageBoxA");
    if (c.Message.empty() || c.Outcome == TOutcome::StartUpRaises) {
        EXPECT_TRUE(boxes.empty()) << boxes.front().Text();
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Args[1], c.Message);
        EXPECT_EQ(boxes[0].Args[2], "Screen saver");
        EXPECT_EQ(boxes[0].Args[3], "0");
    }

    if (c.Check) c.Check(Rig);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultMatrix, ::testing::ValuesIn(MatrixCases()),
                         [](const ::testing::TestParamInfo<TMatrixCase>& row) {
                             return row.param.Name;
                         });

// The busy loops are bounded: a display that answers busy for ever costs a bounded number
// of calls per tick, and the saver goes on.
TEST_F(FaultRig, BusyForeverCostsABoundedNumberOfCallsPerTick) {
    TWatchdog watchdog("bounded busy retries", TWatchdog::Scaled(60s));
    Rig.Form = std::make_unique<TForm1>(Rig.Win32, Rig.Driver);
    Rig.Form->FormCreate();
    ASSERT_FALSE(Rig.Form->IsShutDown());
    Rig.Driver.Script("BltFast", TFault::Busy, -1);
    Rig.Driver.ResetCalls();
    Rig.Win32.Milliseconds += TickMilliseconds;
    Rig.Form->Timer1Timer();
    // Sea, sky, rocks and ten gulls at most: 13 copies, each given up after the bound.
    EXPECT_LE(Rig.Driver.Calls("BltFast"), 13 * BusyRetryLimit);
    EXPECT_FALSE(Rig.Form->IsShutDown());
    EXPECT_EQ(Rig.Presenters.Frames().Count, 1);
    Rig.Form->ShutdownSaver();
}

// A key at an odd tick count waits for the timer's next tick; when that tick ends the saver
// (a lost display, a flip that never completes) the wait must end with it.
struct TOddKeyCase {
    const char* Name;
    const char* Operation;
    TFault Fault;
};

class KeyAtAnOddCount : public FaultRig, public ::testing::WithParamInterface<TOddKeyCase> {};

TEST_P(KeyAtAnOddCount, EndsWhenTheTickItWaitsForEndsTheSaver) {
    TWatchdog watchdog(std::string("a key waiting for a tick that ends the saver: ") +
                           GetParam().Name,
                       TWatchdog::Scaled(30s));
    Rig.Form = std::make_unique<TForm1>(Rig.Win32, Rig.Driver);
    TForm1& form = *Rig.Form;
    form.FormCreate();
    ASSERT_FALSE(form.IsShutDown());
    Rig.Win32.MillisecondsStep = TickMilliseconds; // the timer's ticks see the clock move
    form.Timer1Timer();
    ASSERT_EQ(form.Scene().TickCount() % 2, 1);
    Rig.Driver.Script(GetParam().Operation, GetParam().Fault, -1);

    WORD key = ' ';
    form.FormKeyDown(key, TShiftState()); // the real timer brings the next tick

    EXPECT_TRUE(form.IsShutDown());
    EXPECT_FALSE(form.Timer1.Enabled());
    EXPECT_FALSE(Rig.Win32.SaverRunning());
    EXPECT_EQ(form.Scene().Display().DirectDraw(), nullptr);
    EXPECT_TRUE(EndRequested());
    EXPECT_GE(Rig.Win32.CursorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyAtAnOddCount,
    ::testing::Values(TOddKeyCase{"LostPrimary", "IsLost", TFault::Lost},
                      TOddKeyCase{"FlipNeverCompletes", "Flip", TFault::Busy},
                      TOddKeyCase{"FlipRefusedForEver", "Flip", TFault::Failed}),
    [](const ::testing::TestParamInfo<TOddKeyCase>& row) { return std::string(row.param.Name); });

} // namespace
