/*
 * Judges a captured picture by averages over regions, not by comparing it with a stored image.
 * SceneFit turns an output size into the rectangle the scene should fill, and SceneMismatch and
 * BarsMismatch take that rectangle to test the colours inside it and the black around it. Both
 * return an empty string for a match and otherwise text on the first failure, so a caller can
 * print it as it is. The remaining functions cut, save and compare pictures and need no rectangle.
 */
#include "tests/desktop/SceneCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

struct TMean {
    double R = 0, G = 0, B = 0;
};

// The mean colour of the part of place between the given fractions of its size.
TMean MeanOf(const TImage& image, const TPlace& place, double left, double top, double right,
             double bottom) {
    // The fractions become half-open pixel ranges: for a place at X 0 and 800 wide, 0.02 to 0.98
    // covers columns 16 to 783.
    const int x0 = place.X + int(place.Width * left), x1 = place.X + int(place.Width * right);
    const int y0 = place.Y + int(place.Height * top), y1 = place.Y + int(place.Height * bottom);
    TMean mean;
    double count = 0;
    // Clipping to the image keeps At within Pixels when place reaches past the picture.
    for (int y = std::max(y0, 0); y < std::min(y1, image.Height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.Width); ++x) {
            const uint32_t p = image.At(x, y);
            mean.R += (p >> 16) & 0xFF;
            mean.G += (p >> 8) & 0xFF;
            mean.B += p & 0xFF;
            ++count;
        }
    // A region without pixels keeps the mean at black, which fails the sky check in SceneMismatch.
    if (count > 0) {
        mean.R /= count;
        mean.G /= count;
        mean.B /= count;
    }
    return mean;
}

std::string Describe(const char* what, const TMean& m) {
    std::ostringstream text;
    text << what << " has the mean colour (" << std::lround(m.R) << ", " << std::lround(m.G) << ", "
         << std::lround(m.B) << ")";
    return text.str();
}

} // namespace

TImage TImage::Crop(int x, int y, int width, int height) const {
    TImage part;
    // Both corners are clamped before the size is taken, so x = -10 with width 30 yields columns 0
    // to 19, not 30 columns.
    const int x0 = std::clamp(x, 0, Width), y0 = std::clamp(y, 0, Height);
    part.Width = std::clamp(x + width, 0, Width) - x0;
    part.Height = std::clamp(y + height, 0, Height) - y0;
    for (int row = 0; row < part.Height; ++row)
        for (int column = 0; column < part.Width; ++column)
            part.Pixels.push_back(At(x0 + column, y0 + row));
    return part;
}

TPlace SceneFit(int outputWidth, int outputHeight) {
    // The tighter side decides: 1920x1080 gives min(2.4, 1.8) = 1.8, hence a 1440x1080 place at X
    // 240, Y 0.
    const double scale = std::min(outputWidth / 800.0, outputHeight / 600.0);
    TPlace place;
    place.Width = int(std::lround(800 * scale));
    place.Height = int(std::lround(600 * scale));
    place.X = (outputWidth - place.Width) / 2;
    place.Y = (outputHeight - place.Height) / 2;
    return place;
}

std::string SceneMismatch(const TImage& image, const TPlace& place) {
    if (image.Width <= 0 || image.Height <= 0) return "nothing could be read";
    // Fractions of the scene: the sky reaches 385 of 600 rows, the rocks fill the bottom.
    const TMean upperSky = MeanOf(image, place, 0.02, 0.04, 0.98, 0.20);
    const TMean horizon = MeanOf(image, place, 0.02, 0.42, 0.98, 0.52);
    const TMean rocks = MeanOf(image, place, 0.02, 0.90, 0.98, 0.98);
    const TMean rocksRight = MeanOf(image, place, 0.80, 0.90, 0.98, 0.98);
    if (!(upperSky.B > upperSky.G + 10 && upperSky.R > upperSky.G + 10 && upperSky.B > 60))
        return Describe("the upper sky, not purple,", upperSky);
    if (!(horizon.R > 150 && horizon.R > horizon.B + 40))
        return Describe("the sky above the horizon, not orange,", horizon);
    // The sums bound the average channel between 5 and 80; the lower limit keeps a plain black
    // screen from passing as rock.
    if (!(rocks.R + rocks.G + rocks.B < 3 * 80 && rocks.R + rocks.G + rocks.B > 3 * 5))
        return Describe("the bottom, not dark rock,", rocks);
    // The strict red-over-green test also rejects pure black in this corner.
    if (!(rocksRight.R + rocksRight.G + rocksRight.B < 3 * 80 && rocksRight.R > rocksRight.G))
        return Describe("the bottom-right corner, not dark rock,", rocksRight);
    return {};
}

std::string BarsMismatch(const TImage& image, const TPlace& place) {
    constexpr int seam = 2;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const bool inside = x >= place.X - seam && x < place.X + place.Width + seam &&
                                y >= place.Y - seam && y < place.Y + place.Height + seam;
            if (inside || image.At(x, y) == 0) continue;
            std::ostringstream text;
            text << "the pixel at (" << x << ", " << y << ") outside the scene is 0x" << std::hex
                 << image.At(x, y) << ", not black";
            return text.str();
        }
    return {};
}

bool WritePpm(const TImage& image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", image.Width, image.Height);
    for (uint32_t p : image.Pixels) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, file);
    }
    // fclose writes out what is still buffered, so a failure at that point is reported too.
    return std::fclose(file) == 0;
}

// Both pictures need the same, non-zero number of pixels, since a's count drives the indexing of b
// and the division. Black against white gives 1, equal pictures 0.
double MeanDifference(const TImage& a, const TImage& b) {
    double sum = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum +=
                std::abs(int((a.Pixels[i] >> shift) & 0xFF) - int((b.Pixels[i] >> shift) & 0xFF));
    return sum / (double(a.Pixels.size()) * 3 * 255);
}
