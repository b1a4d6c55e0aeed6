/*
 * Draws the badge by sampling formulas and reduces it to an indexed picture with a mask.
 * RenderIcon averages samples of the motif, gull and rim in linear light, and keeps the share of
 * samples inside the circle as alpha. ReduceIcon then thresholds that alpha and maps the colours
 * to at most 16 entries.
 */
#include "Icon.h"

#include "Quantize.h"

#include <cmath>

namespace artgen {
namespace {

// Samples per axis, so each pixel averages up to 16.
constexpr int kSuper = 4;

// The motif in unit coordinates (0..1 across the badge), linear light.
Rgb Motif(double u, double v) {
    const double horizon = 0.60;
    const double sunX = 0.5, sunY = 0.56, sunR = 0.13;
    if (v < horizon) {
        // t runs from 0 at the top to 1 at the horizon. The exponent holds the upper colour
        // longer: halfway down, only about 0.33 of the lower colour is mixed in.
        const double t = v / horizon;
        Rgb sky = Mix(FromSrgb8(58, 50, 112), FromSrgb8(236, 122, 96), std::pow(t, 1.6));
        sky = Mix(sky, FromSrgb8(255, 190, 104), SmoothStep(0.75, 1.0, t));
        const double d = std::hypot(u - sunX, v - sunY);
        if (d < sunR) return FromSrgb8(255, 236, 170);
        // Points inside the disc have already returned, so the glow peaks at the sun's edge and
        // fades outwards. The disc reaches v = 0.69, and the horizon test cuts it off at 0.60.
        return sky + Rgb{1.0, 0.55, 0.2} * (0.35 * std::exp(-(d - sunR) / 0.08));
    }
    const double depth = (v - horizon) / (1 - horizon);
    Rgb sea = Mix(FromSrgb8(60, 44, 92), FromSrgb8(22, 24, 52), depth);
    // Glitter: level streaks under the sun, longer towards the viewer.
    const int band = static_cast<int>(depth * 5);
    // Five bands, each lit in its upper half: v = 0.78 gives depth 0.45, band 2 and inBand 0.25,
    // so it can glitter. The sine factor below stays between 0.1 and 1, which keeps `half`
    // positive.
    const double inBand = depth * 5 - band;
    const double half = (0.04 + 0.13 * depth) * (0.55 + 0.45 * std::sin(band * 2.3 + 1.0));
    if (inBand < 0.5 && std::abs(u - sunX - 0.02 * std::sin(band * 1.7)) < half)
        sea = Mix(sea, FromSrgb8(255, 196, 110), 0.95 - 0.35 * depth);
    return sea;
}

// A gull's "M" as two arcs, bold enough to survive at 32 pixels.
bool Gull(double u, double v, double bold) {
    constexpr double kSpan = 0.2, kX = 0.34, kY = 0.27;
    // dir mirrors one formula for both wings, with x running from 0 at the body to kSpan at the
    // tip. Smaller v is higher, so the sine lifts the middle of the wing while the last term drops
    // the tip.
    auto wing = [&](double dir) {
        const double x = (u - kX) * dir;
        if (x < 0 || x > kSpan) return false;
        const double y = kY - 0.1 * std::sin(x / kSpan * 3.14159) + 0.07 * x / kSpan;
        const double thickness = 0.042 * bold * (1.0 - 0.45 * x / kSpan);
        return std::abs(v - y) < thickness;
    };
    return wing(-1) || wing(1) || std::hypot(u - kX, v - kY - 0.01) < 0.035 * bold;
}

} // namespace

IconPicture RenderIcon(int size) {
    // Small renderings get a bolder gull so it is still one shape.
    const double bold = size < 64 ? 1.7 : 1.0;
    IconPicture icon{ByteImage(size, size),
                     std::vector<std::uint8_t>(static_cast<std::size_t>(size * size))};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum;
            int inside = 0;
            for (int sy = 0; sy < kSuper; ++sy)
                for (int sx = 0; sx < kSuper; ++sx) {
                    const double u = (x + (sx + 0.5) / kSuper) / size;
                    const double v = (y + (sy + 0.5) / kSuper) / size;
                    const double r = std::hypot(u - 0.5, v - 0.5);
                    if (r > 0.48) continue;
                    ++inside;
                    Rgb c = Motif(u, v);
                    if (Gull(u, v, bold)) c = FromSrgb8(30, 24, 40);
                    if (r > 0.445) c = FromSrgb8(36, 28, 52); // rim
                    sum += c;
                }
            const auto at = static_cast<std::size_t>(y * size + x);
            // 9 of 16 samples inside give 143, and 8 give 127.
            icon.alpha[at] = static_cast<std::uint8_t>(255 * inside / (kSuper * kSuper));
            // Dividing by the inside count, not by 16, keeps edge colours from darkening. The test
            // also avoids dividing by zero outside the badge.
            icon.colour.At(x, y) = inside ? ToSrgb8(sum * (1.0 / inside)) : Rgb8{};
        }
    return icon;
}

IndexedImage ReduceIcon(const IconPicture& icon, std::vector<std::uint8_t>& transparentMask) {
    std::vector<std::uint8_t> opaque(icon.alpha.size());
    transparentMask.assign(icon.alpha.size(), 0);
    for (std::size_t i = 0; i < icon.alpha.size(); ++i) {
        // With the alpha values RenderIcon produces, a pixel needs at least 9 of its 16 samples
        // inside to count as opaque.
        opaque[i] = icon.alpha[i] >= 128;
        transparentMask[i] = !opaque[i];
    }
    IndexedImage image;
    image.palette = MedianCutPalette(icon.colour, 16, opaque);
    // Nearest colours, no dither: at 32 pixels a dither pattern reads as noise.
    image.indices = MapToPalette(icon.colour, image.palette);
    // EncodeIco4 accepts exactly 16 entries. Padding after the mapping keeps the filler blacks
    // from being chosen as nearest colours.
    image.palette.resize(16, Rgb8{});
    return image;
}

} // namespace artgen
