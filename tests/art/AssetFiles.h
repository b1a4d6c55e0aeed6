#pragma once
// Readers for the committed art files, written independently of the generator
// so the tests check the bytes as a loader would see them.
#include <cstdint>
#include <string>
#include <vector>

namespace arttest {

using Bytes = std::vector<unsigned char>;

Bytes ReadAsset(const std::string& relativePath);

std::uint32_t Le16(const Bytes& b, std::size_t at);
std::uint32_t Le32(const Bytes& b, std::size_t at);
std::string Tag(const Bytes& b, std::size_t at);

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels; // top row first
    const Rgb& At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

struct JpegInfo {
    Picture picture;
    int components = 0;
    bool baseline = false; // SOF0
    bool jfif = false;     // APP0 "JFIF"
};
JpegInfo DecodeJpeg(const Bytes& file);

struct BmpInfo {
    std::int32_t width = 0, height = 0;
    int bitsPerPixel = 0;
    std::uint32_t compression = 0, coloursUsed = 0;
    std::vector<Rgb> palette;
    std::vector<int> indices; // 8-bit pictures only, top row first
    Picture picture;
};
// Parses a bitmap from its information header at `at` (0 for a bare DIB, 14
// for a file); only uncompressed 8- and 24-bit bottom-up pictures.
BmpInfo DecodeDib(const Bytes& bytes, std::size_t at, std::size_t pixelOffset);
BmpInfo DecodeBmpFile(const Bytes& file);

// Mean absolute difference per colour channel between two equal-sized regions.
double MeanAbsDifference(const Picture& a, int ay, const Picture& b, int by, int rows);

} // namespace arttest
