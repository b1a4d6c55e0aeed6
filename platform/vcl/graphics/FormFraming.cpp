/*
 * Splits framed picture data into class name and stream without copying; both results view the
 * caller's bytes, which must outlive them.
 */
#include "vcl/graphics/FormFraming.h"

std::optional<TFormPicture> UnframeFormPicture(std::span<const uint8_t> data) {
    if (data.empty()) return std::nullopt;
    const size_t nameLength = data[0];
    const size_t countAt = 1 + nameLength;
    // For "TBitmap" the length is 7, countAt is 8, and at least 12 bytes are needed.
    if (nameLength == 0 || countAt + 4 > data.size()) return std::nullopt;
    const uint32_t count = uint32_t(data[countAt]) | uint32_t(data[countAt + 1]) << 8 |
                           uint32_t(data[countAt + 2]) << 16 | uint32_t(data[countAt + 3]) << 24;
    const std::span<const uint8_t> rest = data.subspan(countAt + 4);
    if (count > rest.size()) return std::nullopt;
    return TFormPicture{
        std::string_view(reinterpret_cast<const char*>(data.data() + 1), nameLength),
        rest.first(count)};
}
