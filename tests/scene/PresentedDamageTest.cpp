// The saver presents only what changed from one frame to the next: what each window shows
// must stay exactly what a whole redraw shows, frame after frame, at every size and fit, with
// the gulls, the clock, the frame rate figure and the gamma pulse. And the screen's last
// column, which no layer draws below the sky, moves with the sea beside it.

#include "tests/support/PresentedScene.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

struct TDamageCase {
    const char* Name;
    bool Pulse;
    int32_t Gulls;
    int32_t BlockPixels = 0; // sent block by block (X11's shared image), blocks this big
};

class PresentedDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(PresentedDamage, EveryFrameShowsWhatAWholeRedrawShows) {
    using enum TFrameFitMode;
    TTwinPresenterFactory presenters(
        {
            {800, 600, Letterbox},   // 1:1
            {1024, 768, Letterbox},  // 1.28x, linear
            {1920, 1080, Letterbox}, // 1.8x, linear, bars left and right
            {1600, 1200, Letterbox}, // 2x, nearest
            {1920, 1080, Fill},      // 2.4x, nearest, the top of the sky cut
            {1280, 720, Fill},       // 1.6x, linear, the top of the sky cut
            {1280, 1024, Fill},      // columns cut on both sides
        },
        {.BlockPixels = GetParam().BlockPixels});
    SaverSettings settings = DefaultSettings;
    settings.GullCount = GetParam().Gulls;
    settings.ClockVisible = true;
    settings.GammaCycleEnabled = GetParam().Pulse;
    settings.LowerGamma = 40;
    TPresentedScene scene(presenters, settings);
    ASSERT_TRUE(scene.Start(true));
    ASSERT_EQ(scene.Scene().GammaSupported(), true);

    for (int tick = 1; tick <= 240; ++tick) {
        scene.Tick();
        ASSERT_EQ(scene.Quits(), 0);
        for (size_t i = 0; i < presenters.Count(); ++i) {
            int32_t x = 0, y = 0;
            const TTwinOutput& output = presenters.Output(i);
            ASSERT_FALSE(presenters.FirstDifference(i, x, y))
                << "tick " << tick << ", " << output.Width << "x" << output.Height
                << (output.Fit == Fill ? " fill" : " letterbox") << ": first at " << x << ", " << y;
        }
    }
    ASSERT_EQ(presenters.Frames(), 240);
    // Not everything was sent each time, or the comparison proves nothing.
    for (size_t i = 0; i < presenters.Count(); ++i) {
        const TTwinOutput& output = presenters.Output(i);
        EXPECT_LT(presenters.SentPixels(i), int64_t(output.Width) * output.Height * 239 / 2)
            << output.Width << "x" << output.Height;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, PresentedDamage,
    testing::Values(TDamageCase{"TenGullsAndThePulse", true, 10},
                    TDamageCase{"TenGullsFullBrightness", false, 10},
                    TDamageCase{"OneGull", false, 1},
                    // Blocks smaller than the sea's bands: split.
                    TDamageCase{"TenGullsAndThePulseInBlocks", true, 10, 60000},
                    TDamageCase{"OneGullInBlocks", false, 1, 60000}),
    [](const testing::TestParamInfo<TDamageCase>& row) { return std::string(row.param.Name); });

// Below the sky the sea stops one column short of the screen's edge; that column must look
// like the sea in every frame, and move as it moves.
TEST(LastColumn, MovesWithTheSeaBesideIt) {
    TTwinPresenterFactory presenters({{800, 600, TFrameFitMode::Letterbox}});
    SaverSettings settings = DefaultSettings;
    settings.GullCount = 0;
    settings.ClockVisible = false;
    settings.GammaCycleEnabled = false;
    TPresentedScene scene(presenters, settings);
    ASSERT_TRUE(scene.Start(false));
    const SDL_Surface* shown = presenters.Whole(0);
    const auto channel = [&](int32_t x, int32_t y, int shift) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(shown->pixels) + ptrdiff_t(y) * shown->pitch);
        return int((row[x] >> shift) & 0xFF);
    };
    std::vector<int> lastBefore(600, -1), besideBefore(600, -1);
    int movedTogether = 0;
    for (int tick = 1; tick <= 40; ++tick) {
        scene.Tick();
        // The open sea above the rocks, and where the rocks leave the last column open.
        for (int32_t y = 385; y < 447; ++y) {
            for (int shift : {0, 8, 16})
                ASSERT_LE(std::abs(channel(799, y, shift) - channel(798, y, shift)), 12)
                    << "tick " << tick << ", row " << y;
            const int last = channel(799, y, 8), beside = channel(798, y, 8);
            if (tick > 1 && beside != besideBefore[size_t(y)]) {
                ASSERT_NE(last, lastBefore[size_t(y)])
                    << "tick " << tick << ", row " << y << ": the sea moved, its edge stood";
                ++movedTogether;
            }
            lastBefore[size_t(y)] = last;
            besideBefore[size_t(y)] = beside;
        }
    }
    EXPECT_GT(movedTogether, 1000) << "the sea beside the edge hardly moved";
}

} // namespace
