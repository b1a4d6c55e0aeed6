/*
 * Checks that ColorToRGB leaves a plain colour as it is and resolves a system colour, told by its
 * set top bit, through its low byte to an RGB value.
 */
#include "vcl/core/Colors.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorToRGBTest, PlainColoursPassUnchanged) {
    EXPECT_EQ(ColorToRGB(clBlack), 0x000000u);
    EXPECT_EQ(ColorToRGB(33023), 0x0080FFu); // the clock's default orange
    EXPECT_EQ(ColorToRGB(clWhite), 0xFFFFFFu);
    // The top bit is clear here, so even a non-zero high byte comes back untouched.
    EXPECT_EQ(ColorToRGB(0x7F123456), 0x7F123456u);
}

TEST(ColorToRGBTest, SystemColoursResolveByLowByte) {
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
    EXPECT_EQ(ColorToRGB(clHighlightText), RGB(255, 255, 255));
    const COLORREF highlight = ColorToRGB(clHighlight);
    EXPECT_GT(GetBValue(highlight), GetRValue(highlight));
    EXPECT_GT(GetBValue(highlight), GetGValue(highlight));
    // Only the low byte names the colour.
    EXPECT_EQ(ColorToRGB(TColor(0x80FF000Fu)), ColorToRGB(clBtnFace));
}

TEST(ColorToRGBTest, EverySystemColourIsPlainAndUnknownIndexesAreBlack) {
    for (int index = 0; index < SystemColorCount; ++index) {
        EXPECT_EQ(ColorToRGB(SystemColor(uint8_t(index))) >> 24, 0u) << index;
    }
    EXPECT_EQ(ColorToRGB(SystemColor(31)), 0u);
    EXPECT_EQ(ColorToRGB(SystemColor(255)), 0u);
    // As 32 bits -1 is 0xFFFFFFFF: top bit set and low byte 255, an unknown index, so black.
    EXPECT_EQ(ColorToRGB(-1), 0u);
}

} // namespace
