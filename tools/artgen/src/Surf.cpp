#include "Surf.h"

#include "Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace artgen::surf {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLoopSeconds = static_cast<double>(kLoopSamples) / kSampleRate;

struct Breaker {
    double time; // seconds into the loop when the wave breaks
    double size; // relative loudness
    double pan;  // -1 left .. 1 right
};
// Irregular spacing so the ear does not catch the loop. The loop point falls
// half a second before a wave breaks, as it rises: the surf is at its usual
// level there but mostly rumble and body, which the encoder keeps closest to
// the original. The join is where two separately coded stretches meet, so
// there they have the least to disagree about, and no lull is needed.
constexpr std::array kBreakers = {
    Breaker{0.575, 0.66, -0.20}, Breaker{4.5, 0.80, -0.30}, Breaker{9.6, 1.00, 0.25},
    Breaker{14.2, 0.70, -0.10},  Breaker{19.1, 0.95, 0.35}, Breaker{23.9, 0.78, -0.35},
    Breaker{27.1, 0.60, 0.15},
};

// Seconds from a to b going forward round the loop.
double Forward(double a, double b) {
    double d = std::fmod(b - a, kLoopSeconds);
    return d < 0 ? d + kLoopSeconds : d;
}

// The surge as a wave rises and breaks, 0..1. Envelopes are measured round the
// loop and have long died away a loop later, so they need no cut-off that
// would step.
double Surge(double t, const Breaker& b) {
    const double before = Forward(t, b.time);
    const double after = Forward(b.time, t);
    double e = 0;
    if (before < 2.2) e = std::pow(1 - before / 2.2, 2.5);
    e = std::max(e, std::exp(-after / 0.7));
    return e * b.size;
}

// The hiss of foam running up the shore and draining back.
double Wash(double t, const Breaker& b) {
    const double after = Forward(b.time, t);
    return (1 - std::exp(-after / 0.22)) * std::exp(-after / 1.5) * b.size;
}

// Topology-preserving state-variable filter; cutoff may change every sample.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out Step(double in, double cutoff, double q) {
        const double g = std::tan(kPi * std::min(cutoff, kSampleRate * 0.45) / kSampleRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = in - ic2_;
        const double v1 = a1 * ic1_ + g * a1 * v3;
        const double v2 = ic2_ + g * v1;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        return {v2, v1, in - k * v1 - v2};
    }

private:
    double ic1_ = 0, ic2_ = 0;
};

struct Channel {
    std::vector<double> noise;
    Svf body, hiss, rumble;
    double pan;
};

} // namespace

std::vector<double> SynthesiseLoop() {
    const auto n = static_cast<std::size_t>(kLoopSamples);
    std::array<Channel, 2> channels;
    Random random(0x5E45A1);
    for (auto& ch : channels) {
        ch.noise.resize(n);
        for (double& v : ch.noise) v = random.Uniform(-1, 1);
    }
    channels[0].pan = -1;
    channels[1].pan = 1;
    // Control signals, one value per sample, all functions of loop time only.
    std::vector<double> surge(n), washL(n), washR(n), swell(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double s = 0, wl = 0, wr = 0;
        for (const Breaker& b : kBreakers) {
            s = std::max(s, Surge(t, b));
            const double w = Wash(t, b);
            wl += w * (1 - 0.5 * b.pan);
            wr += w * (1 + 0.5 * b.pan);
        }
        surge[i] = s;
        washL[i] = wl;
        washR[i] = wr;
        // A slow swell under it all: two and three cycles per loop.
        swell[i] = 0.75 + 0.15 * std::sin(2 * kPi * 2 * t / kLoopSeconds) +
                   0.10 * std::sin(2 * kPi * 3 * t / kLoopSeconds + 1.0);
    }

    std::vector<double> out(n * 2);
    // Two passes: the first only lets the filters settle into the loop, so the
    // second pass ends in the state it began with and the loop is seamless.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < 2; ++c) {
                Channel& ch = channels[c];
                // A little of the other side's noise keeps the image together.
                const double in = 0.8 * ch.noise[i] + 0.2 * channels[1 - c].noise[i];
                const double s = surge[i];
                const double body = ch.body.Step(in, 220 + 1900 * std::pow(s, 1.5), 0.6).low;
                const double hiss = ch.hiss.Step(in, 3200, 0.5).band;
                const double rumble = ch.rumble.Step(in, 110, 0.7).low;
                const double wash = c == 0 ? washL[i] : washR[i];
                const double v = body * (0.10 + 0.85 * s) + hiss * (0.02 + 0.55 * wash) +
                                 rumble * 1.3 * swell[i];
                if (pass == 1) out[i * 2 + c] = v;
            }

    double peak = 0;
    for (const double v : out) peak = std::max(peak, std::abs(v));
    for (double& v : out)
        v *= 0.7 / peak; // about -3 dB at the loudest breaker, the rest well below
    return out;
}

std::vector<unsigned char> LoopedPcm16(const std::vector<double>& loop, long start, long samples) {
    const auto length = static_cast<long>(loop.size() / 2);
    std::vector<unsigned char> pcm;
    pcm.reserve(static_cast<std::size_t>(samples) * 4);
    for (long i = 0; i < samples; ++i) {
        const long at = ((start + i) % length + length) % length;
        for (long c = 0; c < 2; ++c) {
            const double v = loop[static_cast<std::size_t>(at * 2 + c)];
            const auto s =
                static_cast<std::int16_t>(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
            const auto u = static_cast<std::uint16_t>(s);
            pcm.push_back(static_cast<unsigned char>(u & 0xFF));
            pcm.push_back(static_cast<unsigned char>(u >> 8));
        }
    }
    return pcm;
}

} // namespace artgen::surf
