#pragma once
// MPEG audio to 16-bit PCM with libmpg123, the whole stream at once (and, in SoundSource.h,
// as it plays). Pure in the sense
// that matters for testing and fuzzing: bytes in, samples out, no device and no files.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TPcmSound {
    uint32_t Rate = 0;
    uint16_t Channels = 0;
    std::vector<int16_t> Samples; // interleaved, Channels per frame

    size_t Frames() const { return Channels ? Samples.size() / Channels : 0; }
};

struct TMpegDecodeResult {
    TPcmSound Sound;
    // True when the stream carried its own encoder delay and padding (an Info tag) and the
    // decoder already cut them; otherwise the output holds every decoded sample.
    bool TrimmedByDecoder = false;
};

// Decodes every frame of an MPEG audio stream (layers I to III) at the stream's own rate
// and channel count, with gapless trimming enabled. Junk between frames is skipped as the
// decoder resynchronises; a stream with no decodable frame, or one that changes rate or
// channel count midway, fails.
std::optional<TMpegDecodeResult> DecodeMpegAudio(std::span<const uint8_t> stream,
                                                 std::string* error = nullptr);
