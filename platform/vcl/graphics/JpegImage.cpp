/*
 * Holds a JPEG as its stream, its pixels or both, and puts off decoding until pixels are asked
 * for. FDecoded says that FImage is final, FChecked that the stream needs no further check;
 * loading a stream resets both.
 */
#include "vcl/graphics/Jpeg.h"
#include "vcl/graphics/JpegReader.h"

void TJPEGImage::LoadFromStream(std::span<const uint8_t> data) {
    // May throw, so it runs before any field changes.
    const JpegReader::TJpegSize size = JpegReader::ReadSize(data);
    FData = std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end());
    FWidth = size.Width;
    FHeight = size.Height;
    FImage = TBgrImage{};
    FDecoded = false;
    FChecked = false;
}

void TJPEGImage::Assign(const TPicture& picture) {
    TGraphic* graphic = picture.Graphic();
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic)) {
        if (jpeg == this) return;
        FData = jpeg->FData;
        FWidth = jpeg->FWidth;
        FHeight = jpeg->FHeight;
        FImage = jpeg->FImage;
        FDecoded = jpeg->FDecoded;
        FChecked = jpeg->FChecked;
        return;
    }
    // With no stream left, FImage is the only source of pixels, so FDecoded must be set for Image
    // and Draw to use it.
    FData.reset();
    FImage = graphic ? graphic->Image() : TBgrImage{};
    FWidth = FImage.Width;
    FHeight = FImage.Height;
    FDecoded = true;
    FChecked = true;
}

void TJPEGImage::DIBNeeded() {
    if (FDecoded || FChecked) return;
    if (FData) JpegReader::Check(*FData);
    FChecked = true;
}

const TBgrImage& TJPEGImage::Image() {
    if (!FDecoded) {
        if (FData) FImage = JpegReader::Decode(*FData);
        FDecoded = true;
        FChecked = true;
    }
    return FImage;
}

void TJPEGImage::Draw(HDC dc, int32_t x, int32_t y) {
    if (FDecoded || !FData) {
        TGraphic::Draw(dc, x, y);
        return;
    }
    JpegReader::DecodeInBands(*FData, [&](int32_t top, const TBgrImage& band) {
        dc->DrawImage(x, int(int64_t(y) + top), band);
    });
    // Reached only when every band decoded; after an exception the bands already drawn stay in the
    // context.
    FChecked = true;
}
