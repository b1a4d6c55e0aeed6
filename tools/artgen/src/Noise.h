#pragma once
// Smooth lattice noise for clouds, rock texture and sound envelopes.
#include <cstdint>

namespace artgen {

// Value noise in [0, 1] with quintic interpolation.
double ValueNoise(double x, double y, std::uint64_t seed);
// Fractal sum of `octaves` layers of value noise, normalised to [0, 1].
double Fbm(double x, double y, int octaves, std::uint64_t seed, double gain = 0.5);
// One-dimensional value noise that repeats every `period` lattice steps.
double PeriodicNoise1D(double x, int period, std::uint64_t seed);
// Fractal 1-D noise repeating every `period` units of x (period doubles per octave).
double PeriodicFbm1D(double x, int period, int octaves, std::uint64_t seed);

} // namespace artgen
