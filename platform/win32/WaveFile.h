#pragma once
// RIFF WAVE container parsing: the format record, the optional sample count and the audio
// bytes. Pure functions over a byte buffer; every length is checked against the buffer, so
// damaged or hostile input yields a clean failure, never a read past the end.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;

struct TWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    std::span<const uint8_t> Extra; // the bytes after the size word of an extended record
};

struct TWaveFile {
    TWaveFormat Format;
    std::optional<uint32_t> FactSamples; // samples per channel, from the "fact" chunk
    std::span<const uint8_t> Data;       // the "data" chunk's bytes, inside the input buffer
    // Leading samples the encoder's codec adds (MPEG Layer III records only; 0 when absent).
    uint16_t CodecDelay = 0;
};

// Parses a whole WAVE file. Accepts PCM (8 or 16 bits) and MPEG Layer III records of one or
// two channels; anything else, or a structure that does not fit the buffer, gives nullopt
// and, when error is given, one line naming the problem.
std::optional<TWaveFile> ParseWaveFile(std::span<const uint8_t> bytes,
                                       std::string* error = nullptr);
