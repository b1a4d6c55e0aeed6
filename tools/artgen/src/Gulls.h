#pragma once
// Seagull sprite strips: 40 frames in five groups of eight, one group per
// horizontal flight state, each group one wing beat. Pixels of the key colour
// are transparent; the key appears nowhere inside a bird.
#include "Image.h"

namespace artgen {

struct GullStripSize {
    int width;
    int height;
    Rgb8 key;
};

inline constexpr GullStripSize kBigGulls{30, 11, {45, 13, 255}};
inline constexpr GullStripSize kSmallGulls{19, 7, {39, 255, 10}};

ByteImage RenderGullStrip(const GullStripSize& size);

} // namespace artgen
