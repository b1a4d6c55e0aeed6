/*
 * Runs the saver's scene for a chosen number of ticks on a simulated clock and stops at the first
 * broken rule. RunSoak starts a TSoakScene on the software display, then for each tick moves the
 * fake time on, calls Timer1Timer and compares the scene's counters, frames, gulls and gamma with
 * values it tracks itself. No waiting is involved, so long spans of saver time pass quickly.
 * Results gather in one report, whose Failure text names the tick and what went wrong.
 */
#include "bench/soak/SoakLoop.h"

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "resources/Resources.h"
#include "scene/Gamma.h"
#include "scene/Layers.h"
#include "scene/SaverScene.h"
#include "vcl/graphics/Graphics.h"
#include "win32/fake/FakeWin32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

namespace {

constexpr uint32_t TickMilliseconds = 50;
// The count runs from 0 to 2001, a cycle of 2002 ticks. Because that is even, its parity still
// matches the flips after a wrap.
constexpr int32_t LastTickCount = 2001;
constexpr int32_t LastSeaFrame = Layers::SeaFrameCount - 1;
// Fixed, so that each run starts the scene from the same seed.
constexpr uint32_t SceneSeed = 20240611;

// The scene as the saver window runs it, without the window.
class TSoakScene final : private ISaverHost {
public:
    TSoakScene(IDisplayDriver& driver, IWin32& win32) : FScene(driver, win32, FSettings, *this) {}

    // FormCreate's order without the window: settings, display, the five pictures with the
    // keys of the three drawn over others, gulls, gamma, tick state.
    std::string Start() {
        FSettings = DefaultSettings;
        // The fullest load: every gull in the table, with the clock and the gamma cycle on, so
        // each tick exercises them all.
        FSettings.GullCount = GullTableSize;
        FSettings.ClockVisible = true;
        FSettings.GammaCycleEnabled = true;
        TSaverDisplay& display = FScene.Display();
        if (!display.InitDisplay()) return "the display did not start";
        if (!Load(TPictureSlot::Sky, "TForm1.Image_ground", true) ||
            !Load(TPictureSlot::Sea, "TForm1.Image_sea", true) ||
            !Load(TPictureSlot::Stone, "TForm1.Image_stone", false) ||
            !Load(TPictureSlot::Gull, "TForm1.Image_bird", false) ||
            !Load(TPictureSlot::SmallGull, "TForm1.Image_birdsmall", false))
            return "a scene picture did not load";
        // Keys are set on the loaded surfaces, so this has to follow the loads.
        SetSurfaceColorKey(display.StoneSurface(), CLR_INVALID);
        SetSurfaceColorKey(display.GullSurface(), CLR_INVALID);
        SetSurfaceColorKey(display.SmallGullSurface(), CLR_INVALID);
        FScene.StartScene(SceneSeed);
        FScene.StartGamma();
        FScene.StartTickState();
        // RunSoak expects the gamma level to move every fourth count, so a run without gamma is
        // refused here.
        if (!FScene.GammaSupported()) return "the software display reports no gamma support";
        return {};
    }

    void Timer1Timer() { FScene.Timer1Timer(); }
    void ReleaseDisplayObjects() { FScene.Display().ReleaseDisplayObjects(); }

    int Quits = 0;
    int32_t TickCount() const { return FScene.TickCount(); }
    int32_t SeaFrame() const { return FScene.SeaFrame(); }
    uint32_t LastTick() const { return FScene.LastTick(); }
    int32_t GammaLevel() const { return FScene.GammaLevel(); }
    int32_t LowerGamma() const { return FSettings.LowerGamma; }
    const GullState& Gull(int index) const { return FScene.Gulls()[size_t(index)]; }

private:
    // The handle is a stand-in the null presenter accepts; the end only counts and lets go
    // of the display.
    HWND DisplayWindowHandle() override { return 1; }
    // Called from within the scene. RunSoak sees the count after the tick returns and ends the
    // run.
    void ShutdownAndQuit() override {
        ++Quits;
        ReleaseDisplayObjects();
    }

    bool Load(TPictureSlot slot, const char* name, bool jpeg) {
        const auto data = FindResourceData(name, "FORMPICTURE");
        if (!data) return false;
        TPicture picture;
        picture.LoadFromFormData(*data);
        TSaverDisplay& display = FScene.Display();
        return jpeg ? display.LoadJpegSurface(slot, picture)
                    : display.LoadBitmapSurface(slot, picture);
    }

    // Declared before FScene, whose constructor is handed it.
    SaverSettings FSettings{};
    TSaverScene FScene;
};

// Empty when the gull is within its limits. Otherwise each broken limit is added, so one failure
// shows them together.
std::string GullOutOfBounds(const GullState& gull) {
    std::ostringstream out;
    if (gull.X < GullMinX || gull.X > GullMaxX) out << "x " << gull.X << ' ';
    if (gull.Y < GullMinY || gull.Y > GullMaxY) out << "y " << gull.Y << ' ';
    if (gull.HorzState < 0 || gull.HorzState > 5) out << "heading " << gull.HorzState << ' ';
    if (gull.VertState != 1 && gull.VertState != 2) out << "climb " << gull.VertState << ' ';
    if (gull.Small != 0 && gull.Small != 1) out << "size " << gull.Small << ' ';
    return out.str();
}

} // namespace

// Reads this process's own VmRSS line; 0 means the file could not be opened or has no such line.
long ResidentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    long kilobytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            // strtol skips the blanks before the number and stops at the unit after it.
            kilobytes = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

TSoakReport RunSoak(const TSoakOptions& options, const std::function<void(uint64_t)>& progress) {
    TSoakReport report;
    // Declared in this order so the scene lets go of its display before the driver ends.
    TFakeWin32 win32;
    TNullPresenterFactory presenters;
    TSoftwareDisplayDriver driver(presenters);
    auto scene = std::make_unique<TSoakScene>(driver, win32);

    uint32_t now = options.StartMilliseconds;
    win32.Milliseconds = now;
    // The fake clock stands still within a tick, so the scene's LastTick must equal now exactly.
    win32.MillisecondsStep = 0;
    win32.LocalTime.wHour = 21;
    if (std::string failed = scene->Start(); !failed.empty()) {
        report.Failure = "start-up: " + failed;
        return report;
    }
    win32.Calls.clear();

    // Only records the failure; each caller must break out of the loop itself.
    const auto fail = [&](uint64_t tick, const std::string& what) {
        std::ostringstream out;
        out << "tick " << tick << ": " << what;
        report.Failure = out.str();
    };

    // The expected counters, advanced here independently of the scene and compared after each
    // tick.
    int32_t tickCount = 0;
    int32_t seaFrame = 0;
    // Frames shown during start-up are in this base. The loop checks growth by one per tick, but
    // the parity check uses the whole count, so the base must be even.
    uint64_t presented = uint64_t(presenters.Frames().Count);
    const auto started = std::chrono::steady_clock::now();
    for (uint64_t tick = 1; tick <= options.Ticks; ++tick) {
        const uint32_t before = now;
        now += TickMilliseconds; // wraps past 2^32 as the system counter does
        // Unsigned addition wraps: 4294967290 + 50 gives 44, which is less than before.
        if (now < before) ++report.ClockWraps;
        win32.Milliseconds = now;
        // The wall clock follows the tick number, not now, so it does not jump when the counter
        // wraps. Tick 216000 is 10800 seconds, which takes the hour from 21 to 0.
        const uint64_t seconds = tick * TickMilliseconds / 1000;
        win32.LocalTime.wHour = WORD((21 + seconds / 3600) % 24);
        win32.LocalTime.wMinute = WORD(seconds / 60 % 60);
        win32.LocalTime.wSecond = WORD(seconds % 60);

        const int32_t levelBefore = scene->GammaLevel();
        scene->Timer1Timer();
        win32.Calls.clear(); // the fake records every call; a soak must not grow it
        report.TicksRun = tick;

        // Checked first, since a shutdown has already released the display and the later checks
        // would only report its after-effects.
        if (scene->Quits != 0) {
            fail(tick, "the saver shut down (a stall or a lost display was seen)");
            break;
        }
        tickCount = tickCount == LastTickCount ? 0 : tickCount + 1;
        if (tickCount == 0) ++report.TickCountWraps;
        seaFrame = seaFrame == LastSeaFrame ? 0 : seaFrame + 1;
        if (seaFrame == 0) ++report.SeaFrameWraps;
        if (scene->TickCount() != tickCount || scene->SeaFrame() != seaFrame) {
            fail(tick, "FTickCount " + std::to_string(scene->TickCount()) + " (expected " +
                           std::to_string(tickCount) + "), FSeaFrame " +
                           std::to_string(scene->SeaFrame()) + " (expected " +
                           std::to_string(seaFrame) + ")");
            break;
        }
        if (scene->LastTick() != now) {
            fail(tick, "FLastTick was not taken from this tick");
            break;
        }
        const uint64_t shown = uint64_t(presenters.Frames().Count);
        if (shown != presented + 1) {
            fail(tick, std::to_string(shown - presented) + " frames shown instead of one");
            break;
        }
        presented = shown;
        // An even count means an even number of flips: the key handler relies on it.
        if (int32_t(presented % 2) != scene->TickCount() % 2) {
            fail(tick, "FTickCount's parity differs from the flips'");
            break;
        }
        std::string gulls;
        for (int i = 0; i < GullTableSize; ++i) {
            const std::string bad = GullOutOfBounds(scene->Gull(i));
            if (!bad.empty()) gulls += "gull " + std::to_string(i) + ": " + bad;
        }
        if (!gulls.empty()) {
            fail(tick, "out of bounds: " + gulls);
            break;
        }
        const int32_t level = scene->GammaLevel();
        // Due when the count is a multiple of 4. At the wrap the counts go 2000, 2001, 0, so two
        // steps come only two ticks apart there.
        const bool stepDue = (scene->TickCount() & 3) == 0;
        if ((stepDue && level - levelBefore != 1 && level - levelBefore != -1) ||
            (!stepDue && level != levelBefore)) {
            fail(tick, "gamma level went from " + std::to_string(levelBefore) + " to " +
                           std::to_string(level));
            break;
        }
        if (stepDue) ++report.GammaSteps;
        // One level below LowerGamma still passes; anything lower, or above FullGammaLevel, ends
        // the run.
        if (level < scene->LowerGamma() - 1 || level > FullGammaLevel) {
            fail(tick, "gamma level " + std::to_string(level) + " outside its pulse");
            break;
        }
        report.LowestGammaLevel = std::min(report.LowestGammaLevel, level);
        report.HighestGammaLevel = std::max(report.HighestGammaLevel, level);

        // Taken once, for comparison with the figure at the end. It is not taken if the run stops
        // before that tick.
        if (tick == options.SampleTick) report.ResidentKbAtSample = ResidentKilobytes();
        if (progress && tick % 100000 == 0) progress(tick);
    }
    // Real elapsed time of the loop, not simulated time; start-up is left out.
    report.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report.FramesPresented = presented;
    report.ResidentKbAtEnd = ResidentKilobytes();

    // Surfaces go first, then the scene, while the driver, presenters and fake system still exist.
    scene->ReleaseDisplayObjects();
    scene.reset();
    return report;
}
