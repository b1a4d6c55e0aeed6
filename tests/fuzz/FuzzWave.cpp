// The looping sound as the player gets it: the WAVE resource parsed, its audio decoded
// (every MPEG frame through libmpg123, or PCM widened) and cut to the part that loops; and
// MPEG audio decoded as it plays, which must fill every buffer and come back round.

#include "tests/fuzz/FuzzEntries.h"
#include "win32/SoundSource.h"
#include "win32/WaveSound.h"

#include <memory>
#include <vector>

#include <string>

namespace {

constexpr const char* Target = "wave";

using FuzzSupport::Check;

} // namespace

int FuzzWave(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string error;
    const auto wave = ParseWaveFile(bytes, &error);
    if (!wave) {
        Check(!error.empty(), Target, "a refused file gave no reason");
        return 0;
    }
    Check(wave->Data.data() >= data && wave->Data.data() + wave->Data.size() <= data + size, Target,
          "the audio bytes lie outside the input");
    Check(wave->Format.Extra.empty() ||
              (wave->Format.Extra.data() >= data &&
               wave->Format.Extra.data() + wave->Format.Extra.size() <= data + size),
          Target, "the format's extra bytes lie outside the input");
    Check(!wave->Data.empty(), Target, "an accepted file has no audio");
    FuzzSupport::TouchAll(wave->Data);
    FuzzSupport::TouchAll(wave->Format.Extra);

    if (wave->Format.FormatTag == WAVE_FORMAT_MPEGLAYER3) {
        auto kept = std::make_shared<const TMpegWave>(
            TMpegWave{{wave->Data.begin(), wave->Data.end()}, wave->CodecDelay, wave->FactSamples});
        std::string why;
        if (const auto loop = LoopMpeg(kept, &why)) {
            Check(loop->Rate() > 0 && (loop->Channels() == 1 || loop->Channels() == 2), Target,
                  "a playing MPEG loop has an unusable format");
            // Enough buffers to pass the end of a short stream more than once.
            std::vector<int16_t> buffer(4096);
            for (int i = 0; i < 8; ++i) loop->Fill(buffer);
            FuzzSupport::TouchAll(
                {reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size() * sizeof(int16_t)});
        } else {
            Check(!why.empty(), Target, "an MPEG loop that cannot start gave no reason");
        }
    }

    error.clear();
    const auto sound = DecodeWaveSound(*wave, &error);
    if (!sound) {
        Check(!error.empty(), Target, "a sound that cannot be decoded gave no reason");
        return 0;
    }
    Check(sound->Rate > 0, Target, "a decoded sound has no rate");
    Check(sound->Channels == 1 || sound->Channels == 2, Target,
          "a decoded sound has an unusable channel count");
    Check(sound->Samples.size() % sound->Channels == 0, Target,
          "a decoded sound ends in a partial frame");
    Check(sound->Frames() > 0, Target, "a decoded sound has no samples");
    FuzzSupport::TouchAll({reinterpret_cast<const uint8_t*>(sound->Samples.data()),
                           sound->Samples.size() * sizeof(int16_t)});
    return 0;
}
