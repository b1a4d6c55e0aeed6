/*
 * Walks the chunks of a RIFF WAVE buffer front to back and returns the format, the optional sample
 * count and the audio bytes. ParseWaveFile bounds the container first, then checks each chunk's
 * length before handing it to ParseFormat or storing it; the little-endian readers check nothing
 * themselves and rely on that. Data and Extra are views into the input, so the caller's buffer
 * must outlive the result.
 */
#include "win32/WaveFile.h"

#include <cstring>

namespace {

uint16_t ReadU16(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
    // Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

bool HasTag(std::span<const uint8_t> b, size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

std::optional<TWaveFile> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// The "fmt " chunk: the 16-byte base record, then for extended records a size word and
// that many extra bytes, which must lie inside the chunk.
bool ParseFormat(std::span<const uint8_t> chunk, TWaveFormat& format, uint16_t& codecDelay,
                 std::string* error) {
    if (chunk.size() < 16) {
        if (error) *error = "format chunk too short";
        return false;
    }
    format.FormatTag = ReadU16(chunk, 0);
    format.Channels = ReadU16(chunk, 2);
    format.SamplesPerSec = ReadU32(chunk, 4);
    format.AvgBytesPerSec = ReadU32(chunk, 8);
    format.BlockAlign = ReadU16(chunk, 12);
    format.BitsPerSample = ReadU16(chunk, 14);
    format.Extra = {};
    // A record of 16 or 17 bytes has no room for the size word and keeps Extra empty.
    if (chunk.size() >= 18) {
        const size_t extraSize = ReadU16(chunk, 16);
        if (extraSize > chunk.size() - 18) {
            if (error) *error = "format extra bytes exceed the chunk";
            return false;
        }
        format.Extra = chunk.subspan(18, extraSize);
    }
    if (format.Channels < 1 || format.Channels > 2) {
        if (error) *error = "unsupported channel count";
        return false;
    }
    if (format.SamplesPerSec == 0 || format.SamplesPerSec > 384000) {
        if (error) *error = "unsupported sample rate";
        return false;
    }
    // Stays 0 for PCM and for MPEG records with fewer than 12 extra bytes. The delay sits at
    // offset 10, after fields of 2, 4, 2 and 2 bytes.
    codecDelay = 0;
    if (format.FormatTag == WAVE_FORMAT_PCM) {
        if (format.BitsPerSample != 8 && format.BitsPerSample != 16) {
            if (error) *error = "unsupported PCM sample size";
            return false;
        }
    } else if (format.FormatTag == WAVE_FORMAT_MPEGLAYER3) {
        // Identifier, flags, block size, frames per block, codec delay.
        if (format.Extra.size() >= 12) codecDelay = ReadU16(format.Extra, 10);
    } else {
        if (error) *error = "unsupported format tag";
        return false;
    }
    return true;
}

} // namespace

std::optional<TWaveFile> ParseWaveFile(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 12 || !HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE"))
        return Fail(error, "not a RIFF WAVE file");
    // The size field leaves out the 8 bytes of tag and size. The sum is 64 bits wide because
    // 0xFFFFFFFF plus 8 would wrap to 7 in 32.
    const uint64_t riffEnd = uint64_t(ReadU32(bytes, 4)) + 8;
    if (riffEnd > bytes.size()) return Fail(error, "RIFF size exceeds the file");
    if (riffEnd < 12) return Fail(error, "RIFF size too small");
    const std::span<const uint8_t> riff = bytes.first(size_t(riffEnd));

    TWaveFile wave;
    bool haveFormat = false;
    bool haveData = false;
    size_t at = 12;
    // at never passes riff.size(), so the subtraction cannot wrap. Fewer than 8 remaining bytes
    // cannot hold a chunk header and are ignored.
    while (riff.size() - at >= 8) {
        const uint32_t size = ReadU32(riff, at + 4);
        const size_t body = at + 8;
        // Compared with the bytes left rather than as body + size, which could overflow where
        // size_t has 32 bits.
        if (size > riff.size() - body) return Fail(error, "chunk size exceeds the file");
        const std::span<const uint8_t> chunk = riff.subspan(body, size);
        if (HasTag(riff, at, "fmt ")) {
            if (haveFormat) return Fail(error, "second format chunk");
            if (!ParseFormat(chunk, wave.Format, wave.CodecDelay, error)) return std::nullopt;
            haveFormat = true;
        } else if (HasTag(riff, at, "fact")) {
            if (size >= 4) wave.FactSamples = ReadU32(chunk, 0);
        } else if (HasTag(riff, at, "data")) {
            if (!haveFormat) return Fail(error, "data chunk before the format chunk");
            wave.Data = chunk;
            haveData = true;
            break; // everything after the audio is of no interest
        }
        // Chunks are padded to an even length; a missing final pad byte is tolerated.
        at = body + size + (size & 1u);
        // An odd last chunk without its pad byte puts at one past the end, and the loop's
        // subtraction would then wrap.
        if (at > riff.size()) at = riff.size();
    }
    if (!haveFormat) return Fail(error, "no format chunk");
    if (!haveData) return Fail(error, "no data chunk");
    if (wave.Data.empty()) return Fail(error, "empty data chunk");
    return wave;
}
