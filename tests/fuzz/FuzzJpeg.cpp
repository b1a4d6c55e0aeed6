// JPEG pictures as LoadJpegSurface takes them: the picture holds the stream (its header
// read), a TJPEGImage is assigned from it and decoded, then drawn into a surface.

#include "tests/fuzz/FuzzEntries.h"
#include "tests/fuzz/FuzzPictures.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Jpeg.h"

#include <memory>

namespace {

constexpr const char* Target = "jpeg";

} // namespace

int FuzzJpeg(const uint8_t* data, size_t size) {
    TPicture picture;
    auto held = std::make_unique<TJPEGImage>();
    try {
        held->LoadFromStream({data, size});
    } catch (const EInvalidGraphic&) {
        FuzzSupport::Check(held->Empty(), Target, "a refused header left a size behind");
        return 0;
    }
    FuzzSupport::Check(!held->Empty(), Target, "an accepted header has no size");
    picture.SetGraphic(std::move(held));

    TJPEGImage jpeg;
    jpeg.Assign(picture);
    try {
        jpeg.DIBNeeded();
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    FuzzSupport::DrawLikeASurface(Target, jpeg);
    return 0;
}
