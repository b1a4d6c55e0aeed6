// The clock text and time-of-day value.

#include "scene/ClockText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ClockText, TwoDigitsEachZeroPadded) {
    struct Case {
        uint16_t H, M, S;
        const char* Text;
    };
    const Case cases[] = {{0, 0, 0, "00:00:00"}, {9, 5, 7, "09:05:07"}, {23, 59, 59, "23:59:59"}};
    for (const Case& c : cases) {
        char text[ClockTextSize];
        EXPECT_EQ(FormatClock(c.H, c.M, c.S, text), 8);
        EXPECT_STREQ(text, c.Text);
    }
}

// A field of 65535, the largest a uint16_t holds, has five digits of its own. The text must still
// be 8 characters long, and strlen finding 8 shows that the terminator was written as well.
TEST(ClockText, OutOfRangeFieldsStayInsideTheBuffer) {
    char text[ClockTextSize];
    EXPECT_EQ(FormatClock(65535, 65535, 65535, text), 8);
    EXPECT_EQ(std::strlen(text), 8u);
}

TEST(ClockTime, FractionOfADay) {
    SYSTEMTIME noon{};
    noon.wHour = 12;
    EXPECT_DOUBLE_EQ(TimeOfDayValue(noon), 0.5);
    SYSTEMTIME late{};
    late.wHour = 18;
    late.wMinute = 30;
    late.wSecond = 15;
    late.wMilliseconds = 500;
    // 18:30:15.5 is 66615.5 seconds, about 0.771 of a day. The half second is worth about 5.8e-6,
    // far above the tolerance, so dropped milliseconds would fail here.
    EXPECT_NEAR(TimeOfDayValue(late), (18 * 3600 + 30 * 60 + 15.5) / 86400.0, 1e-12);
}

} // namespace
