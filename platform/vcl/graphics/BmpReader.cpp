/*
 * Turns uncompressed 8-bit and 24-bit bitmap bytes into an image of three bytes per pixel. Both
 * entry points have ReadInfoHeader check the header into a TDibLayout, then pass ReadPixels that
 * layout and the bytes where the pixels start: straight after the palette for a packed DIB, at the
 * offset the file header gives for a file. Lengths are checked before the bytes they cover are
 * read.
 */
#include "vcl/graphics/BmpReader.h"

#include "vcl/core/SysUtils.h"

#include <array>
#include <cstring>

namespace BmpReader {

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Little-endian, whatever the host's byte order. Nothing is checked here: the caller must know
// that at + 3 lies inside data.
uint32_t U32(std::span<const uint8_t> data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> data, size_t at) {
    return uint16_t(data[at] | data[at + 1] << 8);
}

struct TDibLayout {
    int32_t Width = 0;
    int32_t Height = 0; // rows, always positive
    bool TopDown = false;
    uint16_t BitCount = 0;
    size_t PaletteAt = 0;
    uint32_t PaletteCount = 0;
    size_t RowBytes = 0;
};

// Reads and checks the info header at the start of dib.
TDibLayout ReadInfoHeader(std::span<const uint8_t> dib) {
    if (dib.size() < InfoHeaderSize) Invalid();
    const uint32_t headerSize = U32(dib, 0);
    // The info header and its later, longer versions; the fields read here are common.
    if (headerSize < InfoHeaderSize || headerSize > dib.size()) Invalid();
    TDibLayout layout;
    const auto width = int32_t(U32(dib, 4));
    const auto height = int32_t(U32(dib, 8));
    const uint16_t planes = U16(dib, 12);
    layout.BitCount = U16(dib, 14);
    const uint32_t compression = U32(dib, 16);
    const uint32_t colorsUsed = U32(dib, 32);
    if (planes != 1 || compression != BI_RGB) Invalid();
    if (layout.BitCount != 8 && layout.BitCount != 24) Invalid();
    // The lower bound on height also keeps the negation below from overflowing, as the smallest
    // int32_t has no positive counterpart.
    if (width <= 0 || width > MaxSide || height == 0 || height < -MaxSide || height > MaxSide)
        Invalid();
    layout.Width = width;
    layout.TopDown = height < 0;
    layout.Height = height < 0 ? -height : height;
    if (layout.BitCount == 8) {
        // Zero stands for the full 256 entries, so such a header needs 1024 bytes of palette
        // behind it.
        layout.PaletteCount = colorsUsed == 0 ? 256 : colorsUsed;
        if (layout.PaletteCount > 256) Invalid();
    } else {
        // A 24-bit picture may carry a palette for display hints; its pixels come after it.
        if (colorsUsed > 256) Invalid();
        layout.PaletteCount = colorsUsed;
    }
    layout.PaletteAt = headerSize;
    if (layout.PaletteAt + size_t(layout.PaletteCount) * 4 > dib.size()) Invalid();
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 gives 4, so a row takes 16 bytes for 15 of pixels.
    layout.RowBytes = (size_t(layout.Width) * layout.BitCount + 31) / 32 * 4;
    return layout;
}

TBgrImage ReadPixels(std::span<const uint8_t> dib, const TDibLayout& layout,
                     std::span<const uint8_t> pixels) {
    // RowBytes is at least 4 because the width is positive, so the division is defined. Every row,
    // the last included, must be there with its padding; surplus bytes are ignored.
    if (pixels.size() / layout.RowBytes < size_t(layout.Height)) Invalid();
    TBgrImage image;
    image.Width = layout.Width;
    image.Height = layout.Height;
    image.Pixels.resize(size_t(layout.Width) * size_t(layout.Height) * 3);

    std::array<std::array<uint8_t, 3>, 256> palette{}; // unused entries stay black
    for (uint32_t i = 0; i < layout.PaletteCount && layout.BitCount == 8; ++i) {
        const size_t at = layout.PaletteAt + size_t(i) * 4; // blue, green, red, reserved
        palette[i] = {dib[at], dib[at + 1], dib[at + 2]};
    }

    for (int32_t row = 0; row < layout.Height; ++row) {
        // Bottom-up data stores the lowest row first: with a height of 3, stored row 0 is shown as
        // row 2.
        const int32_t shownRow = layout.TopDown ? row : layout.Height - 1 - row;
        const uint8_t* source = pixels.data() + size_t(row) * layout.RowBytes;
        uint8_t* target = image.Row(shownRow);
        if (layout.BitCount == 24) {
            std::memcpy(target, source, size_t(layout.Width) * 3);
            continue;
        }
        for (int32_t x = 0; x < layout.Width; ++x, target += 3) {
            // A pixel byte may exceed PaletteCount but not the array, which has all 256 entries.
            const auto& entry = palette[source[x]];
            target[0] = entry[0];
            target[1] = entry[1];
            target[2] = entry[2];
        }
    }
    return image;
}

} // namespace

TBgrImage ReadDib(std::span<const uint8_t> dib) {
    const TDibLayout layout = ReadInfoHeader(dib);
    // ReadInfoHeader has made sure the palette ends inside dib, so this offset is a valid start
    // for subspan.
    const size_t pixelsAt = layout.PaletteAt + size_t(layout.PaletteCount) * 4;
    return ReadPixels(dib, layout, dib.subspan(pixelsAt));
}

TBgrImage ReadBitmapFile(std::span<const uint8_t> file) {
    if (file.size() < FileHeaderSize + InfoHeaderSize || file[0] != 'B' || file[1] != 'M')
        Invalid();
    // This offset counts from the start of the file, not of the DIB, so the pixels are cut from
    // file below.
    const uint32_t pixelsAt = U32(file, 10);
    const std::span<const uint8_t> dib = file.subspan(FileHeaderSize);
    const TDibLayout layout = ReadInfoHeader(dib);
    // The pixels must follow the headers and the palette, and lie inside the file.
    if (pixelsAt < FileHeaderSize + layout.PaletteAt + size_t(layout.PaletteCount) * 4 ||
        pixelsAt > file.size())
        Invalid();
    return ReadPixels(dib, layout, file.subspan(pixelsAt));
}

} // namespace BmpReader
