#pragma once
// The JPEG graphic: keeps the JFIF stream it was given (a copy, or the bytes themselves where
// they outlive it) and decodes it (libjpeg-turbo) the first time its pixels are needed.

#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/JpegReader.h"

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
    // Keeps the bytes themselves, not a copy.
    void LoadFromLastingStream(std::span<const uint8_t> data) override;
    // Takes the picture's graphic: a JPEG's stream (shared, not copied), or a bitmap's
    // pixels as they are. An empty picture empties the image.
    void Assign(const TPicture& picture);
    // Makes sure now that the stream decodes (EInvalidGraphic when it is damaged). The
    // pixels are made where they are used: Image() decodes and keeps them, while drawing
    // an image whose pixels are not kept decodes a few rows at a time straight into the
    // device context, so a large picture is never held twice on its way into a surface.
    void DIBNeeded();

    const TBgrImage& Image() override;
    void Draw(HDC dc, int32_t x, int32_t y) override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }

private:
    void Keep(std::span<const uint8_t> stream, std::shared_ptr<const std::vector<uint8_t>> copy,
              const JpegReader::TJpegSize& size);

    // The JFIF stream (empty for none), in FCopy or in bytes that outlive the image.
    std::span<const uint8_t> FStream;
    std::shared_ptr<const std::vector<uint8_t>> FCopy;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TBgrImage FImage;
    bool FDecoded = false; // FImage holds the pixels
    bool FChecked = false; // the stream is known to decode
};
