// The frames-per-second figure: counted over whole seconds of the millisecond counter, and
// drawn in the top-left corner only when asked for.

#include "scene/FrameRate.h"
#include "tests/scene/SceneRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FrameRateMeter, CountsTheFramesOfEachWholeSecond) {
    struct Case {
        const char* Name;
        uint32_t Start;
        uint32_t Step;
        int Frames;
        double Expected;
    };
    // The first frame only starts the measurement. With 21 frames at 50 ms the last one comes at
    // 1000 ms, so 20 frames fill one second; 19 frames reach just 900 ms and leave the figure at
    // 0. The wrap case starts 256 ms before the counter overflows and spans 2000 ms. The stall is
    // one frame in 4 seconds, 0.25.
    const Case cases[] = {
        {"NotASecondYet", 0, 50, 19, 0.0},
        {"TwentyAFrameEvery50ms", 0, 50, 21, 20.0},
        {"TenAFrameEvery100ms", 5000, 100, 11, 10.0},
        {"AcrossTheCountersWrap", 0xFFFFFF00u, 50, 41, 20.0},
        {"ALongStallCountsItsTime", 0, 4000, 2, 0.25},
    };
    for (const Case& c : cases) {
        TFrameRateMeter meter;
        for (int i = 0; i < c.Frames; ++i) meter.Frame(c.Start + uint32_t(i) * c.Step);
        EXPECT_DOUBLE_EQ(meter.PerSecond(), c.Expected) << c.Name;
    }
}

TEST(FrameRateMeter, TextFitsItsBuffer) {
    char text[FrameRateTextSize];
    EXPECT_EQ(FormatFrameRate(20.0, text), 9);
    EXPECT_STREQ(text, "FPS: 20.0");
    FormatFrameRate(1e300, text);
    EXPECT_LT(std::strlen(text), size_t(FrameRateTextSize));
    // A negative rate is shown as zero, with no minus sign.
    FormatFrameRate(-3.0, text);
    EXPECT_STREQ(text, "FPS: 0.0");
}

// White text with a black shadow, in the top-left corner, only with the figure asked for.
TEST(FrameRateOnScreen, DrawnInTheCornerOnlyWhenAskedFor) {
    for (const bool shown : {false, true}) {
        TSceneRig rig(QuietSettings());
        rig.Scene.SetShowFrameRate(shown);
        for (int tick = 0; tick < 25; ++tick) rig.Tick();
        int white = 0, whiteElsewhere = 0;
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const bool corner = x < 120 && y < 30;
                // The pictures' red bytes never reach 255, so a pure white pixel can only come
                // from text.
                const bool isWhite = rig.Shown(x, y) == TBgr{255, 255, 255};
                (corner ? white : whiteElsewhere) += isWhite;
            }
        EXPECT_EQ(white > 20, shown);
        EXPECT_EQ(whiteElsewhere, 0);
        // Quiet settings keep the clock off, so these device contexts are all for the figure, one
        // for each of the 25 ticks.
        EXPECT_EQ(rig.Display.Calls("GetDC"), shown ? 25 : 0);
    }
}

} // namespace
