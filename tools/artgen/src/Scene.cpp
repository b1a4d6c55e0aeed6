/*
 * Renders the separate pictures of the scene and can layer them into one screen. Sky and water are
 * computed in linear floating point, soft-clipped and dithered to bytes, and the rocks are then
 * drawn over the still. Composition takes the finished byte pictures, so it can run without
 * rendering again, but it relies on the same frame heights and screen offsets as the renderer.
 */
#include "Scene.h"

#include "Geometry.h"
#include "Gulls.h"
#include "Rocks.h"
#include "Sea.h"
#include "Sky.h"

namespace artgen {
namespace {

using namespace geometry;

constexpr int kStillTop = static_cast<int>(kHorizonY); // first water row of the still
constexpr std::uint64_t kDitherSeed = 0xD17E;

// Keyed copy: pixels equal to the source's top-left colour are skipped.
void DrawKeyed(ByteImage& target, const ByteImage& source, int sx, int sy, int width, int height,
               int x, int y) {
    // The key comes from the corner of the whole source, not of the copied rectangle, so every
    // frame of a gull strip is keyed on the corner of frame 0. The target is clipped, but the
    // rectangle must lie inside the source.
    const Rgb8 key = source.At(0, 0);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const Rgb8 p = source.At(sx + col, sy + row);
            if (!(p == key) && target.Contains(x + col, y + row)) target.At(x + col, y + row) = p;
        }
}

} // namespace

ScenePictures RenderScenePictures() {
    const Sky sky;
    const Sea sea(sky);
    // Every sea frame and the still share one render, so the still's water rows
    // are exactly frame 0 and the rows either side of the seam agree.
    const std::vector<FloatImage> water =
        sea.Render(kStillTop, kScreenHeight - kStillTop, kSeaFrames);

    FloatImage groundLinear(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            groundLinear.At(x, y) = y < kStillTop ? SoftClip(sky.Shown(x + 0.5, y + 0.5))
                                                  : SoftClip(water[0].At(x, y - kStillTop));

    ScenePictures pictures;
    pictures.rocks = RenderRocks();
    pictures.ground = ToBytesDithered(groundLinear, kDitherSeed);
    // The rocks stay palette-based in the result; this RGB copy exists for drawing them into the
    // still.
    const ByteImage rocks = Expand(pictures.rocks);
    DrawKeyed(pictures.ground, rocks, 0, 0, rocks.Width(), rocks.Height(), 0, kRockScreenY);

    // One dither pattern for all frames: a pattern that changed every frame
    // would shimmer.
    pictures.sea = ByteImage(kScreenWidth, kSeaFrameHeight * kSeaFrames);
    for (int f = 0; f < kSeaFrames; ++f) {
        FloatImage frame(kScreenWidth, kSeaFrameHeight);
        for (int y = 0; y < kSeaFrameHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                frame.At(x, y) =
                    SoftClip(water[static_cast<std::size_t>(f)].At(x, y + kSeaScreenY - kStillTop));
        // Frames are stacked downwards, so with 166 rows each, frame 3 starts at row 498.
        // ComposeScene cuts them out by the same rule.
        Paste(pictures.sea, ToBytesDithered(frame, kDitherSeed + 1), 0, f * kSeaFrameHeight);
    }
    pictures.bigGulls = RenderGullStrip(kBigGulls);
    pictures.smallGulls = RenderGullStrip(kSmallGulls);
    return pictures;
}

// Built on the first call and then shared by reference. The list order is also the drawing order.
const std::vector<GullPlacement>& StillGulls() {
    static const std::vector<GullPlacement> gulls = {
        {true, 18, 168, 312},  {true, 2, 318, 352},  {false, 27, 426, 302},
        {false, 10, 520, 338}, {true, 36, 236, 376}, {false, 19, 120, 356},
    };
    return gulls;
}

ByteImage ComposeScene(const ByteImage& ground, const ByteImage& sea, const ByteImage& rocks,
                       const ByteImage& bigGulls, const ByteImage& smallGulls, int seaFrame,
                       const std::vector<GullPlacement>& gulls) {
    ByteImage screen(kScreenWidth, kScreenHeight);
    // Layers go from back to front and later ones win where they overlap: sea, sky rows, rocks,
    // gulls. `seaFrame` must be a frame present in the strip.
    Paste(screen, Crop(sea, 0, seaFrame * kSeaFrameHeight, kScreenWidth, kSeaFrameHeight), 0,
          kSeaScreenY);
    Paste(screen, Crop(ground, 0, 0, kScreenWidth, kSkyShownRows), 0, 0);
    DrawKeyed(screen, rocks, 0, 0, rocks.Width(), rocks.Height(), 0, kRockScreenY);
    for (const GullPlacement& g : gulls) {
        const ByteImage& strip = g.big ? bigGulls : smallGulls;
        const int h = g.big ? kBigGullHeight : kSmallGullHeight;
        DrawKeyed(screen, strip, 0, g.frame * h, strip.Width(), h, g.x, g.y);
    }
    return screen;
}

} // namespace artgen
