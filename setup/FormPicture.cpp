/*
 * Checks each length before reading past it; the returned Stream views the caller's bytes, which
 * must outlive the picture.
 */
#include "FormPicture.h"

std::optional<TFormPicture> UnframeFormPicture(std::span<const uint8_t> data) {
    if (data.empty()) {
        return std::nullopt;
    }
    const size_t nameLength = data[0];
    const size_t countAt = 1 + nameLength;
    // A 7-character name puts the count at offset 8, so 12 bytes are needed.
    if (data.size() < countAt + 4) {
        return std::nullopt;
    }
    const uint32_t count = uint32_t(data[countAt]) | (uint32_t(data[countAt + 1]) << 8) |
                           (uint32_t(data[countAt + 2]) << 16) |
                           (uint32_t(data[countAt + 3]) << 24);
    const size_t streamAt = countAt + 4;
    // Subtracting cannot wrap after the check above, whereas adding count to streamAt could.
    if (data.size() - streamAt < count) {
        return std::nullopt;
    }
    TFormPicture picture;
    picture.ClassName.assign(data.begin() + 1, data.begin() + std::ptrdiff_t(countAt));
    picture.Stream = data.subspan(streamAt, count);
    return picture;
}
