/*
 * Supplies the encoded pictures a benchmark feeds to the decoders. Jpeg and Bitmap first try the
 * asset folder and return that file's bytes untouched; otherwise they draw a picture from Shade
 * and encode it in memory. The drawn ones depend only on their arguments, so runs stay comparable.
 * FormData then wraps either kind of stream with its class name and length.
 */
#include "BenchPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>

namespace BenchPictures {

namespace {

// Opening at the end lets tellg give the size. An empty file counts as absent, so the caller draws
// a picture instead.
bool ReadAsset(const std::string& asset, std::vector<uint8_t>& data) {
    std::ifstream file(std::string(OSTRELLE_ASSET_DIR) + "/scene/" + asset,
                       std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamsize size = file.tellg();
    if (size <= 0) return false;
    data.resize(size_t(size));
    file.seekg(0);
    return bool(file.read(reinterpret_cast<char*>(data.data()), size));
}

// Smooth light with fine noise: compresses and decodes like a photograph-like picture.
uint8_t Shade(int32_t x, int32_t y, int channel) {
    const double wave = std::sin(x * 0.031 + channel) * 40 + std::cos(y * 0.017 * (channel + 1)) * 50;
    const auto noise = int((uint32_t(x * 73856093) ^ uint32_t(y * 19349663) ^ uint32_t(channel * 83492791)) % 23);
    // The waves add at most 90 either way and the noise 0 to 22, so values run from 20 to 222.
    return uint8_t(std::clamp(110 + int(wave) + noise, 0, 255));
}

// Writes the low byte first whatever the host's byte order: 54 becomes 36 00 00 00 in hex.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

// Width and height shape only the drawn picture; an asset keeps its own size.
std::vector<uint8_t> Jpeg(const std::string& asset, int32_t width, int32_t height) {
    std::vector<uint8_t> data;
    if (ReadAsset(asset, data)) return data;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + size_t(c)] = Shade(x, y, c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer's final address and size are known only after jpeg_finish_compress. libjpeg
    // allocated it, so it is freed here once copied.
    data.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return data;
}

std::vector<uint8_t> Bitmap(const std::string& asset, int32_t width, int32_t height, uint32_t key,
                            double keyedShare) {
    std::vector<uint8_t> data;
    if (ReadAsset(asset, data)) return data;
    // BMP rows are padded to a multiple of 4 bytes: 19 pixels take 57 bytes, stored as 60.
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    data = {'B', 'M'};
    Put32(data, uint32_t(54 + rowBytes * size_t(height)));
    Put32(data, 0);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    Put32(data, 54);
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) Put32(data, v);
    data.insert(data.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; ++i) Put32(data, 0);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = height - 1 - row; // bottom-up
        // The keyed part is an uneven band at the top of each row, as rocks against the sea.
        const auto edge = int32_t(width * keyedShare + std::sin(y * 0.2) * width * 0.1);
        for (int32_t x = 0; x < width; ++x) {
            // The top left pixel is keyed even for a share of 0. With 800 x 177 and 0.35, rows 0
            // to 61 are wholly keyed, and below them every third row is keyed up to the edge.
            const bool keyed = (x == 0 && y == 0) || y * width < int64_t(keyedShare * width * height) ||
                               (x < edge && y % 3 == 0);
            const uint32_t value = keyed ? key : uint32_t(Shade(x, y, 0)) << 16 | uint32_t(Shade(x, y, 1)) << 8 | Shade(x, y, 2);
            data.insert(data.end(), {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)});
        }
        data.resize(data.size() + rowBytes - size_t(width) * 3, 0);
    }
    return data;
}

std::vector<uint8_t> FormData(const std::string& className, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out;
    out.push_back(uint8_t(className.size()));
    for (char c : className) out.push_back(uint8_t(c));
    Put32(out, uint32_t(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

} // namespace BenchPictures
