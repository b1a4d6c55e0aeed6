#pragma once
// A parsed WAVE file turned into the samples to loop: PCM is widened to 16 bits, MPEG
// audio is decoded and cut to the part the encoder meant, so the loop joins without a gap.

#include "win32/MpegDecoder.h"
#include "win32/WaveFile.h"

#include <optional>
#include <string>

std::optional<TPcmSound> DecodeWaveSound(const TWaveFile& wave, std::string* error = nullptr);

// The decoded range of an MPEG stream that carried no trimming of its own: the container's
// codec delay is cut from the front and, with a "fact" count, everything beyond that count
// from the end. Returns [first, last) in sample frames.
struct TFrameRange {
    size_t First = 0;
    size_t Last = 0;
};
TFrameRange ContainerTrim(size_t decodedFrames, uint16_t codecDelay,
                          std::optional<uint32_t> factSamples);
