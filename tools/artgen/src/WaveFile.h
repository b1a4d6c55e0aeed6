#pragma once
// RIFF WAVE container for MPEG Layer III data, as the system's sound player
// reads it: "fmt " with the MPEG extra fields, "fact", then "data".
#include <cstdint>
#include <vector>

namespace artgen {

struct Mp3WaveFormat {
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 22050;
    std::uint32_t bytesPerSecond = 5000;
    std::uint16_t blockSize = 130;
    std::uint16_t codecDelay = 1393;
};

std::vector<unsigned char> WrapMp3InWave(const std::vector<unsigned char>& frames,
                                         std::uint32_t samplesPerChannel,
                                         const Mp3WaveFormat& format = {});

} // namespace artgen
