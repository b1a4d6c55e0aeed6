#pragma once
// A picture as a form resource stores it: the graphic's class name as a length-prefixed
// string (one length byte, then the characters), the stream's byte count (4 bytes,
// little-endian), then the stream. Read by TPicture, and by the Setup dialog for its
// thumbnail.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct TFormPicture {
    std::string_view ClassName; // points into the data
    std::span<const uint8_t> Stream;
};

// nullopt when the data is empty, names no class, or is shorter than its framing says.
// Bytes after the counted stream are not the picture's and are left out.
std::optional<TFormPicture> UnframeFormPicture(std::span<const uint8_t> data);
