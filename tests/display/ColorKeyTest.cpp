// Colour keys from each picture's top-left pixel, on real pixels, and the colour match
// behind them.

#include "tests/display/DisplayRig.h"

#include "tests/support/SurfaceHelpers.h"

#include <cstring>

namespace {

using Fixtures::TRgb;
using namespace SurfaceHelpers;

// Checks how a surface gets its colour key and how a keyed copy uses it. The fixture tests load a
// small picture into one of the saver's slots, then either match a colour on that surface or
// install a key and blit over a back buffer filled with SeaColour, reading the pixels back.
// CLR_INVALID as the colour selects the top-left pixel, and the same value comes back when no
// colour could be read. Scripted Lock faults cover failure and retry, and a hand-made surface
// covers other bit counts.
constexpr uint32_t SeaColour = 0x2050A0;

class ColourKeys : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a display
        // that did not start.
        ASSERT_TRUE(Rig.Saver.InitDisplay());
        // A pixel the keyed copy skips keeps this colour, which none of the blitted pictures
        // contains, so skipped and written pixels can be told apart.
        FillAll(Rig.Saver.BackBuffer(), SeaColour);
    }
    // GoogleTest builds a new fixture for each test, so scripted faults and call counts do not
    // carry over.
    TDisplayRig Rig;
};

TEST_F(ColourKeys, RocksLetTheSeaThroughOnlyWhereTheyHoldTheKey) {
    // An 8-bit rock picture: palette entry 0 is (1, 1, 1), the top-left colour.
    const std::vector<TRgb> palette{{1, 1, 1}, {0, 0, 0}, {1, 1, 2},
                                    {2, 1, 1}, {1, 2, 1}, {90, 80, 70}};
    const uint8_t row[8] = {0, 1, 2, 3, 4, 5, 0, 1};
    TPicture picture;
    picture.LoadFromFormData(Fixtures::FormData(
        "TBitmap",
        Fixtures::BitmapFile8(8, 3, palette, [&](int32_t x, int32_t) { return row[x]; })));
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Stone, picture));
    EXPECT_EQ(SetSurfaceColorKey(Rig.Saver.StoneSurface(), CLR_INVALID), DD_OK);

    Rig.Saver.BlitImage(Rig.Saver.StoneSurface(), DDBLTFAST_SRCCOLORKEY, 0, 423, 8, 3);
    for (int32_t y = 423; y < 426; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // The key sits at x = 0 and x = 6, so only those columns stay sea; at x = 2 the near
            // miss (1, 1, 2) must arrive as 0x010102.
            const uint32_t expected =
                row[x] == 0 ? SeaColour : DisplayFixtures::Value(palette[row[x]]);
            EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), x, y), expected) << x << ", " << y;
        }
    // One column past the eight copied, so the blit must not run wide.
    EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), 8, 423), SeaColour);
}

TEST_F(ColourKeys, GullBackgroundIsOneExactColour) {
    const TRgb key{45, 13, 255};
    const TRgb pixels[6] = {key, {0, 0, 0}, {46, 13, 255}, {45, 13, 254}, key, {255, 255, 255}};
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 6, 2, [&](int32_t x, int32_t) { return pixels[x]; });
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Gull, picture));
    SetSurfaceColorKey(Rig.Saver.GullSurface(), CLR_INVALID);
    Rig.Saver.BlitSprite(0, 2, Rig.Saver.GullSurface(), DDBLTFAST_SRCCOLORKEY, 100, 200, 6, 2);
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), 100 + x, 201),
                  pixels[x] == key ? SeaColour : DisplayFixtures::Value(pixels[x]))
            << x;
    // The opaque copy ignores the key.
    Rig.Saver.BlitSprite(0, 2, Rig.Saver.GullSurface(), DDBLTFAST_NOCOLORKEY, 300, 200, 6, 2);
    EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), 300, 200), DisplayFixtures::Value(key));
}

TEST_F(ColourKeys, MatchingAColourLeavesTheTopLeftPixelAsItWas) {
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 3, 3, [](int32_t x, int32_t y) {
        return TRgb{uint8_t(x), uint8_t(y), 77};
    });
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Stone, picture));
    // RGB() keeps red in the low byte while the surface value has it in the high one, so RGB(1, 2,
    // 3), which is 0x030201, must come back as 0x010203.
    EXPECT_EQ(MatchSurfaceColor(Rig.Saver.StoneSurface(), RGB(255, 0, 255)), 0xFF00FFu);
    EXPECT_EQ(MatchSurfaceColor(Rig.Saver.StoneSurface(), RGB(1, 2, 3)), 0x010203u);
    // Pixel (0, 0) was loaded as (0, 0, 77), and 77 is 0x4D; neither match above may leave its own
    // colour there.
    EXPECT_EQ(Pixel(Rig.Saver.StoneSurface(), 0, 0), 0x00004Du);
    EXPECT_EQ(MatchSurfaceColor(Rig.Saver.StoneSurface(), CLR_INVALID), 0x00004Du);
    EXPECT_EQ(MatchSurfaceColor(nullptr, CLR_INVALID), CLR_INVALID);
}

TEST_F(ColourKeys, OnePixelPictureIsReadWithoutReachingPastIt) {
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 1, 1, [](int32_t, int32_t) { return TRgb{39, 255, 10}; });
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::SmallGull, picture));
    EXPECT_EQ(MatchSurfaceColor(Rig.Saver.SmallGullSurface(), CLR_INVALID), 0x27FF0Au);
}

TEST_F(ColourKeys, LockFailureInstallsNoUsableKey) {
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 2, 1, [](int32_t x, int32_t) {
        return TRgb{uint8_t(x), 0, 0};
    });
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Stone, picture));
    Rig.Display.ResetCalls();
    Rig.Display.Script("Lock", TFault::Failed);
    EXPECT_EQ(SetSurfaceColorKey(Rig.Saver.StoneSurface(), CLR_INVALID), DD_OK);
    EXPECT_EQ(Rig.Display.Calls("Unlock"), 0) << "no unlock without a lock";
    Rig.Saver.BlitImage(Rig.Saver.StoneSurface(), DDBLTFAST_SRCCOLORKEY, 0, 0, 2, 1);
    // The top-left pixel is black. Had its colour become the key, the sea would show here; 0
    // proves the pixel was copied.
    EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), 0, 0), 0u) << "the key CLR_INVALID matches no pixel";
}

TEST_F(ColourKeys, BusyLockIsRepeatedThenBounded) {
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 2, 1, [](int32_t, int32_t) { return TRgb{9, 8, 7}; });
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Stone, picture));
    Rig.Display.ResetCalls();
    Rig.Display.Script("Lock", TFault::Busy, 4);
    EXPECT_EQ(MatchSurfaceColor(Rig.Saver.StoneSurface(), CLR_INVALID), 0x090807u);
    // Four busy answers and the fifth call that succeeds.
    EXPECT_EQ(Rig.Display.Calls("Lock"), 5);

    Rig.Display.ResetCalls();
    // A count of -1 keeps Lock busy for good, so only the retry limit can end the loop.
    Rig.Display.Script("Lock", TFault::Busy, -1);
    EXPECT_EQ(MatchSurfaceColor(Rig.Saver.StoneSurface(), CLR_INVALID), CLR_INVALID);
    EXPECT_EQ(Rig.Display.Calls("Lock"), BusyRetryLimit);
}

// A surface of another format: only Lock answers.
class TFormatSurface final : public IDirectDrawSurface {
public:
    // On a little-endian machine 0xFF123456 is stored as 56 34 12 FF, so the low bytes of the
    // value come first, as in a narrower pixel.
    TFormatSurface(DWORD bits, uint32_t firstBytes) : FBits(bits) {
        std::memcpy(FBytes, &firstBytes, 4);
    }
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // The count is fixed because the test owns these objects on its stack; Release must not
    // destroy them.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetAttachedSurface(DDSCAPS*, IDirectDrawSurface**) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT BltFast(int32_t, int32_t, IDirectDrawSurface*, RECT*, DWORD) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT Flip(IDirectDrawSurface*, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetFlipStatus(DWORD) override { return DD_OK; }
    HRESULT IsLost() override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }
    // Fills in just the pixel pointer and the bit count, the two fields that vary between the
    // surfaces under test.
    HRESULT Lock(RECT*, DDSURFACEDESC* desc, DWORD, void*) override {
        desc->lpSurface = FBytes;
        desc->ddpfPixelFormat.dwRGBBitCount = FBits;
        return DD_OK;
    }
    HRESULT Unlock(void*) override { return DD_OK; }
    HRESULT GetDC(HDC*) override { return DDERR_UNSUPPORTED; }
    HRESULT ReleaseDC(HDC) override { return DDERR_UNSUPPORTED; }
    HRESULT SetColorKey(DWORD, DDCOLORKEY*) override { return DD_OK; }

private:
    DWORD FBits;
    uint8_t FBytes[4];
};

TEST(MatchSurfaceColor, ValueIsCutToTheFormatsBitCount) {
    TFormatSurface thirtyTwo(32, 0xFF123456u);
    TFormatSurface sixteen(16, 0xFF123456u);
    TFormatSurface eight(8, 0xFF123456u);
    EXPECT_EQ(MatchSurfaceColor(&thirtyTwo, CLR_INVALID), 0xFF123456u);
    // Four bytes are there to read, but 16 bits keep only 0x3456 and 8 bits only 0x56; leftover
    // higher bits would belong to neighbouring pixels.
    EXPECT_EQ(MatchSurfaceColor(&sixteen, CLR_INVALID), 0x3456u);
    EXPECT_EQ(MatchSurfaceColor(&eight, CLR_INVALID), 0x56u);
}

} // namespace
