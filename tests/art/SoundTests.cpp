// The sea sound: its RIFF layout, its MPEG frames, and what it decodes to.
#include "AssetFiles.h"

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
        if (rc == MPG123_ERR || rc == MPG123_NEED_MORE || rc == MPG123_DONE)
            break;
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

double Rms(const Decoded& d, long fromSample, long samples) {
    const long length = static_cast<long>(d.samples.size() / 2);
    double sum = 0;
    for (long i = fromSample; i < fromSample + samples; ++i) {
        const auto at = static_cast<std::size_t>(((i % length) + length) % length) * 2;
        const auto left = static_cast<double>(d.samples[at]);
        const auto right = static_cast<double>(d.samples[at + 1]);
        sum += left * left + right * right;
    }
    return std::sqrt(sum / (2.0 * static_cast<double>(samples)));
}

TEST(SoundDecoding, PlaysAboutThirtySecondsOfStereo) {
    const Decoded& d = Sound();
    EXPECT_EQ(d.rate, 22050);
    EXPECT_EQ(d.channels, 2);
    const double seconds = static_cast<double>(d.samples.size() / 2) / 22050.0;
    EXPECT_NEAR(seconds, 29.99, 0.06);
}

TEST(SoundDecoding, LoopPointFallsInAHushWhileTheSurfIsHeardElsewhere) {
    const Decoded& d = Sound();
    const long second = 22050, tenth = 2205;
    double loudest = 0;
    for (long s = 0; s < 29; ++s)
        loudest = std::max(loudest, Rms(d, s * second, second));
    // A decoder restarting the loop is quiet for its first few hundred samples;
    // the sound itself must be quiet there, before and after the join.
    const double beforeJoin = Rms(d, -tenth, tenth);
    const double afterJoin = Rms(d, 0, tenth);
    EXPECT_GT(loudest, 1000.0);
    EXPECT_LT(beforeJoin, loudest / 20);
    EXPECT_LT(afterJoin, loudest / 20);
}

} // namespace
} // namespace arttest
