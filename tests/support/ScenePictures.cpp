/*
 * Supplies the benchmark pictures as file bytes. Each request first tries the named asset and
 * returns its bytes as they are, in which case the size, key and share arguments have no effect.
 * Otherwise a picture is computed from the coordinates and encoded through the picture fixtures.
 */
#include "tests/support/ScenePictures.h"

#include "tests/support/PictureFixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Fixtures {

namespace {

bool ReadAsset(const std::string& asset, std::vector<uint8_t>& data) {
    // Opening at the end makes tellg give the file size, so the buffer can be sized once before
    // seeking back to the start.
    std::ifstream file(std::string(OSTRELLE_ASSET_DIR) + "/scene/" + asset,
                       std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamsize size = file.tellg();
    // An empty file counts as absent, so the caller falls back to the computed picture.
    if (size <= 0) return false;
    data.resize(size_t(size));
    file.seekg(0);
    return bool(file.read(reinterpret_cast<char*>(data.data()), size));
}

// Smooth light with fine noise: compresses and decodes like a photograph-like picture.
uint8_t Shade(int32_t x, int32_t y, int channel) {
    const double wave =
        std::sin(x * 0.031 + channel) * 40 + std::cos(y * 0.017 * (channel + 1)) * 50;
    const auto noise =
        int((uint32_t(x * 73856093) ^ uint32_t(y * 19349663) ^ uint32_t(channel * 83492791)) % 23);
    return uint8_t(std::clamp(110 + int(wave) + noise, 0, 255));
}

TRgb ShadeAt(int32_t x, int32_t y) { return TRgb{Shade(x, y, 0), Shade(x, y, 1), Shade(x, y, 2)}; }

} // namespace

std::vector<uint8_t> SceneJpeg(const std::string& asset, int32_t width, int32_t height) {
    std::vector<uint8_t> data;
    if (ReadAsset(asset, data)) return data;
    return Jpeg(width, height, ShadeAt, 85);
}

std::vector<uint8_t> SceneBitmap(const std::string& asset, int32_t width, int32_t height,
                                 uint32_t key, double keyedShare) {
    std::vector<uint8_t> data;
    if (ReadAsset(asset, data)) return data;
    const TRgb keyColor{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    return BitmapFile24(width, height, [&](int32_t x, int32_t y) {
        // The keyed part is an uneven band at the top of each row, as rocks against the sea.
        const auto edge = int32_t(width * keyedShare + std::sin(y * 0.2) * width * 0.1);
        // The corner is keyed whatever the share. For 100 x 100 and a share of 0.25, rows 0 to 24
        // are keyed whole; below them every third row is keyed from the left, up to an edge that
        // sways by 10 pixels around 25.
        const bool keyed = (x == 0 && y == 0) || y * width < int64_t(keyedShare * width * height) ||
                           (x < edge && y % 3 == 0);
        return keyed ? keyColor : ShadeAt(x, y);
    });
}

} // namespace Fixtures
