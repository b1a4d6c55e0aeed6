/*
 * Produces repeatable noise by hashing the corners of an integer lattice and blending between
 * them. The Fbm functions add octaves of it and divide by the total amplitude, so the sum keeps
 * the range of a single octave; they need at least one octave. The periodic versions wrap the
 * lattice so the result joins up with itself.
 */
#include "Noise.h"

#include "Random.h"

#include <cmath>

namespace artgen {
namespace {

// Slope and curvature are zero at 0 and 1, which hides the joins between lattice cells.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

} // namespace

double ValueNoise(double x, double y, std::uint64_t seed) {
    // floor, unlike a cast, also works below zero: -0.3 falls in cell -1 with fraction 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double tx = Fade(x - fx), ty = Fade(y - fy);
    const double a = HashUnit(ix, iy, seed), b = HashUnit(ix + 1, iy, seed);
    const double c = HashUnit(ix, iy + 1, seed), d = HashUnit(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double Fbm(double x, double y, int octaves, std::uint64_t seed, double gain) {
    double sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, y, seed + static_cast<std::uint64_t>(i) * 7919);
        norm += amplitude;
        amplitude *= gain;
        // Rotate a little between octaves so lattice rows do not line up.
        const double nx = x * 1.6 + y * 1.2 + 17.3;
        // The step turns by about 37 degrees and doubles the frequency, as (1.6, 1.2) has length
        // 2. Both results are computed before x changes.
        const double ny = -x * 1.2 + y * 1.6 + 5.1;
        x = nx;
        y = ny;
    }
    return sum / norm;
}

double PeriodicNoise1D(double x, int period, std::uint64_t seed) {
    const double fx = std::floor(x);
    auto wrap = [period](std::int64_t i) {
        const std::int64_t p = period;
        // The remainder of a negative number is negative in C++, hence the second step: -1 with
        // period 8 becomes 7.
        return ((i % p) + p) % p;
    };
    const auto ix = static_cast<std::int64_t>(fx);
    const double t = Fade(x - fx);
    const double a = HashUnit(wrap(ix), 0, seed), b = HashUnit(wrap(ix + 1), 0, seed);
    return a + (b - a) * t;
}

double PeriodicFbm1D(double x, int period, int octaves, std::uint64_t seed) {
    double sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * PeriodicNoise1D(x, period, seed + static_cast<std::uint64_t>(i) * 31);
        norm += amplitude;
        amplitude *= 0.5;
        x *= 2;
        // Doubling the period along with x makes every octave repeat over the original period.
        period *= 2;
    }
    return sum / norm;
}

} // namespace artgen
