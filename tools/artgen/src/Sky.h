#pragma once
// The dusk sky: gradient, low sun with its glow, and clouds lit from below.
// It is rendered once into a buffer that reaches well beyond the screen, so the
// sea can look up reflections at any angle.
#include "Color.h"
#include "Image.h"

namespace artgen {

class Sky {
public:
    Sky();

    // Radiance seen at screen position (x, y), sun disc excluded; y may lie far
    // above the screen. Positions below the horizon see the horizon.
    Rgb Sample(double x, double y) const;
    // The sky as shown, sun included, for screen rows above the horizon.
    Rgb Shown(double x, double y) const;
    // Radiance of the sun's disc, for glints on the water.
    static Rgb SunRadiance();

private:
    Rgb Texel(int x, int y) const;

    FloatImage buffer_;
    int originX_;
    int originY_;
};

} // namespace artgen
