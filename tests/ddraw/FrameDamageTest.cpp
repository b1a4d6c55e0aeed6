// Which pixels of a frame may have changed, told from what was drawn into it and into the
// frame before; and the rectangles a presenter sends for them.

#include "ddraw/pixels/FrameDamage.h"
#include "ddraw/pixels/DrawLog.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Spans are half-open: Left is the first column inside and Right the first one past it, so {2, 5}
// is columns 2, 3 and 4. Before and Expected have to be written sorted and apart, since the test
// compares the lists span by span and not the columns they cover.
struct SpanCase {
    const char* Name;
    TColumnSpans Before;
    TColumnSpan Added;
    TColumnSpans Expected;
};

class ColumnSpanAdd : public testing::TestWithParam<SpanCase> {};

// Add changes the list in place and the parameter is const, so the test works on a copy of Before.
TEST_P(ColumnSpanAdd, KeepsTheSpansSortedAndApart) {
    TColumnSpans spans = GetParam().Before;
    ColumnSpans::Add(spans, GetParam().Added.Left, GetParam().Added.Right);
    EXPECT_EQ(spans, GetParam().Expected);
}

// Two spans that only touch must become one: {2, 5} and {5, 7} share no column, yet give {2, 7}. A
// gap of a single column keeps them apart, as "Between" shows with column 5 free between {2, 5}
// and {6, 7}. An added span with Left equal to Right holds no column and must leave no entry
// behind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnSpanAdd,
    testing::Values(SpanCase{"IntoNone", {}, {2, 5}, {{2, 5}}},
                    SpanCase{"Touching", {{2, 5}}, {5, 7}, {{2, 7}}},
                    SpanCase{"BridgingTwo", {{2, 5}, {8, 10}}, {4, 9}, {{2, 10}}},
                    SpanCase{"BeforeAll", {{2, 5}}, {0, 1}, {{0, 1}, {2, 5}}},
                    SpanCase{"Inside", {{2, 5}}, {3, 4}, {{2, 5}}},
                    SpanCase{"Between", {{2, 5}, {8, 10}}, {6, 7}, {{2, 5}, {6, 7}, {8, 10}}},
                    SpanCase{"Empty", {{2, 5}}, {6, 6}, {{2, 5}}}),
    [](const testing::TestParamInfo<SpanCase>& row) { return std::string(row.param.Name); });

// Add's counterpart for a range with holes: 0 to 10 less the taken columns leaves the gaps 0-2,
// 4-6 and 8-10. The taken span {12, 14} lies wholly past the range and must neither cut anything
// nor stretch the last gap.
TEST(ColumnSpans, AddOutsideLeavesTheTakenColumnsOut) {
    TColumnSpans spans;
    ColumnSpans::AddOutside(spans, 0, 10, {{2, 4}, {6, 8}, {12, 14}});
    EXPECT_EQ(spans, (TColumnSpans{{0, 2}, {4, 6}, {8, 10}}));
}

// Random damage: the rectangles cover every damaged pixel exactly once, and merging rows
// adds at most a sixteenth of each rectangle's area and 256 pixels.
TEST(FrameDamageRectangles, CoverEveryDamagedPixelOnceAndLittleMore) {
    // The fixed seed makes the same rounds in each run, so the round number in a failure message
    // finds the damage again.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        TFrameDamage damage;
        damage.Reset(64, 40);
        int32_t left = 10, right = 30; // an edge that drifts, as the rocks' do
        for (int32_t y = 0; y < 40; ++y) {
            // Each edge moves by -1, 0 or 1 a row. The left one stops at 40 and the right one is
            // held to at least left + 1, so the span is never empty, stays within the 64 columns,
            // and the second clamp's lower bound stays below its upper one.
            left = std::clamp(left + int32_t(random() % 3) - 1, 0, 40);
            right = std::clamp(right + int32_t(random() % 3) - 1, left + 1, 64);
            // About one row in five goes without the drifting span, which puts breaks between the
            // rows that could be merged.
            if (random() % 5 != 0) damage.Add(y, left, right);
            // The two ends are drawn independently, so the right one may lie at or before the
            // left. The checks below need no special case for that, because they take what
            // damage.Row gives back as the truth and not the numbers passed in.
            if (random() % 3 == 0) damage.Add(y, int32_t(random() % 60), int32_t(random() % 64));
        }
        std::vector<TChangedBand> rects;
        damage.Rectangles(rects);
        // One counter for each pixel, row after row, counting how many rectangles hold it.
        std::vector<int> covered(64 * 40, 0);
        for (const TChangedBand& rect : rects) {
            // The damaged pixels within this rectangle. The spans of a row lie apart, so no pixel
            // is counted twice, and area less inside is what merging added.
            int64_t inside = 0;
            for (int32_t y = rect.Top; y < rect.Bottom; ++y)
                for (int32_t x = rect.Left; x < rect.Right; ++x) {
                    ++covered[size_t(y * 64 + x)];
                    for (const TColumnSpan& span : damage.Row(y))
                        if (x >= span.Left && x < span.Right) ++inside;
                }
            const int64_t area = int64_t(rect.Right - rect.Left) * (rect.Bottom - rect.Top);
            // The limit multiplied by 16, so that no division rounds it. A rectangle of the whole
            // frame has an area of 2560 and may hold at most 2560 / 16 + 256 = 416 undamaged
            // pixels.
            EXPECT_LE((area - inside) * 16, area + 16 * 256) << "round " << round;
        }
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                bool damaged = false;
                for (const TColumnSpan& span : damage.Row(y))
                    damaged = damaged || (x >= span.Left && x < span.Right);
                // Checked for undamaged pixels too: the rectangles may not overlap even in the
                // columns that merging added.
                ASSERT_LE(covered[size_t(y * 64 + x)], 1)
                    << "round " << round << " at " << x << ", " << y << ": sent twice";
                if (damaged) {
                    // With the check above already passed, only a count of 0 can fail here, a
                    // damaged pixel that no rectangle holds.
                    ASSERT_EQ(covered[size_t(y * 64 + x)], 1)
                        << "round " << round << " at " << x << ", " << y << ": left out";
                }
            }
    }
}

// The left edge alternates between 20 on even rows and 21 on odd ones. One rectangle from column
// 20 adds a single pixel on each of the 15 odd rows, well within the allowance, so splitting at
// each row would be wrong. The band's fields run Left, Top, Right, Bottom.
TEST(FrameDamageRectangles, RowsAlikeBecomeOneRectangle) {
    TFrameDamage damage;
    damage.Reset(100, 50);
    for (int32_t y = 10; y < 40; ++y) damage.Add(y, 20 + (y & 1), 80); // an edge a pixel wide
    std::vector<TChangedBand> rects;
    damage.Rectangles(rects);
    EXPECT_EQ(rects, (std::vector<TChangedBand>{{20, 10, 80, 40}}));
}

// A tiny frame of 20 x 4 pixels and a keyed source whose columns 3 to 5 of every row are its
// key colour (the rest opaque).
PixelCopy::TOpaqueSpans KeyedSource() {
    PixelCopy::TOpaqueSpans spans;
    // Row r owns the spans from RowStart[r] up to RowStart[r + 1], so four rows need five entries:
    // 0, 2, 4, 6, 8. The last one closes row 3.
    for (uint32_t row = 0; row <= 4; ++row) spans.RowStart.push_back(row * 2);
    for (int row = 0; row < 4; ++row) {
        spans.Spans.push_back({0, 3});
        spans.Spans.push_back({6, 10});
    }
    return spans;
}

// One draw of a table row. Equal Content in two frames stands for the same pixels, except that an
// unknown draw with Content 0 matches nothing, not even another 0. Width and Height are sizes,
// unlike the edges a TChangedBand holds.
struct TDrawSpec {
    char Kind; // 'o' opaque, 'k' keyed, 'u' unknown
    uint64_t Content;
    int32_t X, Y, Width, Height;
};

// Replays the specs in order, so a later one lies over the earlier ones. The keyed source is
// static: the logs of both frames are given the same object, and it outlives them. It describes 10
// columns and 4 rows, so a 'k' spec should be no larger than that.
void Fill(TDrawLog& log, const std::vector<TDrawSpec>& draws) {
    static const PixelCopy::TOpaqueSpans keyed = KeyedSource();
    for (const TDrawSpec& draw : draws) {
        if (draw.Kind == 'o')
            log.AddOpaque(draw.Content, 0, 0, draw.X, draw.Y, draw.Width, draw.Height);
        else if (draw.Kind == 'k')
            log.AddKeyed(draw.Content, keyed, 0, 0, draw.X, draw.Y, draw.Width, draw.Height);
        else
            log.AddUnknown(draw.Content,
                           {draw.X, draw.Y, draw.X + draw.Width, draw.Y + draw.Height});
    }
}

// Before is the previous frame's draws and Now this frame's. OlderDamage goes in as rectangles,
// while Damage and Recheck are the expected pictures: four rows of exactly 20 characters, as whole
// strings are compared.
struct DamageCase {
    const char* Name;
    std::vector<TDrawSpec> Before, Now;
    std::vector<TChangedBand> OlderDamage;
    std::vector<const char*> Damage, Recheck; // per row, '#' for each pixel
};

class FindDamageTable : public testing::TestWithParam<DamageCase> {};

// Draws the damage as text, '.' for each pixel left alone, so a failed comparison shows the shape.
// How a row is split into spans does not matter to the result.
std::vector<std::string> Picture(const TFrameDamage& damage) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < damage.Height(); ++y) {
        std::string row(size_t(damage.Width()), '.');
        for (const TColumnSpan& span : damage.Row(y))
            for (int32_t x = span.Left; x < span.Right; ++x) row[size_t(x)] = '#';
        rows.push_back(row);
    }
    return rows;
}

// The logs go to FindDamage newest first. Only older has content beforehand; damage and recheck
// are sized, empty and filled by the call. The expected rows are turned into std::string because
// comparing const char* would compare addresses.
TEST_P(FindDamageTable, MarksWhatMayHaveChanged) {
    const DamageCase& c = GetParam();
    TDrawLog before, now;
    Fill(before, c.Before);
    Fill(now, c.Now);
    TFrameDamage older, damage, recheck;
    older.Reset(20, 4);
    damage.Reset(20, 4);
    recheck.Reset(20, 4);
    for (const TChangedBand& rect : c.OlderDamage) older.AddRect(rect);
    FindDamage(now, before, older, damage, recheck);
    EXPECT_EQ(Picture(damage), std::vector<std::string>(c.Damage.begin(), c.Damage.end()));
    EXPECT_EQ(Picture(recheck), std::vector<std::string>(c.Recheck.begin(), c.Recheck.end()));
}

const char* const Clear = "....................";

// In "AMovedKeyedDrawItsOpaquePixelsOnly" the old place has opaque columns 0-2 and 6-9 and the new
// one 1-3 and 7-10; together they give 0-3 and 6-10, and the key columns 4 and 5 stay out. Recheck
// is for pixels that no opaque draw settles: under the lone keyed draw those are columns 3-5 and
// 10-19, and only row 1, where OlderDamage lies, is marked.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindDamageTable,
    testing::Values(DamageCase{"TheSameDrawAgain",
                               {{'o', 5, 0, 0, 20, 4}},
                               {{'o', 5, 0, 0, 20, 4}},
                               {},
                               {Clear, Clear, Clear, Clear},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"AMovedDrawOldAndNewPlace",
                               {{'o', 5, 2, 1, 3, 2}},
                               {{'o', 5, 4, 1, 3, 2}},
                               {},
                               {Clear, "..#####.............", "..#####.............", Clear},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"NewPixelsUnderTheSameOpaqueDraw",
                               {{'o', 5, 0, 0, 20, 4}, {'o', 9, 0, 0, 12, 2}},
                               {{'o', 6, 0, 0, 20, 4}, {'o', 9, 0, 0, 12, 2}},
                               {},
                               {"............########", "............########",
                                "####################", "####################"},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"NewPixelsShowThroughTheSameKeyedDraw",
                               {{'o', 5, 0, 0, 20, 4}, {'k', 9, 0, 0, 10, 4}},
                               {{'o', 6, 0, 0, 20, 4}, {'k', 9, 0, 0, 10, 4}},
                               {},
                               {"...###....##########", "...###....##########",
                                "...###....##########", "...###....##########"},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"AMovedKeyedDrawItsOpaquePixelsOnly",
                               {{'o', 5, 0, 0, 20, 4}, {'k', 9, 0, 0, 10, 1}},
                               {{'o', 5, 0, 0, 20, 4}, {'k', 9, 1, 0, 10, 1}},
                               {},
                               {"####..#####.........", Clear, Clear, Clear},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"WhatNoOpaqueDrawDecidesIsComparedWhereItChangedBefore",
                               {{'k', 9, 0, 0, 10, 4}},
                               {{'k', 9, 0, 0, 10, 4}},
                               {{0, 1, 20, 2}},
                               {Clear, Clear, Clear, Clear},
                               {Clear, "...###....##########", Clear, Clear}},
                    DamageCase{"AnUnknownDrawAlwaysCounts",
                               {{'o', 5, 0, 0, 20, 4}, {'u', 0, 5, 2, 4, 1}},
                               {{'o', 5, 0, 0, 20, 4}, {'u', 0, 5, 2, 4, 1}},
                               {},
                               {Clear, Clear, ".....####...........", Clear},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"ARepeatedDeviceContextDrawingDoesNot",
                               {{'o', 5, 0, 0, 20, 4}, {'u', 77, 5, 2, 4, 1}},
                               {{'o', 5, 0, 0, 20, 4}, {'u', 77, 5, 2, 4, 1}},
                               {},
                               {Clear, Clear, Clear, Clear},
                               {Clear, Clear, Clear, Clear}},
                    DamageCase{"ADrawInOneFrameOnly",
                               {{'o', 5, 0, 0, 20, 4}},
                               {{'o', 5, 0, 0, 20, 4}, {'o', 8, 16, 3, 4, 1}},
                               {},
                               {Clear, Clear, Clear, "................####"},
                               {Clear, Clear, Clear, Clear}}),
    [](const testing::TestParamInfo<DamageCase>& row) { return std::string(row.param.Name); });

// Which pixels of a draw that repeats one of the frame before last's must still be copied:
// Held is what the buffer holds, Drawn what this frame drew before the draw (its last entry).
// Column 19 is the one the flip writes; nullptr rows: no same draw, copy it all.
struct StaleCase {
    const char* Name;
    std::vector<TDrawSpec> Held, Drawn;
    // An empty list means that StaleColumns must return false. Otherwise the picture is of the
    // whole frame, not only of the draw.
    std::vector<const char*> Stale;
};

class StaleColumnsTable : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleColumnsTable, LeaveOutOnlyWhatTheBufferHoldsAlready) {
    const StaleCase& c = GetParam();
    TDrawLog held, drawn;
    Fill(held, c.Held);
    Fill(drawn, c.Drawn);
    TFrameDamage stale;
    stale.Reset(20, 4);
    // StaleColumns takes away from what it is given, so starting with all columns set shows which
    // rows it touched. In "OnlyTheRowsItReaches" rows 0 and 3 keep all 20.
    for (int32_t y = 0; y < 4; ++y) stale.Add(y, 0, 20); // cleared where the draw reaches
    const bool known = StaleColumns(held, drawn, 19, stale);
    // Without a matching draw only the return value counts, and what is left in stale is not
    // looked at.
    if (c.Stale.empty()) {
        EXPECT_FALSE(known);
        return;
    }
    ASSERT_TRUE(known);
    EXPECT_EQ(Picture(stale), std::vector<std::string>(c.Stale.begin(), c.Stale.end()));
}

const char* const Full = "####################";

// A match needs the same content at the same place, and the last match in Held counts: what lay
// beneath it there was painted over. Stale are then the draw's own pixels that something covered
// later in Held or earlier in Drawn. A keyed draw at X 2 over it marks columns 2-4 and 8-11.
// Column 19 is stale whenever the draw reaches it, even if nothing else was drawn, which is why
// most draws here are 19 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaleColumnsTable,
    testing::Values(
        StaleCase{"NothingOverItSinceCopiesNothing",
                  {{'o', 5, 0, 0, 19, 4}},
                  {{'o', 5, 0, 0, 19, 4}},
                  {Clear, Clear, Clear, Clear}},
        StaleCase{"NoSameDrawCopiesAll", {{'o', 5, 0, 0, 19, 4}}, {{'o', 6, 0, 0, 19, 4}}, {}},
        StaleCase{"ElsewhereIsNoSameDraw", {{'o', 5, 0, 0, 19, 4}}, {{'o', 5, 1, 0, 18, 4}}, {}},
        StaleCase{"AKeyedDrawOverItInTheFrameHeldItsOpaquePixels",
                  {{'o', 5, 0, 0, 19, 4}, {'k', 9, 2, 1, 10, 1}},
                  {{'o', 5, 0, 0, 19, 4}},
                  {Clear, "..###...####........", Clear, Clear}},
        StaleCase{"WhatThisFrameDrewBeforeIt",
                  {{'o', 5, 0, 0, 19, 4}},
                  {{'u', 0, 3, 2, 4, 2}, {'o', 5, 0, 0, 19, 4}},
                  {Clear, Clear, "...####.............", "...####............."}},
        StaleCase{"DrawsBeneathItInTheFrameHeldDoNotCount",
                  {{'u', 0, 3, 2, 4, 2}, {'o', 5, 0, 0, 19, 4}},
                  {{'o', 5, 0, 0, 19, 4}},
                  {Clear, Clear, Clear, Clear}},
        StaleCase{"TheLastSameDrawCounts",
                  {{'o', 5, 0, 0, 19, 4}, {'u', 0, 3, 0, 4, 1}, {'o', 5, 0, 0, 19, 4}},
                  {{'o', 5, 0, 0, 19, 4}},
                  {Clear, Clear, Clear, Clear}},
        StaleCase{"TheColumnTheFlipWrites",
                  {{'o', 5, 0, 0, 20, 4}},
                  {{'o', 5, 0, 0, 20, 4}},
                  {"...................#", "...................#", "...................#",
                   "...................#"}},
        StaleCase{"AKeyedDrawOnlyItsOwnOpaquePixels",
                  {{'k', 9, 0, 0, 10, 4}},
                  {{'o', 6, 0, 0, 20, 4}, {'k', 9, 0, 0, 10, 4}},
                  {"###...####..........", "###...####..........", "###...####..........",
                   "###...####.........."}},
        StaleCase{"OnlyTheRowsItReaches",
                  {{'o', 5, 0, 1, 19, 2}},
                  {{'o', 6, 0, 0, 20, 4}, {'o', 5, 0, 1, 19, 2}},
                  {Full, "###################.", "###################.", Full}}),
    [](const testing::TestParamInfo<StaleCase>& row) { return std::string(row.param.Name); });

} // namespace
