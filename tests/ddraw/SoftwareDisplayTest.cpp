// The software display: what the saver relies on from each DirectDraw operation, and the
// lifetimes that keep late calls safe.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "tests/support/SurfaceHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using namespace SurfaceHelpers;

namespace {

// An arbitrary nonzero handle. The tests only hand it to SetCooperativeLevel and compare it with
// the window the presenter reports, while 0 serves as the window that must be refused.
constexpr HWND Window = 0x2A00001;

// Describes a primary surface with one back buffer. It carries no width or height: the chain takes
// its size from the display mode, so creating it before SetDisplayMode fails with
// DDERR_INVALIDMODE.
DDSURFACEDESC PrimaryDesc() {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    return desc;
}

// Describes an off-screen picture. Unlike the primary it must give its own size, and it needs
// neither the exclusive hold nor a display mode; several tests make pictures without TakeDisplay.
DDSURFACEDESC PictureDesc(DWORD width, DWORD height) {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = width;
    desc.dwHeight = height;
    return desc;
}

// Gives each test a fresh driver and DirectDraw object, but takes no window, mode or chain. Tests
// that need those call TakeDisplay, so the others can check what happens before each step.
class SoftwareDisplay : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use
        // DirectDraw without checking it for null.
        ASSERT_EQ(Driver.DirectDrawCreate(nullptr, &DirectDraw, nullptr), DD_OK);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when DirectDraw may still be null. Releasing
        // the object ends the surfaces made from it, whether or not a test released them.
        if (DirectDraw) DirectDraw->Release();
    }

    // Goes through the start sequence in the order the driver demands: exclusive hold, then mode,
    // then flip chain. Creating the chain earlier is refused, and Back can only be had from a
    // finished Primary.
    void TakeDisplay() {
        ASSERT_EQ(DirectDraw->SetCooperativeLevel(Window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
                  DD_OK);
        ASSERT_EQ(DirectDraw->SetDisplayMode(800, 600, 24), DD_OK);
        DDSURFACEDESC desc = PrimaryDesc();
        ASSERT_EQ(DirectDraw->CreateSurface(&desc, &Primary, nullptr), DD_OK);
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(Primary->GetAttachedSurface(&caps, &Back), DD_OK);
    }

    // Returns a surface whose reference the caller must release, or null if creation failed. It
    // uses EXPECT because ASSERT can only stand in a function returning void.
    IDirectDrawSurface* MakePicture(DWORD width, DWORD height) {
        DDSURFACEDESC desc = PictureDesc(width, height);
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        return surface;
    }

    // Declared before Driver, which is constructed with a reference to it. Members are destroyed
    // in reverse order, so the factory outlives the driver.
    TNullPresenterFactory Presenters;
    TSoftwareDisplayDriver Driver{Presenters};
    IDirectDraw* DirectDraw = nullptr;
    IDirectDrawSurface* Primary = nullptr;
    IDirectDrawSurface* Back = nullptr;
};

TEST(SoftwareDisplayStart, NoDisplayFailsWithOneLineNamingTheCause) {
    TNullPresenterFactory presenters;
    presenters.UnavailableReason = "cannot open X display \":9\"";
    TSoftwareDisplayDriver driver(presenters);
    // Starts as a non-null dummy, never dereferenced, so that finding null afterwards proves the
    // failing call cleared the pointer.
    IDirectDraw* directDraw = reinterpret_cast<IDirectDraw*>(0x1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(driver.DirectDrawCreate(nullptr, &directDraw, nullptr), DDERR_NODIRECTDRAWHW);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(directDraw, nullptr);
    EXPECT_NE(printed.find("cannot open X display \":9\""), std::string::npos) << printed;
    // Exactly one newline means the cause is printed as one complete line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST_F(SoftwareDisplay, OnlyTheExclusiveFullScreenHoldOnAWindow) {
    EXPECT_EQ(DirectDraw->SetCooperativeLevel(Window, DDSCL_NORMAL), DDERR_INVALIDPARAMS);
    EXPECT_EQ(DirectDraw->SetCooperativeLevel(Window, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    // 0x11 is DDSCL_EXCLUSIVE (0x10) together with DDSCL_FULLSCREEN (0x01), the accepted pair.
    // Only the zero window can be the cause of this refusal.
    EXPECT_EQ(DirectDraw->SetCooperativeLevel(0, 0x11), DDERR_INVALIDPARAMS);
    // A refused request must not have made a presenter on the way, so the count is checked before
    // the first request that succeeds.
    EXPECT_EQ(Presenters.Frames().PresentersMade, 0);
    EXPECT_EQ(DirectDraw->SetCooperativeLevel(Window, 0x11), DD_OK);
    EXPECT_EQ(DirectDraw->SetCooperativeLevel(Window, 0x11), DD_OK);
    EXPECT_EQ(Presenters.Frames().PresentersMade, 1) << "the same window keeps its presenter";
    EXPECT_EQ(Presenters.Frames().Window, Window);
}

TEST_F(SoftwareDisplay, AWindowThatCannotBeShownIsRefused) {
    // Set after SetUp has created the DirectDraw object, so creation succeeds and the failure
    // arises only when the window is taken.
    Presenters.RefuseWindows = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DirectDraw->SetCooperativeLevel(Window, 0x11), DDERR_GENERIC);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST_F(SoftwareDisplay, OnlyTheSaversMode) {
    struct Mode {
        DWORD Width, Height, Bits;
        HRESULT Expected;
    };
    // Varies depth alone, then size alone, then both, so a check that ignored one of the three
    // values would be noticed. All zeros is refused as well and does not mean "keep the current
    // mode".
    for (Mode m : {Mode{800, 600, 24, DD_OK}, Mode{800, 600, 32, DDERR_INVALIDMODE},
                   Mode{640, 480, 24, DDERR_INVALIDMODE}, Mode{1024, 768, 16, DDERR_INVALIDMODE},
                   Mode{0, 0, 0, DDERR_INVALIDMODE}})
        EXPECT_EQ(DirectDraw->SetDisplayMode(m.Width, m.Height, m.Bits), m.Expected)
            << m.Width << "x" << m.Height << "x" << m.Bits;
}

// Adds one precondition at a time and checks which error is left. The order matters: each refusal
// is only meaningful while the later conditions are still unmet or the earlier ones already hold.
TEST_F(SoftwareDisplay, TheFlipChainNeedsTheHoldAndTheModeAndIsMadeOnce) {
    DDSURFACEDESC desc = PrimaryDesc();
    IDirectDrawSurface* surface = nullptr;
    // Neither hold nor mode exists yet, and the missing hold is the one reported.
    EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(DirectDraw->SetCooperativeLevel(Window, 0x11), DD_OK);
    EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDMODE);
    ASSERT_EQ(DirectDraw->SetDisplayMode(800, 600, 24), DD_OK);
    // Hold and mode are now in place, so the refusal comes from the description: the chain has
    // exactly one back buffer.
    desc.dwBackBufferCount = 2;
    EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
    desc = PrimaryDesc();
    // PrimaryDesc is taken afresh first, so the wrong structure size is the only thing amiss.
    desc.dwSize = 100;
    EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
    // None of the refused calls may have written a surface into the out pointer.
    EXPECT_EQ(surface, nullptr);

    desc = PrimaryDesc();
    ASSERT_EQ(DirectDraw->CreateSurface(&desc, &Primary, nullptr), DD_OK);
    EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr),
              DDERR_PRIMARYSURFACEALREADYEXISTS);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(Primary->GetAttachedSurface(&caps, &Back), DD_OK);
    // Asking twice must give the same back buffer, not a new object for each call.
    IDirectDrawSurface* again = nullptr;
    ASSERT_EQ(Primary->GetAttachedSurface(&caps, &again), DD_OK);
    EXPECT_EQ(again, Back);
    DDSCAPS other{DDSCAPS_OFFSCREENPLAIN};
    EXPECT_EQ(Primary->GetAttachedSurface(&other, &surface), DDERR_NOTFOUND);
    // The link goes one way: the primary has the back buffer attached, but the back buffer has
    // nothing attached to it.
    EXPECT_EQ(Back->GetAttachedSurface(&caps, &surface), DDERR_NOTFOUND);

    DDSURFACEDESC locked = LockedDesc();
    ASSERT_EQ(Back->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    EXPECT_EQ(locked.dwWidth, 800u);
    EXPECT_EQ(locked.dwHeight, 600u);
    // A row of 800 pixels at 3 bytes takes 2400 bytes. The pitch may be larger because of padding
    // at the row's end, so code that walks the rows must step by lPitch and not by width times 3.
    EXPECT_GE(locked.lPitch, 2400);
    EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 24u);
    // Red is in the high byte and blue in the low one. Stored little-endian, a pixel lies in
    // memory as blue, green, red.
    EXPECT_EQ(locked.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(locked.ddpfPixelFormat.dwBBitMask, 0xFFu);
    EXPECT_EQ(Back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(Back->Unlock(nullptr), DDERR_NOTLOCKED);

    // A new chain can be made once the old one is given up.
    Primary->Release();
    Primary = nullptr;
    // This would fail with DDERR_PRIMARYSURFACEALREADYEXISTS, as above, if releasing the primary
    // had not ended the old chain. Back still points to the old chain's buffer, which must go on
    // answering calls.
    ASSERT_EQ(DirectDraw->CreateSurface(&desc, &Primary, nullptr), DD_OK);
    EXPECT_EQ(Back->IsLost(), DDERR_SURFACELOST) << "the old back buffer ended with its chain";
}

TEST_F(SoftwareDisplay, PictureSurfacesOfTheGivenSize) {
    struct Case {
        DWORD Width, Height;
        HRESULT Expected;
    };
    // Pictures may be far taller than the 600-row screen, as 5312 shows. Zero and oversized
    // dimensions are refused, and 0xFFFFFFFF, which would be -1 as a signed number, must not slip
    // past a limit check.
    for (Case c :
         {Case{800, 5312, DD_OK}, Case{19, 280, DD_OK}, Case{1, 1, DD_OK},
          Case{0, 10, DDERR_INVALIDPARAMS}, Case{10, 0, DDERR_INVALIDPARAMS},
          Case{100000, 10, DDERR_INVALIDPARAMS}, Case{10, 0xFFFFFFFF, DDERR_INVALIDPARAMS}}) {
        DDSURFACEDESC desc = PictureDesc(c.Width, c.Height);
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(DirectDraw->CreateSurface(&desc, &surface, nullptr), c.Expected)
            << c.Width << "x" << c.Height;
        // A refused size leaves the pointer null, so there is nothing to lock or release.
        if (!surface) continue;
        DDSURFACEDESC locked = LockedDesc();
        ASSERT_EQ(surface->Lock(nullptr, &locked, 0, nullptr), DD_OK);
        EXPECT_EQ(locked.dwWidth, c.Width);
        EXPECT_EQ(locked.dwHeight, c.Height);
        surface->Unlock(nullptr);
        surface->Release();
    }
}

// dwSize tells the driver which version of the structure the caller has, so a size it does not
// know is refused before anything is filled in.
TEST_F(SoftwareDisplay, CapsReportGammaForTheSizeCallersPass) {
    DDCAPS caps{};
    caps.dwSize = DDCAPS_SIZE;
    EXPECT_EQ(DirectDraw->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_TRUE(caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA);
    DDCAPS wrongSize{};
    wrongSize.dwSize = 12;
    EXPECT_EQ(DirectDraw->GetCaps(&wrongSize, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(DirectDraw->GetCaps(nullptr, nullptr), DDERR_INVALIDPARAMS);
}

// BltFast's rectangle checks: a refused copy changes nothing.
struct BltCase {
    // Shown in failure messages and also turned into the test's name, so names must stay distinct
    // once their punctuation is replaced.
    const char* Name;
    // Where the copy's top left corner goes in the target. In Source, right and bottom are
    // exclusive: {5, 11, 25, 22} is 20 wide and 11 high.
    int32_t X, Y;
    RECT Source;
    HRESULT Expected;
};

class BltFastRectangles : public SoftwareDisplay, public testing::WithParamInterface<BltCase> {};

// Runs one copy and then compares every target pixel, so a refused copy that wrote part of its
// rectangle, or an accepted one that wrote outside it, fails. The source is 30 by 440 and the
// target 40 by 20.
TEST_P(BltFastRectangles, AreCheckedAgainstBothSurfaces) {
    const BltCase& c = GetParam();
    IDirectDrawSurface* source = MakePicture(30, 440);
    IDirectDrawSurface* target = MakePicture(40, 20);
    // Each pixel carries its own position: red is the column, green the row modulo 256 since 440
    // rows do not fit a byte, and blue is 7. In the "inside" case target (3, 2) must show source
    // (5, 11), which is 0x050B07.
    Fill(source,
         [](int32_t x, int32_t y) { return uint32_t(0x010000 * x + 0x100 * (y % 256) + 7); });
    FillAll(target, 0x123456);
    RECT rect = c.Source;
    EXPECT_EQ(target->BltFast(c.X, c.Y, source, &rect, 0), c.Expected);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            // Widened to 64 bits before subtracting, because the cases include INT32_MAX as
            // position and INT32_MIN as an edge.
            const int64_t sx = int64_t(x) - c.X + rect.left, sy = int64_t(y) - c.Y + rect.top;
            // The test for DD_OK comes first on purpose. It keeps the 32-bit sums below from being
            // evaluated for the refused cases, where right minus left or X plus width would
            // overflow.
            const bool copied = c.Expected == DD_OK && x >= c.X && y >= c.Y &&
                                x < c.X + (rect.right - rect.left) &&
                                y < c.Y + (rect.bottom - rect.top);
            const uint32_t expected =
                copied ? uint32_t(0x010000 * sx + 0x100 * (sy % 256) + 7) : 0x123456u;
            ASSERT_EQ(Pixel(target, x, y), expected) << c.Name << " at " << x << ", " << y;
        }
    source->Release();
    target->Release();
}

// The edges are hit exactly and then missed by one. "To the far corner" ends at 10 + 30 = 40 and 9
// + 11 = 20, which just fits; starting at 11 would end at 41, and 16 + 5 = 21 is one row too low.
// The wrapping cases would look harmless to a check that adds or subtracts in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BltFastRectangles,
    testing::Values(
        BltCase{"inside", 3, 2, {5, 11, 25, 22}, DD_OK},
        BltCase{"to the far corner", 10, 9, {0, 429, 30, 440}, DD_OK},
        BltCase{"empty width", 0, 0, {0, 0, 0, 11}, DDERR_INVALIDRECT},
        BltCase{"empty height", 0, 0, {0, 5, 10, 5}, DDERR_INVALIDRECT},
        BltCase{"inverted", 0, 0, {10, 0, 5, 11}, DDERR_INVALIDRECT},
        BltCase{"above the strip (negative frame)", 0, 0, {0, -11, 29, 0}, DDERR_INVALIDRECT},
        BltCase{"below the strip", 0, 0, {0, 430, 29, 441}, DDERR_INVALIDRECT},
        BltCase{"right of the source", 0, 0, {0, 0, 31, 5}, DDERR_INVALIDRECT},
        BltCase{"left of the target", -1, 0, {0, 0, 10, 5}, DDERR_INVALIDRECT},
        BltCase{"past the target's right", 11, 0, {0, 0, 30, 5}, DDERR_INVALIDRECT},
        BltCase{"past the target's bottom", 0, 16, {0, 0, 30, 5}, DDERR_INVALIDRECT},
        BltCase{"wrapping sums", INT32_MAX, 0, {0, 0, 10, 5}, DDERR_INVALIDRECT},
        BltCase{"wrapping rectangle", 0, 0, {INT32_MIN, 0, INT32_MAX, 5}, DDERR_INVALIDRECT}),
    [](const testing::TestParamInfo<BltCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in a parameterised test's name,
        // so "past the target's right" becomes "past_the_target_s_right".
        std::string name = param.param.Name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(SoftwareDisplay, KeyedCopiesLeaveOutExactlyTheKeyValue) {
    IDirectDrawSurface* rocks = MakePicture(6, 1);
    IDirectDrawSurface* target = MakePicture(6, 1);
    // Two pixels equal the key, two differ from it by one in the lowest byte, and black and white
    // are the extremes. A tolerant comparison, or one that treats black as transparent, would
    // fail.
    const uint32_t row[6] = {0x010101, 0x000000, 0x010100, 0x010102, 0x010101, 0xFFFFFF};
    Fill(rocks, [&](int32_t x, int32_t) { return row[x]; });
    FillAll(target, 0x336699);
    // A DirectDraw key is a range from low to high; both ends being equal makes it a single value.
    DDCOLORKEY key{0x010101, 0x010101};
    ASSERT_EQ(rocks->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(target->BltFast(0, 0, rocks, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    const uint32_t expected[6] = {0x336699, 0x000000, 0x010100, 0x010102, 0x336699, 0xFFFFFF};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(target, x, 0), expected[x]) << x;

    // Without the flag the key is ignored; a key no 24-bit pixel can have keeps everything.
    FillAll(target, 0x336699);
    ASSERT_EQ(target->BltFast(0, 0, rocks, nullptr, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(Pixel(target, 0, 0), 0x010101u);
    // CLR_INVALID is 0xFFFFFFFF, above the largest 24-bit value 0xFFFFFF. White in column 5 must
    // therefore be copied; it would be lost if the key were cut down to 24 bits.
    DDCOLORKEY none{CLR_INVALID, CLR_INVALID};
    rocks->SetColorKey(DDCKEY_SRCBLT, &none);
    FillAll(target, 0x336699);
    ASSERT_EQ(target->BltFast(0, 0, rocks, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(Pixel(target, 5, 0), 0xFFFFFFu);
    EXPECT_EQ(target->BltFast(0, 0, rocks, nullptr, DDBLTFAST_DESTCOLORKEY), DDERR_INVALIDPARAMS);
    rocks->Release();
    target->Release();
}

// A keyed picture's opaque stretches are kept between copies; every way of changing the
// picture or its key must show in the next copy.
TEST_F(SoftwareDisplay, KeyedCopiesFollowEveryChangeOfThePicture) {
    // K is the key value and T the colour the target is filled with, so T in an expected row means
    // that pixel was left out.
    constexpr uint32_t K = 0x010101, T = 0x336699;
    struct TChange {
        const char* Name;
        std::function<void(IDirectDrawSurface* rocks, IDirectDrawSurface* other)> Apply;
        uint32_t Expected[4];
    };
    // Each change starts from the row K, 0x0000AA, K, 0x0000BB, and Expected is what the target
    // shows after one more keyed copy. For "copied into", columns 2 and 3 become 0x000066, so only
    // column 0 is still left out.
    const TChange changes[] = {
        {"written through a lock",
         [](IDirectDrawSurface* rocks, IDirectDrawSurface*) {
             Fill(rocks, [](int32_t x, int32_t) { return x == 1 ? K : 0x000044u; });
         },
         {0x000044, T, 0x000044, 0x000044}},
        {"drawn through a device context",
         [](IDirectDrawSurface* rocks, IDirectDrawSurface*) {
             HDC dc = nullptr;
             ASSERT_EQ(rocks->GetDC(&dc), DD_OK);
             // RGB() puts red in the lowest byte, the opposite of the surface's masks. The context
             // converts, so blue 0x55 is read back as 0x000055.
             SetPixel(dc, 0, 0, RGB(0, 0, 0x55));
             // This is the key value, so a pixel that was opaque before must now be left out.
             SetPixel(dc, 1, 0, RGB(1, 1, 1));
             rocks->ReleaseDC(dc);
         },
         {0x000055, T, T, 0x0000BB}},
        {"copied into",
         [](IDirectDrawSurface* rocks, IDirectDrawSurface* other) {
             FillAll(other, 0x000066);
             RECT two{0, 0, 2, 1};
             ASSERT_EQ(rocks->BltFast(2, 0, other, &two, 0), DD_OK);
         },
         {T, 0x0000AA, 0x000066, 0x000066}},
        {"given another key",
         [](IDirectDrawSurface* rocks, IDirectDrawSurface*) {
             // The pixels stay as they were and only the key moves: K is now copied in columns 0
             // and 2, and 0x0000AA in column 1 is left out.
             DDCOLORKEY key{0x0000AA, 0x0000AA};
             ASSERT_EQ(rocks->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
         },
         {K, T, K, 0x0000BB}},
        {"lost and restored",
         [](IDirectDrawSurface* rocks, IDirectDrawSurface*) {
             // ISurfaceLoss is reached by a cast on the surface itself and lets a test take the
             // memory away. After Restore the pixels are 0, which is not the key, so all four are
             // copied as black.
             auto* loss = dynamic_cast<ISurfaceLoss*>(rocks);
             ASSERT_NE(loss, nullptr);
             loss->LoseMemory();
             ASSERT_EQ(rocks->Restore(), DD_OK);
         },
         {0, 0, 0, 0}},
    };
    for (const TChange& change : changes) {
        SCOPED_TRACE(change.Name);
        IDirectDrawSurface* rocks = MakePicture(4, 1);
        IDirectDrawSurface* other = MakePicture(4, 1);
        IDirectDrawSurface* target = MakePicture(4, 1);
        const uint32_t row[4] = {K, 0x0000AA, K, 0x0000BB};
        Fill(rocks, [&](int32_t x, int32_t) { return row[x]; });
        DDCOLORKEY key{K, K};
        ASSERT_EQ(rocks->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        FillAll(target, T);
        // This first copy is needed so that opaque stretches for the old row already exist.
        // Without it the copy after the change would have nothing outdated to trip over.
        ASSERT_EQ(target->BltFast(0, 0, rocks, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
        ASSERT_EQ(Pixel(target, 0, 0), T);
        ASSERT_EQ(Pixel(target, 1, 0), 0x0000AAu);

        change.Apply(rocks, other);
        FillAll(target, T);
        ASSERT_EQ(target->BltFast(0, 0, rocks, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(target, x, 0), change.Expected[x]) << x;
        rocks->Release();
        other->Release();
        target->Release();
    }
}

// Columns 0 to 5 are moved two to the right over themselves, so the row must become 0 1 0 1 2 3 4
// 5. Copying pixel by pixel from the left would read its own output and give 0 1 0 1 0 1 0 1.
TEST_F(SoftwareDisplay, CopyWithinOneSurfaceReadsTheOldPixels) {
    IDirectDrawSurface* surface = MakePicture(8, 1);
    Fill(surface, [](int32_t x, int32_t) { return uint32_t(x); });
    RECT rect{0, 0, 6, 1};
    ASSERT_EQ(surface->BltFast(2, 0, surface, &rect, 0), DD_OK);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(surface, x, 0), uint32_t(x < 2 ? x : x - 2));
    surface->Release();
}

TEST_F(SoftwareDisplay, FlipShowsTheBackBufferAndHandsTheRampAlong) {
    TakeDisplay();
    // Asks the presenter to keep the pixels of presented frames; the test reads them through
    // LastFrame.
    Presenters.Frames().KeepFrames = true;
    FillAll(Back, 0x102030);
    ASSERT_EQ(Primary->Flip(nullptr, 0), DD_OK);
    TPresentedFrames& frames = Presenters.Frames();
    EXPECT_EQ(frames.Count, 1);
    EXPECT_EQ(frames.Width, 800);
    EXPECT_EQ(frames.LastFrame[0], 0x30) << "blue first";
    EXPECT_FALSE(frames.LastRamp.has_value()) << "no ramp until one is set";
    // After the flip, reading the primary gives what was drawn into the back buffer.
    EXPECT_EQ(Pixel(Primary, 5, 5), 0x102030u);
    EXPECT_EQ(Back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

    IDirectDrawGammaControl* gamma = nullptr;
    ASSERT_EQ(
        Primary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma)),
        DD_OK);
    DDGAMMARAMP ramp;
    ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), DD_OK);
    // Before any ramp is set, the one read back is the identity: entry i is i * 257, so 0, 257 and
    // 255 * 257 = 65535.
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.green[1], 257);
    EXPECT_EQ(ramp.blue[255], 65535);
    // A ramp clearly unlike the identity: its last entry is 255 * 49 = 12495, which still fits a
    // WORD.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 49);
    ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
    ASSERT_EQ(Primary->Flip(nullptr, 0), DD_OK);
    ASSERT_TRUE(frames.LastRamp.has_value());
    EXPECT_EQ(frames.LastRamp->green[255], WORD(255 * 49));
    DDGAMMARAMP read;
    gamma->GetGammaRamp(0, &read);
    EXPECT_EQ(read.blue[10], 490);

    IDirectDrawGammaControl* none = nullptr;
    // Only the primary offers the gamma control; the back buffer of the same chain does not.
    EXPECT_EQ(Back->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&none)),
              E_NOINTERFACE);
    gamma->Release();
}

// Pictures drawn again to the same place from the same pixels are copied only where something
// drew over them since the frame before last, which the back buffer holds: every frame
// must still be exactly what copying everything gives. A frame of random draws in random
// order, the saver's kinds (a still sky, a strip's changing rows, keyed rocks, keyed gulls that
// mostly keep still, device-context drawing) and what upsets the logs (a lock, a copy into
// the front buffer, a picture changed, memory lost), against the same copies made whole on
// plain memory. Column 799 is left to the flip, which fills it from column 798 where that was
// drawn this frame.
TEST_F(SoftwareDisplay, RepeatedCopiesLeaveEveryFrameAsCopyingItAllWould) {
    TakeDisplay();
    Presenters.Frames().KeepFrames = true;
    constexpr int32_t W = 800, H = 600;
    using TBuffer = std::vector<uint32_t>;
    // The model of the chain: two plain buffers that receive every draw in full. They start at
    // zero because a new chain is expected to be black.
    TBuffer front(size_t(W) * H, 0), back(size_t(W) * H, 0);
    std::vector<bool> reached(size_t{H}, false); // column 798 drawn this frame, per row
    const auto hash = [](uint32_t a, uint32_t b, uint32_t c) {
        uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
        h ^= h >> 15;
        return (h * 0x2C1B3C6Du) & 0xFFFFFFu;
    };
    struct TPicture {
        IDirectDrawSurface* Surface;
        int32_t Width, Height;
        bool Keyed;
        uint32_t Seed;
    };
    constexpr uint32_t Key = 0x000000;
    // Computes a picture's pixel from its seed and position, so the model needs no stored copy. In
    // keyed pictures about a third of the pixels are the key; the others have their lowest bit set
    // and so can never equal the key 0.
    const auto value = [&](const TPicture& p, int32_t x, int32_t y) {
        const uint32_t v = hash(p.Seed, uint32_t(x), uint32_t(y));
        return p.Keyed && v % 3 == 0 ? Key : (v | 1);
    };
    const auto make = [&](int32_t width, int32_t height, bool keyed, uint32_t seed) {
        TPicture p{MakePicture(DWORD(width), DWORD(height)), width, height, keyed, seed};
        Fill(p.Surface, [&](int32_t x, int32_t y) { return value(p, x, y); });
        if (keyed) {
            DDCOLORKEY key{Key, Key};
            EXPECT_EQ(p.Surface->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        }
        return p;
    };
    // The widths of 799 leave column 799 undrawn, so whatever appears there comes from the flip.
    TPicture sky = make(799, 385, false, 1);
    TPicture strip = make(799, 400, false, 2);
    TPicture rocks = make(799, 177, true, 3);
    TPicture gull = make(30, 11, true, 4);
    // Makes the same copy on the real surface and in the model. Key pixels are skipped in both,
    // and a key pixel at column 798 therefore does not count as reaching it. Draws into the front
    // buffer never count, as the flip fills only the back buffer.
    const auto draw = [&](TBuffer& into, bool inBack, const TPicture& p, int32_t x, int32_t y,
                          RECT area) {
        IDirectDrawSurface* target = inBack ? Back : Primary;
        ASSERT_EQ(target->BltFast(x, y, p.Surface, &area, p.Keyed ? DDBLTFAST_SRCCOLORKEY : 0),
                  DD_OK);
        for (int32_t row = 0; row < area.bottom - area.top; ++row)
            for (int32_t col = 0; col < area.right - area.left; ++col) {
                const uint32_t v = value(p, area.left + col, area.top + row);
                if (p.Keyed && v == Key) continue;
                into[size_t(y + row) * W + size_t(x + col)] = v;
                if (inBack && x + col == W - 2) reached[size_t(y + row)] = true;
            }
    };
    // The fixed seed repeats the same numbers on every run, so a frame reported by SCOPED_TRACE
    // can be reached again. Adding or removing a call to random changes everything after it.
    std::mt19937 random(11);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    struct TGull {
        int32_t X, Y, Frame;
    } gulls[3] = {{100, 50, 0}, {400, 120, 3}, {769, 200, 5}};
    for (int frame = 0; frame < 300; ++frame) {
        SCOPED_TRACE(frame);
        std::fill(reached.begin(), reached.end(), false);
        // The draws are collected first and run later, so their order can be shuffled. They
        // overlap deliberately: the sky ends at row 384 and the strip begins at 381, while the
        // rocks cover the strip from row 423 down.
        std::vector<std::function<void()>> draws{
            [&] {
                // The source row goes 0, 50, 100, 150 and round again, at most 150 + 166 = 316 of
                // 400 rows. The back buffer holds the frame before last, whose offset differs by
                // 100, so the strip never repeats what is there.
                draw(back, true, strip, 0, 381, RECT{0, frame % 4 * 50, 799, frame % 4 * 50 + 166});
            },
            [&] {
                draw(back, true, sky, 0, 0, RECT{0, 0, 799, 385});
            },
            [&] {
                draw(back, true, rocks, 0, 423, RECT{0, 0, 799, 177});
            },
        };
        for (TGull& g : gulls) {
            if (chance(30)) {
                // The largest x is 769, which puts the gull's last column at 769 + 29 = 798. Gulls
                // thus reach the column the flip copies from but never column 799 itself.
                g.X = std::clamp(g.X + int32_t(random() % 9) - 4, 0, W - 2 - 30 + 1);
                g.Y = std::clamp(g.Y + int32_t(random() % 7) - 3, 0, H - 11);
            }
            if (chance(20)) g.Frame = int32_t(random() % 4);
            // g is captured by value because it names a loop variable that is gone when the draw
            // runs; everything else lives outside the loop over the gulls and is captured by
            // reference.
            draws.push_back([&, g] {
                // An odd Frame draws 10 rows and an even one 11, so a gull in the same place may
                // still cover a different area than before.
                draw(back, true, gull, g.X, g.Y, RECT{0, 0, 30, 11 - g.Frame % 2});
            });
        }
        if (chance(60))
            draws.push_back([&] {
                HDC dc = nullptr;
                ASSERT_EQ(Back->GetDC(&dc), DD_OK);
                const int32_t x = int32_t(random() % uint32_t(W - 1)), y = int32_t(random() % H);
                const uint32_t v = hash(uint32_t(frame), 7, 7) | 1;
                SetPixel(dc, x, y, RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF));
                back[size_t(y) * W + size_t(x)] = v;
                if (x == W - 2) reached[size_t(y)] = true;
                ASSERT_EQ(Back->ReleaseDC(dc), DD_OK);
            });
        // Mostly the saver's order, sometimes another.
        if (chance(15)) std::shuffle(draws.begin(), draws.end(), random);
        // The context draw picks its pixel only here, so the random sequence also depends on the
        // shuffled order.
        for (auto& d : draws) d();
        const bool locked = chance(4);
        if (locked) {
            // A lock of the back buffer writes where it likes (the last column too, as far as
            // the log knows, so the flip fills nothing there this time).
            DDSURFACEDESC desc = LockedDesc();
            ASSERT_EQ(Back->Lock(nullptr, &desc, 0, nullptr), DD_OK);
            const int32_t x = int32_t(random() % uint32_t(W - 1)), y = int32_t(random() % 385);
            // Steps rows by the surface's own pitch and columns by 3 bytes. All three bytes get
            // the same value, so byte order plays no part.
            auto* p = static_cast<uint8_t*>(desc.lpSurface) + ptrdiff_t(y) * desc.lPitch + x * 3;
            p[0] = p[1] = p[2] = 0x5A;
            back[size_t(y) * W + size_t(x)] = 0x5A5A5A;
            if (x == W - 2) reached[size_t(y)] = true;
            Back->Unlock(nullptr);
        }
        // The front buffer becomes the back buffer after the flip. This gull at rows 30 to 40 lies
        // where the sky goes, so the next frame must copy the sky there again although the sky
        // itself has not changed.
        if (chance(3)) draw(front, false, gull, 300, 30, RECT{0, 0, 30, 11});
        if (chance(3)) {
            // The gull picture changes: the same place is no same draw any more.
            gull.Seed += 100;
            // Seed is raised before the fill, because value reads it; surface and model then
            // change together. This frame's draws are already done, so the new picture first shows
            // in a later one.
            Fill(gull.Surface, [&](int32_t x, int32_t y) { return value(gull, x, y); });
        }
        // Repeats in the model what the flip does to column 799, before the buffers are swapped.
        // Rows not reached this frame keep the value the buffer held two frames ago.
        for (int32_t y = 0; y < H && !locked; ++y)
            if (reached[size_t(y)])
                back[size_t(y) * W + size_t(W - 1)] = back[size_t(y) * W + size_t(W - 2)];
        ASSERT_EQ(Primary->Flip(nullptr, 0), DD_OK);
        // Matches the real flip: the buffer just drawn is now the front one and is compared with
        // the presented frame.
        std::swap(front, back);
        const std::vector<uint8_t>& shown = Presenters.Frames().LastFrame;
        for (size_t i = 0; i < front.size(); ++i) {
            // Presented frames have 3 bytes per pixel with no gap between rows, blue first, so
            // pixel i starts at byte i * 3.
            const uint32_t got = uint32_t(shown[i * 3]) | uint32_t(shown[i * 3 + 1]) << 8 |
                                 uint32_t(shown[i * 3 + 2]) << 16;
            ASSERT_EQ(got, front[i]) << "at " << i % W << ", " << i / W;
        }
        // Losing and restoring the primary blackens both buffers, and the model follows. Any
        // record of what the back buffer holds must be dropped too, or the next frame would leave
        // black areas.
        if (chance(2)) {
            auto* loss = dynamic_cast<ISurfaceLoss*>(Primary);
            ASSERT_NE(loss, nullptr);
            loss->LoseMemory();
            ASSERT_EQ(Primary->Restore(), DD_OK);
            std::fill(front.begin(), front.end(), 0u);
            std::fill(back.begin(), back.end(), 0u);
        }
    }
    for (TPicture* p : {&sky, &strip, &rocks, &gull}) p->Surface->Release();
}

TEST_F(SoftwareDisplay, ChainIsLostWithItsWindowAndCannotBeRestored) {
    TakeDisplay();
    EXPECT_EQ(Primary->IsLost(), DD_OK);
    // Marks the window as gone through the presenter's shared state. The chain learns of it
    // without any call on the surfaces.
    Presenters.Frames().Lost = true;
    EXPECT_EQ(Primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(Back->IsLost(), DDERR_SURFACELOST);
    // Any failing HRESULT is negative; the test does not depend on which one it is.
    EXPECT_LT(Primary->Restore(), 0);
    EXPECT_EQ(Primary->Flip(nullptr, 0), DDERR_SURFACELOST);
    IDirectDrawSurface* sky = MakePicture(4, 4);
    EXPECT_EQ(Back->BltFast(0, 0, sky, nullptr, 0), DDERR_SURFACELOST);
    sky->Release();
}

TEST_F(SoftwareDisplay, LostPictureComesBackWithoutItsContent) {
    IDirectDrawSurface* sky = MakePicture(4, 4);
    IDirectDrawSurface* target = MakePicture(4, 4);
    FillAll(sky, 0xABCDEF);
    auto* loss = dynamic_cast<ISurfaceLoss*>(sky);
    ASSERT_NE(loss, nullptr);
    loss->LoseMemory();
    EXPECT_EQ(sky->IsLost(), DDERR_SURFACELOST);
    // The target still has its memory; a lost source alone is enough to refuse the copy.
    EXPECT_EQ(target->BltFast(0, 0, sky, nullptr, 0), DDERR_SURFACELOST);
    HDC dc = nullptr;
    EXPECT_EQ(sky->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(sky->Restore(), DD_OK);
    EXPECT_EQ(sky->IsLost(), DD_OK);
    // Restore gives the memory back zeroed, so the caller has to draw the picture again.
    EXPECT_EQ(Pixel(sky, 1, 1), 0u);
    sky->Release();
    target->Release();
}

TEST_F(SoftwareDisplay, DeviceContextDrawsIntoTheSurfaceOneAtATime) {
    IDirectDrawSurface* surface = MakePicture(3, 2);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    // SetPixel returns the colour it set, or CLR_INVALID when it could not draw, which the call
    // after ReleaseDC relies on.
    EXPECT_EQ(SetPixel(dc, 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    HDC second = nullptr;
    EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
    DDSURFACEDESC desc = LockedDesc();
    // Lock and device context exclude each other: the surface stays busy until ReleaseDC.
    EXPECT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID) << "a released context draws nothing";
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
    // The pixel drawn through the context is read after its release, with red 1 in the high byte.
    EXPECT_EQ(Pixel(surface, 2, 1), 0x010203u);
    surface->Release();
}

TEST(SoftwareDisplayLifetime, ReleasingTheDirectDrawObjectEndsEverySurface) {
    TNullPresenterFactory presenters;
    TSoftwareDisplayDriver driver(presenters);
    IDirectDraw* directDraw = nullptr;
    ASSERT_EQ(driver.DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
    directDraw->SetCooperativeLevel(Window, 0x11);
    directDraw->SetDisplayMode(800, 600, 24);
    DDSURFACEDESC desc = PrimaryDesc();
    IDirectDrawSurface *primary = nullptr, *back = nullptr, *gull = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    primary->GetAttachedSurface(&caps, &back);
    desc = PictureDesc(30, 440);
    directDraw->CreateSurface(&desc, &gull, nullptr);
    IDirectDrawGammaControl* gamma = nullptr;
    primary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma));

    // The count reaches 0 although four pointers made from this object are still held, so surfaces
    // do not keep the DirectDraw object alive.
    EXPECT_EQ(directDraw->Release(), 0u);
    // Every surface still held answers, and nothing reaches freed memory.
    for (IDirectDrawSurface* ended : {primary, back, gull}) {
        EXPECT_EQ(ended->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(ended->Restore(), DDERR_SURFACELOST);
        HDC dc = nullptr;
        EXPECT_EQ(ended->GetDC(&dc), DDERR_SURFACELOST);
        DDSURFACEDESC locked = LockedDesc();
        EXPECT_EQ(ended->Lock(nullptr, &locked, 0, nullptr), DDERR_SURFACELOST);
        // The source has ended as well, and in the last round source and target are the same
        // surface.
        EXPECT_EQ(ended->BltFast(0, 0, gull, nullptr, 0), DDERR_SURFACELOST);
    }
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACELOST);
    DDGAMMARAMP ramp;
    EXPECT_EQ(gamma->GetGammaRamp(0, &ramp), DDERR_SURFACELOST);
    EXPECT_EQ(presenters.Frames().Count, 0);

    // The objects have ended but still exist, so each held reference must be given back. The
    // list's type is spelled out because the gamma control has a different pointer type from the
    // surfaces.
    for (IUnknown* held : std::initializer_list<IUnknown*>{primary, back, gull, gamma})
        held->Release();
    // Zero shows that the last releases really freed the ended objects.
    EXPECT_EQ(driver.ObjectCount(), 0u);
}

TEST(SoftwareDisplayLifetime, ShutdownOrderLeavesNothingBehind) {
    TNullPresenterFactory presenters;
    TSoftwareDisplayDriver driver(presenters);
    IDirectDraw* directDraw = nullptr;
    ASSERT_EQ(driver.DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
    directDraw->SetCooperativeLevel(Window, 0x11);
    directDraw->SetDisplayMode(800, 600, 24);
    DDSURFACEDESC desc = PrimaryDesc();
    IDirectDrawSurface *primary = nullptr, *back = nullptr, *sky = nullptr, *gull = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    primary->GetAttachedSurface(&caps, &back);
    desc = PictureDesc(800, 600);
    directDraw->CreateSurface(&desc, &sky, nullptr);
    desc = PictureDesc(30, 440);
    directDraw->CreateSurface(&desc, &gull, nullptr);
    IDirectDrawGammaControl* gamma = nullptr;
    primary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma));

    // The saver's order: primary first (the gamma control still holds the chain), the
    // gamma control, then the DirectDraw object; the back buffer and the gull strip get no
    // release of their own.
    primary->Release();
    // The gamma control came from the primary and holds a reference to the chain, so releasing the
    // primary alone does not end it.
    EXPECT_EQ(back->IsLost(), DD_OK) << "the gamma control keeps the chain";
    sky->Release();
    gamma->Release();
    // The gamma control held the last reference. The back buffer's own pointer does not keep the
    // chain going, yet it can still be asked.
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
    directDraw->Release();
    EXPECT_EQ(gull->IsLost(), DDERR_SURFACELOST);
    // The two are the back buffer and the gull strip. The count is an upper bound, so a driver
    // that frees them earlier would pass too.
    EXPECT_LE(driver.ObjectCount(), 2u) << "only the two never released stay, ended";
}

} // namespace
