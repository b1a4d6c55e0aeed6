/*
 * Reads art files from the asset directory and decodes JPEG and BMP data into one common form, RGB
 * pixels with the top row first, along with the header facts that tests check. ReadAsset supplies
 * the bytes, Le16 and Le32 pick out little-endian fields, and the decoders build the Picture. JPEG
 * pixels come from libjpeg, while bitmaps are unpacked by hand. MeanAbsDifference then compares
 * regions of two decoded pictures.
 */
#include "tests/art/AssetFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <stdexcept>

namespace arttest {

Bytes ReadAsset(const std::string& relativePath) {
    const std::string path = std::string(OSTRELLE_ASSET_DIR) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing asset " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// at() throws std::out_of_range past the end, so a truncated file raises an exception and isn't
// read beyond its bytes.
std::uint32_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8);
}
std::uint32_t Le32(const Bytes& b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
// The iterators are not range-checked: the caller must make sure that four bytes exist from this
// position.
std::string Tag(const Bytes& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Works in two passes: a walk over the markers for facts about the file's format, then a full
// decode by libjpeg. With the standard error manager a fatal decoding error ends the process and
// does not throw.
JpegInfo DecodeJpeg(const Bytes& file) {
    JpegInfo info;
    // Walk the markers up to the first frame header.
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF;) {
        const unsigned marker = file[at + 1];
        // JPEG lengths are big-endian and count their own two bytes but not the two of the marker.
        // A segment at 2 with length 16 is therefore followed by one at 2 + 2 + 16 = 20.
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (marker == 0xE0 && at + 9 <= file.size())
            info.jfif = std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                    file.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "JFIF";
        // C0 to CF are frame headers except C4, C8 and CC, which mean other things. The first
        // frame header settles baseline, so the walk ends there.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            info.baseline = marker == 0xC0;
            break;
        }
        at += 2 + length;
    }

    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    // Taken from the file before colour conversion, so a greyscale picture reports 1 although its
    // decoded pixels have three channels.
    info.components = d.num_components;
    // Has to be set after the header is read, which picks a default, and before decompression
    // starts. The row buffer's three bytes per pixel depend on it.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Picture& p = info.picture;
    p.width = static_cast<int>(d.output_width);
    p.height = static_cast<int>(d.output_height);
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    std::vector<unsigned char> row(static_cast<std::size_t>(p.width) * 3);
    while (d.output_scanline < d.output_height) {
        // Saved before the read, because jpeg_read_scanlines advances output_scanline.
        const std::size_t y = d.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        for (std::size_t x = 0; x < static_cast<std::size_t>(p.width); ++x)
            p.pixels[y * static_cast<std::size_t>(p.width) + x] = {row[x * 3], row[x * 3 + 1],
                                                                   row[x * 3 + 2]};
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return info;
}

BmpInfo DecodeDib(const Bytes& bytes, std::size_t at, std::size_t pixelOffset) {
    BmpInfo info;
    info.width = static_cast<std::int32_t>(Le32(bytes, at + 4));
    info.height = static_cast<std::int32_t>(Le32(bytes, at + 8));
    info.bitsPerPixel = static_cast<int>(Le16(bytes, at + 14));
    info.compression = Le32(bytes, at + 16);
    info.coloursUsed = Le32(bytes, at + 32);
    // For an unsupported layout the header fields are returned as read, with palette and picture
    // left empty, so a test can still check them.
    if (info.compression != 0 || info.height <= 0 ||
        (info.bitsPerPixel != 8 && info.bitsPerPixel != 24))
        return info;
    // In an 8-bit bitmap a colour count of 0 means the full 256.
    const std::size_t entries =
        info.bitsPerPixel == 8 ? (info.coloursUsed ? info.coloursUsed : 256) : 0;
    for (std::size_t i = 0; i < entries; ++i) {
        // The palette follows the header, whose size is its own first field. Entries take four
        // bytes, in the order blue, green, red and one unused.
        const std::size_t e = at + Le32(bytes, at) + i * 4;
        info.palette.push_back({bytes.at(e + 2), bytes.at(e + 1), bytes.at(e)});
    }
    const auto w = static_cast<std::size_t>(info.width), h = static_cast<std::size_t>(info.height);
    // Rows are padded to a multiple of four bytes. A 24-bit row 30 pixels wide has 720 bits, and
    // (720 + 31) / 32 = 23 words make 92 bytes: 90 of pixels and 2 of padding.
    const std::size_t stride = ((w * static_cast<std::size_t>(info.bitsPerPixel) + 31) / 32) * 4;
    Picture& p = info.picture;
    p.width = info.width;
    p.height = info.height;
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t row = pixelOffset + (h - 1 - y) * stride; // bottom-up
        for (std::size_t x = 0; x < w; ++x) {
            if (info.bitsPerPixel == 24) {
                const std::size_t px = row + x * 3;
                p.pixels.push_back({bytes.at(px + 2), bytes.at(px + 1), bytes.at(px)});
            } else {
                const int index = bytes.at(row + x);
                info.indices.push_back(index);
                p.pixels.push_back(info.palette.at(static_cast<std::size_t>(index)));
            }
        }
    }
    return info;
}

// The file header takes 14 bytes and holds the offset of the pixel data at byte 10.
BmpInfo DecodeBmpFile(const Bytes& file) { return DecodeDib(file, 14, Le32(file, 10)); }

// Averages over 3 * width * rows channel values, so two single pixels that differ by 3 in red
// alone give 1. The width comes from a; b must be at least as wide, both regions must lie inside
// their pictures, and rows must be above 0.
double MeanAbsDifference(const Picture& a, int ay, const Picture& b, int by, int rows) {
    double sum = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb& p = a.At(x, ay + y);
            const Rgb& q = b.At(x, by + y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / (3.0 * a.width * rows);
}

} // namespace arttest
