#pragma once
// A picture as a form resource stores it: the graphic class name as a length-prefixed string
// (one length byte), the stream's byte count (4 bytes, little-endian), then the stream.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct TFormPicture {
    std::string ClassName;
    std::span<const uint8_t> Stream;
};

// nullopt when the data is shorter than its own framing says.
std::optional<TFormPicture> UnframeFormPicture(std::span<const uint8_t> data);
