/*
 * Holds a JPEG as its compressed stream and puts off decoding until pixels are wanted. Loading
 * reads only the header for the size. Image decodes once and keeps the pixels, while Draw passes
 * bands to the device context until Image has run. FDecoded and FChecked record how far the stream
 * has got.
 */
#include "vcl/graphics/Jpeg.h"
#include "vcl/graphics/JpegReader.h"

void TJPEGImage::LoadFromStream(std::span<const uint8_t> data) {
    const JpegReader::TJpegSize size = JpegReader::ReadSize(data); // raises before the copy
    auto copy = std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end());
    // The span stays valid when copy is moved, since the vector itself stays where it is.
    const std::span<const uint8_t> stream(*copy);
    Keep(stream, std::move(copy), size);
}

void TJPEGImage::LoadFromLastingStream(std::span<const uint8_t> data) {
    // ReadSize runs before Keep is entered, so a bad header changes nothing.
    Keep(data, nullptr, JpegReader::ReadSize(data));
}

void TJPEGImage::Keep(std::span<const uint8_t> stream,
                      std::shared_ptr<const std::vector<uint8_t>> copy,
                      const JpegReader::TJpegSize& size) {
    FStream = stream;
    FCopy = std::move(copy);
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
        // FStream may point into FCopy, so the two must be taken together.
        FStream = jpeg->FStream;
        FCopy = jpeg->FCopy;
        FWidth = jpeg->FWidth;
        FHeight = jpeg->FHeight;
        FImage = jpeg->FImage;
        FDecoded = jpeg->FDecoded;
        FChecked = jpeg->FChecked;
        return;
    }
    FStream = {};
    FCopy.reset();
    FImage = graphic ? graphic->Image() : TBgrImage{};
    FWidth = FImage.Width;
    FHeight = FImage.Height;
    FDecoded = true;
    FChecked = true;
}

void TJPEGImage::DIBNeeded() {
    if (FDecoded || FChecked) return;
    if (!FStream.empty()) JpegReader::Check(FStream);
    FChecked = true;
}

const TBgrImage& TJPEGImage::Image() {
    if (!FDecoded) {
        if (!FStream.empty()) FImage = JpegReader::Decode(FStream);
        FDecoded = true;
        FChecked = true;
    }
    return FImage;
}

void TJPEGImage::Draw(HDC dc, int32_t x, int32_t y) {
    // With no stream the base class draws what Image() returns.
    if (FDecoded || FStream.empty()) {
        TGraphic::Draw(dc, x, y);
        return;
    }
    JpegReader::DecodeInBands(FStream, [&](int32_t top, const TBgrImage& band) {
        // With y = 100, a band whose top is 16 is drawn at 116.
        dc->DrawImage(x, int(int64_t(y) + top), band);
    });
    // A full pass without an exception spares DIBNeeded its check; FDecoded stays false because no
    // pixels were kept.
    FChecked = true;
}
