// What the saver converts and sends per frame against what really changes on the screen, at
// 800 x 600, 1920 x 1080 and 3840 x 2160 (letterboxed, as a full-screen window shows it), with
// the default settings (seven gulls, the clock) and with the pulse too: the changes told by the
// drawing (the saver's
// way) beside the ways it replaced, found by comparing each frame with the one before, with and
// without a whole frame every 20th. Counters per frame: sent (pixels converted and sent),
// changed (pixels of the whole redraw that differ from the frame before), ratio (sent /
// changed). Then the time of one tick with the saver's presenter onto a window-sized surface in
// memory, at each size.
//
// For the instructions per tick (callgrind), run one size alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='MeasuredTicks*'
//     present_bench --benchmark_filter='BM_TickAndPresent/width:1920/compared:0'
// (one line): each iteration is 100 ticks, so the instructions divided by 100 times the
// iterations reported are those of one tick.

#include "tests/support/PresentedScene.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Frames = 320; // ten turns of the sea's loop

enum TWay { Drawn, Compared, ComparedAndTimer };

SaverSettings SceneSettings(bool pulse) {
    SaverSettings settings = DefaultSettings;
    settings.GammaCycleEnabled = pulse;
    return settings;
}

void BM_PixelsSent(benchmark::State& state) {
    const auto width = int32_t(state.range(0));
    const auto height = width == 800 ? 600 : width == 1920 ? 1080 : 2160;
    const auto way = TWay(state.range(1));
    const bool pulse = state.range(2) != 0;
    double sent = 0, changed = 0;
    for (auto _ : state) {
        TTwinOptions options;
        options.Compared = way != Drawn;
        options.WholeEvery = way == ComparedAndTimer ? 20 : 0;
        TTwinPresenterFactory presenters({{width, height, TFrameFitMode::Letterbox}}, options);
        TPresentedScene scene(presenters, SceneSettings(pulse));
        if (!scene.Start(false)) {
            state.SkipWithError("the scene could not start");
            return;
        }
        for (int32_t frame = 0; frame < Frames; ++frame) scene.Tick();
        sent = double(presenters.SentPixels(0)) / (Frames - 1);
        changed = double(presenters.ChangedPixels(0)) / (Frames - 1);
    }
    state.counters["sent"] = sent;
    state.counters["changed"] = changed;
    state.counters["ratio"] = changed > 0 ? sent / changed : 0;
}
BENCHMARK(BM_PixelsSent)
    ->ArgNames({"width", "way", "pulse"})
    ->ArgsProduct({{800, 1920, 3840}, {Drawn, Compared, ComparedAndTimer}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The ticks a callgrind run counts (it is named on valgrind's command line).
[[gnu::noinline]] void MeasuredTicks(TPresentedScene& scene, int ticks) {
    for (int tick = 0; tick < ticks; ++tick) scene.Tick();
}

void BM_TickAndPresent(benchmark::State& state) {
    const auto width = int32_t(state.range(0));
    const auto height = width == 800 ? 600 : width == 1920 ? 1080 : 2160;
    TTwinOptions options;
    options.WholeToo = false;
    options.Compared = state.range(1) != 0;
    TTwinPresenterFactory presenters({{width, height, TFrameFitMode::Letterbox}}, options);
    TPresentedScene scene(presenters, SceneSettings(false));
    if (!scene.Start(false)) {
        state.SkipWithError("the scene could not start");
        return;
    }
    for (int frame = 0; frame < 4; ++frame) scene.Tick(); // past the whole first frames
    for (auto _ : state) MeasuredTicks(scene, 100);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
    if (scene.Quits() != 0) state.SkipWithError("the tick quit the saver");
}
BENCHMARK(BM_TickAndPresent)
    ->ArgNames({"width", "compared"})
    ->ArgsProduct({{800, 1920, 3840}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
