/*
 * Reads bitmaps through BmpReader and holds pixels in FImage, a lasting file in FFile, or both,
 * with the size kept beside them. Image and Draw read FFile again while FImage is empty. Image
 * keeps the result; Draw drops it.
 */
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/BmpReader.h"
#include "vcl/graphics/Graphics.h"

void TBitmap::LoadFromStream(std::span<const uint8_t> data) {
    SetImage(BmpReader::ReadBitmapFile(data));
}

void TBitmap::LoadFromLastingStream(std::span<const uint8_t> data) {
    // Decoding comes before any member changes, so data that raises leaves the bitmap as it was.
    const TBgrImage read = BmpReader::ReadBitmapFile(data);
    FImage = TBgrImage{};
    FFile = data;
    FWidth = read.Width;
    FHeight = read.Height;
}

void TBitmap::LoadFromDib(std::span<const uint8_t> dib) { SetImage(BmpReader::ReadDib(dib)); }

void TBitmap::SetImage(TBgrImage image) {
    FImage = std::move(image);
    // Without this, an empty new image would bring back the old file's pixels.
    FFile = {};
    FWidth = FImage.Width;
    FHeight = FImage.Height;
}

const TBgrImage& TBitmap::Image() {
    if (FImage.Empty() && !FFile.empty()) FImage = BmpReader::ReadBitmapFile(FFile);
    return FImage;
}

void TBitmap::Draw(HDC dc, int32_t x, int32_t y) {
    if (FImage.Empty() && !FFile.empty())
        dc->DrawImage(x, y, BmpReader::ReadBitmapFile(FFile));
    else
        dc->DrawImage(x, y, FImage);
}

void TBitmap::LoadFromResourceName(const TResourceFinder& find, std::string_view name) {
    std::optional<std::span<const uint8_t>> dib;
    if (find) dib = find(name, "BITMAP");
    if (!dib) throw EResNotFound("Resource " + std::string(name) + " not found");
    LoadFromDib(*dib);
}
