// Which pixels of a frame may have changed, told from what was drawn into it and into the
// frame before; and the rectangles a presenter sends for them.

#include "ddraw/pixels/FrameDamage.h"
#include "ddraw/pixels/DrawLog.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct SpanCase {
    const char* Name;
    TColumnSpans Before;
    TColumnSpan Added;
    TColumnSpans Expected;
};

class ColumnSpanAdd : public testing::TestWithParam<SpanCase> {};

TEST_P(ColumnSpanAdd, KeepsTheSpansSortedAndApart) {
    TColumnSpans spans = GetParam().Before;
    ColumnSpans::Add(spans, GetParam().Added.Left, GetParam().Added.Right);
    EXPECT_EQ(spans, GetParam().Expected);
}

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

TEST(ColumnSpans, AddOutsideLeavesTheTakenColumnsOut) {
    TColumnSpans spans;
    ColumnSpans::AddOutside(spans, 0, 10, {{2, 4}, {6, 8}, {12, 14}});
    EXPECT_EQ(spans, (TColumnSpans{{0, 2}, {4, 6}, {8, 10}}));
}

// Random damage: the rectangles cover every damaged pixel exactly once, and merging rows
// adds at most a sixteenth of each rectangle's area and 256 pixels.
TEST(FrameDamageRectangles, CoverEveryDamagedPixelOnceAndLittleMore) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        TFrameDamage damage;
        damage.Reset(64, 40);
        int32_t left = 10, right = 30; // an edge that drifts, as the rocks' do
        for (int32_t y = 0; y < 40; ++y) {
            left = std::clamp(left + int32_t(random() % 3) - 1, 0, 40);
            right = std::clamp(right + int32_t(random() % 3) - 1, left + 1, 64);
            if (random() % 5 != 0) damage.Add(y, left, right);
            if (random() % 3 == 0) damage.Add(y, int32_t(random() % 60), int32_t(random() % 64));
        }
        std::vector<TChangedBand> rects;
        damage.Rectangles(rects);
        std::vector<int> covered(64 * 40, 0);
        for (const TChangedBand& rect : rects) {
            int64_t inside = 0;
            for (int32_t y = rect.Top; y < rect.Bottom; ++y)
                for (int32_t x = rect.Left; x < rect.Right; ++x) {
                    ++covered[size_t(y * 64 + x)];
                    for (const TColumnSpan& span : damage.Row(y))
                        if (x >= span.Left && x < span.Right) ++inside;
                }
            const int64_t area = int64_t(rect.Right - rect.Left) * (rect.Bottom - rect.Top);
            EXPECT_LE((area - inside) * 16, area + 16 * 256) << "round " << round;
        }
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                bool damaged = false;
                for (const TColumnSpan& span : damage.Row(y))
                    damaged = damaged || (x >= span.Left && x < span.Right);
                ASSERT_LE(covered[size_t(y * 64 + x)], 1)
                    << "round " << round << " at " << x << ", " << y << ": sent twice";
                if (damaged) {
                    ASSERT_EQ(covered[size_t(y * 64 + x)], 1)
                        << "round " << round << " at " << x << ", " << y << ": left out";
                }
            }
    }
}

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
    for (uint32_t row = 0; row <= 4; ++row) spans.RowStart.push_back(row * 2);
    for (int row = 0; row < 4; ++row) {
        spans.Spans.push_back({0, 3});
        spans.Spans.push_back({6, 10});
    }
    return spans;
}

struct TDrawSpec {
    char Kind; // 'o' opaque, 'k' keyed, 'u' unknown
    uint64_t Content;
    int32_t X, Y, Width, Height;
};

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

struct DamageCase {
    const char* Name;
    std::vector<TDrawSpec> Before, Now;
    std::vector<TChangedBand> OlderDamage;
    std::vector<const char*> Damage, Recheck; // per row, '#' for each pixel
};

class FindDamageTable : public testing::TestWithParam<DamageCase> {};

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

} // namespace
