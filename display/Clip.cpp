#include "display/SaverDisplay.h"

namespace {

constexpr int32_t LastColumnLimit = 799;
// A sprite with fewer columns than this left of the limit is not drawn.
constexpr int64_t FewestColumns = 5;

// Sums and products wrap as signed 32-bit values do on the platform the layout was made
// for; the display refuses any rectangle that results from a wrap.
int32_t Wrap(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

} // namespace

TSpriteClip ClipSprite(int32_t frame, int32_t frameHeight, int32_t x, int32_t width,
                       int32_t height) {
    TSpriteClip clip;
    if (x > LastColumnLimit) return clip;
    if (int64_t(x) + width > LastColumnLimit) {
        // Reaches column 799 or beyond: cut there, destination unchanged.
        clip.Source.left = 0;
        clip.Source.right = Wrap(int64_t(LastColumnLimit) - x);
        clip.X = x;
    } else if (int64_t(x) + width < FewestColumns) {
        return clip;
    } else if (x < 0) {
        // Only the columns that lie on the screen.
        clip.Source.left = -x;
        clip.Source.right = width;
        clip.X = 0;
    } else {
        clip.Source.left = 0;
        clip.Source.right = width;
        clip.X = x;
    }
    clip.Source.top = Wrap(int64_t(frame) * frameHeight);
    clip.Source.bottom = Wrap(int64_t(clip.Source.top) + height);
    clip.Draw = true;
    return clip;
}
