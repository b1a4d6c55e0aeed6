#include "Jpeg.h"
#include "JpegReader.h"

void TJPEGImage::LoadFromStream(std::span<const uint8_t> data) {
    const JpegReader::TJpegSize size = JpegReader::ReadSize(data);
    FData = std::make_shared<const std::vector<uint8_t>>(data.begin(), data.end());
    FWidth = size.Width;
    FHeight = size.Height;
    FImage = TBgrImage{};
    FDecoded = false;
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
        return;
    }
    FData.reset();
    FImage = graphic ? graphic->Image() : TBgrImage{};
    FWidth = FImage.Width;
    FHeight = FImage.Height;
    FDecoded = true;
}

void TJPEGImage::DIBNeeded() {
    if (FDecoded) return;
    if (FData) FImage = JpegReader::Decode(*FData);
    FDecoded = true;
}

const TBgrImage& TJPEGImage::Image() {
    DIBNeeded();
    return FImage;
}
