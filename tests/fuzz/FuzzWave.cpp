// The looping sound as the player gets it: the WAVE resource parsed, its audio decoded
// (every MPEG frame through libmpg123, or PCM widened) and cut to the part that loops.

#include "tests/fuzz/FuzzEntries.h"
#include "win32/WaveSound.h"

#include <string>

namespace {

constexpr const char* Target = "wave";

using FuzzSupport::Check;

} // namespace

// Refusal is a valid outcome at both stages, provided a reason comes with it. A failed check
// aborts, so each later line can rely on the ones before.
int FuzzWave(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string error;
    const auto wave = ParseWaveFile(bytes, &error);
    if (!wave) {
        Check(!error.empty(), Target, "a refused file gave no reason");
        return 0;
    }
    // The parsed audio is a view into the input, not a copy, so both of its ends must lie within
    // the given bytes.
    Check(wave->Data.data() >= data && wave->Data.data() + wave->Data.size() <= data + size, Target,
          "the audio bytes lie outside the input");
    // An empty view may have a null pointer, so the range is tested only when there are bytes.
    Check(wave->Format.Extra.empty() ||
              (wave->Format.Extra.data() >= data &&
               wave->Format.Extra.data() + wave->Format.Extra.size() <= data + size),
          Target, "the format's extra bytes lie outside the input");
    Check(!wave->Data.empty(), Target, "an accepted file has no audio");
    FuzzSupport::TouchAll(wave->Data);
    FuzzSupport::TouchAll(wave->Format.Extra);

    // Without this, text left by the parser could pass for the decoder's reason.
    error.clear();
    const auto sound = DecodeWaveSound(*wave, &error);
    if (!sound) {
        Check(!error.empty(), Target, "a sound that cannot be decoded gave no reason");
        return 0;
    }
    Check(sound->Rate > 0, Target, "a decoded sound has no rate");
    // This must come before the remainder below, which would divide by zero for a sound without
    // channels.
    Check(sound->Channels == 1 || sound->Channels == 2, Target,
          "a decoded sound has an unusable channel count");
    Check(sound->Samples.size() % sound->Channels == 0, Target,
          "a decoded sound ends in a partial frame");
    Check(sound->Frames() > 0, Target, "a decoded sound has no samples");
    // The samples are 16 bits wide, so their count is doubled to cover every byte.
    FuzzSupport::TouchAll({reinterpret_cast<const uint8_t*>(sound->Samples.data()),
                           sound->Samples.size() * sizeof(int16_t)});
    return 0;
}
