#pragma once
// A small seeded generator so every asset comes out byte for byte the same.
#include <cstdint>

namespace artgen {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        // SplitMix64: tiny, fast and well distributed.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Sum of two uniforms: triangular in (-1, 1), used for dither.
    double Triangular() { return Uniform() + Uniform() - 1.0; }
    double Gaussian() {
        double s = 0;
        for (int i = 0; i < 6; ++i) s += Uniform();
        return (s - 3.0) * 1.41421356237;
    }

private:
    std::uint64_t state_;
};

// Stateless hash of integer coordinates, for noise lattices.
inline std::uint64_t HashCoords(std::int64_t x, std::int64_t y, std::uint64_t seed) {
    std::uint64_t h = seed ^ 0x2545F4914F6CDD1DULL;
    h ^= static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL;
    h = (h ^ (h >> 32)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 29);
}

inline double HashUnit(std::int64_t x, std::int64_t y, std::uint64_t seed) {
    return static_cast<double>(HashCoords(x, y, seed) >> 11) * 0x1.0p-53;
}

} // namespace artgen
