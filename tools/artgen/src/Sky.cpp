/*
 * Paints the whole sky once, in linear light, into a buffer addressed by screen coordinates, and
 * then answers lookups from it. The constructor first fills a grid of cloud densities from layered
 * noise, then colours each pixel with gradient plus glow and lays over it any cloud, shaded by the
 * density lying towards the sun. Sample blends four stored texels, and Shown adds the sun's disc
 * on top of Sample. The disc is never stored, so a reflection taken through Sample does not
 * contain it.
 */
#include "Sky.h"

#include "Geometry.h"
#include "Noise.h"
#include "ParallelRows.h"

#include <array>
#include <cmath>

namespace artgen {
namespace {

using namespace geometry;

constexpr int kLeft = -900;
constexpr int kRight = 1700;
constexpr int kTop = -1400;
constexpr int kBottom = 392;

// Gradient needs these in strictly rising height, since it divides by the gap between neighbours.
struct Stop {
    double height; // pixels above the horizon
    int r, g, b;
};

// Colour of the clear sky by height above the horizon, warm to deep blue.
constexpr std::array kGradient = {
    Stop{0, 250, 170, 104},   Stop{18, 246, 150, 92},  Stop{55, 228, 124, 98},
    Stop{110, 190, 104, 112}, Stop{180, 136, 86, 124}, Stop{260, 86, 70, 122},
    Stop{360, 50, 52, 106},   Stop{520, 30, 34, 82},   Stop{900, 16, 20, 52},
    Stop{1800, 10, 12, 34},
};

Rgb Gradient(double height) {
    if (height <= kGradient.front().height)
        return FromSrgb8(kGradient.front().r, kGradient.front().g, kGradient.front().b);
    // Height is above the first stop here, so the first stop at or above it closes the right
    // interval. Mixing is done on the 8-bit sRGB values and only the result is made linear: height
    // 145 lies halfway between 110 and 180, giving (163, 95, 118).
    for (std::size_t i = 1; i < kGradient.size(); ++i) {
        const Stop& a = kGradient[i - 1];
        const Stop& b = kGradient[i];
        if (height <= b.height) {
            const double t = SmoothStep(0, 1, (height - a.height) / (b.height - a.height));
            const double r = a.r + (b.r - a.r) * t, g = a.g + (b.g - a.g) * t,
                         bl = a.b + (b.b - a.b) * t;
            return {SrgbToLinear(r / 255), SrgbToLinear(g / 255), SrgbToLinear(bl / 255)};
        }
    }
    return FromSrgb8(kGradient.back().r, kGradient.back().g, kGradient.back().b);
}

// Warm light scattered around the sun, strongest along the horizon.
Rgb Glow(double x, double y) {
    // Stretching dy flattens the glow: 80 pixels above the sun fade it as much as 100 to the side.
    const double dx = x - kSunX, dy = (y - kSunY) * 1.25;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Held at zero below the horizon, where a negative height would make the band grow
    // exponentially.
    const double height = std::max(0.0, kHorizonY - y);
    const double core = 0.85 * std::exp(-d / 38.0) + 0.32 * std::exp(-d / 130.0);
    const double band = 0.22 * std::exp(-height / 45.0) * std::exp(-(dx / 420.0) * (dx / 420.0));
    const double wide = 0.10 * std::exp(-d / 420.0);
    return Rgb{1.0, 0.52, 0.20} * (core + band) + Rgb{0.9, 0.35, 0.25} * wide;
}

// Product of a rising and a falling edge, each 2 * feather wide. Band(y, 40, 185, 40) climbs from
// 0 at y = 0 to 1 at 80, and falls from 145 to 0 at 225.
double Band(double y, double top, double bottom, double feather) {
    return SmoothStep(top - feather, top + feather, y) *
           (1.0 - SmoothStep(bottom - feather, bottom + feather, y));
}

// Cloud density at a sky position: three decks of horizontal streaks.
double Density(double x, double y) {
    // Dividing x by far more than y draws the noise out into streaks. Noise below the threshold is
    // cut to exactly 0, which the constructor relies on to skip clear pixels; 0.6 here gives 0.1 *
    // 3.2 = 0.32 where the other factors are 1.
    const double high = Fbm(x / 330.0, y / 24.0, 5, 101) - 0.50;
    const double gaps = Fbm(x / 900.0 + 3.1, y / 300.0, 3, 211);
    double d = std::max(0.0, high) * 3.2 * Band(y, 40, 185, 40) * SmoothStep(0.35, 0.6, gaps);
    const double mid = Fbm(x / 240.0, y / 22.0, 5, 303) - 0.52;
    d += std::max(0.0, mid) * 3.4 * Band(y, 205, 290, 22) * SmoothStep(0.3, 0.55, gaps);
    const double low = Fbm(x / 420.0, y / 7.0, 4, 405) - 0.55;
    d += std::max(0.0, low) * 3.0 * Band(y, 322, 368, 8);
    // Very high thin veil that lets the deep blue through.
    const double veil = Fbm(x / 500.0, y / 60.0, 4, 507) - 0.56;
    d += std::max(0.0, veil) * 1.6 * Band(y, -600, 30, 120);
    return d;
}

} // namespace

Sky::Sky() : buffer_(kRight - kLeft, kBottom - kTop), originX_(kLeft), originY_(kTop) {
    const int width = kRight - kLeft, height = kBottom - kTop;
    // Shading a pixel reads densities from other rows, so the grid has to be complete before the
    // colouring pass starts.
    Grid<double> density(width, height);
    ParallelRows(height, [&](int row) {
        const double y = row + originY_ + 0.5;
        for (int col = 0; col < width; ++col)
            density.At(col, row) = Density(col + originX_ + 0.5, y);
    });

    ParallelRows(height, [&](int row) {
        const double y = row + originY_ + 0.5;
        const double above = kHorizonY - y;
        const Rgb clear = Gradient(above);
        for (int col = 0; col < width; ++col) {
            const double x = col + originX_ + 0.5;
            const Rgb sky = clear + Glow(x, y);
            const double d = density.At(col, row);
            if (d <= 0) {
                buffer_.At(col, row) = sky;
                continue;
            }
            // March towards the sun: cloud lying between a point and the sun
            // shades it, so undersides facing the low sun catch the light.
            const double tx = kSunX - x, ty = kSunY - y;
            // The floor of 1 avoids dividing by zero at the sun's centre.
            const double len = std::max(1.0, std::sqrt(tx * tx + ty * ty));
            const double stepX = tx / len * 3.0, stepY = ty / len * 3.0;
            double optical = 0;
            // Fourteen steps of 3 pixels look 42 pixels ahead; beyond the grid the air counts as
            // clear. A steady density of 0.1 sums to 1.26 and lets through exp(-1.26), about 0.28
            // of the light.
            for (int s = 1; s <= 14; ++s) {
                const int cx = col + static_cast<int>(std::lround(stepX * s));
                const int cy = row + static_cast<int>(std::lround(stepY * s));
                if (!density.Contains(cx, cy)) break;
                optical += density.At(cx, cy) * 0.9;
            }
            const double light = std::exp(-optical);
            const double nearSun = std::exp(-len / 260.0);
            const double heightT = Clamp01(above / 340.0);
            const Rgb litFar = Mix(FromSrgb8(255, 150, 110), FromSrgb8(236, 120, 150), heightT);
            const Rgb lit = Mix(litFar, FromSrgb8(255, 200, 120), nearSun);
            const Rgb shade = Mix(FromSrgb8(92, 58, 80), FromSrgb8(50, 40, 74), heightT);
            const double strength = 0.75 + 0.9 * nearSun;
            // The shade colour is added whatever the light, so fully shadowed cloud does not turn
            // black.
            const Rgb cloud = shade + lit * (light * strength);
            // Cloud reaches full cover at density 0.28, yet 8% of the sky still shows through.
            const double alpha = 0.92 * SmoothStep(0.0, 0.28, d);
            buffer_.At(col, row) = Mix(sky, cloud, alpha) + Glow(x, y) * (0.6 * alpha * light);
        }
    });
}

Rgb Sky::Texel(int x, int y) const {
    // Turns screen coordinates into buffer indices; positions outside repeat the nearest edge
    // texel.
    x = std::clamp(x - originX_, 0, buffer_.Width() - 1);
    y = std::clamp(y - originY_, 0, buffer_.Height() - 1);
    return buffer_.At(x, y);
}

Rgb Sky::Sample(double x, double y) const {
    y = std::min(y, kHorizonY - 0.5);
    // Texel centres lie at half pixels, so x = 10.5 reads texel 10 alone and x = 11 mixes 10 and
    // 11 evenly. Floor, unlike a cast, keeps the weights within 0..1 for negative positions too.
    const double fx = x - 0.5, fy = y - 0.5;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const double tx = fx - x0, ty = fy - y0;
    const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
    const Rgb top = Mix(Texel(ix, iy), Texel(ix + 1, iy), tx);
    const Rgb bottom = Mix(Texel(ix, iy + 1), Texel(ix + 1, iy + 1), tx);
    return Mix(top, bottom, ty);
}

Rgb Sky::SunRadiance() { return Rgb{1.0, 0.78, 0.45} * 9.0; }

Rgb Sky::Shown(double x, double y) const {
    Rgb c = Sample(x, y);
    // Antialiased disc, a little flattened by the air near the horizon.
    const double dx = x - kSunX, dy = (y - kSunY) * 1.1;
    // Coverage ramps over one pixel: 0.5 exactly on the radius, 0 half a pixel outside.
    const double cover = Clamp01(kSunRadius - std::sqrt(dx * dx + dy * dy) + 0.5);
    // Brightness falls from centre to rim, 0.8 at six tenths of the radius. The max keeps the root
    // real in the outer half pixel, where the edge still has some cover.
    const double limb =
        std::sqrt(std::max(0.0, 1 - (dx * dx + dy * dy) / (kSunRadius * kSunRadius)));
    const Rgb disc = Mix(FromSrgb8(255, 190, 110), FromSrgb8(255, 244, 210), limb) * 1.25;
    c = Mix(c, disc, cover);
    return c;
}

} // namespace artgen
