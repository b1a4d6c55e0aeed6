/*
 * Builds everything after the RIFF size field in one buffer first, so that the outer size can be
 * taken from the finished body, "WAVE" tag and any pad byte included.
 */
#include "WaveFile.h"

#include "FileIo.h"

namespace artgen {

std::vector<unsigned char> WrapMp3InWave(const std::vector<unsigned char>& frames,
                                         std::uint32_t samplesPerChannel,
                                         const Mp3WaveFormat& format) {
    std::vector<unsigned char> body;
    PutTag(body, "WAVE");
    PutTag(body, "fmt ");
    // 18 bytes of common fields, counting the extra-size field itself, plus the 12 extra bytes
    // below (2 + 4 + 2 + 2 + 2).
    Put32(body, 30);
    Put16(body, 0x0055); // MPEG Layer III
    Put16(body, format.channels);
    Put32(body, format.sampleRate);
    Put32(body, format.bytesPerSecond);
    Put16(body, 1); // block alignment
    Put16(body, 0); // bits per sample
    Put16(body, 12);
    Put16(body, 1); // MPEG
    Put32(body, 2); // padding off
    Put16(body, format.blockSize);
    Put16(body, 1); // frames per block
    Put16(body, format.codecDelay);
    PutTag(body, "fact");
    Put32(body, 4);
    Put32(body, samplesPerChannel);
    PutTag(body, "data");
    // The chunk size leaves out the pad byte: 417 bytes of frames are recorded as 417 but take up
    // 418.
    Put32(body, static_cast<std::uint32_t>(frames.size()));
    body.insert(body.end(), frames.begin(), frames.end());
    if (frames.size() % 2) body.push_back(0); // chunks are word aligned

    std::vector<unsigned char> out{'R', 'I', 'F', 'F'};
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace artgen
