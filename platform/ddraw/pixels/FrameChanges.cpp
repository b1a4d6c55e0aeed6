/*
 * Finds which rectangles of a frame differ from the frame given before it, by comparing its rows
 * with a packed copy byte for byte. Update goes down the rows: an equal row closes the open band,
 * and a differing one is narrowed from both ends, copied into the kept frame and joined to the
 * band above it. The returned list is a member that the next call clears, so a caller must be done
 * with it by then.
 */
#include "ddraw/pixels/FrameChanges.h"

#include <cstring>

namespace {

// Index of the first byte where the rows differ; they differ somewhere.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t size) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t wordA, wordB;
        std::memcpy(&wordA, a + i, 8);
        std::memcpy(&wordB, b + i, 8);
        if (wordA != wordB) break;
    }
    while (a[i] == b[i]) ++i;
    return i;
}

// Index of the last byte where the rows differ; they differ somewhere.
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t size) {
    size_t end = size;
    for (; end >= 8; end -= 8) {
        uint64_t wordA, wordB;
        std::memcpy(&wordA, a + end - 8, 8);
        std::memcpy(&wordB, b + end - 8, 8);
        if (wordA != wordB) break;
    }
    size_t i = end - 1;
    while (a[i] == b[i]) --i;
    return i;
}

} // namespace

const std::vector<TChangedBand>& TFrameChanges::Update(const TFrameView& frame) {
    FBands.clear();
    const size_t rowBytes = size_t(frame.Width) * 3;
    // Forget empties FKept without touching the sizes, so the emptiness test is what sends the
    // next frame down this path.
    if (frame.Width != FWidth || frame.Height != FHeight || FKept.empty()) {
        FWidth = frame.Width;
        FHeight = frame.Height;
        FKept.resize(rowBytes * size_t(frame.Height));
        for (int32_t y = 0; y < frame.Height; ++y)
            std::memcpy(FKept.data() + size_t(y) * rowBytes,
                        frame.Pixels + ptrdiff_t(y) * frame.Pitch, rowBytes);
        FBands.push_back({0, 0, frame.Width, frame.Height});
        return FBands;
    }
    bool open = false;
    for (int32_t y = 0; y < frame.Height; ++y) {
        const uint8_t* now = frame.Pixels + ptrdiff_t(y) * frame.Pitch;
        uint8_t* before = FKept.data() + size_t(y) * rowBytes;
        if (std::memcmp(now, before, rowBytes) == 0) {
            open = false;
            continue;
        }
        // Byte offsets become pixels by dividing by 3: a row whose only changed byte is 7 gives
        // left 2 and right 3.
        const auto left = int32_t(FirstDifference(now, before, rowBytes) / 3);
        const auto right = int32_t(LastDifference(now, before, rowBytes) / 3) + 1;
        // Bytes outside left..right are already equal, so copying this stretch alone brings the
        // kept row up to date.
        std::memcpy(before + size_t(left) * 3, now + size_t(left) * 3, size_t(right - left) * 3);
        if (open) {
            TChangedBand& band = FBands.back();
            if (left < band.Left) band.Left = left;
            if (right > band.Right) band.Right = right;
            band.Bottom = y + 1;
        } else {
            FBands.push_back({left, y, right, y + 1});
            open = true;
        }
    }
    return FBands;
}
