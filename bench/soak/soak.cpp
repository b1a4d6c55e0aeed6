// The saver's scene for a million ticks (about 14 hours of saver time at 50 ms a tick):
// counters and the millisecond clock wrap, no false stall ends it, every gull stays in its
// bounds, and the resident memory at the end is what it was after the first 10,000 ticks.
// A plain program: it prints its figures and ends with 1 when a check failed.
//
//   soak [ticks]

#include "bench/soak/SoakLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Memory that grows by more than this between the sample and the end counts as a leak.
constexpr long AllowedGrowthKb = 1024;

} // namespace

int main(int argc, char** argv) {
    TSoakOptions options;
    if (argc > 1) options.Ticks = std::strtoull(argv[1], nullptr, 10);
    if (options.Ticks == 0) {
        std::fprintf(stderr, "usage: soak [ticks]\n");
        return 2;
    }
    // Half-way through, the 32-bit millisecond counter passes 2^32 and starts again at 0.
    options.StartMilliseconds = uint32_t(0) - uint32_t(options.Ticks / 2 * 50);

    std::printf("soak: %llu ticks, clock starting at %u ms\n",
                static_cast<unsigned long long>(options.Ticks), options.StartMilliseconds);
    std::fflush(stdout);
    const TSoakReport report = RunSoak(options, [](uint64_t done) {
        std::printf("  %llu ticks\n", static_cast<unsigned long long>(done));
        std::fflush(stdout);
    });

    const double perSecond = report.Seconds > 0 ? double(report.TicksRun) / report.Seconds : 0.0;
    std::printf("ticks run:            %llu\n", static_cast<unsigned long long>(report.TicksRun));
    std::printf("frames shown:         %llu\n",
                static_cast<unsigned long long>(report.FramesPresented));
    std::printf("FTickCount wraps:     %llu\n",
                static_cast<unsigned long long>(report.TickCountWraps));
    std::printf("FSeaFrame wraps:      %llu\n",
                static_cast<unsigned long long>(report.SeaFrameWraps));
    std::printf("clock wraps:          %llu\n", static_cast<unsigned long long>(report.ClockWraps));
    std::printf("gamma steps:          %llu (levels %d to %d)\n",
                static_cast<unsigned long long>(report.GammaSteps), report.LowestGammaLevel,
                report.HighestGammaLevel);
    std::printf("VmRSS at tick %llu:   %ld kB\n",
                static_cast<unsigned long long>(options.SampleTick), report.ResidentKbAtSample);
    std::printf("VmRSS at the end:     %ld kB\n", report.ResidentKbAtEnd);
    std::printf("ticks per second:     %.0f (%.1f s)\n", perSecond, report.Seconds);

    bool ok = report.Failure.empty();
    if (!ok) std::printf("FAILED: %s\n", report.Failure.c_str());
    if (report.ClockWraps == 0 && report.TicksRun > options.Ticks / 2 + 1) {
        std::printf("FAILED: the millisecond clock never wrapped\n");
        ok = false;
    }
    if (report.ResidentKbAtSample > 0 &&
        report.ResidentKbAtEnd - report.ResidentKbAtSample > AllowedGrowthKb) {
        std::printf("FAILED: memory grew by %ld kB\n",
                    report.ResidentKbAtEnd - report.ResidentKbAtSample);
        ok = false;
    }
    std::printf("%s\n", ok ? "soak: passed" : "soak: FAILED");
    return ok ? 0 : 1;
}
