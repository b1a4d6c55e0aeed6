#pragma once
// MPEG-2 Layer III bitstream surgery: split an encoder's output into frames
// and lay a run of them out again as fixed 130-byte frames at 40 kbit/s with
// no padding, which is what the sound resource's header promises.
#include <cstdint>
#include <vector>

namespace artgen {

struct Mp3Frame {
    std::vector<unsigned char> header;   // 4 bytes
    std::vector<unsigned char> sideInfo; // 17 bytes (stereo, one granule)
    std::vector<unsigned char> mainData; // this frame's Huffman data, whole bytes
    int bitrateKbps = 0;
    bool padded = false;
};

// Parses stereo MPEG-2 Layer III frames without CRC; throws on anything else.
std::vector<Mp3Frame> ParseMp3Frames(const std::vector<unsigned char>& stream);

// Writes frames[first, first + count) as 130-byte frames (40 kbit/s, 22.05 kHz,
// padding off). The first frame takes nothing from before it, so the run
// decodes on its own and can be looped.
std::vector<unsigned char> RepackFrames(const std::vector<Mp3Frame>& frames, std::size_t first,
                                        std::size_t count);

inline constexpr std::size_t kPackedFrameBytes = 130;

} // namespace artgen
