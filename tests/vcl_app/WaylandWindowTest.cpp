// What the saver's own Wayland client works out without a compositor: the buffer size and
// scale of a window on an output, and the keys a Wayland keyboard's codes stand for.

#include "vcl/app/KeyMap.h"
#include "wayland/WaylandClient.h"
#include "wayland/WaylandOutputWindow.h"
#include "wayland/WaylandSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Checks the arithmetic of the Wayland client with tables of numbers, without a connection to a
// compositor. ScaleForOutput picks a buffer size for an output's real pixels, ScaleForPicture
// sizes the buffer by the picture and leaves the stretching to a viewport, and PictureBufferSize
// shrinks a buffer to the letterboxed picture. The last two tests map key codes and modifier masks
// to the values that forms receive.
TEST(WaylandSurfaceScale, TheBufferTakesTheOutputsRealPixels) {
    struct TCase {
        const char* Name;
        int32_t LogicalWidth, LogicalHeight, OutputScale, ModeWidth, ModeHeight;
        bool Viewporter;
        TSurfaceScale Expected;
    };
    // The expected values are pixel width and height, buffer scale, viewport flag and destination
    // size. In the 1.5 case 1024x768 times 2 would be 2048x1536, not the mode's 1536x1152, so a
    // viewport shows the mode's pixels at 1024x768 with buffer scale 1. Without a viewporter the
    // larger 2048x1536 buffer is all that is left.
    const TCase cases[] = {
        {"scale 1", 1920, 1080, 1, 1920, 1080, true, {1920, 1080, 1, false}},
        {"scale 2: a buffer scale, no viewport",
         1920,
         1080,
         2,
         3840,
         2160,
         true,
         {3840, 2160, 2, false}},
        // sway reports 2 for 1.5; the logical size is the mode divided by 1.5.
        {"scale 1.5: the mode's pixels shown at the logical size",
         1024,
         768,
         2,
         1536,
         1152,
         true,
         {1536, 1152, 1, true, 1024, 768}},
        {"scale 1.5 without a viewporter: the next whole scale",
         1024,
         768,
         2,
         1536,
         1152,
         false,
         {2048, 1536, 2, false}},
        {"the compositor leaves the size to us", 0, 0, 2, 3840, 2160, true, {3840, 2160, 2, false}},
        {"no mode told yet", 1280, 720, 1, 0, 0, true, {1280, 720, 1, false}},
        {"nothing known", 0, 0, 1, 0, 0, true, {0, 0, 1, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSurfaceScale got = ScaleForOutput(c.LogicalWidth, c.LogicalHeight, c.OutputScale,
                                                 c.ModeWidth, c.ModeHeight, c.Viewporter);
        EXPECT_EQ(got.PixelWidth, c.Expected.PixelWidth);
        EXPECT_EQ(got.PixelHeight, c.Expected.PixelHeight);
        EXPECT_EQ(got.BufferScale, c.Expected.BufferScale);
        EXPECT_EQ(got.Viewport, c.Expected.Viewport);
        EXPECT_EQ(got.DestinationWidth, c.Expected.DestinationWidth);
        EXPECT_EQ(got.DestinationHeight, c.Expected.DestinationHeight);
    }
}

TEST(WaylandSurfaceScale, UnderAViewportTheBufferHoldsThePictureAtItsOwnSize) {
    struct TCase {
        const char* Name;
        int32_t LogicalWidth, LogicalHeight;
        TFrameFitMode Fit;
        TSurfaceScale Expected;
    };
    // The 800 x 600 scene; the logical size is the same at every output scale.
    const TCase cases[] = {
        // Letterboxed, the buffer covers the whole surface: a compositor that puts a smaller
        // full-screen surface at its corner must still show the picture centred.
        {"letterboxed on 16:9: bars left and right in a buffer of the output's shape",
         1920,
         1080,
         TFrameFitMode::Letterbox,
         {1067, 600, 1, true, 1920, 1080}},
        {"letterboxed on 4:3: the picture alone",
         1024,
         768,
         TFrameFitMode::Letterbox,
         {800, 600, 1, true, 1024, 768}},
        {"letterboxed on 5:4: bars above and below",
         1280,
         1024,
         TFrameFitMode::Letterbox,
         {800, 640, 1, true, 1280, 1024}},
        {"letterboxed on a portrait output",
         1200,
         1920,
         TFrameFitMode::Letterbox,
         {800, 1280, 1, true, 1200, 1920}},
        {"letterboxed on an odd size: the side rounded to the nearest pixel",
         1919,
         1080,
         TFrameFitMode::Letterbox,
         {1066, 600, 1, true, 1919, 1080}},
        {"fill on 16:9: the whole surface from the rows left below the top's cut",
         1920,
         1080,
         TFrameFitMode::Fill,
         {800, 450, 1, true, 1920, 1080}},
        {"fill on a portrait output: columns cut from both sides",
         1200,
         1920,
         TFrameFitMode::Fill,
         {375, 600, 1, true, 1200, 1920}},
        {"fill on 4:3: all of the picture",
         1024,
         768,
         TFrameFitMode::Fill,
         {800, 600, 1, true, 1024, 768}},
        {"the compositor leaves the size to us", 0, 0, TFrameFitMode::Letterbox, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSurfaceScale got = ScaleForPicture(c.LogicalWidth, c.LogicalHeight, 800, 600, c.Fit);
        EXPECT_EQ(got.PixelWidth, c.Expected.PixelWidth);
        EXPECT_EQ(got.PixelHeight, c.Expected.PixelHeight);
        EXPECT_EQ(got.BufferScale, c.Expected.BufferScale);
        EXPECT_EQ(got.Viewport, c.Expected.Viewport);
        EXPECT_EQ(got.DestinationWidth, c.Expected.DestinationWidth);
        EXPECT_EQ(got.DestinationHeight, c.Expected.DestinationHeight);
        if (c.Fit == TFrameFitMode::Letterbox && got.PixelWidth > 0) {
            // The presenter then draws the picture one to one in the middle of the buffer.
            const TFrameFit place = FitFrame(800, 600, got.PixelWidth, got.PixelHeight);
            EXPECT_EQ(place.Width, 800);
            EXPECT_EQ(place.Height, 600);
            EXPECT_LE(std::abs(2 * place.X + 800 - got.PixelWidth), 1);
            EXPECT_LE(std::abs(2 * place.Y + 600 - got.PixelHeight), 1);
        }
    }
    EXPECT_EQ(ScaleForPicture(1920, 1080, 0, 0, TFrameFitMode::Letterbox), TSurfaceScale{});
}

// SWAYLOCK_PLUGIN_OUTPUT_NAME keeps to one output; one whose name the compositor never said
// cannot be told apart, so it is covered.
TEST(WaylandOutputs, TheOutputNamedOrEveryOne) {
    EXPECT_TRUE(OutputWanted("", "HEADLESS-1"));
    EXPECT_TRUE(OutputWanted("HEADLESS-2", "HEADLESS-2"));
    EXPECT_FALSE(OutputWanted("HEADLESS-2", "HEADLESS-1"));
    EXPECT_FALSE(OutputWanted("DP-1", "DP-10"));
    EXPECT_TRUE(OutputWanted("DP-1", ""));
}

TEST(WaylandKeys, LinuxKeyCodesGiveTheSameKeysAsSdls) {
    struct TCase {
        uint32_t Code;
        WORD Key;
    };
    // No single offset fits: F10 is 68 but F11 is 87, while their virtual keys 0x79 and 0x7A are
    // neighbours, and '0' comes after '9' at code 11. Several codes may share a key: Enter (28)
    // and keypad Enter (96) both give 0x0D, and right Ctrl (97) gives the plain Ctrl code 0x11.
    const TCase cases[] = {
        {30, 'A'},
        {16, 'Q'},
        {25, 'P'},
        {38, 'L'},
        {44, 'Z'},
        {50, 'M'},
        {2, '1'},
        {11, '0'},
        {1, 0x1B},
        {28, 0x0D},
        {96, 0x0D},
        {57, 0x20},
        {59, 0x70},
        {68, 0x79},
        {87, 0x7A},
        {88, 0x7B},
        {42, 0x10},
        {97, 0x11},
        {56, 0x12},
        {103, 0x26},
        {111, 0x2E},
        {125, 0x5B},
        // Keys without a virtual-key code still reach the form (any key ends the saver).
        {51, 0},
        {240, 0},
        {0, 0},
    };
    for (const TCase& c : cases) EXPECT_EQ(VirtualKeyFromLinux(c.Code), c.Key) << "code " << c.Code;
}

// Each modifier is one bit of the mask. The last check sets both lock bits at once, 0x02 + 0x10 =
// 0x12, and still expects an empty state.
TEST(WaylandKeys, TheXkbMaskGivesTheShiftState) {
    EXPECT_TRUE(ShiftStateFromXkb(0).Empty());
    EXPECT_TRUE(ShiftStateFromXkb(0x01).Contains(ssShift));
    EXPECT_TRUE(ShiftStateFromXkb(0x04).Contains(ssCtrl));
    EXPECT_TRUE(ShiftStateFromXkb(0x08).Contains(ssAlt));
    // Caps lock (0x02) and num lock (0x10) are no shift keys.
    EXPECT_TRUE(ShiftStateFromXkb(0x12).Empty());
}
