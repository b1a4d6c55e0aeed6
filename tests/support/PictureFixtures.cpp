/*
 * Builds small pictures as byte vectors from a callback that gives the colour or palette index at
 * (x, y), where y = 0 is the top row however the format orders its rows. The two bitmap builders
 * share one header writer and then append palette and padded rows; DibOf cuts the file header off
 * their result. The JPEG builder feeds libjpeg one RGB row at a time, while bitmaps and decoded
 * images hold blue first.
 */
#include "tests/support/PictureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace Fixtures {

namespace {

// Low byte first on any host: 0x1234 is stored as 34 12. Put32 builds on this by writing the low
// half before the high half.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// paletteEntries is the number of entries the caller will append, colorsUsed the number the header
// states; they differ when the header says 0 for a full palette. With 256 entries the pixels start
// at 14 + 40 + 1024 = 1078.
std::vector<uint8_t> Headers(int32_t width, int32_t height, uint16_t bitCount, bool topDown,
                             uint32_t paletteEntries, uint32_t colorsUsed, size_t pixelBytes) {
    std::vector<uint8_t> out;
    const uint32_t pixelsAt = 14 + 40 + paletteEntries * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(pixelsAt + pixelBytes));
    Put32(out, 0);
    Put32(out, pixelsAt);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    // A negative height is how a DIB says that its first stored row is the top one.
    Put32(out, uint32_t(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, 0); // BI_RGB
    Put32(out, uint32_t(pixelBytes));
    Put32(out, 2834);
    Put32(out, 2834);
    Put32(out, colorsUsed);
    Put32(out, 0);
    return out;
}

} // namespace

std::vector<uint8_t> BitmapFile24(int32_t width, int32_t height, const TPixelFn& pixel,
                                  bool topDown) {
    // Rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12, a
    // width of 4 needs 12 and takes no padding.
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = Headers(width, height, 24, topDown, 0, 0, rowBytes * size_t(height));
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        for (int32_t x = 0; x < width; ++x) {
            const TRgb c = pixel(x, y);
            out.insert(out.end(), {c.B, c.G, c.R});
        }
        out.resize(out.size() + rowBytes - size_t(width) * 3, 0);
    }
    return out;
}

std::vector<uint8_t> BitmapFile8(int32_t width, int32_t height, const std::vector<TRgb>& palette,
                                 const TIndexFn& index, bool topDown, uint32_t colorsUsed) {
    // The default argument stands for the palette's own size; any other value, 0 included, goes
    // into the header as it is.
    if (colorsUsed == 0xFFFFFFFFu) colorsUsed = uint32_t(palette.size());
    const uint32_t entries = colorsUsed == 0 ? 256 : colorsUsed;
    const size_t rowBytes = (size_t(width) + 3) / 4 * 4;
    std::vector<uint8_t> out =
        Headers(width, height, 8, topDown, entries, colorsUsed, rowBytes * size_t(height));
    // The palette is cut or filled with black to match the header's count, since the pixel offset
    // was computed from it. Two colours with colorsUsed 0 still give 256 entries.
    for (uint32_t i = 0; i < entries; ++i) {
        const TRgb c = i < palette.size() ? palette[i] : TRgb{};
        out.insert(out.end(), {c.B, c.G, c.R, 0});
    }
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? row : height - 1 - row;
        for (int32_t x = 0; x < width; ++x) out.push_back(index(x, y));
        out.resize(out.size() + rowBytes - size_t(width), 0);
    }
    return out;
}

std::vector<uint8_t> DibOf(const std::vector<uint8_t>& bitmapFile) {
    return std::vector<uint8_t>(bitmapFile.begin() + 14, bitmapFile.end());
}

std::vector<uint8_t> Jpeg(int32_t width, int32_t height, const TPixelFn& pixel, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The standard error manager prints a message and exits the process on a fatal error. It is
    // set first because jpeg_create_compress may already report through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and may replace it as the stream grows, so
    // it is ours to release with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are chosen from the input colour space, so that must be set before this call,
    // and the quality after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const TRgb c = pixel(x, y);
            row[size_t(x) * 3] = c.R;
            row[size_t(x) * 3 + 1] = c.G;
            row[size_t(x) * 3 + 2] = c.B;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out the last data and updates buffer and size, which are not final until then.
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> FormData(std::string_view className, std::span<const uint8_t> stream) {
    std::vector<uint8_t> out;
    // The length takes one byte, so a class name can have at most 255 characters.
    out.push_back(uint8_t(className.size()));
    for (char c : className) out.push_back(uint8_t(c));
    Put32(out, uint32_t(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

TBgrImage Image(int32_t width, int32_t height, const TPixelFn& pixel) {
    TBgrImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const TRgb c = pixel(x, y);
            uint8_t* p = image.Row(y) + size_t(x) * 3;
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
    return image;
}

} // namespace Fixtures
