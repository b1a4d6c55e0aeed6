// Scaling a frame onto a window: a redraw of only what a changed band reaches must leave the
// window exactly as a whole redraw of the new frame would, at every scale and filter.

#include "ddraw/pixels/FrameScale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Pixels are three bytes each, blue first. View() only borrows the buffer, so the source must
// outlive the view and Pixels must not be resized meanwhile.
struct TSource {
    int32_t Width, Height, Pitch;
    std::vector<uint8_t> Pixels;
    TFrameView View() const { return {Pixels.data(), Width, Height, Pitch}; }
};

TSource RandomSource(int32_t width, int32_t height, unsigned seed, int32_t padding = 1) {
    TSource source{width, height, width * 3 + padding, {}};
    source.Pixels.resize(size_t(source.Pitch) * size_t(height));
    std::mt19937 random(seed);
    for (uint8_t& byte : source.Pixels) byte = uint8_t(random());
    return source;
}

// Changed is in source pixels with Right and Bottom exclusive: {300, 100, 330, 111} is 30 by 11
// pixels.
struct ScaleCase {
    const char* Name;
    int32_t SourceWidth, SourceHeight, Width, Height;
    bool Nearest;
    TChangedBand Changed;
};

class ScaledBands : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledBands, RedrawingTheReachOfABandEqualsARedrawOfTheWhole) {
    const ScaleCase& c = GetParam();
    const TSource before = RandomSource(c.SourceWidth, c.SourceHeight, 1);
    // Copying first keeps everything outside the band identical, which is what entitles the second
    // draw to touch only the band's reach.
    TSource after = before;
    std::mt19937 random(2);
    for (int32_t y = c.Changed.Top; y < c.Changed.Bottom; ++y)
        for (int32_t x = c.Changed.Left; x < c.Changed.Right; ++x)
            for (int i = 0; i < 3; ++i)
                after.Pixels[size_t(y) * size_t(after.Pitch) + size_t(x) * 3 + size_t(i)] =
                    uint8_t(random());

    TFrameScaler scaler;
    scaler.Prepare(c.SourceWidth, c.SourceHeight, c.Width, c.Height, c.Nearest);
    // Eight bytes follow each window row. They take part in the comparison of the two buffers, so
    // a stray write there by the partial redraw alone would show.
    const int32_t pitch = c.Width * 4 + 8;
    const TChangedBand all{0, 0, c.SourceWidth, c.SourceHeight};
    std::vector<uint8_t> window(size_t(pitch) * size_t(c.Height), 0);
    // This draw also lays the old picture down. Pixels the next draw skips keep it, so a reach
    // computed too small leaves old colours that differ from the whole redraw.
    EXPECT_EQ(scaler.Draw(before.View(), all, window.data(), pitch, nullptr),
              (TChangedBand{0, 0, c.Width, c.Height}));
    // The rectangle is in window pixels. Its area is checked with a strict less-than, so a case
    // whose band covers the whole frame would fail.
    const TChangedBand written =
        scaler.Draw(after.View(), c.Changed, window.data(), pitch, nullptr);
    std::vector<uint8_t> whole(window.size(), 0);
    scaler.Draw(after.View(), all, whole.data(), pitch, nullptr);
    EXPECT_EQ(window, whole);
    // And it wrote no more than it had to: the written rectangle is the band's reach.
    EXPECT_LT(int64_t(written.Right - written.Left) * (written.Bottom - written.Top),
              int64_t(c.Width) * c.Height);
}

// Names become part of the test names, so they must be unique and use only letters, digits and
// underscores: 1_8x stands for 1440 / 800 = 1.8.
INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledBands,
    testing::Values(
        ScaleCase{"linear_1_8x_sea_band", 800, 600, 1440, 1080, false, {0, 381, 800, 547}},
        ScaleCase{"linear_1_33x_gull", 800, 600, 1067, 800, false, {300, 100, 330, 111}},
        ScaleCase{"linear_shrink_corner", 800, 600, 333, 250, false, {790, 590, 800, 600}},
        ScaleCase{"linear_first_pixel", 80, 60, 150, 113, false, {0, 0, 1, 1}},
        ScaleCase{"nearest_2x_clock", 800, 600, 1600, 1200, true, {700, 570, 790, 590}},
        ScaleCase{"nearest_3x_last_pixel", 40, 30, 120, 90, true, {39, 29, 40, 30}},
        ScaleCase{"nearest_2_4x", 100, 75, 240, 180, true, {10, 10, 20, 12}}),
    [](const testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.Name); });

TEST(FrameScaler, OneToOneIsTheFrameAndTheCornersStayExact) {
    const TSource source = RandomSource(9, 7, 3);
    TFrameScaler scaler;
    std::vector<uint32_t> out(9 * 7);
    scaler.Prepare(9, 7, 9, 7, false);
    scaler.Draw(source.View(), {0, 0, 9, 7}, reinterpret_cast<uint8_t*>(out.data()), 9 * 4,
                nullptr);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t* p =
                source.Pixels.data() + size_t(y) * size_t(source.Pitch) + size_t(x) * 3;
            ASSERT_EQ(out[size_t(y * 9 + x)],
                      0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    // Enlarged linearly, the first and last pixels of the picture keep their colours.
    std::vector<uint32_t> big(20 * 15);
    scaler.Prepare(9, 7, 20, 15, false);
    scaler.Draw(source.View(), {0, 0, 9, 7}, reinterpret_cast<uint8_t*>(big.data()), 20 * 4,
                nullptr);
    EXPECT_EQ(big.front(), out.front());
    EXPECT_EQ(big.back(), out.back());
}

TEST(FrameScaler, LinearBlendsNeighboursAndTheLookupMapsTheResult) {
    // Black then white: enlarged 4x, the columns in between step up evenly.
    TSource source{2, 1, 6, {0, 0, 0, 255, 255, 255}};
    TFrameScaler scaler;
    scaler.Prepare(2, 1, 8, 1, false);
    std::vector<uint32_t> out(8);
    scaler.Draw(source.View(), {0, 0, 2, 1}, reinterpret_cast<uint8_t*>(out.data()), 32, nullptr);
    for (size_t x = 1; x < out.size(); ++x) EXPECT_GE(out[x] & 0xFF, out[x - 1] & 0xFF) << x;
    EXPECT_EQ(out.front(), 0xFF000000u); // the top byte opaque
    EXPECT_EQ(out.back(), 0xFFFFFFFFu);
    EXPECT_GT(out[4] & 0xFF, 0x40u);
    EXPECT_LT(out[4] & 0xFF, 0xC0u);

    PixelConvert::TLookup halve{};
    for (size_t i = 0; i < 256; ++i) halve[0][i] = halve[1][i] = halve[2][i] = uint8_t(i / 2);
    scaler.Draw(source.View(), {0, 0, 2, 1}, reinterpret_cast<uint8_t*>(out.data()), 32, &halve);
    EXPECT_EQ(out.back(), 0xFF7F7F7Fu);
}

// The vector row loops against the portable ones, bit for bit: whole pictures and bands that
// start and end off the loops' strides and groups of columns, enlarged (by shuffles of
// grouped columns, by gathers near the row's end) and shrunk, both filters, with and without
// the ramp's lookup. The source rows are packed with no padding, so a loop that reads past
// the last pixel of the picture shows under the address sanitizer.
struct KernelCase {
    const char* Name;
    int32_t SourceWidth, SourceHeight, Width, Height;
    bool Nearest;
    TChangedBand Changed;
};

void PrintTo(const KernelCase& c, std::ostream* out) { *out << c.Name; }

class ScaleKernels
    : public testing::TestWithParam<std::tuple<KernelCase, const ScaleRows::TKernels*, bool>> {};

TEST_P(ScaleKernels, GiveThePortableLoopsWordsBitForBit) {
    const auto& [c, kernels, withLookup] = GetParam();
    const TSource before = RandomSource(c.SourceWidth, c.SourceHeight, 5, 0);
    TSource after = RandomSource(c.SourceWidth, c.SourceHeight, 6, 0);
    PixelConvert::TLookup lookup{};
    for (size_t i = 0; i < 256; ++i) {
        lookup[0][i] = uint8_t(255 - i);
        lookup[1][i] = uint8_t(i * 7);
        lookup[2][i] = uint8_t(i / 3);
    }
    const PixelConvert::TLookup* ramp = withLookup ? &lookup : nullptr;
    const int32_t pitch = c.Width * 4 + 12;
    const TChangedBand all{0, 0, c.SourceWidth, c.SourceHeight};
    auto run = [&](const ScaleRows::TKernels& used) {
        TFrameScaler scaler(used);
        scaler.Prepare(c.SourceWidth, c.SourceHeight, c.Width, c.Height, c.Nearest);
        // Words past each row's end keep their mark: no loop writes beyond its columns.
        std::vector<uint32_t> window(size_t(pitch / 4) * size_t(c.Height), 0x12345678u);
        auto* bytes = reinterpret_cast<uint8_t*>(window.data());
        scaler.Draw(before.View(), all, bytes, pitch, ramp);
        scaler.Draw(after.View(), c.Changed, bytes, pitch, ramp);
        return window;
    };
    const std::vector<uint32_t> expected = run(ScaleRows::Scalar());
    const std::vector<uint32_t> got = run(*kernels);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << kernels->Name << " at x " << i % size_t(pitch / 4)
                                       << ", y " << i / size_t(pitch / 4);
    // And the words are opaque XRGB (the portable loops, compared with themselves, still run
    // this check), marks past the rows aside.
    for (int32_t y = 0; y < c.Height; ++y)
        for (int32_t x = 0; x < c.Width; ++x)
            ASSERT_EQ(got[size_t(y) * size_t(pitch / 4) + size_t(x)] >> 24, 0xFFu) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaleKernels,
    testing::Combine(
        testing::Values(
            KernelCase{"linear_letterbox_1080p", 800, 600, 1440, 1080, false, {0, 381, 800, 547}},
            KernelCase{"linear_fill_1080p", 800, 450, 1920, 1080, false, {301, 100, 333, 111}},
            KernelCase{"nearest_letterbox_4k", 800, 600, 2880, 2160, true, {5, 570, 797, 599}},
            KernelCase{
                "linear_letterbox_1280x800", 800, 600, 1067, 800, false, {299, 99, 331, 113}},
            KernelCase{"nearest_letterbox_1280x800", 800, 600, 1067, 800, true, {798, 0, 800, 600}},
            KernelCase{"linear_odd_sizes", 13, 7, 37, 19, false, {3, 2, 11, 5}},
            KernelCase{"nearest_odd_sizes", 13, 7, 29, 17, true, {1, 0, 13, 7}},
            KernelCase{"linear_narrower_than_a_stride", 3, 2, 7, 5, false, {2, 1, 3, 2}},
            KernelCase{"nearest_narrower_than_a_stride", 3, 2, 7, 5, true, {0, 0, 1, 1}},
            KernelCase{"linear_one_pixel", 1, 1, 5, 3, false, {0, 0, 1, 1}},
            KernelCase{"linear_shrink_odd", 801, 601, 333, 250, false, {790, 0, 801, 601}},
            KernelCase{"nearest_shrink_odd", 801, 601, 333, 250, true, {0, 590, 17, 601}},
            KernelCase{"linear_one_to_one_odd", 9, 7, 9, 7, false, {8, 6, 9, 7}}),
        testing::ValuesIn(ScaleRows::Available()), testing::Bool()),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).Name) + "_" + std::get<1>(param.param)->Name +
               (std::get<2>(param.param) ? "_ramp" : "_plain");
    });

} // namespace
