#pragma once
// What changed in a frame since the frame shown before it. Most of a tick's picture (the
// sky, the rocks) is copied afresh with the same pixels, so a presenter that only converts
// and sends the changed parts saves most of its work and most of the X server's.

#include "ddraw/Presenter.h"

#include <cstdint>
#include <vector>

class TFrameChanges {
public:
    // Compares frame with the copy kept of the previous one and keeps frame in its place.
    // Each run of changed rows is one band from the leftmost to the rightmost changed pixel
    // of those rows. The first frame, and a frame of another size, is one band over all.
    const std::vector<TChangedBand>& Update(const TFrameView& frame);
    // The next frame counts as wholly changed (the outputs lost what they showed).
    void Forget() { FKept.clear(); }

private:
    std::vector<uint8_t> FKept; // the previous frame, rows packed
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<TChangedBand> FBands;
};
