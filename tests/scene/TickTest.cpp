// The frame tick on real pixels: layers, gulls, clock, gamma, the watchdog and the lost
// display, on the software display with a null presenter.

#include "gdi/MemoryDC.h"
#include "scene/Gamma.h"
#include "tests/scene/SceneRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace Pictures;

// The pictures encode their own coordinates, so a shown pixel tells which layer and which row it
// came from. The screen is sorted by the layers' places: sky down to row 384, sea frame 1 from row
// 381 to row 546, rocks from row 423. At screen row 385 the sea shows picture row 166 + 4 = 170,
// which reads as green 4 and red 0x81.
TEST(TickLayers, FirstTickShowsSeaFrameOneUnderSkyAndRocks) {
    TSceneRig rig(QuietSettings());
    rig.Tick();
    ASSERT_EQ(rig.Presenters.Frames().Count, 1);
    EXPECT_EQ(rig.Scene.SeaFrame(), 1);
    EXPECT_EQ(rig.Scene.TickCount(), 1);
    EXPECT_EQ(rig.Presenters.Frames().Width, 800);

    int rockPixels = 0, seaPixels = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            const TBgr shown = rig.Shown(x, y);
            if (y <= 384) {
                ASSERT_EQ(shown, Sky(x, y)) << x << "," << y;
                continue;
            }
            // The rock picture starts at screen row 423 and its key pixels let the sea through. At
            // (40, 423) the cell sum is 1 + 0, odd, so the rock must show; at (0, 423) it is 0, so
            // the sea must. Key pixels in column 799 or below row 546 lie outside the sea, and
            // nothing is asserted of them.
            const bool rockRow = y >= 423;
            if (rockRow && !RockIsKey(x, y - 423)) {
                ASSERT_EQ(shown, Rock(x, y - 423)) << x << "," << y;
                ++rockPixels;
            } else if (y <= 546 && x <= 798) {
                // Sky covers the sea frame's first four rows: rows 385.. hold rows 4.. of frame 1.
                ASSERT_EQ(shown, Sea(x, 166 + (y - 381))) << x << "," << y;
                ++seaPixels;
            }
        }
    }
    // Without these floors a wrong split of the screen could skip both branches and still pass.
    EXPECT_GT(rockPixels, 10000);
    EXPECT_GT(seaPixels, 10000);
}

TEST(TickLayers, SeaLoopsThroughThirtyTwoFrames) {
    TSceneRig rig(QuietSettings());
    for (int tick = 1; tick <= 66; ++tick) {
        rig.Tick();
        // Tick 31 shows frame 31 with red 0x9F, and tick 32 wraps to frame 0 with red 0x80; 66
        // ticks pass the wrap twice. The sampled point lies below the sky and above the rocks, so
        // it is open sea.
        ASSERT_EQ(rig.Scene.SeaFrame(), tick % 32);
        ASSERT_EQ(rig.Shown(100, 400).R, uint8_t(0x80 | (tick % 32))) << tick;
    }
}

// Mirrors the scene's gulls with the same seed to know where each lands and what it shows.
TEST(TickGulls, EachActiveGullDrawnFromItsStripAtItsPlace) {
    SaverSettings settings = QuietSettings();
    settings.GullCount = 10;
    const uint32_t seed = 777;
    TSceneRig rig(settings, seed);
    // Both generators start from one seed. The mirror stays in step as long as the scene steps its
    // gulls in index order, once a tick, and draws no further numbers from its generator;
    // otherwise later states drift apart.
    TCrtRandom mirrorRandom(seed);
    std::array<GullState, 10> mirror{};
    for (int i = 0; i < 10; ++i) mirror[size_t(i)] = InitialGull(i);

    int checked = 0;
    for (int tick = 1; tick <= 300; ++tick) {
        std::array<int32_t, 10> frames{};
        // StepGull moves the mirror and returns the strip frame to show. The frame is kept for the
        // colour check, because equal states alone would not reveal a wrong picture.
        for (int i = 0; i < 10; ++i) frames[size_t(i)] = StepGull(mirror[size_t(i)], mirrorRandom);
        rig.Tick();
        ASSERT_EQ(rig.Scene.Gulls(), mirror) << "tick " << tick;
        for (int i = 0; i < 10; ++i) {
            const GullState& g = mirror[size_t(i)];
            const bool small = g.Small != 0;
            // The offsets land inside the body, not on the key around it: a small gull's body
            // spans columns 4 to 14 and rows 2 to 4, a large one's columns 6 to 23 and rows 3 to
            // 7.
            const int32_t px = g.X + (small ? 8 : 12), py = g.Y + (small ? 3 : 5);
            // Gulls may be beyond either side of the screen, where there is no pixel to compare.
            if (px < 0 || px > 798) continue;
            bool covered = false; // a later gull drawn over this one
            // Gulls are drawn in index order, so a higher index lies on top. The whole rectangle
            // counts as cover, key pixels included, which skips a few visible bodies but never
            // expects a hidden one.
            for (int j = i + 1; j < 10; ++j) {
                const GullState& o = mirror[size_t(j)];
                const int32_t w = o.Small ? 19 : 30, h = o.Small ? 7 : 11;
                if (px >= o.X && px < o.X + w && py >= o.Y && py < o.Y + h) covered = true;
            }
            if (covered) continue;
            ASSERT_EQ(rig.Shown(px, py), GullBody(frames[size_t(i)], small))
                << "gull " << i << " tick " << tick;
            ++checked;
        }
    }
    // Of 10 * 300 = 3000 possible samples, more than two thirds must survive the two skips above.
    EXPECT_GT(checked, 2000);
}

TEST(TickGulls, GullCountLimitsWhichGullsMove) {
    struct Case {
        int32_t GullCount;
        int Moved;
    };
    // Counts outside 0 to 10 must act as the nearest end. A count taken as unsigned would turn -1
    // into a huge number and move all ten gulls.
    for (const Case c :
         {Case{-1, 0}, Case{0, 0}, Case{3, 3}, Case{10, 10}, Case{1000, 10}, Case{INT32_MIN, 0}}) {
        SaverSettings settings = QuietSettings();
        settings.GullCount = c.GullCount;
        TSceneRig rig(settings);
        rig.Tick();
        for (int i = 0; i < 10; ++i) {
            const bool moved = !(rig.Scene.Gulls()[size_t(i)] == InitialGull(i));
            EXPECT_EQ(moved, i < c.Moved) << "count " << c.GullCount << " gull " << i;
        }
        // Sea, sky and rocks take one blit each and every active gull one more, so a count of 3
        // gives 6.
        EXPECT_EQ(rig.Display.Calls("BltFast"), 3 + c.Moved);
    }
}

// Counting pixels of one colour finds the clock text because magenta occurs in no picture: sky,
// sea and rocks stay below red 255. Magenta also reads the same in RGB and BGR order.
class TickClock : public testing::Test {
protected:
    static SaverSettings ClockOn(TColor color) {
        SaverSettings settings = QuietSettings();
        settings.ClockVisible = true;
        settings.ClockColor = color;
        return settings;
    }
    static int PixelsOfColour(TSceneRig& rig, TBgr colour) {
        int count = 0;
        for (int32_t y = 560; y < 600; ++y)
            for (int32_t x = 700; x < 800; ++x) count += rig.Shown(x, y) == colour;
        return count;
    }
    // The excluded rectangle starts exactly at the text's corner (720, 570), while the count above
    // takes in a margin to the left and above. Text shifted into that margin would pass the count
    // there but fail here.
    static int PixelsOfColourOutside(TSceneRig& rig, TBgr colour) {
        int count = 0;
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const bool clockArea = x >= 720 && y >= 570 && y < 600;
                if (!clockArea) count += rig.Shown(x, y) == colour;
            }
        return count;
    }
};

TEST_F(TickClock, TextInTheClockColourAtTheCorner) {
    TSceneRig rig(ClockOn(RGB(255, 0, 255)));
    rig.Tick();
    EXPECT_GT(PixelsOfColour(rig, TBgr{255, 0, 255}), 20);
    EXPECT_EQ(PixelsOfColourOutside(rig, TBgr{255, 0, 255}), 0);
    // A device context keeps a DirectDraw surface locked until it is released, so the tick's one
    // GetDC needs its one ReleaseDC before the flip.
    EXPECT_EQ(rig.Display.Calls("GetDC"), 1);
    EXPECT_EQ(rig.Display.Calls("ReleaseDC"), 1);
}

// The text stands with its top-left at (720, 570) to the pixel: the frame shows exactly what a
// context of the system font draws of the same text at that point, and nothing else in that
// colour.
TEST_F(TickClock, TextStandsExactlyAtItsPlace) {
    TSceneRig rig(ClockOn(RGB(255, 0, 255)));
    rig.Tick();
    // A black canvas of three bytes per pixel in B, G, R order, 2400 bytes per row. With a
    // transparent background the text call changes glyph pixels alone, so whatever is magenta here
    // is text.
    std::vector<uint8_t> expected(800 * 600 * 3, 0);
    TMemoryDC dc(expected.data(), 800, 600, 800 * 3);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 0, 255));
    dc.TextOut(720, 570, rig.Scene.ClockText());
    int mismatches = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            const uint8_t* pixel = &expected[size_t(y * 800 + x) * 3];
            const bool text = pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255;
            // The comparison works both ways, catching missing and stray text. Each mismatch is
            // counted, but the messages stop after five.
            if (text != (rig.Shown(x, y) == TBgr{255, 0, 255}) && ++mismatches <= 5)
                ADD_FAILURE() << "at " << x << "," << y << " the text is "
                              << (text ? "missing" : "where it does not belong");
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(TickClock, SystemColourIsTurnedIntoItsRgb) {
    // A system colour holds an index, not a colour, so its bytes mean nothing as red, green and
    // blue until ColorToRGB has looked it up.
    TSceneRig rig(ClockOn(clWindowText));
    const COLORREF rgb = ColorToRGB(clWindowText);
    rig.Tick();
    // Text shown in the system colour's value, never in the raw constant's bytes.
    EXPECT_GT(PixelsOfColour(rig, TBgr{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb)}), 20);
}

TEST_F(TickClock, TextRefreshedEveryTwentyTicks) {
    TSceneRig rig(ClockOn(RGB(255, 0, 255)));
    rig.Win32.LocalTime = {2024, 6, 1, 1, 7, 8, 9, 0};
    // Fixes the displayed text at the first time before the clock moves on, so that a refresh on
    // any of the next 19 ticks would show.
    rig.Scene.ReadClock();
    rig.Win32.LocalTime = {2024, 6, 1, 1, 21, 30, 45, 0};
    for (int tick = 1; tick <= 19; ++tick) {
        rig.Tick();
        ASSERT_STREQ(rig.Scene.ClockText(), "07:08:09") << tick;
    }
    rig.Tick();
    EXPECT_STREQ(rig.Scene.ClockText(), "21:30:45");
    EXPECT_EQ(rig.Scene.ClockHour(), 21);
    // ClockTime is a fraction of a day: 21:30:45 is 77445 seconds, about 0.89635.
    EXPECT_NEAR(rig.Scene.ClockTime(), (21 * 3600 + 30 * 60 + 45) / 86400.0, 1e-9);
}

TEST_F(TickClock, ClockOffAsksForNoDeviceContextAndReadsNoTime) {
    TSceneRig rig(QuietSettings());
    // Setting up the rig may read the time itself, so the count is taken as a baseline. The 45
    // ticks would pass two refreshes if the clock were on.
    const size_t reads = rig.Win32.CountOf("GetLocalTime");
    for (int tick = 0; tick < 45; ++tick) rig.Tick();
    EXPECT_EQ(rig.Display.Calls("GetDC"), 0);
    EXPECT_EQ(rig.Win32.CountOf("GetLocalTime"), reads);
    EXPECT_EQ(rig.Presenters.Frames().Count, 45);
}

TEST_F(TickClock, NoDeviceContextMeansNoClockButTheFrameIsFlipped) {
    TSceneRig rig(ClockOn(RGB(255, 0, 255)));
    rig.Display.Script("GetDC", TFault::Failed);
    rig.Tick();
    EXPECT_EQ(PixelsOfColour(rig, TBgr{255, 0, 255}), 0);
    EXPECT_EQ(rig.Display.Calls("ReleaseDC"), 0);
    EXPECT_EQ(rig.Presenters.Frames().Count, 1);
}

class TickGamma : public testing::Test {
protected:
    static SaverSettings GammaOn(int32_t lower) {
        SaverSettings settings = QuietSettings();
        settings.GammaCycleEnabled = true;
        settings.LowerGamma = lower;
        return settings;
    }
};

// The gamma steps when the tick count reaches a multiple of four, so the first three ticks leave
// the ramp alone and the fourth moves the level from 256 to 255. Entry 255 then holds 255 * 255 =
// 65025.
TEST_F(TickGamma, FirstStepOnTheFourthTick) {
    TSceneRig rig(GammaOn(50));
    ASSERT_TRUE(rig.Scene.GammaSupported());
    ASSERT_NE(rig.Scene.Display().GammaControl(), nullptr);
    EXPECT_EQ(rig.Scene.GammaLevel(), 256);
    EXPECT_EQ(rig.Scene.GammaStepDirection(), -1);
    for (int tick = 1; tick <= 3; ++tick) rig.Tick();
    EXPECT_EQ(rig.Display.Calls("GetGammaRamp"), 0);
    EXPECT_FALSE(rig.Presenters.Frames().LastRamp.has_value()); // no ramp set at start
    rig.Tick();
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 1);
    EXPECT_EQ(rig.Scene.GammaLevel(), 255);
    ASSERT_TRUE(rig.Presenters.Frames().LastRamp.has_value());
    EXPECT_EQ(rig.Presenters.Frames().LastRamp->red[255], 255 * 255);
}

// The count runs from 0 to 2001 and starts again. Both 2000 and 0 are multiples of four, so around
// the wrap two steps come two ticks apart instead of four.
TEST_F(TickGamma, CountsTwoThousandAndZeroBothStep) {
    TSceneRig rig(GammaOn(50));
    rig.Scene.SetTickCount(1999);
    rig.Tick();
    EXPECT_EQ(rig.Scene.TickCount(), 2000);
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 1);
    rig.Tick();
    EXPECT_EQ(rig.Scene.TickCount(), 2001);
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 1);
    rig.Tick();
    EXPECT_EQ(rig.Scene.TickCount(), 0);
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 2);
}

TEST_F(TickGamma, PresentedRampFollowsTheLevel) {
    for (int32_t lower : {50, 1, 0, 256}) {
        TSceneRig rig(GammaOn(lower));
        int32_t lowest = 256;
        // Going from 256 to -1, the longest way down here, takes 257 steps, so 600 steps leave
        // room to turn and climb again.
        for (int tick = 1; tick <= 4 * 600; ++tick) {
            rig.Tick();
            // After the count wraps at tick 2002 the steps fall between these samples. The check
            // still holds, because level and ramp change together.
            if (tick % 4 != 0) continue;
            lowest = std::min(lowest, rig.Scene.GammaLevel());
            DDGAMMARAMP expected;
            BuildGammaRamp(rig.Scene.GammaLevel(), expected);
            const auto& shown = rig.Presenters.Frames().LastRamp;
            ASSERT_TRUE(shown.has_value());
            ASSERT_EQ(std::memcmp(&*shown, &expected, sizeof expected), 0)
                << "lower " << lower << " level " << rig.Scene.GammaLevel();
        }
        // The level turns after passing the lower bound by one: 50 gives 49 and 0 gives -1. With a
        // bound of 256 the first step already lands on 255.
        EXPECT_EQ(lowest, std::min(lower - 1, 255)) << lower;
    }
}

TEST_F(TickGamma, LowerZeroShowsBlackAtLevelMinusOne) {
    TSceneRig rig(GammaOn(0));
    // Puts the scene one step before the turn, so a single tick reaches -1. Ramp entries are
    // unsigned 16-bit numbers, so an unclamped negative product would wrap to a bright value
    // instead of black.
    rig.Scene.SetGammaLevel(0);
    rig.Scene.SetTickCount(3);
    rig.Tick();
    EXPECT_EQ(rig.Scene.GammaLevel(), -1);
    const auto& shown = rig.Presenters.Frames().LastRamp;
    ASSERT_TRUE(shown.has_value());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(shown->red[i], 0) << i;
}

TEST_F(TickGamma, OffOrUnsupportedNeverTouchesTheRamp) {
    TSceneRig off(QuietSettings());
    for (int tick = 0; tick < 40; ++tick) off.Tick();
    EXPECT_EQ(off.Scene.GammaLevel(), 256);
    EXPECT_EQ(off.Scene.GammaStepDirection(), -1);
    EXPECT_EQ(off.Display.Calls("GetGammaRamp"), 0);
    EXPECT_FALSE(off.Presenters.Frames().LastRamp.has_value());

    TSceneRig unsupported(GammaOn(50));
    // The rig has already set up a display with working gamma. It is released first so that
    // InitDisplay asks for the capabilities again, this time under the fault.
    unsupported.Scene.Display().ReleaseDisplayObjects();
    // A driver whose capability query fails reports no gamma.
    unsupported.Display.Script("GetCaps", TFault::Failed);
    EXPECT_TRUE(unsupported.Scene.Display().InitDisplay());
    unsupported.Scene.StartGamma();
    EXPECT_FALSE(unsupported.Scene.GammaSupported());
    EXPECT_EQ(unsupported.Scene.Display().GammaControl(), nullptr);
    EXPECT_EQ(unsupported.Display.Calls("QueryInterface"), 0);
}

TEST_F(TickGamma, FailingFetchSetsNoRampButTheLevelMoves) {
    TSceneRig rig(GammaOn(50));
    // The fault hits one call. The first step therefore moves the level without setting a ramp,
    // and the second step goes straight to the ramp for 254.
    rig.Display.Script("GetGammaRamp", TFault::Failed);
    for (int tick = 1; tick <= 4; ++tick) rig.Tick();
    EXPECT_EQ(rig.Scene.GammaLevel(), 255);
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 0);
    for (int tick = 1; tick <= 4; ++tick) rig.Tick();
    EXPECT_EQ(rig.Scene.GammaLevel(), 254);
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 1);
}

TEST(TickCount, ParityOfTheCountIsTheParityOfTheFlips) {
    TSceneRig rig(QuietSettings());
    for (int tick = 1; tick <= 4500; ++tick) {
        rig.Tick();
        ASSERT_EQ(rig.Scene.TickCount() % 2, rig.Presenters.Frames().Count % 2) << tick;
        // The period of 2002 is even, so the wrap from 2001 to 0 keeps the parity; an odd period
        // would break it. The 4500 ticks wrap twice.
        ASSERT_EQ(rig.Scene.TickCount(), tick % 2002);
        ASSERT_FALSE(rig.Scene.TickBusy());
    }
}

// While nothing of the saver can be seen, a tick draws, steps and flips nothing; the scene
// then goes on where it was, the parity of the count still that of the flips, and the time
// the pause took is never a stalled timer.
TEST(TickPause, UnseenTicksDoNothingAndTheSceneGoesOnWhereItWas) {
    SaverSettings settings = QuietSettings();
    settings.GammaCycleEnabled = true;
    settings.ClockVisible = true;
    TSceneRig rig(settings);
    // Six ticks leave the count even, so the pause can begin with the very next tick, and they
    // include one gamma step.
    for (int tick = 1; tick <= 6; ++tick) rig.Tick();
    const int32_t sea = rig.Scene.SeaFrame();
    const int32_t gamma = rig.Scene.GammaLevel();
    const int flips = rig.Presenters.Frames().Count;

    rig.Presenters.Frames().Unseen = true;
    // Clears the counters so that the zeros below speak for the unseen ticks alone. Those 100
    // ticks span 5000 ms, well past the watchdog's limit.
    rig.Display.ResetCalls();
    for (int tick = 1; tick <= 100; ++tick) rig.Tick();
    EXPECT_TRUE(rig.Scene.FramesPaused());
    EXPECT_EQ(rig.Display.Calls("BltFast"), 0);
    EXPECT_EQ(rig.Display.Calls("GetDC"), 0);
    EXPECT_EQ(rig.Display.Calls("Flip"), 0);
    EXPECT_EQ(rig.Display.Calls("SetGammaRamp"), 0);
    EXPECT_EQ(rig.Presenters.Frames().Count, flips);
    EXPECT_EQ(rig.Scene.SeaFrame(), sea);
    EXPECT_EQ(rig.Scene.GammaLevel(), gamma);
    EXPECT_EQ(rig.Scene.TickCount(), 6);

    // Seen again after the timer itself stood still for a minute: no watchdog end.
    rig.Presenters.Frames().Unseen = false;
    rig.Tick(60000);
    EXPECT_EQ(rig.Host.Quits, 0);
    EXPECT_FALSE(rig.Scene.FramesPaused());
    EXPECT_EQ(rig.Scene.SeaFrame(), sea + 1);
    EXPECT_EQ(rig.Scene.TickCount(), 7);
    EXPECT_EQ(rig.Presenters.Frames().Count, flips + 1);
    EXPECT_EQ(rig.Scene.LastTick(), rig.Win32.Milliseconds);
    // ... while a real stall afterwards still ends it.
    rig.Tick(2001);
    EXPECT_EQ(rig.Host.Quits, 1);
}

// The key handler waits for an even count: a pause never begins at an odd one, so that
// wait always ends. The tick that makes the count even is drawn.
TEST(TickPause, BeginsOnlyAtAnEvenCount) {
    TSceneRig rig(QuietSettings());
    rig.Tick();
    ASSERT_EQ(rig.Scene.TickCount(), 1);
    rig.Presenters.Frames().Unseen = true;
    rig.Tick();
    EXPECT_FALSE(rig.Scene.FramesPaused());
    EXPECT_EQ(rig.Scene.TickCount(), 2);
    EXPECT_EQ(rig.Presenters.Frames().Count, 2);
    rig.Tick();
    EXPECT_TRUE(rig.Scene.FramesPaused());
    EXPECT_EQ(rig.Scene.TickCount(), 2);
    EXPECT_EQ(rig.Scene.TickCount() % 2, rig.Presenters.Frames().Count % 2);
}

TEST(TickEnd, LostPrimaryQuitsOnceAndDrawsNothing) {
    TSceneRig rig(QuietSettings());
    // The loss is noticed before anything is drawn. The host releases the display objects from
    // inside the tick, so the tick must return without touching a surface and still clear its busy
    // flag.
    rig.Display.Script("IsLost", TFault::Lost);
    rig.Tick();
    EXPECT_EQ(rig.Host.Quits, 1);
    EXPECT_TRUE(rig.Host.BusyAtQuit);
    EXPECT_FALSE(rig.Scene.TickBusy());
    EXPECT_EQ(rig.Display.Calls("BltFast"), 0);
    EXPECT_EQ(rig.Display.Calls("Flip"), 0);
    EXPECT_EQ(rig.Scene.SeaFrame(), 0);
    EXPECT_EQ(rig.Scene.TickCount(), 0);
    EXPECT_EQ(rig.Scene.Display().Primary(), nullptr);
    // A tick that still arrives after the shutdown finds no display and does nothing.
    rig.Tick();
    EXPECT_EQ(rig.Host.Quits, 1);
    EXPECT_FALSE(rig.Scene.TickBusy());
}

TEST(TickEnd, WatchdogAllowsExactly2000Milliseconds) {
    SaverSettings settings = QuietSettings();
    settings.ClockVisible = true;
    TSceneRig rig(settings);
    rig.Tick(2000);
    EXPECT_EQ(rig.Host.Quits, 0);
    EXPECT_EQ(rig.Presenters.Frames().Count, 1);
    EXPECT_EQ(rig.Scene.LastTick(), rig.Win32.Milliseconds);

    rig.Display.ResetCalls();
    rig.Tick(2001);
    EXPECT_EQ(rig.Host.Quits, 1);
    EXPECT_TRUE(rig.Host.BusyAtQuit);
    EXPECT_FALSE(rig.Scene.TickBusy());
    EXPECT_EQ(rig.Display.Calls("BltFast"), 3); // the layers were drawn ...
    // The count advances before the watchdog is checked, so it stands at 2 with one flip made.
    // Their parity may differ here because the saver is ending.
    EXPECT_EQ(rig.Scene.TickCount(), 2);
    EXPECT_EQ(rig.Display.Calls("GetDC"), 0); // ... but no clock and no flip
    EXPECT_EQ(rig.Display.Calls("Flip"), 0);
    EXPECT_EQ(rig.Presenters.Frames().Count, 1);
}

TEST(TickEnd, WatchdogStepsTheGammaBeforeItEnds) {
    SaverSettings settings = QuietSettings();
    settings.GammaCycleEnabled = true;
    TSceneRig rig(settings);
    // The next count is 4, a gamma step, and the late tick must still take it before quitting.
    rig.Scene.SetTickCount(3);
    rig.Tick(5000);
    EXPECT_EQ(rig.Host.Quits, 1);
    EXPECT_EQ(rig.Scene.GammaLevel(), 255);
}

TEST(TickEnd, CounterWrapBetweenTicksGivesTheTrueDifference) {
    TSceneRig rig(QuietSettings());
    // Clock and last tick are set together to just below the 32-bit limit. Unsigned subtraction
    // gives 0x20 - 0xFFFFFFF0 = 0x30, or 48 ms; a wider or signed type could see a huge or
    // negative gap.
    rig.Win32.Milliseconds = 0xFFFFFFF0u;
    rig.Scene.SetLastTick(0xFFFFFFF0u);
    rig.Tick(0x30); // now 0x20: 48 ms later
    EXPECT_EQ(rig.Host.Quits, 0);
    EXPECT_EQ(rig.Scene.LastTick(), 0x20u);
    EXPECT_EQ(rig.Presenters.Frames().Count, 1);
}

TEST(TickEnd, WatchdogCountsFromTheStartTime) {
    TSceneRig rig(QuietSettings());
    // The start time is recorded before any tick, so a late first tick is measured too.
    EXPECT_EQ(rig.Scene.LastTick(), rig.Win32.Milliseconds);
    rig.Tick(2001);
    EXPECT_EQ(rig.Host.Quits, 1);
}

} // namespace
