#pragma once
// What the sound device's thread pulls the looping sound from: decoded samples kept whole
// (PCM), or MPEG audio decoded as it plays, so that nothing is decoded before the first frame
// and the decoded sound is never held. Both loop without a gap: the MPEG loop cuts each pass
// exactly as the whole decode (DecodeWaveSound) does.

#include "win32/MpegDecoder.h"
#include "win32/WaveFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ISoundSource {
public:
    virtual ~ISoundSource() = default;
    virtual uint32_t Rate() const = 0;
    virtual uint16_t Channels() const = 0;
    // Fills out with the next interleaved samples, wrapping to the start at the end; silence
    // where there is nothing to play.
    virtual void Fill(std::span<int16_t> out) = 0;
};

// Fills out from sound starting at position, wrapping to the start at the end; position is
// left where the next fill continues. An empty sound fills silence.
void FillLooping(std::span<const int16_t> sound, size_t& position, std::span<int16_t> out);

// A decoded sound played from its start, round and round.
std::unique_ptr<ISoundSource> LoopPcm(std::shared_ptr<const TPcmSound> sound);

// An MPEG Layer III WAVE's stream and the container's trimming, kept to decode from.
struct TMpegWave {
    std::vector<uint8_t> Stream;
    uint16_t CodecDelay = 0;
    std::optional<uint32_t> FactSamples;
};

// The stream decoded as it plays. Null, with error set, when its start does not decode (no
// frame, an unusable format, nothing left after the codec delay); an error later in the
// stream ends that pass early, and the loop starts again.
std::unique_ptr<ISoundSource> LoopMpeg(std::shared_ptr<const TMpegWave> wave,
                                       std::string* error = nullptr);
