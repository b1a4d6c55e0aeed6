#include "Rocks.h"

#include "Geometry.h"
#include "Noise.h"
#include "Random.h"

#include <array>
#include <cmath>
#include <vector>

namespace artgen {
namespace {

using namespace geometry;
constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kRockHeight;
// From this row down the rocks must hide the whole width: the sea ends above it.
constexpr int kSolidFromRow = 124;

// Entry 0 is the transparent colour; true black stays opaque in the cracks.
const std::vector<Rgb8> kPalette = {
    {1, 1, 1},     {0, 0, 0},      {9, 7, 10},     {16, 11, 16},    {24, 16, 22}, {33, 22, 29},
    {44, 29, 35},  {58, 37, 42},   {40, 33, 54},   {62, 48, 74},    {92, 66, 90}, {104, 58, 46},
    {150, 84, 52}, {198, 120, 62}, {238, 164, 86}, {255, 212, 140}, {78, 50, 50},
};

struct Boulder {
    double left, right; // horizontal extent
    double base;        // bottom row (beyond the picture for shore rocks)
    double height;      // rise of the highest point above the base
    double peak;        // where the top is, 0 = left end, 1 = right end
    double flat;        // how much of the top is cut level
    std::uint64_t seed;
    double slant = 0; // tilt of the top, rows from left end to right end
};

// Back to front: sea stacks out in the water, the shore shelf, then the big
// rocks; small stones nearest the viewer are added by Boulders().
const std::array kMainBoulders = {
    Boulder{584, 650, 66, 26, 0.30, 0.1, 11, 6},     Boulder{646, 686, 62, 11, 0.6, 0.4, 12},
    Boulder{232, 292, 84, 16, 0.55, 0.5, 13, -4},    Boulder{-10, 810, 200, 84, 0.5, 0.9, 14},
    Boulder{590, 742, 200, 126, 0.62, 0.2, 15, -14}, Boulder{688, 846, 200, 176, 0.66, 0.3, 16, 10},
    Boulder{-70, 250, 200, 192, 0.36, 0.12, 17, 20}, Boulder{166, 340, 200, 132, 0.22, 0.1, 18, 24},
    Boulder{300, 468, 200, 88, 0.42, 0.6, 19, -10},  Boulder{452, 630, 200, 82, 0.66, 0.2, 20, -8},
    Boulder{100, 236, 200, 66, 0.55, 0.3, 21},       Boulder{516, 604, 200, 48, 0.4, 0.5, 22, 6},
    Boulder{336, 424, 200, 40, 0.6, 0.2, 23},        Boulder{724, 808, 200, 46, 0.4, 0.4, 24},
};

const std::vector<Boulder>& Boulders() {
    static const std::vector<Boulder> all = [] {
        std::vector<Boulder> list(kMainBoulders.begin(), kMainBoulders.end());
        Random random(77);
        for (int i = 0; i < 16; ++i) {
            const double width = random.Uniform(40, 90);
            const double x = random.Uniform(-20, 800);
            const double height = random.Uniform(26, 40);
            list.push_back({x, x + width, 200, height, random.Uniform(0.25, 0.75),
                            random.Uniform(0.2, 0.8), 100 + static_cast<std::uint64_t>(i),
                            random.Uniform(-10, 10)});
        }
        return list;
    }();
    return all;
}

double Shape(double u, double peak, double flat) {
    if (u <= 0 || u >= 1) return 0;
    const double side = u < peak ? (peak - u) / peak : (u - peak) / (1 - peak);
    const double dome = std::pow(std::max(0.0, 1 - side * side), 0.75);
    return std::min(1.0, dome * (1 + flat));
}

// The outline of a boulder, one value per column: the highest rock row (smaller
// is higher), or a value past the base where it does not reach. Straight runs
// between irregular corners give the broken look of stone.
std::vector<double> Outline(const Boulder& b) {
    Random random(b.seed);
    struct Corner {
        double x, y;
    };
    std::vector<Corner> corners;
    for (double x = b.left; x < b.right; x += random.Uniform(7, 26)) {
        const double s = Shape((x - b.left) / (b.right - b.left), b.peak, b.flat) +
                         0.12 * (Fbm(x / 35.0, 1.5, 2, b.seed + 17) - 0.5);
        const double u = (x - b.left) / (b.right - b.left);
        double y = b.base - b.height * s + b.slant * (u - 0.5) * std::min(1.0, 4 * s) +
                   random.Uniform(-4, 3);
        if (random.Uniform() < 0.12) y += random.Uniform(2, 5); // a notch
        corners.push_back({x, y});
    }
    corners.push_back({b.right, b.base});
    std::vector<double> top(kWidth + 2, 1e9);
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const Corner a = corners[i - 1], c = corners[i];
        for (int x = std::max(0, static_cast<int>(std::ceil(a.x)));
             x < std::min(kWidth + 2, static_cast<int>(std::ceil(c.x))); ++x) {
            const double t = (x - a.x) / (c.x - a.x);
            const double jag = (ValueNoise(x / 2.3, 0.5, b.seed + 3) - 0.5) * 1.6;
            top[static_cast<std::size_t>(x)] = a.y + (c.y - a.y) * t + jag;
        }
    }
    return top;
}

struct Hit {
    int boulder = -1;
    double depth = 0; // pixels below the boulder's outline
    double slope = 0; // outline slope, rows per column
};

// Flat facets: each cell of a jittered grid is one plane of broken stone.
struct Facet {
    double light;
    double edge; // distance to the nearest other cell, in pixels
};
Facet FacetAt(double x, double y, std::uint64_t seed) {
    constexpr double kCellW = 15, kCellH = 9;
    const double cx = std::floor(x / kCellW), cy = std::floor(y / kCellH);
    double best = 1e9, second = 1e9;
    double light = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const auto gx = static_cast<std::int64_t>(cx) + i;
            const auto gy = static_cast<std::int64_t>(cy) + j;
            const double px = (static_cast<double>(gx) + HashUnit(gx, gy, seed)) * kCellW;
            const double py = (static_cast<double>(gy) + HashUnit(gx, gy, seed + 1)) * kCellH;
            const double d = std::hypot(x - px, (y - py) * 1.4);
            if (d < best) {
                second = best;
                best = d;
                light = HashUnit(gx, gy, seed + 2);
            } else if (d < second) {
                second = d;
            }
        }
    return {light, (second - best) * 0.5};
}

Rgb RockColour(const Hit& hit, int x, int y) {
    const Boulder& b = Boulders()[static_cast<std::size_t>(hit.boulder)];
    const double fx = x + 0.5, fy = y + 0.5;
    // Outward normal of the outline (y up) against the direction to the sun.
    const double nx = hit.slope, ny = 1.0;
    const double nlen = std::sqrt(nx * nx + ny * ny);
    const double sx = kSunX - fx, sy = (kScreenHeight - kSunY) - (kRockHeight - fy);
    const double slen = std::sqrt(sx * sx + sy * sy);
    const double facing = Clamp01((nx * sx + ny * sy) / (nlen * slen));
    const double azimuth = std::exp(-std::pow((fx - kSunX) / 380.0, 2));
    const double rim = std::exp(-hit.depth / 0.9) * std::pow(facing, 1.5) * (0.3 + 0.9 * azimuth);
    const double skyFill = std::exp(-hit.depth / 2.5) * 0.35;

    const Facet facet = FacetAt(fx, fy, b.seed * 7 + 1);
    const double lower = SmoothStep(0, 70, hit.depth);
    double tone = (0.45 + 0.6 * facet.light) * (1 - 0.8 * lower);
    // Now and then a dark crack where two facets meet.
    if (facet.edge < 0.5 && facet.light > 0.82) tone = 0;

    const Rgb stone = FromSrgb8(22, 15, 20) * tone;
    const Rgb sky = FromSrgb8(84, 64, 98) * (skyFill * (0.4 + 0.6 * facet.light));
    const Rgb warm = FromSrgb8(255, 170, 90) * (rim * 2.2);
    return stone + sky + warm;
}

int NearestEntry(Rgb wanted) {
    int best = 1;
    double bestDistance = 1e30;
    for (std::size_t i = 1; i < kPalette.size(); ++i) {
        const Rgb8 p = kPalette[i];
        const double dr = p.r - wanted.r, dg = p.g - wanted.g, db = p.b - wanted.b;
        const double distance = 0.3 * dr * dr + 0.5 * dg * dg + 0.2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

IndexedImage RenderRocks() {
    Grid<Hit> hits(kWidth, kHeight);
    for (std::size_t i = 0; i < Boulders().size(); ++i) {
        const Boulder& b = Boulders()[i];
        const std::vector<double> top = Outline(b);
        for (int x = 0; x < kWidth; ++x) {
            const auto at = static_cast<std::size_t>(x);
            const double slope = (top[at + 1] - top[at > 0 ? at - 1 : at]) * 0.5;
            for (int y = 0; y < kHeight; ++y) {
                const double fy = y + 0.5;
                if (fy >= top[at] && fy < b.base)
                    hits.At(x, y) =
                        Hit{static_cast<int>(i), fy - top[at], std::clamp(slope, -6.0, 6.0)};
            }
        }
    }
    // The shore must close the picture's lower part whatever the outlines did.
    for (int x = 0; x < kWidth; ++x)
        for (int y = kSolidFromRow; y < kHeight; ++y)
            if (hits.At(x, y).boulder < 0) hits.At(x, y) = Hit{3, 40.0, 0.0};

    // A light ordered dither keeps soft shading from turning into bands.
    constexpr std::array<int, 16> kBayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    IndexedImage image{Grid<std::uint8_t>(kWidth, kHeight, 0), kPalette};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (hits.At(x, y).boulder < 0) continue;
            const Rgb8 s = ToSrgb8(RockColour(hits.At(x, y), x, y));
            const double d =
                (kBayer[static_cast<std::size_t>((y % 4) * 4 + x % 4)] / 16.0 - 0.47) * 10;
            const Rgb wanted{s.r + d, s.g + d, s.b + d};
            image.indices.At(x, y) = static_cast<std::uint8_t>(NearestEntry(wanted));
        }
    return image;
}

ByteImage Expand(const IndexedImage& image) {
    ByteImage out(image.indices.Width(), image.indices.Height());
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) out.At(x, y) = image.palette[image.indices.At(x, y)];
    return out;
}

} // namespace artgen
