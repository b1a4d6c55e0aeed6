/*
 * Converts between in-memory pictures and Windows bitmap bytes. The encoders append an information
 * header, a palette for 8-bit pictures and then padded rows from the bottom up; the file variants
 * wrap that block in a 14-byte file header. Decoding goes the other way, using the header's pixel
 * offset and the same row stride, and yields top-down RGB pixels. Encoder and decoder both rely on
 * the information header being 40 bytes long.
 */
#include "BmpFile.h"

#include "FileIo.h"

#include <stdexcept>

namespace artgen {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;

// Rounds a row up to whole 32-bit words, as the format requires. A 24-bit row 5 pixels wide has
// 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes: 15 of colour and 1 of padding.
std::uint32_t RowStride(int width, int bitsPerPixel) {
    return static_cast<std::uint32_t>(((width * bitsPerPixel + 31) / 32) * 4);
}

void PutInfoHeader(std::vector<unsigned char>& out, int width, int height, int bits,
                   std::uint32_t imageSize, int pixelsPerMetre, std::uint32_t colours) {
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height)); // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0); // BI_RGB
    Put32(out, imageSize);
    Put32(out, static_cast<std::uint32_t>(pixelsPerMetre));
    Put32(out, static_cast<std::uint32_t>(pixelsPerMetre));
    Put32(out, colours);
    Put32(out, 0);
}

void PutPixels8(std::vector<unsigned char>& out, const IndexedImage& image) {
    const int width = image.indices.Width();
    const std::uint32_t stride = RowStride(width, 8);
    for (int y = image.indices.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) out.push_back(image.indices.At(x, y));
        for (std::uint32_t pad = static_cast<std::uint32_t>(width); pad < stride; ++pad)
            out.push_back(0);
    }
}

// Writes exactly `entries` four-byte slots in blue, green, red, zero order. Slots past the end of
// the palette become black and surplus colours are dropped, so the pixel data starts where the
// entry count says it does.
void PutPalette(std::vector<unsigned char>& out, const std::vector<Rgb8>& palette,
                std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) {
        const Rgb8 c = i < palette.size() ? palette[i] : Rgb8{};
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
}

// paletteBytes must equal the palette size inside dib, since the pixel offset is computed from it:
// 14 + 40 + 0 = 54 for 24-bit, 14 + 40 + 1024 = 1078 for 256 colours.
std::vector<unsigned char> WithFileHeader(const std::vector<unsigned char>& dib,
                                          std::uint32_t paletteBytes) {
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(14 + dib.size()));
    Put32(out, 0);
    Put32(out, 14 + kInfoHeaderSize + paletteBytes);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

} // namespace

std::vector<unsigned char> EncodeDib8(const IndexedImage& image, int paletteEntriesInHeader,
                                      int pixelsPerMetre) {
    const int width = image.indices.Width(), height = image.indices.Height();
    // A header count of 0 means a full palette at 8 bits, so 256 entries are written while the
    // header keeps the 0.
    const std::size_t entries =
        paletteEntriesInHeader == 0 ? 256 : static_cast<std::size_t>(paletteEntriesInHeader);
    std::vector<unsigned char> out;
    PutInfoHeader(out, width, height, 8, RowStride(width, 8) * static_cast<std::uint32_t>(height),
                  pixelsPerMetre, static_cast<std::uint32_t>(paletteEntriesInHeader));
    PutPalette(out, image.palette, entries);
    PutPixels8(out, image);
    return out;
}

std::vector<unsigned char> EncodeBmp8(const IndexedImage& image) {
    const auto entries = static_cast<int>(image.palette.size());
    return WithFileHeader(EncodeDib8(image, entries, 2834),
                          static_cast<std::uint32_t>(entries) * 4);
}

std::vector<unsigned char> EncodeBmp24(const ByteImage& image) {
    const int width = image.Width(), height = image.Height();
    const std::uint32_t stride = RowStride(width, 24);
    std::vector<unsigned char> dib;
    PutInfoHeader(dib, width, height, 24, stride * static_cast<std::uint32_t>(height), 2834, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb8 p = image.At(x, y);
            dib.insert(dib.end(), {p.b, p.g, p.r});
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad)
            dib.push_back(0);
    }
    return WithFileHeader(dib, 0);
}

ByteImage DecodeBmp(const std::vector<unsigned char>& bytes) {
    // 54 bytes are the two headers together, which covers the fixed-position reads below. Pixel
    // and palette reads use at(), so a truncated file throws std::out_of_range.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        throw std::runtime_error("not a BMP");
    const std::uint32_t offset = Get32(bytes, 10);
    const auto width = static_cast<int>(Get32(bytes, 18));
    const auto height = static_cast<int>(Get32(bytes, 22));
    const auto bits = static_cast<int>(Get16(bytes, 28));
    std::uint32_t colours = Get32(bytes, 46);
    if (bits == 8 && colours == 0) colours = 256;
    const std::uint32_t stride = RowStride(width, bits);
    ByteImage image(width, height);
    for (int y = 0; y < height; ++y) {
        // Flips the rows: in a picture 10 rows high, y = 0 reads stored row 9, the last one in the
        // file.
        const std::size_t row = offset + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                const std::size_t at = row + static_cast<std::size_t>(x) * 3;
                image.At(x, y) = {bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)};
            } else {
                // The palette follows the 54 header bytes, four bytes per entry, so index 3 takes
                // blue, green and red from bytes 66, 67 and 68.
                const std::size_t entry =
                    54 + std::size_t{bytes.at(row + static_cast<std::size_t>(x))} * 4;
                image.At(x, y) = {bytes.at(entry + 2), bytes.at(entry + 1), bytes.at(entry)};
            }
        }
    }
    return image;
}

} // namespace artgen
