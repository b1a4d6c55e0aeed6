// The gull flight model, driven by scripted and by real random sources.

#include "scene/Gulls.h"
#include "scene/fake/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

// A gull in open air whose counters are far from their limits, so a tick draws nothing
// unless the case asks for it.
GullState QuietGull() {
    GullState gull;
    gull.X = 400;
    gull.Y = 300;
    gull.HorzState = 3;
    gull.HorzLimit = 99;
    gull.HorzCount = 0;
    gull.VertState = 2;
    gull.VertLimit = 80;
    gull.VertCount = 0;
    gull.Flapping = 1;
    gull.FlapLimit = 50;
    gull.FlapCount = 1;
    gull.Small = 0;
    return gull;
}

TEST(GullStart, TableOfStartValues) {
    // The three rows fit a pattern in the index i: X is 100 + 50 * i, Y is 300 + 10 * i, the
    // heading limit 20 + i and the vertical limit 10 + 2 * i. For gull 9 that gives 550, 390, 29
    // and 28.
    const GullState g0 = InitialGull(0);
    EXPECT_EQ(g0, (GullState{100, 300, 0, 20, 0, 2, 10, 0, 1, 30, 0, 0}));
    const GullState g5 = InitialGull(5);
    EXPECT_EQ(g5, (GullState{350, 350, 0, 25, 0, 2, 20, 0, 1, 30, 0, 1}));
    const GullState g9 = InitialGull(9);
    EXPECT_EQ(g9, (GullState{550, 390, 4, 29, 0, 2, 28, 0, 1, 30, 0, 1}));
}

TEST(CrtRandom, ClassicSequenceForSeedOne) {
    TCrtRandom random(1);
    // These are the first values that the Microsoft C runtime's rand gives after srand(1).
    const std::array<int32_t, 5> expected{41, 18467, 6334, 26500, 19169};
    for (int32_t value : expected) EXPECT_EQ(random.Next(), value);
}

TEST(CrtRandom, ReseedRepeatsTheSequenceAndStaysInRange) {
    TCrtRandom a(987654321u);
    std::array<int32_t, 1000> first{};
    for (auto& value : first) {
        value = a.Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    // Seeding again must reset the whole state, so the same 1000 values come back however many
    // were drawn before.
    a.Seed(987654321u);
    for (int32_t value : first) ASSERT_EQ(a.Next(), value);
}

// One tick of one gull: the state before it, the random values it is fed, the state expected after
// it and how many values it may take.
struct BoundCase {
    const char* Name;
    GullState Before;
    std::vector<int32_t> Script;
    GullState After;
    size_t Draws;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.Name; }

class GullBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(GullBounds, OneTick) {
    const BoundCase& c = GetParam();
    GullState gull = c.Before;
    TScriptedRandom random(c.Script, 7777);
    StepGull(gull, random);
    EXPECT_EQ(gull, c.After);
    // The draw count is checked besides the state, because a surplus draw whose value is thrown
    // away would leave this gull right but shift the random sequence for whatever draws next.
    EXPECT_EQ(random.Draws(), c.Draws);
}

// Takes the gull by value, so the shared Q stays unchanged while each case is built from it.
GullState With(GullState gull, int32_t x, int32_t y, int32_t horzState, int32_t vertState) {
    gull.X = x;
    gull.Y = y;
    gull.HorzState = horzState;
    gull.VertState = vertState;
    return gull;
}

// The counts after one quiet tick.
GullState Counted(GullState gull) {
    // All three counts move on every tick. Turned and Bounced are applied on top of this because a
    // crossing sets only its own count back to zero and leaves the other two running.
    ++gull.HorzCount;
    ++gull.VertCount;
    ++gull.FlapCount;
    return gull;
}

// The state after crossing a side bound: a new place, heading and limit, the heading count
// restarted, and the gull switched between big and small.
GullState Turned(GullState gull, int32_t x, int32_t horzState, int32_t horzLimit) {
    gull.X = x;
    gull.HorzState = horzState;
    gull.HorzLimit = horzLimit;
    gull.HorzCount = 0;
    gull.Small = 1 - gull.Small;
    return gull;
}

// The vertical counterpart of Turned. The size is left alone, so only a turn at the side changes
// it.
GullState Bounced(GullState gull, int32_t y, int32_t vertState, int32_t vertLimit) {
    gull.Y = y;
    gull.VertState = vertState;
    gull.VertLimit = vertLimit;
    gull.VertCount = 0;
    return gull;
}

const GullState Q = QuietGull();

// Crossing means going past a bound; landing exactly on it changes nothing and draws nothing.
// State 4 moves 2 to the right, so 898 lands on 900, while 899 would reach 901 and is put back to
// 896 with heading 1. The left side mirrors this: -98 less 3 is -101, which becomes -95 with
// heading 5. A turn's limit is draw % 80 + 100, so 79 gives 179 and 80 gives 100. A bounce's limit
// is draw % 50 + 1, so 49 gives 50 and 50 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, GullBounds,
    testing::Values(
        BoundCase{"TurnAtRightBound",
                  With(Q, 899, 300, 4, 2),
                  {79},
                  Turned(Counted(With(Q, 896, 301, 4, 2)), 896, 1, 179),
                  1},
        BoundCase{"TurnAtRightBoundLowLimit",
                  With(Q, 899, 300, 4, 2),
                  {80},
                  Turned(Counted(With(Q, 896, 301, 4, 2)), 896, 1, 100),
                  1},
        BoundCase{"TurnAtLeftBound",
                  With(Q, -98, 300, 1, 2),
                  {5},
                  Turned(Counted(With(Q, -95, 301, 1, 2)), -95, 5, 105),
                  1},
        BoundCase{
            "LandOnLeftBound", With(Q, -97, 300, 1, 2), {}, Counted(With(Q, -100, 301, 1, 2)), 0},
        BoundCase{"LandOnRightBoundFast",
                  With(Q, 897, 300, 5, 2),
                  {},
                  Counted(With(Q, 900, 301, 5, 2)),
                  0},
        BoundCase{
            "LandOnRightBound", With(Q, 898, 300, 4, 2), {}, Counted(With(Q, 900, 301, 4, 2)), 0},
        BoundCase{
            "LandOnTopBound", With(Q, 400, 201, 3, 1), {}, Counted(With(Q, 399, 200, 3, 1)), 0},
        BoundCase{
            "LandOnBottomBound", With(Q, 400, 399, 3, 2), {}, Counted(With(Q, 399, 400, 3, 2)), 0},
        BoundCase{"BounceAtTopClimbing",
                  With(Q, 400, 200, 3, 1),
                  {49},
                  Bounced(Counted(With(Q, 399, 200, 3, 1)), 201, 2, 50),
                  1},
        BoundCase{"BounceAtBottomDescending",
                  With(Q, 400, 400, 3, 2),
                  {50},
                  Bounced(Counted(With(Q, 399, 400, 3, 2)), 399, 1, 1),
                  1},
        // A turn and a bounce in the same tick draw in that order.
        BoundCase{"TurnThenBounce",
                  With(Q, 899, 400, 5, 2),
                  {3, 4},
                  Bounced(Turned(Counted(With(Q, 896, 400, 5, 2)), 896, 1, 103), 399, 1, 5),
                  2}),
    [](const testing::TestParamInfo<BoundCase>& param) { return std::string(param.param.Name); });

TEST(GullOrder, EveryDrawOfOneTickInItsPlace) {
    GullState gull = QuietGull();
    gull.X = -98;
    gull.Y = 200;
    gull.HorzState = 2;
    // Each count stands at its limit, so this tick takes it past and both walks draw anew. The
    // wing-beat count of 7 becomes 8, a whole beat above its limit of 1, so that changes as well.
    gull.HorzCount = gull.HorzLimit = 40;
    gull.VertCount = gull.VertLimit = 10;
    gull.Flapping = 0;
    gull.FlapLimit = 1;
    gull.FlapCount = 7;
    gull.Small = 1;
    TScriptedRandom random({
        0,  // heading: from 2 down to 1, fast enough to cross the left bound
        45, // heading limit, overwritten by the turn
        2,  // vertical: 2 % 2 + 1 = climbing, into the top bound
        33, // vertical limit, overwritten by the bounce
        4,  // wing beat: 4 % 4 == 0, flapping
        17, // wing-beat limit 18
        79, // turn: limit 179
        48, // bounce: limit 49
    });
    const int32_t frame = StepGull(gull, random);
    EXPECT_EQ(random.Draws(), 8u);
    // X goes from -98 to -101 and is put back to -95; Y goes from 200 to 199 and is put back to
    // 201. The turn's 79 and the bounce's 48 replace the limits drawn earlier in the tick, and the
    // gull changes from small to big.
    EXPECT_EQ(gull, (GullState{-95, 201, 5, 179, 0, 2, 49, 0, 1, 18, 0, 0}));
    EXPECT_EQ(frame, 32); // state 5, phase 0
}

TEST(GullOrder, DrawCountsPerEvent) {
    GullState heading = QuietGull();
    heading.HorzCount = heading.HorzLimit;
    TScriptedRandom headingRandom;
    StepGull(heading, headingRandom);
    // One draw for the new heading and one for its limit.
    EXPECT_EQ(headingRandom.Draws(), 2u);

    GullState quiet = QuietGull();
    TScriptedRandom quietRandom;
    // After 40 ticks the heading and vertical counts are 40 and the wing-beat count is 41, all
    // below their limits of 99, 80 and 50.
    for (int tick = 0; tick < 40; ++tick) StepGull(quiet, quietRandom);
    EXPECT_EQ(quietRandom.Draws(), 0u);
}

TEST(GullHeading, DirectionDrawFromEachState) {
    struct Case {
        int32_t From, Draw, To;
    };
    // A heading moves by one state at a time. From 2, 3 and 4 a draw of 0 goes down and 1 goes up.
    // From 0, 1 and 5 both draws lead to the same state, and none of them leads back to 0.
    const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 2}, {1, 1, 2}, {2, 0, 1}, {2, 1, 3},
                          {3, 0, 2}, {3, 1, 4}, {4, 0, 3}, {4, 1, 5}, {5, 0, 4}, {5, 1, 4}};
    for (const Case& c : cases) {
        GullState gull = QuietGull();
        gull.HorzState = c.From;
        gull.HorzCount = gull.HorzLimit;
        TScriptedRandom random({c.Draw, 69});
        StepGull(gull, random);
        EXPECT_EQ(gull.HorzState, c.To) << "from " << c.From << " draw " << c.Draw;
        EXPECT_EQ(gull.HorzLimit, 99);
        EXPECT_EQ(gull.HorzCount, 0);
    }
}

TEST(GullTiming, StartGullsChangeHeadingAfterTheirLimit) {
    // Gull 0 (state 0) on tick 21, gull 1 (state 1) on tick 22, whichever way the draw goes.
    for (int32_t direction : {0, 1}) {
        for (int index : {0, 1}) {
            GullState gull = InitialGull(index);
            const int32_t start = gull.HorzState;
            // The vertical limits, 10 and 12, run out before the heading limits do, so other draws
            // come first. Giving every draw the same answer makes the heading's value independent
            // of how many those are.
            TScriptedRandom random({}, direction);
            const int changeTick = 21 + index;
            for (int tick = 1; tick < changeTick; ++tick) StepGull(gull, random);
            EXPECT_EQ(gull.HorzState, start);
            StepGull(gull, random);
            // States 0 and 1 both step up whatever is drawn, so one expectation serves both
            // directions.
            EXPECT_EQ(gull.HorzState, start + 1) << "gull " << index;
            EXPECT_EQ(gull.HorzCount, 0);
        }
    }
}

TEST(GullTiming, FirstWingBeatChangeOnTick32) {
    GullState gull = InitialGull(3);
    gull.HorzLimit = 1000; // keep the other walks quiet
    gull.VertLimit = 1000;
    // The start limit is 30 and changes wait for a count that is a multiple of 8: 24 is not above
    // 30, 32 is. The 3 is not a multiple of 4, so flapping stops, and the 9 gives a limit of 10.
    TScriptedRandom random({3, 9});
    for (int tick = 1; tick <= 31; ++tick) StepGull(gull, random);
    EXPECT_EQ(random.Draws(), 0u);
    EXPECT_EQ(gull.FlapCount, 31);
    StepGull(gull, random);
    EXPECT_EQ(random.Draws(), 2u);
    EXPECT_EQ(gull.FlapCount, 0);
    EXPECT_EQ(gull.Flapping, 0);
    EXPECT_EQ(gull.FlapLimit, 10);
}

TEST(GullTiming, WingBeatWaitsUntilTheCountExceedsALimitOnAMultipleOfEight) {
    // A limit of 16 is reached on a whole beat at count 16 but only passed at count 24.
    GullState gull = QuietGull();
    // 24 ticks stay below the heading limit of 99 and the vertical limit of 80, so both draws
    // counted below belong to the wing beat.
    gull.FlapLimit = 16;
    gull.FlapCount = 0;
    TScriptedRandom random({0, 4});
    for (int tick = 1; tick <= 23; ++tick) StepGull(gull, random);
    EXPECT_EQ(random.Draws(), 0u);
    StepGull(gull, random);
    EXPECT_EQ(random.Draws(), 2u);
    EXPECT_EQ(gull.Flapping, 1);
    EXPECT_EQ(gull.FlapLimit, 5);
    EXPECT_EQ(gull.FlapCount, 0);
}

TEST(GullFrames, GlideAndWingBeat) {
    struct Case {
        int32_t HorzState, VertState, Flapping;
        bool Glides;
    };
    const Case cases[] = {
        {3, 2, 0, true},  {3, 2, 1, false}, {2, 2, 0, true},  {4, 2, 0, true},
        {3, 1, 0, false}, {1, 2, 0, false}, {5, 2, 0, false}, {0, 2, 0, true},
    };
    for (const Case& c : cases) {
        GullState gull = QuietGull();
        gull.HorzState = c.HorzState;
        gull.VertState = c.VertState;
        gull.Flapping = c.Flapping;
        // Starting from 0 makes the wing-beat phase equal to tick % 8.
        gull.FlapCount = 0;
        TScriptedRandom random;
        // State 0 has no pose of its own and borrows that of state 3.
        const int32_t pose = c.HorzState == 0 ? 3 : c.HorzState;
        for (int tick = 1; tick <= 16; ++tick) {
            const int32_t frame = StepGull(gull, random);
            // Each pose has 8 frames in the strip. A gull glides, holding phase 2, only when it is
            // not flapping, is descending and is in pose 2, 3 or 4. Pose 3 gliding is frame 18;
            // state 5 on tick 1 is frame 33.
            const int32_t expected = 8 * (pose - 1) + (c.Glides ? 2 : tick % 8);
            ASSERT_EQ(frame, expected) << "state " << c.HorzState << " tick " << tick;
        }
    }
}

TEST(GullFrames, StartStateZeroDriftsLeftInTheSlowPose) {
    // Gulls 0 and 5 are starting gulls in state 0. They move like state 3, one to the left, and
    // use its frames, 16 to 23.
    for (int index : {0, 5}) {
        GullState gull = InitialGull(index);
        TScriptedRandom random;
        const int32_t x = gull.X;
        const int32_t frame = StepGull(gull, random);
        EXPECT_EQ(gull.X, x - 1);
        EXPECT_GE(frame, 16);
        EXPECT_LE(frame, 23);
    }
}

// Fatal assertions need a function that returns void, and they leave only this function, so the
// caller has to check for a failure itself. The limits' lowest and highest values include those of
// the start table as well as the drawn ones.
void ExpectInRange(const GullState& g, int32_t frame) {
    ASSERT_GE(g.X, GullMinX);
    ASSERT_LE(g.X, GullMaxX);
    ASSERT_GE(g.Y, GullMinY);
    ASSERT_LE(g.Y, GullMaxY);
    ASSERT_GE(g.HorzState, 0);
    ASSERT_LE(g.HorzState, 5);
    ASSERT_GE(g.HorzLimit, 20);
    ASSERT_LE(g.HorzLimit, 179);
    ASSERT_GE(g.HorzCount, 0);
    ASSERT_LE(g.HorzCount, g.HorzLimit);
    ASSERT_TRUE(g.VertState == 1 || g.VertState == 2);
    ASSERT_GE(g.VertLimit, 1);
    ASSERT_LE(g.VertLimit, 80);
    ASSERT_GE(g.VertCount, 0);
    ASSERT_LE(g.VertCount, g.VertLimit);
    ASSERT_TRUE(g.Flapping == 0 || g.Flapping == 1);
    ASSERT_GE(g.FlapLimit, 1);
    ASSERT_LE(g.FlapLimit, 50);
    ASSERT_GE(g.FlapCount, 0);
    // The count may run past its limit until the next multiple of 8. With the largest limit, 50,
    // it is reset on reaching 56, so 55 is the most that can be seen after a tick.
    ASSERT_LE(g.FlapCount, 55);
    ASSERT_TRUE(g.Small == 0 || g.Small == 1);
    ASSERT_GE(frame, 0);
    ASSERT_LT(frame, 40);
}

TEST(GullLongRun, HundredThousandTicksStayInBounds) {
    TCrtRandom random(20240601u);
    std::array<GullState, GullTableSize> gulls{};
    for (int i = 0; i < GullTableSize; ++i) gulls[size_t(i)] = InitialGull(i);
    std::set<int32_t> frames;
    std::set<int32_t> states;
    int turns = 0;
    for (int tick = 1; tick <= 100000; ++tick) {
        for (GullState& gull : gulls) {
            const int32_t small = gull.Small;
            const int32_t frame = StepGull(gull, random);
            // Only a turn at a side bound changes the size, so a changed size counts as a turn.
            if (gull.Small != small) ++turns;
            frames.insert(frame);
            states.insert(gull.HorzState);
            ExpectInRange(gull, frame);
            if (testing::Test::HasFatalFailure()) {
                FAIL() << "tick " << tick;
            }
            // Gulls 0 and 5 start in state 0 with limits of 20 and 25, so they leave it on ticks
            // 21 and 26. No heading draw or turn leads back to it.
            if (tick > 26) {
                ASSERT_NE(gull.HorzState, 0);
            }
        }
    }
    // The run reached every pose and turned gulls at the sides, so the bounds were tested.
    EXPECT_EQ(frames.size(), 40u);
    EXPECT_EQ(states, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_GT(turns, 10);
}

} // namespace
