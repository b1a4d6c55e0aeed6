// The packing of 0x00RRGGBB into the pixels of a TrueColor visual of any channel widths: full
// white stays full at 10 bits a channel, each channel lands in its own mask only, and masks
// that are no single run of bits are refused.

#include "x11/XImageTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TPackCase {
    const char* Name;
    unsigned long Red, Green, Blue;
    uint32_t Colour;   // 0x00RRGGBB
    uint32_t Expected; // the pixel
};

class ChannelPackingTest : public testing::TestWithParam<TPackCase> {};

TEST_P(ChannelPackingTest, EachChannelFillsItsMask) {
    const TPackCase& c = GetParam();
    TChannelPacking packing;
    ASSERT_TRUE(packing.Describe(c.Red, c.Green, c.Blue));
    EXPECT_EQ(packing.Pack(c.Colour), c.Expected);
    uint32_t row[2] = {};
    const uint32_t colours[2] = {0, c.Colour};
    packing.PackRow(colours, row, 2);
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(row[1], c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Visuals, ChannelPackingTest,
    testing::Values(
        // Depth 30: the top bits repeat below, so 0xFF is 0x3FF and 0x80 is 0x202.
        TPackCase{"ten_bits_white", 0x3FF00000, 0xFFC00, 0x3FF, 0xFFFFFF, 0x3FFFFFFF},
        TPackCase{"ten_bits_channels", 0x3FF00000, 0xFFC00, 0x3FF, 0x800001,
                  (0x202u << 20) | 0x000u << 10 | 0x004u},
        TPackCase{"ten_bits_blue_first", 0x3FF, 0xFFC00, 0x3FF00000, 0x0000FF, 0x3FF00000},
        TPackCase{"eight_bits", 0xFF0000, 0xFF00, 0xFF, 0x123456, 0x123456},
        TPackCase{"five_six_five", 0xF800, 0x07E0, 0x001F, 0xFFFFFF, 0xFFFF},
        TPackCase{"five_six_five_cut", 0xF800, 0x07E0, 0x001F, 0x0F0F0F, 0x0861}),
    [](const testing::TestParamInfo<TPackCase>& row) { return std::string(row.param.Name); });

TEST(ChannelPackingMasksTest, MasksOfNoSingleRunAreRefused) {
    TChannelPacking packing;
    EXPECT_FALSE(packing.Describe(0, 0xFF00, 0xFF));
    EXPECT_FALSE(packing.Describe(0xF0F000, 0xFF00, 0xFF));
    EXPECT_FALSE(packing.Describe(0xFF0000, 0xFF00, 0x1FFFFFFFFul));
    EXPECT_TRUE(packing.Describe(0xFF0000, 0xFF00, 0xFF));
}

} // namespace
