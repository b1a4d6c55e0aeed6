// The two seagull strips: layout, transparent colour, the mirrored groups and
// the order of the wing beat.
#include "tests/art/AssetFiles.h"

#include <gtest/gtest.h>
#include <map>

namespace arttest {
namespace {

// Five groups of eight phases, stacked from top to bottom: frame = group * kPhases + phase.
constexpr int kFrames = 40;
constexpr int kPhases = 8;

struct StripCase {
    const char* path;
    int width, frameHeight;
    // The colour that stands for transparent; it must match the file exactly, since Bird compares
    // without tolerance.
    Rgb key;
    // A floor for the bird's pixels in each frame, lower for the small strip.
    int minimumBirdPixels;
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.path; }

class GullStrip : public testing::TestWithParam<StripCase> {
public:
    const BmpInfo& Info() {
        // Shared by all tests of the suite, so each strip is decoded once however many tests use
        // it. Adding the second path leaves references to the first valid, because map entries
        // don't move.
        static std::map<std::string, BmpInfo> cache;
        auto [it, added] = cache.try_emplace(GetParam().path);
        if (added) it->second = DecodeBmpFile(ReadAsset(GetParam().path));
        return it->second;
    }

protected:
    const Rgb& Pixel(int frame, int x, int y) {
        return Info().picture.At(x, frame * GetParam().frameHeight + y);
    }
    bool Bird(int frame, int x, int y) { return !(Pixel(frame, x, y) == GetParam().key); }
};

TEST_P(GullStrip, IsAnUncompressedBottomUp24BitStripOfFortyFrames) {
    const Bytes file = ReadAsset(GetParam().path);
    EXPECT_EQ(Tag(file, 0).substr(0, 2), "BM");
    // The size field of the information header that follows the 14-byte file header; 40 is the
    // plain BITMAPINFOHEADER.
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Info().bitsPerPixel, 24);
    EXPECT_EQ(Info().compression, 0u);
    EXPECT_EQ(Info().width, GetParam().width);
    EXPECT_EQ(Info().height, GetParam().frameHeight * kFrames); // positive: bottom-up
}

// Ties the table's key to the file itself. The other pixel tests rest on that key to tell bird
// from background.
TEST_P(GullStrip, KeyColourIsTheTopLeftPixel) {
    EXPECT_EQ(Info().picture.At(0, 0), GetParam().key);
}

TEST_P(GullStrip, EveryFrameHoldsABird) {
    for (int f = 0; f < kFrames; ++f) {
        int count = 0;
        for (int y = 0; y < GetParam().frameHeight; ++y)
            for (int x = 0; x < GetParam().width; ++x) count += Bird(f, x, y);
        EXPECT_GE(count, GetParam().minimumBirdPixels) << "frame " << f;
    }
}

// The key is one exact colour: a bird pixel equal or close to it would turn
// into a hole or a coloured fringe.
TEST_P(GullStrip, KeyColourAppearsNowhereInsideABird) {
    const Rgb key = GetParam().key;
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < GetParam().frameHeight; ++y)
            for (int x = 0; x < GetParam().width; ++x) {
                if (!Bird(f, x, y)) {
                    // A hole is a key pixel with bird on all four sides. Pixels at the frame's
                    // edge are ruled out first, which also keeps the neighbour lookups inside the
                    // frame.
                    const bool enclosed = x > 0 && y > 0 && x + 1 < GetParam().width &&
                                          y + 1 < GetParam().frameHeight && Bird(f, x - 1, y) &&
                                          Bird(f, x + 1, y) && Bird(f, x, y - 1) &&
                                          Bird(f, x, y + 1);
                    EXPECT_FALSE(enclosed) << "hole in frame " << f << " at " << x << "," << y;
                    continue;
                }
                const Rgb& p = Pixel(f, x, y);
                // The three channel differences are added up. Against the key 45, 13, 255 a pixel
                // of 100, 60, 220 is 55 + 47 + 35 = 137 away and passes.
                const int distance =
                    std::abs(p.r - key.r) + std::abs(p.g - key.g) + std::abs(p.b - key.b);
                EXPECT_GT(distance, 120)
                    << "key-like pixel in frame " << f << " at " << x << "," << y;
            }
}

TEST_P(GullStrip, RightwardGroupsMirrorTheLeftwardOnesPhaseByPhase) {
    const int w = GetParam().width;
    // Group 3 mirrors 1 and group 4 mirrors 0; group 2 has no partner. At width 30, column 0 of
    // frame 24 is compared with column 29 of frame 8.
    for (const auto& [right, left] : {std::pair{3, 1}, std::pair{4, 0}})
        for (int phase = 0; phase < kPhases; ++phase)
            for (int y = 0; y < GetParam().frameHeight; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(Pixel(right * kPhases + phase, x, y),
                              Pixel(left * kPhases + phase, w - 1 - x, y))
                        << "group " << right << " phase " << phase;
}

// Mean row of the bird's pixels, which the wings pull up or down.
double MeanRow(GullStrip& test, int frame, const StripCase& c) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < c.frameHeight; ++y)
        for (int x = 0; x < c.width; ++x)
            if (!(test.Info().picture.At(x, frame * c.frameHeight + y) == c.key)) {
                sum += y;
                ++count;
            }
    // Row 0 is at the top, so a smaller mean is a higher bird. The frame must contain at least one
    // bird pixel, or this divides by zero.
    return sum / count;
}

TEST_P(GullStrip, WingsAreUpAtPhasesZeroAndSevenAndDownAtThreeAndFour) {
    for (int group = 0; group < 5; ++group) {
        const int base = group * kPhases;
        // The lower of the two raised frames is set against the higher of the two lowered ones, so
        // passing means both raised frames lie above both lowered ones.
        const double up =
            std::max(MeanRow(*this, base, GetParam()), MeanRow(*this, base + 7, GetParam()));
        const double down =
            std::min(MeanRow(*this, base + 3, GetParam()), MeanRow(*this, base + 4, GetParam()));
        EXPECT_LT(up, down) << "group " << group;
    }
}

TEST_P(GullStrip, ConsecutivePhasesDiffer) {
    for (int f = 0; f < kFrames; ++f) {
        // The next phase within the same group, wrapping at its end: frame 14 leads to 15, and 15
        // goes back to 8, not on to 16. The closing step of the beat is thus checked too.
        const int next = (f / kPhases) * kPhases + (f % kPhases + 1) % kPhases;
        int changed = 0;
        for (int y = 0; y < GetParam().frameHeight; ++y)
            for (int x = 0; x < GetParam().width; ++x)
                changed += !(Pixel(f, x, y) == Pixel(next, x, y));
        // At least three pixels must change, so a repeated frame, which would make the wing beat
        // stall, fails.
        EXPECT_GT(changed, 2) << "frame " << f << " to " << next;
    }
}

// Sizes are those of one frame: 40 frames make the full strips 30 x 440 and 19 x 280 pixels.
INSTANTIATE_TEST_SUITE_P(Strips, GullStrip,
                         testing::Values(StripCase{"scene/bird.bmp", 30, 11, {45, 13, 255}, 24},
                                         StripCase{
                                             "scene/birdsmall.bmp", 19, 7, {39, 255, 10}, 10}));

} // namespace
} // namespace arttest
