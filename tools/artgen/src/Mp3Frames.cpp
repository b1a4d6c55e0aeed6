/*
 * Splits an MPEG-2 Layer III stream into frames that carry their own data, then packs a run of
 * them into equal-sized frames. A frame's main data may begin inside earlier frames, so the parser
 * joins all payload bytes in a reservoir and cuts each frame's share out of it. The packer lays
 * the shares into a new reservoir, works out fresh back references and puts headers and side info
 * between the slots. The Huffman data is moved but never decoded or changed.
 */
#include "Mp3Frames.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace artgen {
namespace {

// Indexed by the header's four bitrate bits. Entries 0 (free format) and 15 (invalid) are zero,
// which the parser rejects.
constexpr std::array<int, 16> kMpeg2Layer3Kbps = {0,  8,  16, 24,  32,  40,  48,  56,
                                                  64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kSampleRate = 22050;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kSideInfoBytes = 17;
constexpr unsigned kBitrateIndex40 = 5;
constexpr std::size_t kMaxBackReference = 255; // main_data_begin has 8 bits

// Reads bits from the most significant end. It keeps a reference, so the vector must outlive the
// reader, and reading past the end throws through at().
class BitReader {
public:
    explicit BitReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    unsigned Read(int bits) {
        unsigned v = 0;
        for (int i = 0; i < bits; ++i, ++pos_)
            v = (v << 1) | ((bytes_.at(pos_ / 8) >> (7 - pos_ % 8)) & 1u);
        return v;
    }

private:
    const std::vector<unsigned char>& bytes_;
    std::size_t pos_ = 0;
};

// Bits of Huffman and scale-factor data that the side info announces.
unsigned MainDataBits(const std::vector<unsigned char>& sideInfo) {
    BitReader r(sideInfo);
    r.Read(8); // main_data_begin
    r.Read(2); // private bits
    unsigned total = 0;
    // One granule for two channels. The fields add up to 8 + 2 + 2 * 63 = 136 bits, exactly the 17
    // bytes of side info.
    for (int ch = 0; ch < 2; ++ch) {
        total += r.Read(12); // part2_3_length
        r.Read(9 + 8 + 9);   // big_values, global_gain, scalefac_compress
        r.Read(1 + 22 + 1 + 1);
    }
    return total;
}

} // namespace

// Frames must follow each other from byte 0, so a tag or junk between them throws. A tail shorter
// than four bytes is ignored.
std::vector<Mp3Frame> ParseMp3Frames(const std::vector<unsigned char>& stream) {
    std::vector<Mp3Frame> frames;
    std::vector<unsigned char> reservoir; // every frame's bytes after the side info
    std::size_t at = 0;
    while (at + kHeaderBytes <= stream.size()) {
        const unsigned char* h = &stream[at];
        const bool sync = h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
        // Version 2 means MPEG-2 and layer 1 means Layer III. A CRC would put two bytes before the
        // side info and shift every later offset, hence the noCrc test.
        const unsigned version = (h[1] >> 3) & 3u, layer = (h[1] >> 1) & 3u;
        const bool noCrc = h[1] & 1u;
        if (!sync || version != 2 || layer != 1 || !noCrc)
            throw std::runtime_error("not a plain MPEG-2 Layer III frame at byte " +
                                     std::to_string(at));
        if (((h[2] >> 2) & 3u) != 0 || ((h[3] >> 6) & 3u) == 3)
            throw std::runtime_error("expected 22.05 kHz stereo");
        Mp3Frame f;
        f.bitrateKbps = kMpeg2Layer3Kbps[(h[2] >> 4) & 15u];
        f.padded = (h[2] >> 1) & 1u;
        // The division rounds down: 40 kbit/s gives 130 bytes, or 131 with padding. The lowest
        // rate, 8, still gives 26, enough for header and side info.
        const std::size_t length =
            static_cast<std::size_t>(72000 * f.bitrateKbps / kSampleRate) + (f.padded ? 1 : 0);
        if (f.bitrateKbps == 0 || at + length > stream.size())
            throw std::runtime_error("bad frame length");
        f.header.assign(h, h + kHeaderBytes);
        f.sideInfo.assign(h + kHeaderBytes, h + kHeaderBytes + kSideInfoBytes);
        const std::size_t slotStart = reservoir.size();
        reservoir.insert(reservoir.end(), h + kHeaderBytes + kSideInfoBytes, h + length);
        // sideInfo[0] says how many bytes before this frame's payload its data begins: a payload
        // at 300 with a value of 50 starts at 250. The check below tests for a reach before the
        // stream's start before `begin` is used.
        const std::size_t begin = slotStart - f.sideInfo[0];
        // Rounds up to whole bytes, so 801 bits take 101.
        const std::size_t bytes = (MainDataBits(f.sideInfo) + 7) / 8;
        if (f.sideInfo[0] > slotStart || begin + bytes > reservoir.size())
            throw std::runtime_error("main data out of range");
        f.mainData.assign(reservoir.begin() + static_cast<std::ptrdiff_t>(begin),
                          reservoir.begin() + static_cast<std::ptrdiff_t>(begin + bytes));
        frames.push_back(std::move(f));
        at += length;
    }
    return frames;
}

std::vector<unsigned char> RepackFrames(const std::vector<Mp3Frame>& frames, std::size_t first,
                                        std::size_t count) {
    if (first + count > frames.size()) throw std::runtime_error("not enough frames");
    // 130 - 4 - 17 leaves 109 payload bytes per frame.
    const std::size_t slot = kPackedFrameBytes - kHeaderBytes - kSideInfoBytes;
    std::vector<unsigned char> reservoir(slot * count, 0);
    std::vector<std::size_t> begins(count);
    std::size_t end = 0; // first free byte in the reservoir
    for (std::size_t i = 0; i < count; ++i) {
        const Mp3Frame& f = frames[first + i];
        const std::size_t slotStart = i * slot;
        // As early as the back reference allows: spare room builds up reserve
        // for frames that need more than their share.
        const std::size_t begin =
            std::max(end, slotStart > kMaxBackReference ? slotStart - kMaxBackReference : 0);
        // Data may start early but must end within the frame's own slot, since a decoder has
        // received nothing beyond it. Frame 0 has no reserve, so it can hold at most 109 bytes.
        if (begin + f.mainData.size() > slotStart + slot)
            throw std::runtime_error("frame " + std::to_string(i) + " does not fit in 40 kbit/s");
        std::copy(f.mainData.begin(), f.mainData.end(),
                  reservoir.begin() + static_cast<std::ptrdiff_t>(begin));
        // The fit check keeps `end` at or before the next slot's start, so this distance lies in
        // 0..255 and fits the one byte it is stored in below.
        begins[i] = slotStart - std::min(begin, slotStart);
        end = begin + f.mainData.size();
    }
    std::vector<unsigned char> out;
    out.reserve(kPackedFrameBytes * count);
    for (std::size_t i = 0; i < count; ++i) {
        const Mp3Frame& f = frames[first + i];
        std::vector<unsigned char> header = f.header;
        // Sets the bitrate index to 5 and keeps the sample rate and private bits. With padding
        // cleared, every frame is 130 bytes long.
        header[2] = static_cast<unsigned char>((kBitrateIndex40 << 4) | (header[2] & 0x0C) |
                                               (header[2] & 0x01)); // padding bit cleared
        std::vector<unsigned char> side = f.sideInfo;
        // Only the back reference changes; the lengths and decoding parameters in the rest of the
        // side info still describe the same data.
        side[0] = static_cast<unsigned char>(begins[i]);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), side.begin(), side.end());
        // Slot i may hold main data of later frames; the back references lead the decoder to it.
        out.insert(out.end(), reservoir.begin() + static_cast<std::ptrdiff_t>(i * slot),
                   reservoir.begin() + static_cast<std::ptrdiff_t>((i + 1) * slot));
    }
    return out;
}

} // namespace artgen
