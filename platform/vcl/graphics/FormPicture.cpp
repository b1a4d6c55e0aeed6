// The picture property as a form resource stores it: class name, byte count, stream.

#include "vcl/core/SysUtils.h"
#include "vcl/graphics/FormFraming.h"
#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

namespace {

[[noreturn]] void Invalid(const std::string& why) {
    throw EInvalidGraphic("Picture data is not valid: " + why);
}

std::unique_ptr<TGraphic> MakeGraphic(std::string_view className) {
    if (className == "TBitmap") return std::make_unique<TBitmap>();
    if (className == "TJPEGImage") return std::make_unique<TJPEGImage>();
    Invalid("unknown graphic class " + std::string(className));
}

} // namespace

void TPicture::LoadFromFormData(std::span<const uint8_t> data) { LoadFramed(data, false); }

void TPicture::LoadFromResource(std::span<const uint8_t> data) { LoadFramed(data, true); }

void TPicture::LoadFramed(std::span<const uint8_t> data, bool lasting) {
    // For "TBitmap" the framing takes 1 + 7 + 4 = 12 bytes, so the stream starts at offset 12.
    const auto framed = UnframeFormPicture(data);
    if (!framed) Invalid(data.empty() ? "no data" : "the framing does not fit the data");
    std::unique_ptr<TGraphic> graphic = MakeGraphic(framed->ClassName);
    // The stream is a view into data, so a graphic loaded as lasting may go on pointing there
    // after this returns.
    if (lasting)
        graphic->LoadFromLastingStream(framed->Stream);
    else
        graphic->LoadFromStream(framed->Stream);
    // Reached only when the load did not raise, so a failure keeps the old graphic. Pointers taken
    // earlier from Graphic() are invalid afterwards.
    FGraphic = std::move(graphic);
}
