/*
 * Builds a palette by repeatedly splitting boxes of pixels, then turns pictures into palette
 * indices. The palette from the median cut is passed by the caller to either mapper, and both
 * mappers share one weighted nearest-colour search. Indices are stored in a byte, so a palette
 * handed to a mapper must have between 1 and 256 entries.
 */
#include "Quantize.h"

#include <algorithm>
#include <array>

namespace artgen {
namespace {

using Box = std::vector<Rgb8>;

int Channel(Rgb8 c, int channel) { return channel == 0 ? c.r : channel == 1 ? c.g : c.b; }

// Returns the channel with the largest spread and stores that spread in `range`. Ties go to the
// earlier channel, red first. An empty box yields a range of -1.
int WidestChannel(const Box& box, int& range) {
    int best = 0;
    range = -1;
    for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (const Rgb8 c : box) {
            lo = std::min(lo, Channel(c, ch));
            hi = std::max(hi, Channel(c, ch));
        }
        if (hi - lo > range) {
            range = hi - lo;
            best = ch;
        }
    }
    return best;
}

// Adding n / 2 before dividing rounds to nearest: a sum of 5 over 2 pixels gives 3. The box must
// not be empty, since its size is the divisor.
Rgb8 Mean(const Box& box) {
    std::array<long, 3> sum{};
    for (const Rgb8 c : box) {
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
    }
    const auto n = static_cast<long>(box.size());
    return {static_cast<std::uint8_t>((sum[0] + n / 2) / n),
            static_cast<std::uint8_t>((sum[1] + n / 2) / n),
            static_cast<std::uint8_t>((sum[2] + n / 2) / n)};
}

std::size_t Nearest(const std::vector<Rgb8>& palette, Rgb want) {
    std::size_t best = 0;
    double bestDistance = 1e30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const double dr = palette[i].r - want.r, dg = palette[i].g - want.g,
                     db = palette[i].b - want.b;
        // Green errors weigh most: being 10 off in green costs 59, in blue 11. On equal distances
        // the lowest index wins.
        const double d = 0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

Grid<std::uint8_t> MapToPalette(const ByteImage& image, const std::vector<Rgb8>& palette) {
    Grid<std::uint8_t> out(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb8 c = image.At(x, y);
            out.At(x, y) = static_cast<std::uint8_t>(
                Nearest(palette, {static_cast<double>(c.r), static_cast<double>(c.g),
                                  static_cast<double>(c.b)}));
        }
    return out;
}

// A non-empty mask needs one entry per pixel. If it selects no pixels, the palette comes back
// empty.
std::vector<Rgb8> MedianCutPalette(const ByteImage& image, int colours,
                                   const std::vector<std::uint8_t>& mask) {
    std::vector<Box> boxes(1);
    for (std::size_t i = 0; i < image.Pixels().size(); ++i)
        if (mask.empty() || mask[i]) boxes[0].push_back(image.Pixels()[i]);
    while (static_cast<int>(boxes.size()) < colours) {
        // Split the box with the largest spread weighted by its population.
        std::size_t pick = 0;
        long bestScore = -1;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            int range = 0;
            WidestChannel(boxes[i], range);
            // A range of 30 over 100 pixels scores 3000 and is split before a range of 200 over 10
            // pixels, which scores 2000.
            const long score = static_cast<long>(range) * static_cast<long>(boxes[i].size());
            if (boxes[i].size() > 1 && range > 0 && score > bestScore) {
                bestScore = score;
                pick = i;
            }
        }
        // No box has two different colours left, so the palette ends up shorter than `colours`.
        if (bestScore < 0) break;
        Box box = std::move(boxes[pick]);
        int range = 0;
        const int ch = WidestChannel(box, range);
        std::stable_sort(box.begin(), box.end(),
                         [ch](Rgb8 a, Rgb8 b) { return Channel(a, ch) < Channel(b, ch); });
        // The cut is by position, not value, so equal colours can fall on both sides: 10, 10, 10,
        // 20 becomes {10, 10} and {10, 20}. With at least two pixels in the box, neither half is
        // empty.
        const auto half = static_cast<std::ptrdiff_t>(box.size() / 2);
        boxes[pick] = Box(box.begin(), box.begin() + half);
        boxes.emplace_back(box.begin() + half, box.end());
    }
    std::vector<Rgb8> palette;
    for (const Box& box : boxes)
        if (!box.empty()) palette.push_back(Mean(box));
    return palette;
}

Grid<std::uint8_t> DitherToPalette(const ByteImage& image, const std::vector<Rgb8>& palette) {
    const int w = image.Width(), h = image.Height();
    // Working in doubles lets the carried error stay fractional, negative or above 255 without
    // being clipped.
    Grid<Rgb> work(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb8 c = image.At(x, y);
            work.At(x, y) = {static_cast<double>(c.r), static_cast<double>(c.g),
                             static_cast<double>(c.b)};
        }
    Grid<std::uint8_t> out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb want = work.At(x, y);
            const std::size_t best = Nearest(palette, want);
            out.At(x, y) = static_cast<std::uint8_t>(best);
            const Rgb8 got = palette[best];
            const Rgb error{want.r - got.r, want.g - got.g, want.b - got.b};
            auto spread = [&](int dx, int dy, double share) {
                if (work.Contains(x + dx, y + dy)) work.At(x + dx, y + dy) += error * share;
            };
            // The shares add up to 1 and go to pixels not yet visited, which is why the scan must
            // run left to right and top to bottom. An error of 16 sends 7 right, 3 below left, 5
            // below and 1 below right; shares past the border are dropped.
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    return out;
}

} // namespace artgen
