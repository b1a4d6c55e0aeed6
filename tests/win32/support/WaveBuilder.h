#pragma once
// Builds RIFF WAVE files in memory, with every size field open to lies, for parser and
// player tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TTestChunk {
    std::string Tag;
    std::vector<uint8_t> Body;
    std::optional<uint32_t> SizeField; // written instead of the true size
};

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> BuildRiff(const std::vector<TTestChunk>& chunks,
                                      std::optional<uint32_t> riffSizeField = std::nullopt) {
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const TTestChunk& c : chunks) {
        body.insert(body.end(), c.Tag.begin(), c.Tag.end());
        PutU32(body, c.SizeField.value_or(uint32_t(c.Body.size())));
        body.insert(body.end(), c.Body.begin(), c.Body.end());
        if (c.Body.size() % 2) body.push_back(0);
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutU32(out, riffSizeField.value_or(uint32_t(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> f;
    PutU16(f, 1);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * channels * bits / 8);
    PutU16(f, uint16_t(channels * bits / 8));
    PutU16(f, bits);
    return f;
}

// The extended record of MPEG Layer III audio: 30 bytes with its 12 extra bytes.
inline std::vector<uint8_t> Mp3Format(uint16_t channels, uint32_t rate, uint16_t codecDelay,
                                      uint16_t blockSize = 130) {
    std::vector<uint8_t> f;
    PutU16(f, 0x0055);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, 5000);
    PutU16(f, 1);
    PutU16(f, 0);
    PutU16(f, 12);
    PutU16(f, 1); // MPEG
    PutU32(f, 2); // padding off
    PutU16(f, blockSize);
    PutU16(f, 1); // frames per block
    PutU16(f, codecDelay);
    return f;
}

inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) PutU16(out, uint16_t(s));
    return out;
}
