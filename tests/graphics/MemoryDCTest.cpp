// The memory device context: exact pixels, text in the system font, pictures drawn 1:1,
// and never a byte written outside its block.

#include "gdi/MemoryDC.h"
#include "gdi/SystemFont.h"
#include "tests/support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Pixels with guard bytes before and after and padding at each row's end, all filled with
// a pattern that drawing must never touch.
class TGuardedPixels {
public:
    // A drawing call that strays up to 64 bytes before the first row or after the last still lands
    // in memory the class owns, where OutsideUntouched can find it.
    static constexpr size_t Guard = 64;
    static constexpr uint8_t Pattern = 0xA5;

    // Each row holds width * 3 pixel bytes and then the padding. For 7 x 5 the pitch is 7 * 3 + 5
    // = 26, the block 130 bytes and the whole buffer 258 with both guards.
    TGuardedPixels(int32_t width, int32_t height, int32_t padding = 5)
        : Width(width), Height(height), Pitch(width * 3 + padding),
          FBytes(Guard * 2 + size_t(Pitch) * size_t(height), Pattern) {
        // Only the pixel bytes become black; padding and guards keep the pattern, so a row written
        // too long shows up.
        for (int32_t y = 0; y < height; ++y)
            std::fill_n(Pixels() + size_t(y) * size_t(Pitch), size_t(width) * 3, uint8_t(0));
    }

    uint8_t* Pixels() { return FBytes.data() + Guard; }
    // The context draws straight into FBytes, so this object must outlive every context it hands
    // out.
    TMemoryDC Dc() { return TMemoryDC(Pixels(), Width, Height, Pitch); }

    bool OutsideUntouched() const {
        for (size_t i = 0; i < FBytes.size(); ++i) {
            const bool before = i < Guard;
            const bool after = i >= FBytes.size() - Guard;
            // Wraps around to a huge number for the guard before the block, which does no harm:
            // padding tests before and after first and ignores it there.
            const size_t inBlock = i - Guard;
            const bool padding = !before && !after && inBlock % size_t(Pitch) >= size_t(Width) * 3;
            if ((before || after || padding) && FBytes[i] != Pattern) return false;
        }
        return true;
    }

    // Pixels that are no longer black, as a bounding box; false when there are none.
    bool InkBox(RECT& box) const {
        // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are
        // exclusive: a lone pixel at (3, 2) gives {3, 2, 4, 3}.
        box = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        bool any = false;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const uint8_t* p =
                    FBytes.data() + Guard + size_t(y) * size_t(Pitch) + size_t(x) * 3;
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                any = true;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        return any;
    }

    // Counts exact matches only, so a blended or slightly different shade is not counted.
    int CountColor(COLORREF color) {
        TMemoryDC dc = Dc();
        int count = 0;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) count += dc.GetPixel(x, y) == color;
        return count;
    }

    // These must stay declared ahead of FBytes: members are initialised in declaration order, and
    // the size of FBytes is computed from Pitch.
    const int32_t Width;
    const int32_t Height;
    const int32_t Pitch;

private:
    std::vector<uint8_t> FBytes;
};

TEST(MemoryDC, PixelsRoundTripExactlyAndNothingOffTheBlock) {
    TGuardedPixels pixels(7, 5);
    TMemoryDC dc = pixels.Dc();
    for (COLORREF color : {RGB(1, 1, 1), RGB(255, 0, 255), RGB(45, 13, 255), RGB(0, 0, 0),
                           RGB(255, 255, 255), RGB(39, 255, 10)}) {
        // (6, 4) is the last pixel of the last row, where a step too far lands in the padding or
        // the guard.
        EXPECT_EQ(dc.SetPixel(6, 4, color), color);
        EXPECT_EQ(dc.GetPixel(6, 4), color);
    }
    dc.SetPixel(6, 4, RGB(1, 2, 3));
    const uint8_t* stored = pixels.Pixels() + 4 * pixels.Pitch + 6 * 3;
    EXPECT_EQ((std::vector<uint8_t>{stored[0], stored[1], stored[2]}),
              (std::vector<uint8_t>{3, 2, 1}))
        << "blue first in memory";
    // One step past each of the four edges, then extremes for which computing an offset before the
    // range check would overflow.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {7, 0}, {0, 5}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(dc.SetPixel(x, y, RGB(9, 9, 9)), CLR_INVALID);
        EXPECT_EQ(dc.GetPixel(x, y), CLR_INVALID);
    }
    EXPECT_TRUE(pixels.OutsideUntouched());
}

TEST(MemoryDC, ContextWithoutPixelsDrawsNothing) {
    TMemoryDC dc;
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
    EXPECT_EQ(dc.SetPixel(0, 0, 0), CLR_INVALID);
    EXPECT_TRUE(dc.TextOut(0, 0, "12:00:00"));
    // The size and pitch agree with each other here, so the null pointer alone is the reason for
    // the refusal, which shows as a width of 0.
    TMemoryDC refused(nullptr, 10, 10, 30);
    EXPECT_EQ(refused.Width(), 0);
    std::vector<uint8_t> small(10);
    TMemoryDC shortPitch(small.data(), 10, 1, 3); // pitch below width * 3: refused
    EXPECT_EQ(shortPitch.GetPixel(0, 0), CLR_INVALID);
}

TEST(MemoryDC, ClockTextIsDrawnInTheTextColourInsideItsLine) {
    TGuardedPixels pixels(120, 40);
    TMemoryDC dc = pixels.Dc();
    const COLORREF ink = RGB(255, 128, 0);
    // SetBkMode returns the previous mode, so this also checks that a new context starts out
    // opaque. Without the change the filled background would count as ink and InkBox would measure
    // it instead of the digits.
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    dc.SetTextColor(ink);
    ASSERT_TRUE(dc.TextOut(10, 12, "12:34:56"));

    RECT box;
    ASSERT_TRUE(pixels.InkBox(box));
    const int32_t width = SystemFont::TextWidth("12:34:56");
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 10 + width + 1);
    EXPECT_GE(box.top, 12);
    EXPECT_LE(box.bottom, 12 + SystemFont::LineHeight());
    EXPECT_GE(box.bottom - box.top, 9) << "digits about ten pixels tall";
    EXPECT_GE(pixels.CountColor(ink), 60) << "solid strokes in exactly the text colour";
    EXPECT_TRUE(pixels.OutsideUntouched());
    // A width of at most 79 starting at x 720 ends by 799.
    EXPECT_LT(width, 80) << "the clock must fit between x 720 and the screen's edge";
}

TEST(MemoryDC, EveryDigitHasItsOwnShape) {
    std::vector<std::vector<COLORREF>> shapes;
    for (char digit = '0'; digit <= '9'; ++digit) {
        TGuardedPixels pixels(16, 20);
        TMemoryDC dc = pixels.Dc();
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        // The length is given because a single char has no terminating zero.
        dc.TextOut(0, 0, std::string_view(&digit, 1));
        std::vector<COLORREF> shape;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x) shape.push_back(dc.GetPixel(x, y));
        // Comparing shapes alone would let one digit be blank, since a blank differs from every
        // drawn one.
        EXPECT_GE(pixels.CountColor(RGB(255, 255, 255)), 8) << digit;
        for (const auto& other : shapes) EXPECT_NE(shape, other) << digit;
        shapes.push_back(shape);
    }
}

TEST(MemoryDC, OpaqueTextFillsItsBackground) {
    TGuardedPixels pixels(100, 30);
    TMemoryDC dc = pixels.Dc();
    dc.SetTextColor(RGB(0, 0, 255));
    dc.TextOut(2, 3, "00");
    EXPECT_EQ(dc.GetPixel(2, 3), RGB(255, 255, 255)) << "white background by default";
    // The first row below the text line must still be black: the fill is exactly one line high.
    EXPECT_EQ(dc.GetPixel(2, 3 + SystemFont::LineHeight()), RGB(0, 0, 0));
    EXPECT_GT(pixels.CountColor(RGB(0, 0, 255)), 10);
    EXPECT_EQ(dc.SetBkMode(99), 0) << "an unknown mode is refused";
}

TEST(MemoryDC, TextAtTheEdgesIsClipped) {
    // Partly over a corner, wholly outside, and so close to the int limits that adding a glyph's
    // width or height to the position would overflow.
    const std::pair<int, int> positions[] = {{-5, -5},         {110, 35},    {-1000, 10},
                                             {INT_MAX - 3, 0}, {0, INT_MIN}, {INT_MIN, INT_MAX},
                                             {115, -8}};
    for (auto [x, y] : positions) {
        TGuardedPixels pixels(120, 40);
        TMemoryDC dc = pixels.Dc();
        dc.TextOut(x, y, "88:88:88 Wg~");
        EXPECT_TRUE(pixels.OutsideUntouched()) << x << ", " << y;
    }
    // The loop above would also pass if nothing were drawn at all, so this part demands ink from a
    // glyph cut at the left and top.
    TGuardedPixels pixels(120, 40);
    TMemoryDC dc = pixels.Dc();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(-4, -6, "8");
    EXPECT_GT(pixels.CountColor(RGB(255, 255, 255)), 0) << "the visible part is drawn";
}

TEST(MemoryDC, PicturesAreDrawnOneToOneAndClipped) {
    // Each pixel's colour tells its own place in the picture: (2, 1) is RGB(12, 21, 7). A shifted
    // or flipped copy therefore fails, and the constant blue of 7 keeps every picture pixel apart
    // from the black ground.
    const TBgrImage image = Fixtures::Image(6, 4, [](int32_t x, int32_t y) {
        return Fixtures::TRgb{uint8_t(10 + x), uint8_t(20 + y), 7};
    });
    struct Case {
        int X, Y;
    };
    // Covers a full fit, cuts at the top left and bottom right, a single visible column at x 9,
    // and a picture ending exactly at the left edge (-6 + 6 = 0), of which nothing shows.
    for (Case c : {Case{0, 0}, Case{-3, -2}, Case{7, 5}, Case{9, 0}, Case{-6, 0},
                   Case{INT_MIN, INT_MAX}, Case{INT_MAX, 2}}) {
        TGuardedPixels pixels(10, 6);
        TMemoryDC dc = pixels.Dc();
        EXPECT_TRUE(dc.DrawImage(c.X, c.Y, image));
        EXPECT_TRUE(pixels.OutsideUntouched()) << c.X << ", " << c.Y;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                // Computed in 64 bits because x - INT_MIN does not fit an int. Drawn at (-3, -2),
                // the context's pixel (0, 0) maps to picture pixel (3, 2) and must be RGB(13, 22,
                // 7).
                const int64_t ix = int64_t(x) - c.X, iy = int64_t(y) - c.Y;
                const bool covered = ix >= 0 && iy >= 0 && ix < 6 && iy < 4;
                EXPECT_EQ(dc.GetPixel(x, y),
                          covered ? RGB(uint8_t(10 + ix), uint8_t(20 + iy), 7) : RGB(0, 0, 0))
                    << "at " << x << ", " << y << " drawn at " << c.X << ", " << c.Y;
            }
    }
    TBgrImage lying = image;
    lying.Pixels.resize(10); // says 6 x 4, holds less
    TGuardedPixels pixels(10, 6);
    TMemoryDC dc = pixels.Dc();
    // False is kept for a picture whose data does not match its size; one lying wholly outside the
    // context still returned true above.
    EXPECT_FALSE(dc.DrawImage(0, 0, lying));
    EXPECT_TRUE(pixels.OutsideUntouched());
}

} // namespace
