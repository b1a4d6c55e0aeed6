#pragma once
// The scene pictures the saver draws, and the saver's own way of layering them,
// used for the stills (preview, thumbnail) and for checking the art by eye.
#include "Image.h"

#include <vector>

namespace artgen {

struct ScenePictures {
    ByteImage ground;   // 800 x 600: the sky, and a still of the scene below it
    ByteImage sea;      // 800 x 5312: 32 frames of 166 rows
    IndexedImage rocks; // 800 x 177, palette
    ByteImage bigGulls;
    ByteImage smallGulls;
};

ScenePictures RenderScenePictures();

struct GullPlacement {
    bool big;
    int frame;
    int x, y;
};

// A few gulls over the water, for stills of the scene.
const std::vector<GullPlacement>& StillGulls();

// Layers the pictures as the saver does: sea frame, sky rows 0..384, rocks and
// gulls keyed on their top-left colour.
ByteImage ComposeScene(const ByteImage& ground, const ByteImage& sea, const ByteImage& rocks,
                       const ByteImage& bigGulls, const ByteImage& smallGulls, int seaFrame,
                       const std::vector<GullPlacement>& gulls);

} // namespace artgen
