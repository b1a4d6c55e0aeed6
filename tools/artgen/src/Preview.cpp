/*
 * Shrinks the full scene to two small stills. The preview is lettered in floating point before it
 * is converted to bytes, reduced to a palette and dithered; the thumbnail is encoded repeatedly in
 * search of a file size.
 */
#include "Preview.h"

#include "JpegFile.h"
#include "Quantize.h"
#include "Text.h"

#include <cstdlib>

namespace artgen {

IndexedImage MakePreview(const ByteImage& scene, const std::string& fontFile) {
    FloatImage small = Downsample(ToFloat(scene), kPreviewWidth, kPreviewHeight);

    // The name in warm cream over a soft shadow, centred in the upper sky.
    const Grid<double> letters = RenderText(fontFile, "Ostrelle", 25, 3);
    const int left = (kPreviewWidth - letters.Width()) / 2;
    const int top = 10;
    const Rgb shadow = FromSrgb8(40, 22, 46);
    const Rgb ink = FromSrgb8(255, 234, 196);
    // Pass 0 lays the shadow one pixel right and down at 70% strength; pass 1 must follow so that
    // the ink covers it.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < letters.Height(); ++y)
            for (int x = 0; x < letters.Width(); ++x) {
                const int px = left + x + (pass == 0 ? 1 : 0);
                const int py = top + y + (pass == 0 ? 1 : 0);
                if (!small.Contains(px, py)) continue;
                const double a = letters.At(x, y) * (pass == 0 ? 0.7 : 1.0);
                small.At(px, py) = Mix(small.At(px, py), pass == 0 ? shadow : ink, a);
            }

    const ByteImage bytes = ToBytes(small);
    IndexedImage image;
    image.palette = MedianCutPalette(bytes, 256);
    image.indices = DitherToPalette(bytes, image.palette);
    // Padding to 256 entries waits until after dithering, so no index can point at a filler entry.
    image.palette.resize(256, Rgb8{});
    return image;
}

std::vector<unsigned char> MakeThumbnail(const ByteImage& scene, std::size_t targetBytes) {
    const ByteImage small = ToBytes(Downsample(ToFloat(scene), kThumbnailWidth, kThumbnailHeight));
    std::vector<unsigned char> best;
    for (int quality = 30; quality <= 95; ++quality) {
        std::vector<unsigned char> jpeg = EncodeJpeg(small, quality, ChromaSampling::Half420);
        auto miss = [targetBytes](const std::vector<unsigned char>& v) {
            return std::labs(static_cast<long>(v.size()) - static_cast<long>(targetBytes));
        };
        // The strict comparison keeps the lower quality on a tie: for a target of 3000, 2990 bytes
        // stays ahead of a later 3010.
        if (best.empty() || miss(jpeg) < miss(best)) best = std::move(jpeg);
    }
    return best;
}

} // namespace artgen
