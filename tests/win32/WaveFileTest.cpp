// The WAVE parser on good files and on every kind of damage: each bad input must fail
// cleanly, never read outside the buffer (run under the sanitizers to see that).

#include "win32/WaveFile.h"
#include "tests/win32/support/WaveBuilder.h"

#include <gtest/gtest.h>

namespace {

// Six 16-bit samples make 12 bytes, or three frames when paired with a two-channel format; -1 is
// stored as FF FF.
const std::vector<uint8_t> kPcmData = Samples16({1, -1, 2, -2, 3, -3});

TEST(WaveFile, ReadsPcmFormatAndData) {
    const auto bytes = BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", kPcmData}});
    std::string error;
    const auto wave = ParseWaveFile(bytes, &error);
    ASSERT_TRUE(wave) << error;
    EXPECT_EQ(wave->Format.FormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave->Format.Channels, 2);
    EXPECT_EQ(wave->Format.SamplesPerSec, 22050u);
    EXPECT_EQ(wave->Format.BitsPerSample, 16);
    EXPECT_FALSE(wave->FactSamples);
    EXPECT_EQ(wave->CodecDelay, 0);
    // The size has to match before std::equal runs, which would read past the end of kPcmData if
    // the view were longer.
    ASSERT_EQ(wave->Data.size(), kPcmData.size());
    EXPECT_TRUE(std::equal(wave->Data.begin(), wave->Data.end(), kPcmData.begin()));
    // The data view points into the input, not into a copy.
    EXPECT_GE(wave->Data.data(), bytes.data());
    EXPECT_LE(wave->Data.data() + wave->Data.size(), bytes.data() + bytes.size());
}

// Mp3Format puts the codec delay in the last two of its 12 extra bytes, so getting 1393 back shows
// that the extra part was read to its end.
TEST(WaveFile, ReadsMpegRecordWithCodecDelayAndFact) {
    std::vector<uint8_t> fact;
    PutU32(fact, 661248);
    const auto bytes = BuildRiff({{"fmt ", Mp3Format(2, 22050, 1393)},
                                  {"fact", fact},
                                  {"data", std::vector<uint8_t>(260, 0xAB)}});
    const auto wave = ParseWaveFile(bytes);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Format.FormatTag, WAVE_FORMAT_MPEGLAYER3);
    EXPECT_EQ(wave->Format.Extra.size(), 12u);
    EXPECT_EQ(wave->CodecDelay, 1393);
    ASSERT_TRUE(wave->FactSamples);
    EXPECT_EQ(*wave->FactSamples, 661248u);
    EXPECT_EQ(wave->Data.size(), 260u);
}

// BuildRiff writes a zero after an odd-sized body but leaves it out of the chunk's size field.
// LIST says 3 and occupies 4 bytes; a parser that stepped by 3 would start the next tag on the pad
// byte and miss the format chunk.
TEST(WaveFile, SkipsUnknownAndOddSizedChunksWithTheirPadByte) {
    const auto bytes = BuildRiff({{"LIST", {1, 2, 3}},
                                  {"fmt ", PcmFormat(1, 8000, 8)},
                                  {"junk", {9}},
                                  {"data", {128, 129, 130}}});
    const auto wave = ParseWaveFile(bytes);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Data.size(), 3u);
    EXPECT_EQ(wave->Data[0], 128);
}

struct TBadWave {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

// Cuts the bytes but leaves the size fields as they were. keep must not exceed the current size,
// because resize would then append zeros.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// The extra-size field alone takes the PCM record from 16 to 18 bytes. BuildRiff gives the chunk
// its true size, so only the inner field is false: 40 asks for 40 bytes where none follow.
std::vector<uint8_t> WithFormatExtraSize(uint16_t extraSize) {
    auto format = PcmFormat(2, 22050, 16);
    PutU16(format, extraSize); // claims more extra bytes than the chunk holds
    return BuildRiff({{"fmt ", format}, {"data", kPcmData}});
}

std::vector<uint8_t> NotWave() {
    auto bytes = BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", kPcmData}});
    bytes[8] = 'X';
    return bytes;
}

std::vector<TBadWave> BadWaves() {
    // These 56 bytes are 12 of RIFF header, 24 of format chunk and 20 of data chunk. Dropping 3
    // leaves 9 of the 12 sample bytes; keeping 12 + 8 + 16 + 4 = 40 ends after the data tag,
    // before its size.
    const auto good = BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", kPcmData}});
    auto adpcm = PcmFormat(2, 22050, 4);
    // The tag is little-endian, so changing its low byte turns 1 into 2.
    adpcm[0] = 2;
    return {
        {"empty", {}},
        {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"not WAVE", NotWave()},
        {"header only", BuildRiff({})},
        {"truncated in the data", Truncated(good, good.size() - 3)},
        {"truncated in a chunk header", Truncated(good, 12 + 8 + 16 + 4)},
        {"RIFF size beyond the file",
         BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", kPcmData}}, 4000)},
        {"RIFF size below its header",
         BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", kPcmData}}, 2)},
        {"format size beyond the file",
         BuildRiff({{"fmt ", PcmFormat(2, 22050, 16), 0x7FFFFFF0u}, {"data", kPcmData}})},
        {"format size near 4 GiB",
         BuildRiff({{"fmt ", PcmFormat(2, 22050, 16), 0xFFFFFFFFu}, {"data", kPcmData}})},
        {"data size beyond the file",
         BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", kPcmData, 1000}})},
        {"format extra beyond its chunk", WithFormatExtraSize(40)},
        {"format chunk too short",
         BuildRiff({{"fmt ", std::vector<uint8_t>(10, 1)}, {"data", kPcmData}})},
        {"no data chunk", BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"LIST", {1, 2}}})},
        {"no format chunk", BuildRiff({{"data", kPcmData}})},
        {"zero-length data", BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", {}}})},
        {"unsupported format tag", BuildRiff({{"fmt ", adpcm}, {"data", kPcmData}})},
        {"three channels", BuildRiff({{"fmt ", PcmFormat(3, 22050, 16)}, {"data", kPcmData}})},
        {"no channels", BuildRiff({{"fmt ", PcmFormat(0, 22050, 16)}, {"data", kPcmData}})},
        {"sample rate zero", BuildRiff({{"fmt ", PcmFormat(2, 0, 16)}, {"data", kPcmData}})},
        {"24-bit PCM", BuildRiff({{"fmt ", PcmFormat(2, 22050, 24)}, {"data", kPcmData}})},
        {"two format chunks", BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)},
                                         {"fmt ", PcmFormat(1, 8000, 8)},
                                         {"data", kPcmData}})},
    };
}

TEST(WaveFile, DamagedFilesFailWithAReason) {
    for (const TBadWave& bad : BadWaves()) {
        // A fresh string for each case, so a reason left by an earlier one cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(ParseWaveFile(bad.Bytes, &error)) << bad.Name;
        EXPECT_FALSE(error.empty()) << bad.Name;
    }
}

// Every prefix of a good file is either a clean failure or a valid parse of what is there.
TEST(WaveFile, EveryPrefixOfAGoodFileIsHandled) {
    std::vector<uint8_t> fact;
    PutU32(fact, 1152);
    // 131 data bytes are odd, so the file ends in a pad byte that the RIFF size counts. The
    // longest prefix, 201 of 202 bytes, lacks only that byte and must still fail.
    const auto good = BuildRiff({{"fmt ", Mp3Format(2, 22050, 1105)},
                                 {"fact", fact},
                                 {"data", std::vector<uint8_t>(131, 7)}});
    for (size_t n = 0; n < good.size(); ++n) {
        // With its own copy, a read past n leaves the vector instead of finding the rest of good.
        std::vector<uint8_t> prefix(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(ParseWaveFile(prefix)) << n; // its RIFF size now overstates it
    }
    EXPECT_TRUE(ParseWaveFile(good));
}

} // namespace
