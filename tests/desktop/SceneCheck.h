#pragma once
// Whether a captured picture shows the dusk scene where it should: a purple upper sky, an
// orange band above the horizon and dark rocks at the bottom, with black bars around the
// scene when the output's shape differs from the scene's 4:3.

#include <cstdint>
#include <string>
#include <vector>

struct TImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB, row by row

    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    // The part of the picture at x, y of width x height (clipped to the picture).
    TImage Crop(int x, int y, int width, int height) const;
};

struct TPlace {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// Where an 800x600 frame lands in an output of that size: as large as fits, aspect kept,
// centred.
TPlace SceneFit(int outputWidth, int outputHeight);

// Empty when the picture shows the scene at place; otherwise what looks wrong.
std::string SceneMismatch(const TImage& image, const TPlace& place);

// Empty when everything outside place (a 2-pixel seam left aside) is black.
std::string BarsMismatch(const TImage& image, const TPlace& place);

// The picture as a binary PPM file, for a person to look at.
bool WritePpm(const TImage& image, const std::string& path);

// Mean absolute difference of two pictures of one size, per channel, as a share of 255.
double MeanDifference(const TImage& a, const TImage& b);
