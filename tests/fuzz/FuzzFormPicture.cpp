// A picture as the saver's form stores it (class name, byte count, stream), loaded as the
// form loads it, then made into a surface the way each picture of the scene is: first as
// a JPEG (LoadJpegSurface), then as a bitmap (LoadBitmapSurface, which swaps anything
// that is not a bitmap for an empty one).

#include "tests/fuzz/FuzzEntries.h"
#include "tests/fuzz/FuzzPictures.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Jpeg.h"

#include <memory>

namespace {

constexpr const char* Target = "formpicture";

} // namespace

int FuzzFormPicture(const uint8_t* data, size_t size) {
    TPicture picture;
    // A picture that already holds something must keep it when the data is refused.
    auto before = std::make_unique<TBitmap>();
    TGraphic* const previous = before.get();
    picture.SetGraphic(std::move(before));
    try {
        picture.LoadFromFormData({data, size});
    } catch (const EInvalidGraphic&) {
        FuzzSupport::Check(picture.Graphic() == previous, Target,
                           "refused data changed the picture");
        return 0;
    }
    FuzzSupport::Check(picture.Graphic() != nullptr && picture.Graphic() != previous, Target,
                       "accepted data left no new graphic");

    {
        TJPEGImage jpeg;
        try {
            jpeg.Assign(picture);
            jpeg.DIBNeeded();
            FuzzSupport::DrawLikeASurface(Target, jpeg);
        } catch (const EInvalidGraphic&) {
        }
    }
    TBitmap& bitmap = picture.Bitmap();
    FuzzSupport::DrawLikeASurface(Target, bitmap);
    return 0;
}
