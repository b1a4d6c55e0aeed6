// BlitSprite's horizontal cut at the left edge and before column 799, as a pure function
// and on real pixels.

#include "tests/display/DisplayRig.h"

#include "tests/support/SurfaceHelpers.h"

#include <climits>

namespace {

using namespace SurfaceHelpers;

struct ClipCase {
    int32_t X;
    int32_t Width;
    bool Draw;
    int32_t Left, Right, DestX;
};

TEST(ClipSprite, Table) {
    const ClipCase cases[] = {
        {0, 800, true, 0, 799, 0},   // the sea: 799 columns, never column 799
        {770, 30, true, 0, 29, 770}, // reaches 800: cut to 29 columns
        {769, 30, true, 0, 30, 769}, // ends exactly at 798
        {799, 30, true, 0, 0, 799},  // an empty rectangle, left to the display to refuse
        {800, 30, false, 0, 0, 0},   {INT_MAX, 30, false, 0, 0, 0},
        {-10, 30, true, 10, 30, 0}, // 20 columns from the left edge
        {-25, 30, true, 25, 30, 0}, // five columns: the fewest drawn
        {-26, 30, false, 0, 0, 0},  // four columns: nothing
        {-10, 19, true, 10, 19, 0},  {-14, 19, true, 14, 19, 0},
        {-15, 19, false, 0, 0, 0},   {INT_MIN, 30, false, 0, 0, 0},
    };
    for (const ClipCase& c : cases) {
        const TSpriteClip clip = ClipSprite(2, 11, c.X, c.Width, 11);
        ASSERT_EQ(clip.Draw, c.Draw) << "x " << c.X;
        if (!c.Draw) continue;
        EXPECT_EQ(clip.Source.left, c.Left) << "x " << c.X;
        EXPECT_EQ(clip.Source.right, c.Right) << "x " << c.X;
        EXPECT_EQ(clip.X, c.DestX) << "x " << c.X;
        EXPECT_EQ(clip.Source.top, 22);
        EXPECT_EQ(clip.Source.bottom, 33);
    }
}

TEST(ClipSprite, FramesAreRowsOfTheStripWithoutCutting) {
    EXPECT_EQ(ClipSprite(31, 166, 0, 800, 166).Source.top, 5146);
    EXPECT_EQ(ClipSprite(31, 166, 0, 800, 166).Source.bottom, 5312);
    EXPECT_EQ(ClipSprite(-1, 11, 100, 30, 11).Source.top, -11);
    EXPECT_EQ(ClipSprite(-1, 11, 100, 30, 11).Source.bottom, 0);
    // A product beyond 32 bits wraps as the platform's would; the display refuses it.
    EXPECT_EQ(ClipSprite(0x10000, 0x10000, 100, 30, 11).Source.top, 0);
}

// On the software display: a 3-frame strip of 10-row frames whose pixels name their
// column and row, copied onto a back buffer filled with a sentinel.
class SpriteOnPixels : public testing::Test {
protected:
    static constexpr uint32_t Sentinel = 0xFEFEFE;
    static constexpr int32_t Top = 50;

    static Fixtures::TRgb StripPixel(int32_t x, int32_t y) {
        return Fixtures::TRgb{uint8_t(x & 0xFF), uint8_t(x >> 8), uint8_t(100 + y)};
    }

    void SetUp() override {
        ASSERT_TRUE(Rig.Saver.InitDisplay());
        TPicture wide, narrow;
        DisplayFixtures::SetBitmap(wide, 800, 30, StripPixel);
        DisplayFixtures::SetBitmap(narrow, 30, 30, StripPixel);
        ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Sea, wide));
        ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Gull, narrow));
        FillAll(Rig.Saver.BackBuffer(), Sentinel);
        Rig.Display.ResetCalls();
    }

    // Checks the back buffer's rows Top..Top+9 against a copy of source columns
    // [left, right) of frame `frame` landing at destX (nothing when left == right).
    void ExpectRows(int32_t frame, int32_t left, int32_t right, int32_t destX) {
        DDSURFACEDESC desc = LockedDesc();
        ASSERT_EQ(Rig.Saver.BackBuffer()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const uint8_t* p =
                    static_cast<uint8_t*>(desc.lpSurface) + ptrdiff_t(y) * desc.lPitch + x * 3;
                const uint32_t value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                const bool drawn =
                    y >= Top && y < Top + 10 && x >= destX && x < destX + (right - left);
                const uint32_t expected =
                    drawn
                        ? DisplayFixtures::Value(StripPixel(left + x - destX, frame * 10 + y - Top))
                        : Sentinel;
                if (value != expected) {
                    Rig.Saver.BackBuffer()->Unlock(nullptr);
                    FAIL() << "pixel " << x << ", " << y << " is " << std::hex << value << " not "
                           << expected;
                }
            }
        Rig.Saver.BackBuffer()->Unlock(nullptr);
    }

    TDisplayRig Rig;
};

TEST_F(SpriteOnPixels, SeaWidthStripLeavesColumn799) {
    Rig.Saver.BlitSprite(1, 10, Rig.Saver.SeaSurface(), 0, 0, Top, 800, 10);
    ExpectRows(1, 0, 799, 0);
    EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), 799, Top), Sentinel);
}

TEST_F(SpriteOnPixels, CutBeforeColumn799) {
    Rig.Saver.BlitSprite(2, 10, Rig.Saver.GullSurface(), 0, 770, Top, 30, 10);
    ExpectRows(2, 0, 29, 770);
}

TEST_F(SpriteOnPixels, CutAtTheLeftEdge) {
    Rig.Saver.BlitSprite(0, 10, Rig.Saver.GullSurface(), 0, -10, Top, 30, 10);
    ExpectRows(0, 10, 30, 0);
}

TEST_F(SpriteOnPixels, FiveColumnsAtTheLeftEdge) {
    Rig.Saver.BlitSprite(0, 10, Rig.Saver.GullSurface(), 0, -25, Top, 30, 10);
    ExpectRows(0, 25, 30, 0);
}

struct NothingCase {
    const char* Name;
    int32_t Frame, X;
    int Attempts; // BltFast calls: a refused rectangle is tried once, never again
};

class SpriteNotDrawn : public SpriteOnPixels, public testing::WithParamInterface<NothingCase> {};

TEST_P(SpriteNotDrawn, LeavesTheBackBufferAlone) {
    const NothingCase& c = GetParam();
    Rig.Saver.BlitSprite(c.Frame, 10, Rig.Saver.GullSurface(), 0, c.X, Top, 30, 10);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), c.Attempts) << c.Name;
    EXPECT_EQ(Rig.Display.Calls("Restore"), 0);
    ExpectRows(0, 0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteNotDrawn,
    testing::Values(NothingCase{"at799", 0, 799, 1}, NothingCase{"at800", 0, 800, 0},
                    NothingCase{"fourColumns", 0, -26, 0}, NothingCase{"negativeFrame", -1, 100, 1},
                    NothingCase{"frameBelowTheStrip", 3, 100, 1}),
    [](const testing::TestParamInfo<NothingCase>& param) { return std::string(param.param.Name); });

TEST_F(SpriteOnPixels, NoSpriteEverWritesColumn799) {
    for (int32_t x = 700; x <= 805; ++x)
        Rig.Saver.BlitSprite(x % 3, 10, Rig.Saver.GullSurface(), 1, x, Top, 30, 10);
    Rig.Saver.BlitSprite(0, 10, Rig.Saver.SeaSurface(), 0, 0, Top, 800, 10);
    for (int32_t y = 0; y < 600; ++y)
        ASSERT_EQ(Pixel(Rig.Saver.BackBuffer(), 799, y), Sentinel) << y;
}

} // namespace
