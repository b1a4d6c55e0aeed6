// Bitmaps: the scene's bitmap files (from the form) and the preview picture (a packed DIB
// as a BITMAP resource holds it). The same bytes go through both readers.

#include "tests/fuzz/FuzzEntries.h"
#include "tests/fuzz/FuzzPictures.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Graphics.h"

namespace {

constexpr const char* Target = "bmp";

} // namespace

int FuzzBmp(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    {
        TBitmap bitmap;
        try {
            bitmap.LoadFromStream(bytes);
            FuzzSupport::DrawLikeASurface(Target, bitmap);
        } catch (const EInvalidGraphic&) {
            FuzzSupport::Check(bitmap.Empty(), Target, "a refused file left a picture behind");
        }
    }
    {
        TBitmap preview;
        try {
            preview.LoadFromDib(bytes);
            FuzzSupport::DrawLikeASurface(Target, preview);
        } catch (const EInvalidGraphic&) {
            FuzzSupport::Check(preview.Empty(), Target, "a refused DIB left a picture behind");
        }
    }
    return 0;
}
