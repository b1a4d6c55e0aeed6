/*
 * Decodes a graphic and proves that drawing it through a canvas copies every pixel unchanged. The
 * size and buffer checks come first because the row arithmetic after them relies on both, and an
 * empty image ends the run early. Decoding errors pass through to the caller.
 */
#include "tests/fuzz/FuzzPictures.h"

#include "gdi/MemoryDC.h"
#include "tests/fuzz/FuzzEntries.h"

#include <cstring>
#include <vector>

namespace FuzzSupport {

void DrawLikeASurface(const char* target, TGraphic& graphic) {
    const TBgrImage& image = graphic.Image();
    Check(image.Width == graphic.Width() && image.Height == graphic.Height(), target,
          "the decoded size differs from the graphic's size");
    if (image.Empty()) return;
    const size_t rowBytes = size_t(image.Width) * 3;
    Check(image.Pixels.size() == rowBytes * size_t(image.Height), target,
          "the pixel buffer does not match width x height x 3");
    TouchAll(image.Pixels);

    // Rounds up to a multiple of four: two pixels need 6 bytes and get a pitch of 8.
    const size_t pitch = (rowBytes + 3) & ~size_t(3);
    std::vector<uint8_t> surface(pitch * size_t(image.Height), 0);
    TMemoryDC dc(surface.data(), image.Width, image.Height, int32_t(pitch));
    {
        TCanvas canvas;
        canvas.Handle = &dc;
        canvas.Draw(0, 0, graphic);
    }
    // Image rows hold blue, green, red, so the indexes run backwards for RGB.
    const COLORREF key = dc.GetPixel(0, 0);
    const uint8_t* first = image.Row(0);
    Check(key == RGB(first[2], first[1], first[0]), target,
          "the top-left pixel reads back as another colour");
    // Only the pixel bytes are compared; the row padding is not part of the picture.
    for (int32_t y = 0; y < image.Height; ++y)
        Check(std::memcmp(surface.data() + size_t(y) * pitch, image.Row(y), rowBytes) == 0, target,
              "the drawn surface differs from the picture");
}

} // namespace FuzzSupport
