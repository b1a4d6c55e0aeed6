// The scene's real pictures, where they have been made already: each reader takes them at
// the sizes and frame layouts the scene relies on.

#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Returns nullopt when the file can't be opened, which is a different result from the empty vector
// that an existing but empty file gives.
std::optional<std::vector<uint8_t>> Asset(const char* path) {
    std::ifstream file(std::filesystem::path(OSTRELLE_ASSET_DIR) / path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct AssetCase {
    const char* Path;
    int32_t Width, Height;
};

class SceneAsset : public testing::TestWithParam<AssetCase> {};

TEST_P(SceneAsset, ReadsAtItsSize) {
    const AssetCase& c = GetParam();
    const auto data = Asset(c.Path);
    // A picture that isn't there skips its own case and leaves the others running. An empty file
    // is not skipped: it goes on to the reader.
    if (!data) GTEST_SKIP() << c.Path << " not made yet";
    const std::string path = c.Path;
    std::unique_ptr<TGraphic> graphic;
    if (path.ends_with(".jpg")) {
        graphic = std::make_unique<TJPEGImage>();
        graphic->LoadFromStream(*data);
    } else if (path.ends_with(".dib")) {
        // The typed pointer is kept until LoadFromDib has been called, and only then does the
        // bitmap move into the base class pointer.
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromDib(*data);
        graphic = std::move(bitmap);
    } else {
        // Whatever ends in neither .jpg nor .dib is read as a bitmap file, so a case with a new
        // kind of picture needs its own branch.
        graphic = std::make_unique<TBitmap>();
        graphic->LoadFromStream(*data);
    }
    // The size is taken from the pixel image, so a JPEG has to decode and not merely have a
    // readable header.
    const TBgrImage& image = graphic->Image();
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SceneAsset,
                         testing::Values(AssetCase{"scene/ground.jpg", 800, 600},
                                         AssetCase{"scene/sea.jpg", 800, 5312},
                                         AssetCase{"scene/stone.bmp", 800, 177},
                                         AssetCase{"scene/bird.bmp", 30, 440},
                                         AssetCase{"scene/birdsmall.bmp", 19, 280},
                                         AssetCase{"preview/prev_bitmap.dib", 154, 116}));

} // namespace
