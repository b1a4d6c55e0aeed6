#pragma once
// A decoded picture in the display's pixel format: 3 bytes per pixel, blue first, rows
// top-down and tightly packed. Both picture decoders produce it; device contexts draw it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TBgrImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels; // Width * Height * 3 bytes

    bool Empty() const { return Width <= 0 || Height <= 0; }
    const uint8_t* Row(int32_t y) const { return Pixels.data() + size_t(y) * size_t(Width) * 3; }
    uint8_t* Row(int32_t y) { return Pixels.data() + size_t(y) * size_t(Width) * 3; }
};
