// The changed parts of a frame against the frame before it.

#include "ddraw/pixels/FrameChanges.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A row has 60 bytes of pixels and 4 of padding, so the pitch is 64.
constexpr int32_t Width = 20, Height = 10, Pitch = Width * 3 + 4; // rows with padding

struct TFrame {
    std::vector<uint8_t> Pixels = std::vector<uint8_t>(size_t(Pitch) * Height, 0x40);
    TFrameView View() const { return {Pixels.data(), Width, Height, Pitch}; }
    // Channels are stored blue, green, red. Set(5, 3, v) writes byte 3 * 64 + 5 * 3 + 0 = 207.
    void Set(int32_t x, int32_t y, uint8_t value, int channel = 0) {
        Pixels[size_t(y) * Pitch + size_t(x) * 3 + size_t(channel)] = value;
    }
};

struct ChangeCase {
    const char* Name;
    std::vector<std::array<int32_t, 3>> Changes; // x, y, channel
    // Each band is left, top, right, bottom, with right and bottom one past the last changed
    // pixel: a change at (5, 3) alone gives {5, 3, 6, 4}.
    std::vector<TChangedBand> Expected;
};

class FrameChangesTable : public testing::TestWithParam<ChangeCase> {};

TEST_P(FrameChangesTable, FindsTheBandsAndKeepsTheNewFrame) {
    TFrame frame;
    TFrameChanges changes;
    ASSERT_EQ(changes.Update(frame.View()), (std::vector<TChangedBand>{{0, 0, Width, Height}}))
        << "the first frame is all new";
    // The same buffer is edited in place, so the change can be found only if Update kept a copy of
    // the earlier pixels rather than the view it was given.
    for (const auto& change : GetParam().Changes) frame.Set(change[0], change[1], 0x99, change[2]);
    EXPECT_EQ(changes.Update(frame.View()), GetParam().Expected);
    EXPECT_TRUE(changes.Update(frame.View()).empty()) << "the same frame again changes nothing";
}

// In the merging case rows 4, 5 and 6 change at x = 2, 9 and 4, which gives one band from 2 to 10
// and rows 4 to 7. Two changes in one row also share a band, however far apart: x = 2 and 15 give
// 2 to 16. An unchanged row between changes starts a new band.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameChangesTable,
    testing::Values(ChangeCase{"nothing", {}, {}},
                    ChangeCase{"one_blue_byte", {{5, 3, 0}}, {{5, 3, 6, 4}}},
                    ChangeCase{"one_red_byte_at_the_last_pixel", {{19, 9, 2}}, {{19, 9, 20, 10}}},
                    ChangeCase{"first_pixel_green", {{0, 0, 1}}, {{0, 0, 1, 1}}},
                    ChangeCase{"adjacent_rows_merge_to_their_widest",
                               {{2, 4, 0}, {9, 5, 2}, {4, 6, 1}},
                               {{2, 4, 10, 7}}},
                    ChangeCase{"rows_apart_stay_apart",
                               {{2, 1, 0}, {15, 1, 0}, {7, 8, 0}},
                               {{2, 1, 16, 2}, {7, 8, 8, 9}}},
                    // Rows where only the padding after the pixels changed count as unchanged.
                    ChangeCase{"whole_row_of_pixels", {{0, 2, 0}, {19, 2, 2}}, {{0, 2, 20, 3}}}),
    [](const testing::TestParamInfo<ChangeCase>& param) { return std::string(param.param.Name); });

TEST(FrameChanges, PaddingAfterTheRowIsNoChange) {
    TFrame frame;
    TFrameChanges changes;
    changes.Update(frame.View());
    // Row 4 has its pixels in bytes 256 to 315, so this is byte 317, the second of its padding.
    frame.Pixels[size_t(Pitch) * 4 + Width * 3 + 1] = 0x11;
    EXPECT_TRUE(changes.Update(frame.View()).empty());
}

TEST(FrameChanges, ChangesUndoneShowAsChangesAgain) {
    TFrame frame;
    TFrameChanges changes;
    changes.Update(frame.View());
    frame.Set(8, 8, 0x01);
    ASSERT_EQ(changes.Update(frame.View()).size(), 1u);
    frame.Set(8, 8, 0x40);
    // The comparison is with the frame of the last Update, not the first one, so going back to the
    // original value is a change like any other.
    EXPECT_EQ(changes.Update(frame.View()), (std::vector<TChangedBand>{{8, 8, 9, 9}}));
}

TEST(FrameChanges, ForgettingOrANewSizeMakesTheWholeFrameNew) {
    TFrame frame;
    TFrameChanges changes;
    changes.Update(frame.View());
    changes.Forget();
    EXPECT_EQ(changes.Update(frame.View()), (std::vector<TChangedBand>{{0, 0, Width, Height}}));
    // The view has the same bytes and pitch and is only one pixel narrower, so it is the new size
    // alone that makes the whole frame count as changed.
    const TFrameView smaller{frame.Pixels.data(), Width - 1, Height, Pitch};
    EXPECT_EQ(changes.Update(smaller), (std::vector<TChangedBand>{{0, 0, Width - 1, Height}}));
    // The smaller frame has become the one to compare with, so giving it again yields nothing.
    EXPECT_TRUE(changes.Update(smaller).empty());
}

} // namespace
