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
// What the frames decode to, per channel: the "fact" count of the file.
inline constexpr long kStreamSamples = long{kFrames} * kSamplesPerFrame; // 661,248
// The file's codec delay ("fmt " nCodecDelay): the player drops this many
// decoded samples and loops the rest, up to the fact count, with no gap.
inline constexpr long kContainerDelay = 1393;
// So the surf repeats every 659,855 samples (29.925 s), not every whole frame.
inline constexpr long kLoopSamples = kStreamSamples - kContainerDelay;

// lame 3.100 (-V 4 -B 40 --nores, 22.05 kHz) puts each input sample 1105
// samples later in the decoded stream: 576 of encoder delay plus the
// decoder's 529. Measured by cross-correlating a whole decoded encode with its
// input: the peak sits at exactly 1105 (correlation 0.94).
inline constexpr long kLameDelay = 576 + 529;
// The container's delay is 288 samples longer than lame's, so the encoder is
// given the loop's last 288 samples and then the whole loop. Decoded sample j
// is input sample j - 1105: the player's first sample, decoded 1393, is loop
// sample 0 and its last, decoded 661,247, is loop sample 659,854. The decoded
// stream, less the dropped samples, is exactly one loop in order.
// Checked with `ostrelle_artgen sound-check` on the written file, decoded by
// libmpg123 as the player does: best lag 0 over the whole loop and over its
// first and last half second (correlation 0.955, SNR 10.4 dB; 15.6 and
// 17.6 dB over the first and last 90 ms); step across the join 222 and 165
// (left, right) against 4704 and 4960 for the 99.9th percentile of all other
// steps; first and last 90 ms at -1.9 and +1.0 dB against the rest's RMS;
// above lame's ~8 kHz low-pass the join ticks no louder than the coding's own
// odd artefacts: 0.5% and 1.2% of other 128-sample stretches tick louder (with
// the join in a breaker's wash, none did).
inline constexpr long kLeadIn = kContainerDelay - kLameDelay;
inline constexpr long kEncoderInputStart = -kLeadIn;
inline constexpr long kEncodedSamples = kLeadIn + kLoopSamples;

// One loop of stereo sound, interleaved left/right, samples in -1..1; the
// sample after the last is the first.
std::vector<double> SynthesiseLoop();

// 16-bit little-endian interleaved PCM of `samples` sample frames starting at
// loop position `start` and wrapping round the loop as often as needed.
std::vector<unsigned char> LoopedPcm16(const std::vector<double>& loop, long start, long samples);

} // namespace artgen::surf
