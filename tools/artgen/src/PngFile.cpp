/*
 * Writes an image as an 8-bit RGB or RGBA file through libpng. Both public calls feed one writer,
 * which goes from header to rows to trailer in the order libpng requires and reuses a single row
 * buffer.
 */
#include "PngFile.h"

#include <cstdio>
#include <png.h>
#include <stdexcept>

namespace artgen {
namespace {

// A null `alpha` selects three channels. Otherwise the vector must hold width times height values
// in row order, because it is indexed without a check.
void Write(const std::filesystem::path& path, const ByteImage& image,
           const std::vector<std::uint8_t>* alpha) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    const int channels = alpha ? 4 : 3;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
                 static_cast<png_uint_32>(image.Height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(image.Width() * channels));
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb8 p = image.At(x, y);
            // Byte offset of the pixel in the interleaved row: x = 2 starts at byte 6 without
            // alpha and at byte 8 with it.
            const std::size_t at = static_cast<std::size_t>(x * channels);
            row[at] = p.r;
            row[at + 1] = p.g;
            row[at + 2] = p.b;
            if (alpha) row[at + 3] = (*alpha)[static_cast<std::size_t>(y * image.Width() + x)];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace

void WritePng(const std::filesystem::path& path, const ByteImage& image) {
    Write(path, image, nullptr);
}

void WritePngWithAlpha(const std::filesystem::path& path, const ByteImage& image,
                       const std::vector<std::uint8_t>& alpha) {
    Write(path, image, &alpha);
}

} // namespace artgen
