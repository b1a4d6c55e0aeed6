// The sea sound: its RIFF layout, its MPEG frames, and the loop the saver plays from it.
#include "tests/art/AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <mpg123.h>

namespace arttest {
namespace {

constexpr std::uint32_t kFrameBytes = 130;
constexpr std::uint32_t kFrames = 1148;
constexpr std::uint32_t kSamplesPerChannel = kFrames * 576;
constexpr std::size_t kDataStart = 12 + 8 + 30 + 8 + 4 + 8;

const Bytes& Wave() {
    static const Bytes wave = ReadAsset("sound/sea.wav");
    return wave;
}

TEST(SoundFile, ChunksComeInOrderWithTheirFields) {
    const Bytes& w = Wave();
    ASSERT_EQ(w.size(), 149310u);
    EXPECT_EQ(Tag(w, 0), "RIFF");
    EXPECT_EQ(Le32(w, 4), w.size() - 8);
    EXPECT_EQ(Tag(w, 8), "WAVE");
    EXPECT_EQ(Tag(w, 12), "fmt ");
    EXPECT_EQ(Le32(w, 16), 30u);
    EXPECT_EQ(Le16(w, 20), 0x0055u); // MPEG Layer III
    EXPECT_EQ(Le16(w, 22), 2u);
    EXPECT_EQ(Le32(w, 24), 22050u);
    EXPECT_EQ(Le32(w, 28), 5000u);
    EXPECT_EQ(Le16(w, 32), 1u);  // block alignment
    EXPECT_EQ(Le16(w, 34), 0u);  // bits per sample
    EXPECT_EQ(Le16(w, 36), 12u); // extra bytes
    EXPECT_EQ(Le16(w, 38), 1u);  // MPEG
    EXPECT_EQ(Le32(w, 40), 2u);  // padding off
    EXPECT_EQ(Le16(w, 44), kFrameBytes);
    EXPECT_EQ(Le16(w, 46), 1u);
    EXPECT_EQ(Le16(w, 48), 1393u);
    EXPECT_EQ(Tag(w, 50), "fact");
    EXPECT_EQ(Le32(w, 54), 4u);
    EXPECT_EQ(Le32(w, 58), kSamplesPerChannel);
    EXPECT_EQ(Tag(w, 62), "data");
    EXPECT_EQ(Le32(w, 66), kFrames * kFrameBytes);
    EXPECT_EQ(kDataStart + kFrames * kFrameBytes, w.size());
}

TEST(SoundFile, DataIsEqualUnpaddedFramesOfFortyKilobitJointStereo) {
    const Bytes& w = Wave();
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        const std::size_t at = kDataStart + f * kFrameBytes;
        ASSERT_EQ(w[at], 0xFF) << "frame " << f;
        // Sync, MPEG-2, Layer III, no checksum.
        ASSERT_EQ(w[at + 1], 0xF3) << "frame " << f;
        // 40 kbit/s, 22.05 kHz, padding bit clear.
        ASSERT_EQ(w[at + 2] & 0xFE, 0x50) << "frame " << f;
        ASSERT_EQ(w[at + 3] >> 6, 1) << "frame " << f; // joint stereo
    }
    // The first frame borrows no bytes from before it, so the loop can restart.
    EXPECT_EQ(w[kDataStart + 4], 0);
}

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<short> samples; // interleaved
};

Decoded Decode(const Bytes& mp3) {
    mpg123_init();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    mpg123_param(handle, MPG123_FLAGS, MPG123_FORCE_STEREO, 0.0);
    mpg123_open_feed(handle);
    Decoded out;
    std::vector<unsigned char> buffer(1 << 16);
    std::size_t produced = 0;
    int rc = mpg123_decode(handle, mp3.data(), mp3.size(), buffer.data(), buffer.size(), &produced);
    while (true) {
        const auto* pcm = reinterpret_cast<const short*>(buffer.data());
        out.samples.insert(out.samples.end(), pcm, pcm + produced / sizeof(short));
        if (rc == MPG123_ERR || rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        rc = mpg123_decode(handle, nullptr, 0, buffer.data(), buffer.size(), &produced);
    }
    int encoding = 0;
    mpg123_getformat(handle, &out.rate, &out.channels, &encoding);
    mpg123_delete(handle);
    return out;
}

const Decoded& Sound() {
    static const Decoded decoded =
        Decode(Bytes(Wave().begin() + static_cast<std::ptrdiff_t>(kDataStart), Wave().end()));
    return decoded;
}

// What the saver loops: the decoded stream less the codec delay from "fmt ",
// up to the "fact" count, which includes that delay.
struct PlayedLoop {
    std::vector<double> samples; // interleaved stereo

    long Frames() const { return static_cast<long>(samples.size() / 2); }
    double At(long frame, int channel) const {
        return samples[static_cast<std::size_t>(frame) * 2 + static_cast<std::size_t>(channel)];
    }
    double Rms(long from, long count) const {
        double sum = 0;
        for (long i = from; i < from + count; ++i) sum += At(i, 0) * At(i, 0) + At(i, 1) * At(i, 1);
        return std::sqrt(sum / (2.0 * static_cast<double>(count)));
    }
};

const PlayedLoop& Played() {
    static const PlayedLoop played = [] {
        const std::vector<short>& all = Sound().samples;
        const std::size_t delay = Le16(Wave(), 48);
        const std::size_t fact = std::min<std::size_t>(Le32(Wave(), 58), all.size() / 2);
        PlayedLoop loop;
        if (fact > delay)
            loop.samples.assign(all.begin() + static_cast<std::ptrdiff_t>(delay * 2),
                                all.begin() + static_cast<std::ptrdiff_t>(fact * 2));
        return loop;
    }();
    return played;
}

TEST(SoundDecoding, DecodesToTheFactCountOfStereo) {
    const Decoded& d = Sound();
    EXPECT_EQ(d.rate, 22050);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.samples.size() / 2, kSamplesPerChannel);
    EXPECT_EQ(Played().Frames(), kSamplesPerChannel - 1393);
}

constexpr long kNinetyMs = 22050 * 90 / 1000;

// The sample after the last played one is the first: across the join the
// sound moves no more than it does almost anywhere else, so there is no click.
TEST(SoundLoop, JoinStepIsAnOrdinaryStep) {
    const PlayedLoop& p = Played();
    const long n = p.Frames();
    ASSERT_GT(n, 2 * kNinetyMs);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        std::vector<double> steps;
        for (long i = 0; i + 1 < n; ++i) steps.push_back(std::abs(p.At(i + 1, c) - p.At(i, c)));
        const auto at = static_cast<std::size_t>(0.999 * static_cast<double>(steps.size()));
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at),
                         steps.end());
        EXPECT_LE(std::abs(p.At(0, c) - p.At(n - 1, c)), steps[at]);
    }
}

// No lull either side of the join: the surf runs on at its usual level, so
// there is no dip each time round.
TEST(SoundLoop, JoinIsAsLoudAsTheRest) {
    const PlayedLoop& p = Played();
    const long n = p.Frames();
    ASSERT_GT(n, 2 * kNinetyMs);
    const double rest = p.Rms(kNinetyMs, n - 2 * kNinetyMs);
    EXPECT_GT(rest, 1000.0); // the surf is heard at all
    const auto db = [&](double rms) { return 20 * std::log10(rms / rest); };
    EXPECT_NEAR(db(p.Rms(0, kNinetyMs)), 0.0, 3.0) << "first 90 ms";
    EXPECT_NEAR(db(p.Rms(n - kNinetyMs, kNinetyMs)), 0.0, 3.0) << "last 90 ms";
}

// One channel high-passed at 8.6 kHz, round the loop (windowed-sinc FIR).
std::vector<double> AboveLowPass(const PlayedLoop& p, int channel) {
    constexpr int kHalf = 50;
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kCutoff = 8600.0 / 22050.0;
    std::vector<double> taps;
    for (int k = -kHalf; k <= kHalf; ++k) {
        const double x = k;
        const double sinc = k == 0 ? 2 * kCutoff : std::sin(2 * kPi * kCutoff * x) / (kPi * x);
        const double window =
            0.42 + 0.5 * std::cos(kPi * x / kHalf) + 0.08 * std::cos(2 * kPi * x / kHalf);
        taps.push_back((k == 0 ? 1.0 : 0.0) - sinc * window);
    }
    const long n = p.Frames();
    std::vector<double> out(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
        for (long k = -kHalf; k <= kHalf; ++k)
            out[static_cast<std::size_t>(i)] +=
                taps[static_cast<std::size_t>(k + kHalf)] * p.At((i + k + n) % n, channel);
    return out;
}

// Above the encoder's low-pass (about 8 kHz) the sound is nearly empty, so two
// coded stretches that disagree where they meet would tick there even with an
// ordinary step. At least 1 in 1000 stretches elsewhere must tick louder.
TEST(SoundLoop, JoinTicksNoLouderAboveTheLowPassThanCodingArtefacts) {
    const PlayedLoop& p = Played();
    const long n = p.Frames(), half = 64;
    ASSERT_GT(n, 4 * half);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        const std::vector<double> high = AboveLowPass(p, c);
        const auto peak = [&](long centre) {
            double m = 0;
            for (long k = centre - half; k < centre + half; ++k)
                m = std::max(m, std::abs(high[static_cast<std::size_t>((k + n) % n)]));
            return m;
        };
        const double join = peak(0);
        long louder = 0, stretches = 0;
        for (long centre = 2 * half; centre + half <= n; centre += 2 * half, ++stretches)
            louder += peak(centre) > join ? 1 : 0;
        EXPECT_GE(louder * 1000, stretches) << "join tick " << join;
    }
}

} // namespace
} // namespace arttest
