#pragma once
// Plain pixel containers: linear-light float images for rendering, 8-bit images
// for writing files, and indexed images for palette formats.
#include "Color.h"

#include <cstdint>
#include <vector>

namespace artgen {

template <typename Pixel>
class Grid {
public:
    Grid() = default;
    Grid(int width, int height, Pixel fill = {})
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    Pixel& At(int x, int y) { return pixels_[Index(x, y)]; }
    const Pixel& At(int x, int y) const { return pixels_[Index(x, y)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::vector<Pixel>& Pixels() { return pixels_; }
    const std::vector<Pixel>& Pixels() const { return pixels_; }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

using FloatImage = Grid<Rgb>;
using ByteImage = Grid<Rgb8>;

struct IndexedImage {
    Grid<std::uint8_t> indices;
    std::vector<Rgb8> palette;
};

// Linear light to sRGB bytes with triangular dither, seeded so the output repeats.
ByteImage ToBytesDithered(const FloatImage& image, std::uint64_t seed, double amplitude = 1.0);
ByteImage ToBytes(const FloatImage& image);
FloatImage ToFloat(const ByteImage& image);

// Box-filtered reduction in linear light to an arbitrary smaller size.
FloatImage Downsample(const FloatImage& image, int width, int height);

// Copies `source` onto `target` at (x, y), clipping at the edges.
void Paste(ByteImage& target, const ByteImage& source, int x, int y);
// Nearest-neighbour enlargement by an integer factor, for contact sheets.
ByteImage Enlarge(const ByteImage& image, int factor);
ByteImage Crop(const ByteImage& image, int x, int y, int width, int height);

} // namespace artgen
