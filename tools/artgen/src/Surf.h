#pragma once
// The sea sound: surf and swell from filtered noise, exactly periodic over one
// loop so that playing it round and round never clicks.
#include <cstdint>
#include <vector>

namespace artgen::surf {

inline constexpr int kSampleRate = 22050;
inline constexpr int kChannels = 2;
inline constexpr int kSamplesPerFrame = 576; // one MPEG-2 Layer III frame
inline constexpr int kFrames = 1148;
inline constexpr int kLoopSamples = kFrames * kSamplesPerFrame;
// Where the loop point sits in the surf's own time: a lull between waves, so
// that a decoder starting over there has little to get wrong.
inline constexpr long kLullSample = 0;
// The encoder is given a little over two loops and the kept frames are taken
// from the middle, where its bit reservoir and filters have settled.
inline constexpr long kFirstKeptFrame = 200;
inline constexpr long kEncodedSamples = (kFirstKeptFrame + kFrames + 12) * kSamplesPerFrame;
// Samples between an input sample and its decoded copy: the encoder's 576
// plus the decoder's 529.
inline constexpr long kCodecDelay = 576 + 529;
// Loop position of the first input sample, so that the first kept frame
// decodes starting at the lull.
inline constexpr long kEncoderInputStart = kLullSample - (kFirstKeptFrame * kSamplesPerFrame - kCodecDelay);

// One loop of stereo sound, interleaved left/right, samples in -1..1.
std::vector<double> SynthesiseLoop();

// 16-bit little-endian interleaved PCM of `samples` sample frames starting at
// loop position `start` and wrapping round the loop as often as needed.
std::vector<unsigned char> LoopedPcm16(const std::vector<double>& loop, long start, long samples);

} // namespace artgen::surf
