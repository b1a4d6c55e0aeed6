// Whether a frame drawn in an X11 window could be seen: its map state, its visibility and
// the monitors' DPMS power level, as one table. A server without DPMS (every virtual one)
// changes nothing.

#include "x11/WindowSight.h"

#include <gtest/gtest.h>

namespace {

struct TSightCase {
    const char* Name;
    bool Mapped;
    TWindowVisibility Visibility;
    TDpmsReading Dpms;
    bool Shows;
};

TEST(WindowSight, AFrameIsWantedOnlyWhereItCouldBeSeen) {
    using V = TWindowVisibility;
    const TDpmsReading none{};
    const TDpmsReading on{true, true, DpmsOn};
    const TSightCase cases[] = {
        {"mapped, unobscured, no DPMS", true, V::Unobscured, none, true},
        {"partly covered", true, V::PartiallyObscured, none, true},
        {"fully covered", true, V::FullyObscured, none, false},
        {"unmapped", false, V::Unobscured, none, false},
        {"DPMS on", true, V::Unobscured, on, true},
        {"DPMS standby", true, V::Unobscured, {true, true, DpmsStandby}, false},
        {"DPMS suspend", true, V::Unobscured, {true, true, DpmsSuspend}, false},
        {"DPMS off", true, V::Unobscured, {true, true, DpmsOff}, false},
        {"DPMS off but not in force", true, V::Unobscured, {true, false, DpmsOff}, true},
        {"no extension, whatever else it says", true, V::Unobscured, {false, true, DpmsOff}, true},
        {"covered and off", true, V::FullyObscured, {true, true, DpmsOff}, false},
    };
    for (const TSightCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WindowShowsFrames({c.Mapped, c.Visibility}, MonitorsPoweredOff(c.Dpms)), c.Shows);
    }
}

TEST(WindowSight, NoDisplayReadsAsAServerWithoutDpms) {
    const TDpmsReading reading = ReadDpms(nullptr);
    EXPECT_FALSE(reading.Present);
    EXPECT_FALSE(MonitorsPoweredOff(reading));
}

} // namespace
