// The frame scaler's whole-frame redraw, with the portable row loops and with the fastest
// this processor has, beside a plain copy of the same number of target bytes: 800 x 600 onto
// the 1920 x 1080 letterbox (1440 x 1080, linear) and onto the 3840 x 2160 one (2880 x 2160,
// nearest), as the presenter redraws them after an exposure or a new ramp.

#include "ddraw/pixels/FrameScale.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct TScaleSize {
    int32_t Width, Height;
    bool Nearest;
};
constexpr TScaleSize Sizes[] = {{1440, 1080, false}, {2880, 2160, true}};

const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> pixels(size_t(800) * 600 * 3);
        std::mt19937 random(7);
        for (uint8_t& byte : pixels) byte = uint8_t(random());
        return pixels;
    }();
    return frame;
}

// range(0): the size; range(1): 0 the portable loops, 1 the fastest.
void ScaleAWholeFrame(benchmark::State& state) {
    const TScaleSize& size = Sizes[state.range(0)];
    const ScaleRows::TKernels& kernels =
        state.range(1) == 0 ? ScaleRows::Scalar() : ScaleRows::Fastest();
    TFrameScaler scaler(kernels);
    scaler.Prepare(800, 600, size.Width, size.Height, size.Nearest);
    std::vector<uint8_t> target(size_t(size.Width) * size_t(size.Height) * 4);
    const TFrameView frame{Frame().data(), 800, 600, 800 * 3};
    for (auto _ : state) {
        scaler.Draw(frame, {0, 0, 800, 600}, target.data(), size.Width * 4, nullptr);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(size.Width) + "x" + std::to_string(size.Height) +
                   (size.Nearest ? " nearest " : " linear ") + kernels.Name);
}
BENCHMARK(ScaleAWholeFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

void PlainCopyOfTheScaledBytes(benchmark::State& state) {
    const TScaleSize& size = Sizes[state.range(0)];
    const size_t bytes = size_t(size.Width) * size_t(size.Height) * 4;
    std::vector<uint8_t> source(bytes, 7), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(size.Width) + "x" + std::to_string(size.Height));
}
BENCHMARK(PlainCopyOfTheScaledBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
