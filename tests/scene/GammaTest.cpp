// The gamma pulse's level walk, its ramp and the driver probe.

#include "scene/Gamma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Walks from the full level, going down first. StepGammaLevel changes both level and step in
// place, so the same two variables must be passed again on each call. Levels are recorded after
// the step, so entry 0 is 255 and not the starting 256.
std::vector<int32_t> Levels(int32_t lower, int steps) {
    int32_t level = FullGammaLevel;
    int32_t step = -1;
    std::vector<int32_t> levels;
    for (int i = 0; i < steps; ++i) {
        StepGammaLevel(level, step, lower);
        levels.push_back(level);
    }
    return levels;
}

TEST(GammaLevel, DefaultLowerGoesDownTo49AndBackIn414Steps) {
    std::vector<int32_t> expected;
    // With a lower level of 50 the walk turns at 49, one below it. 255 down to 49 is 207 levels
    // and 50 up to 256 is another 207, which makes the 414. Neither end is shown twice.
    for (int32_t level = 255; level >= 49; --level) expected.push_back(level);
    for (int32_t level = 50; level <= 256; ++level) expected.push_back(level);
    ASSERT_EQ(expected.size(), 414u);
    const std::vector<int32_t> levels = Levels(50, 3 * 414);
    for (size_t i = 0; i < levels.size(); ++i) {
        ASSERT_EQ(levels[i], expected[i % 414]) << "step " << i;
    }
}

TEST(GammaLevel, PeriodIsTwiceTheSpan) {
    for (int32_t lower : {1, 50, 128, 200, 255}) {
        // The walk covers 257 - lower steps each way: 414 in all for 50, 512 for 1 and only 4 for
        // 255. The last step of a period is back at 256.
        const int period = 2 * (257 - lower);
        const std::vector<int32_t> levels = Levels(lower, 2 * period);
        EXPECT_EQ(levels[size_t(period - 1)], 256) << lower;
        for (int i = 0; i < period; ++i) ASSERT_EQ(levels[size_t(i)], levels[size_t(i + period)]);
        EXPECT_EQ(*std::min_element(levels.begin(), levels.end()), lower - 1);
    }
}

// The first step down is already below such a lower level, so the direction turns at once and the
// walk swings between 255 and 256.
TEST(GammaLevel, LowerAtOrAboveFullAlternates) {
    for (int32_t lower : {256, 300}) {
        const std::vector<int32_t> levels = Levels(lower, 6);
        EXPECT_EQ(levels, (std::vector<int32_t>{255, 256, 255, 256, 255, 256})) << lower;
    }
}

TEST(GammaLevel, LowerOneReachesZeroAndTurns) {
    const std::vector<int32_t> levels = Levels(1, 258);
    EXPECT_EQ(levels[254], 1);
    EXPECT_EQ(levels[255], 0);
    EXPECT_EQ(levels[256], 1);
    EXPECT_EQ(levels[257], 2);
}

TEST(GammaLevel, LowerZeroGoesBelowZeroOnce) {
    // Entry 256 is the 257th step, and 256 - 257 is -1. The level is signed so that it can hold
    // this one step below zero.
    const std::vector<int32_t> levels = Levels(0, 259);
    EXPECT_EQ(levels[256], -1);
    EXPECT_EQ(levels[257], 0);
}

TEST(GammaRamp, StraightLinePerLevel) {
    for (int32_t level : {0, 1, 49, 255, 256}) {
        DDGAMMARAMP ramp;
        BuildGammaRamp(level, ramp);
        for (int i = 0; i < 256; ++i) {
            // The largest product, 255 * 256 = 65280, still fits the 16 bits of a WORD, so no
            // level in this list wraps.
            const WORD expected = WORD(i * level);
            ASSERT_EQ(ramp.red[i], expected) << level << " " << i;
            ASSERT_EQ(ramp.green[i], expected);
            ASSERT_EQ(ramp.blue[i], expected);
        }
    }
    DDGAMMARAMP full;
    BuildGammaRamp(256, full);
    EXPECT_EQ(full.red[1], 256);
    EXPECT_EQ(full.red[255], 65280);
}

TEST(GammaRamp, NegativeLevelIsBlackNotWrapped) {
    for (int32_t level : {-1, -2, -300}) {
        DDGAMMARAMP ramp;
        // Filled with a nonzero pattern first, so an entry that BuildGammaRamp left unwritten
        // would not pass for black.
        for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = 0xABCD;
        BuildGammaRamp(level, ramp);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(ramp.red[i], 0) << level << " " << i;
            ASSERT_EQ(ramp.green[i], 0);
            ASSERT_EQ(ramp.blue[i], 0);
        }
    }
}

// Answers GetCaps as told and records what it was given.
class TCapsDirectDraw : public IDirectDraw {
public:
    DWORD Caps2 = 0;
    HRESULT Result = DD_OK;
    bool FillOnFailure = false;
    DWORD SeenSize = 0;
    // Starts as a non-null marker, so a null found here later proves that the probe passed null
    // itself.
    const DDCAPS* SeenEmulation = reinterpret_cast<const DDCAPS*>(1);
    int Calls = 0;

    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DD_OK; }
    HRESULT SetDisplayMode(DWORD, DWORD, DWORD) override { return DD_OK; }
    HRESULT CreateSurface(DDSURFACEDESC*, IDirectDrawSurface**, IUnknown*) override {
        return DDERR_GENERIC;
    }
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) override {
        ++Calls;
        SeenSize = driver->dwSize;
        SeenEmulation = emulation;
        // The capability bits are written only on success; after a failure the caller's structure
        // stays as it was passed in.
        if (Result == DD_OK) driver->dwCaps2 = Caps2;
        return Result;
    }
};

TEST(GammaProbe, ReadsThePrimaryGammaFlag) {
    TCapsDirectDraw supported;
    supported.Caps2 = DDCAPS2_PRIMARYGAMMA | 0x1;
    EXPECT_TRUE(ProbeGammaSupport(&supported));
    // The caller has to fill in dwSize before GetCaps, so the fake notes the value it finds on
    // entry.
    EXPECT_EQ(supported.SeenSize, 380u);
    EXPECT_EQ(supported.SeenEmulation, nullptr);

    TCapsDirectDraw other;
    // Every bit but the gamma one is set, so a probe that merely tested for nonzero capabilities
    // would fail.
    other.Caps2 = ~DDCAPS2_PRIMARYGAMMA;
    EXPECT_FALSE(ProbeGammaSupport(&other));

    TCapsDirectDraw failing;
    failing.Caps2 = DDCAPS2_PRIMARYGAMMA;
    failing.Result = DDERR_GENERIC;
    EXPECT_FALSE(ProbeGammaSupport(&failing));
    // A failed query is not tried again.
    EXPECT_EQ(failing.Calls, 1);

    EXPECT_FALSE(ProbeGammaSupport(nullptr));
}

} // namespace
