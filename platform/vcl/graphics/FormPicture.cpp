// The picture property as a form resource stores it: class name, byte count, stream.

#include "Graphics.h"
#include "Jpeg.h"
#include "SysUtils.h"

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

void TPicture::LoadFromFormData(std::span<const uint8_t> data) {
    if (data.empty()) Invalid("no data");
    const size_t nameLength = data[0];
    if (nameLength == 0 || 1 + nameLength + 4 > data.size()) Invalid("truncated class name");
    const std::string_view className(reinterpret_cast<const char*>(data.data() + 1), nameLength);
    const size_t countAt = 1 + nameLength;
    const uint32_t count = uint32_t(data[countAt]) | uint32_t(data[countAt + 1]) << 8 |
                           uint32_t(data[countAt + 2]) << 16 | uint32_t(data[countAt + 3]) << 24;
    const std::span<const uint8_t> rest = data.subspan(countAt + 4);
    if (count > rest.size()) Invalid("byte count beyond the data");
    std::unique_ptr<TGraphic> graphic = MakeGraphic(className);
    graphic->LoadFromStream(rest.first(count));
    FGraphic = std::move(graphic);
}
