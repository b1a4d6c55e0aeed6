#pragma once
// The JPEG graphic: keeps the JFIF stream it was given and decodes it (libjpeg-turbo) the
// first time its pixels are needed.

#include "Graphics.h"

#include <memory>
#include <vector>

class TJPEGImage : public TGraphic {
public:
    std::string ClassName() const override { return "TJPEGImage"; }
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }

    // Keeps the stream and reads its size; a stream without a readable header raises
    // EInvalidGraphic and leaves the image as it was.
    void LoadFromStream(std::span<const uint8_t> data) override;
    // Takes the picture's graphic: a JPEG's stream (shared, not copied), or a bitmap's
    // pixels as they are. An empty picture empties the image.
    void Assign(const TPicture& picture);
    // Decodes now (EInvalidGraphic when the stream is damaged).
    void DIBNeeded();

    const TBgrImage& Image() override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }

private:
    std::shared_ptr<const std::vector<uint8_t>> FData; // the JFIF stream
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TBgrImage FImage;
    bool FDecoded = false;
};
