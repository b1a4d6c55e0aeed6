/*
 * Encodes and decodes icon files holding one 4-bit image, entirely in memory. The encoder writes a
 * directory, a bitmap header, 16 palette entries, the colour rows and then a 1-bit mask, with both
 * sets of rows bottom first. The decoder works out the same strides and offsets from the stored
 * width and height, so a layout change in one function has to be matched in the other.
 */
#include "IcoFile.h"

#include "FileIo.h"

#include <stdexcept>

namespace artgen {

// `transparent` must hold width * height entries, row by row from the top, because it is indexed
// without a size check.
std::vector<unsigned char> EncodeIco4(const IndexedImage& image,
                                      const std::vector<std::uint8_t>& transparent) {
    const int width = image.indices.Width(), height = image.indices.Height();
    if (image.palette.size() != 16 || width > 255 || height > 255)
        throw std::runtime_error("icon must be small with 16 colours");
    // Bitmap rows are padded to whole 32-bit words. A width of 32 gives 16 colour bytes and 4 mask
    // bytes per row; a width of 33 gives 20 and 8.
    const auto xorStride = static_cast<std::uint32_t>(((width * 4 + 31) / 32) * 4);
    const auto andStride = static_cast<std::uint32_t>(((width + 31) / 32) * 4);
    const std::uint32_t pixelBytes = (xorStride + andStride) * static_cast<std::uint32_t>(height);
    // For 32 x 32 this is 40 + 64 + 20 * 32 = 744 bytes.
    const std::uint32_t imageBytes = 40 + 16 * 4 + pixelBytes;

    std::vector<unsigned char> out;
    Put16(out, 0);
    Put16(out, 1); // icon
    Put16(out, 1); // one image
    out.push_back(static_cast<unsigned char>(width));
    out.push_back(static_cast<unsigned char>(height));
    out.push_back(16); // colours
    out.push_back(0);
    Put16(out, 1); // planes
    Put16(out, 4); // bits per pixel
    Put32(out, imageBytes);
    // The image starts straight after the 6-byte header and the single 16-byte directory entry.
    Put32(out, 6 + 16);

    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height * 2)); // colour and mask rows
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, pixelBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 16);
    Put32(out, 0);
    // Palette entries are stored blue first, with a fourth byte of zero.
    for (const Rgb8 c : image.palette) out.insert(out.end(), {c.b, c.g, c.r, 0});

    auto clear = [&](int x, int y) {
        return transparent[static_cast<std::size_t>(y * width + x)] != 0;
    };
    for (int y = height - 1; y >= 0; --y) {
        std::vector<unsigned char> row(xorStride, 0);
        for (int x = 0; x < width; ++x) {
            // A clear pixel is written as index 0, whatever its mapped colour was. The left pixel
            // of each pair takes the high four bits, so indices 3 and 10 pack to 0x3A.
            const unsigned value = clear(x, y) ? 0u : image.indices.At(x, y);
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<unsigned char>(x % 2 == 0 ? value << 4 : value);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<unsigned char> row(andStride, 0);
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < width; ++x)
            if (clear(x, y))
                row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace artgen

namespace artgen {

ByteImage DecodeIco4(const std::vector<unsigned char>& bytes,
                     std::vector<std::uint8_t>& transparent) {
    // Byte 18 is the offset field of the first directory entry: 6 header bytes plus 12 into the
    // entry. The 16-entry palette and 4-bit depth are assumed, not read.
    const std::uint32_t offset = Get32(bytes, 18);
    const auto width = static_cast<int>(Get32(bytes, offset + 4));
    const auto height = static_cast<int>(Get32(bytes, offset + 8)) / 2;
    const std::size_t palette = offset + 40;
    const std::size_t pixels = palette + 16 * 4;
    const auto xorStride = static_cast<std::size_t>(((width * 4 + 31) / 32) * 4);
    const auto andStride = static_cast<std::size_t>(((width + 31) / 32) * 4);
    const std::size_t mask = pixels + xorStride * static_cast<std::size_t>(height);
    ByteImage image(width, height);
    transparent.assign(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom first, so y = 0 comes from the last stored row in both the colour
        // and mask blocks.
        const auto row = static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const unsigned char packed =
                bytes.at(pixels + row * xorStride + static_cast<std::size_t>(x / 2));
            const unsigned index = x % 2 == 0 ? packed >> 4 : packed & 15u;
            const std::size_t entry = palette + index * 4;
            image.At(x, y) = {bytes.at(entry + 2), bytes.at(entry + 1), bytes.at(entry)};
            const unsigned char bits =
                bytes.at(mask + row * andStride + static_cast<std::size_t>(x / 8));
            transparent[static_cast<std::size_t>(y * width + x)] = (bits >> (7 - x % 8)) & 1u;
        }
    }
    return image;
}

} // namespace artgen
