// MPEG decoding and the trimming that makes the loop seamless: a stream lame made from a
// known signal must come back at the signal's length and alignment, with the Info tag
// (the decoder trims) and without it (the container's codec delay trims).

#include "win32/MpegDecoder.h"
#include "tests/win32/support/RunProgram.h"
#include "tests/win32/support/TempDir.h"
#include "tests/win32/support/WaveBuilder.h"
#include "win32/SoundSource.h"
#include "win32/WaveFile.h"
#include "win32/WaveSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kRate = 22050;
constexpr size_t kFrames = 22050; // one second
// lame's encoder delay plus the decoder's own: where the signal starts in the raw output.
constexpr uint16_t kLameTotalDelay = 576 + 529;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A slow chirp: never repeats, so the best alignment with the decoded sound is unique.
std::vector<int16_t> Chirp(size_t frames) {
    std::vector<int16_t> samples;
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        phase += 2 * M_PI * (150.0 + 900.0 * t) / kRate;
        const auto s = int16_t(9000 * std::sin(phase));
        samples.push_back(s);
        samples.push_back(int16_t(-s / 2));
    }
    return samples;
}

// The offset of decoded against original (left channel) with the highest correlation.
int BestLag(const TPcmSound& decoded, const std::vector<int16_t>& original, int range) {
    int best = 0;
    double bestScore = -1e300;
    const size_t frames = std::min(decoded.Frames(), original.size() / 2);
    for (int lag = -range; lag <= range; ++lag) {
        double score = 0;
        for (size_t i = size_t(range); i + size_t(range) < frames; ++i)
            score += double(decoded.Samples[2 * (i + size_t(lag))]) * original[2 * i];
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

class LameStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramAvailable("lame")) GTEST_SKIP() << "lame is not installed";
        FOriginal = Chirp(kFrames);
        WriteAll(FDir.File("in.wav"),
                 BuildRiff({{"fmt ", PcmFormat(2, kRate, 16)}, {"data", Samples16(FOriginal)}}));
    }
    std::vector<uint8_t> Encode(bool infoTag) {
        // lame writes its Info tag (delay and padding) on variable-rate streams; -t keeps
        // a constant-rate stream free of any tag.
        std::vector<std::string> args = {"lame", "--quiet", "--resample", "22.05"};
        for (const char* a : infoTag ? std::vector<const char*>{"-V", "7"}
                                     : std::vector<const char*>{"-b", "40", "-t"})
            args.push_back(a);
        args.push_back(FDir.File("in.wav"));
        args.push_back(FDir.File("out.mp3"));
        EXPECT_EQ(RunProgram(args), 0);
        return ReadAll(FDir.File("out.mp3"));
    }

    TTempDir FDir;
    std::vector<int16_t> FOriginal;
};

TEST_F(LameStream, InfoTagLetsTheDecoderTrimToTheExactLength) {
    const auto mp3 = Encode(true);
    std::string error;
    const auto result = DecodeMpegAudio(mp3, &error);
    ASSERT_TRUE(result) << error;
    EXPECT_TRUE(result->TrimmedByDecoder);
    EXPECT_EQ(result->Sound.Rate, kRate);
    EXPECT_EQ(result->Sound.Channels, 2);
    EXPECT_EQ(result->Sound.Frames(), kFrames);
    EXPECT_EQ(BestLag(result->Sound, FOriginal, 300), 0);
}

TEST_F(LameStream, WithoutInfoTagTheContainerDelayAlignsTheSound) {
    const auto mp3 = Encode(false);
    const auto raw = DecodeMpegAudio(mp3);
    ASSERT_TRUE(raw);
    EXPECT_FALSE(raw->TrimmedByDecoder);
    EXPECT_EQ(raw->Sound.Frames() % 576, 0u); // whole MPEG-2 frames, nothing cut
    ASSERT_GT(raw->Sound.Frames(), kFrames + kLameTotalDelay);

    std::vector<uint8_t> fact;
    PutU32(fact, uint32_t(raw->Sound.Frames()));
    const auto file =
        BuildRiff({{"fmt ", Mp3Format(2, kRate, kLameTotalDelay)}, {"fact", fact}, {"data", mp3}});
    const auto wave = ParseWaveFile(file);
    ASSERT_TRUE(wave);
    std::string error;
    const auto sound = DecodeWaveSound(*wave, &error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->Frames(), raw->Sound.Frames() - kLameTotalDelay);
    EXPECT_EQ(BestLag(*sound, FOriginal, 300), 0);
}

TEST_F(LameStream, ATruncatedStreamDecodesWhatIsThere) {
    auto mp3 = Encode(false);
    const auto whole = DecodeMpegAudio(mp3);
    mp3.resize(mp3.size() / 2 + 7); // ends inside a frame
    const auto half = DecodeMpegAudio(mp3);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(half);
    EXPECT_LT(half->Sound.Frames(), whole->Sound.Frames());
    EXPECT_GT(half->Sound.Frames(), whole->Sound.Frames() / 3);
}

// Decoded as it plays, the loop must give exactly the whole decode's samples, pass after pass,
// whatever the device's buffer: the same cut at the front and the end, no gap at the join.
void ExpectTheLoopPlaysTheWholeDecode(const TWaveFile& wave, size_t samplesPerFill) {
    std::string error;
    const auto whole = DecodeWaveSound(wave, &error);
    ASSERT_TRUE(whole) << error;
    auto kept = std::make_shared<const TMpegWave>(
        TMpegWave{{wave.Data.begin(), wave.Data.end()}, wave.CodecDelay, wave.FactSamples});
    const auto loop = LoopMpeg(kept, &error);
    ASSERT_TRUE(loop) << error;
    EXPECT_EQ(loop->Rate(), whole->Rate);
    EXPECT_EQ(loop->Channels(), whole->Channels);
    // Two and a half passes, in pieces of the given size.
    const size_t total = whole->Samples.size() * 5 / 2;
    std::vector<int16_t> played, piece(samplesPerFill);
    while (played.size() < total) {
        loop->Fill(piece);
        played.insert(played.end(), piece.begin(), piece.end());
    }
    std::vector<int16_t> expected(played.size());
    size_t position = 0;
    FillLooping(whole->Samples, position, expected);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], expected[i])
            << "sample " << i << " of a sound of " << whole->Samples.size() << ", pieces of "
            << samplesPerFill;
}

TEST_F(LameStream, DecodedAsItPlaysTheLoopEqualsTheWholeDecode) {
    const auto tagged = Encode(true);
    const auto plain = Encode(false);
    const auto raw = DecodeMpegAudio(plain);
    ASSERT_TRUE(raw);
    std::vector<uint8_t> fact;
    PutU32(fact, uint32_t(raw->Sound.Frames() - 700)); // ends before the stream does
    const std::vector<uint8_t> files[] = {
        BuildRiff({{"fmt ", Mp3Format(2, kRate, 0)}, {"data", tagged}}),
        BuildRiff({{"fmt ", Mp3Format(2, kRate, kLameTotalDelay)}, {"data", plain}}),
        BuildRiff(
            {{"fmt ", Mp3Format(2, kRate, kLameTotalDelay)}, {"fact", fact}, {"data", plain}})};
    for (const auto& file : files) {
        const auto wave = ParseWaveFile(file);
        ASSERT_TRUE(wave);
        for (size_t samples : {size_t(512), size_t(333), size_t(9000)})
            ExpectTheLoopPlaysTheWholeDecode(*wave, samples);
    }
}

TEST(MpegLoop, AStreamWhoseStartDoesNotDecodeGivesNoSource) {
    std::string error;
    EXPECT_EQ(LoopMpeg(nullptr, &error), nullptr);
    EXPECT_EQ(LoopMpeg(std::make_shared<const TMpegWave>(), &error), nullptr);
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7 + 3);
    error.clear();
    EXPECT_EQ(LoopMpeg(std::make_shared<const TMpegWave>(TMpegWave{garbage, 0, {}}), &error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(MpegDecoder, GarbageAndEmptyInputFailCleanly) {
    std::vector<uint8_t> garbage(4096);
    uint32_t x = 12345;
    for (auto& b : garbage) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    std::string error;
    EXPECT_FALSE(DecodeMpegAudio({}, &error));
    EXPECT_FALSE(error.empty());
    // Random bytes may happen to hold a frame header; whatever comes out, nothing crashes.
    const auto result = DecodeMpegAudio(garbage, &error);
    if (result) EXPECT_GT(result->Sound.Channels, 0);
    EXPECT_FALSE(DecodeMpegAudio(std::vector<uint8_t>(1000, 0), &error));
}

TEST(ContainerTrim, CutsTheDelayAndWhatLiesBeyondTheFactCount) {
    struct TCase {
        size_t Decoded;
        uint16_t Delay;
        std::optional<uint32_t> Fact;
        size_t First, Last;
    };
    const TCase cases[] = {
        {1000, 100, std::nullopt, 100, 1000},
        {1000, 100, 800u, 100, 800},
        {1000, 100, 5000u, 100,
         1000},                 // a fact count beyond the stream is no licence to read past it
        {1000, 0, 0u, 0, 1000}, // a zero count means none
        {1000, 2000, std::nullopt, 1000, 1000},
        {661248, 1393, 661248u, 1393, 661248},
    };
    for (const TCase& c : cases) {
        const TFrameRange r = ContainerTrim(c.Decoded, c.Delay, c.Fact);
        EXPECT_EQ(r.First, c.First) << c.Decoded << " " << c.Delay;
        EXPECT_EQ(r.Last, c.Last) << c.Decoded << " " << c.Delay;
    }
}

TEST(WaveSound, WidensPcmSamples) {
    // The parsed file views its input: the bytes must outlive it.
    const auto eightBytes = BuildRiff({{"fmt ", PcmFormat(1, 8000, 8)}, {"data", {0, 128, 255}}});
    const auto eight = ParseWaveFile(eightBytes);
    ASSERT_TRUE(eight);
    const auto sound8 = DecodeWaveSound(*eight);
    ASSERT_TRUE(sound8);
    EXPECT_EQ(sound8->Samples, (std::vector<int16_t>{-32768, 0, 127 * 256}));

    // A trailing half frame is dropped.
    const auto sixteenBytes =
        BuildRiff({{"fmt ", PcmFormat(2, 8000, 16)}, {"data", Samples16({10, -10, 20})}});
    const auto sixteen = ParseWaveFile(sixteenBytes);
    ASSERT_TRUE(sixteen);
    const auto sound16 = DecodeWaveSound(*sixteen);
    ASSERT_TRUE(sound16);
    EXPECT_EQ(sound16->Samples, (std::vector<int16_t>{10, -10}));
}

TEST(WaveSound, TheShippedSeaSoundDecodesToAboutThirtySeconds) {
    const std::string path = std::string(OSTRELLE_ASSET_DIR) + "/sound/sea.wav";
    const auto bytes = ReadAll(path);
    if (bytes.empty()) GTEST_SKIP() << "no " << path << " yet";
    std::string error;
    const auto wave = ParseWaveFile(bytes, &error);
    ASSERT_TRUE(wave) << error;
    EXPECT_EQ(wave->Format.FormatTag, WAVE_FORMAT_MPEGLAYER3);
    const auto sound = DecodeWaveSound(*wave, &error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->Rate, 22050u);
    EXPECT_EQ(sound->Channels, 2);
    EXPECT_GT(sound->Frames(), size_t(29 * 22050));
    EXPECT_LE(sound->Frames(), size_t(661248));
    // The saver plays it decoded as it plays: the same samples, round and round.
    ExpectTheLoopPlaysTheWholeDecode(*wave, 512);
}

} // namespace
