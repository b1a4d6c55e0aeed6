/*
 * Converts whole images between linear-light floats and sRGB bytes, and resizes, crops and pastes
 * them. Each function returns a new image except Paste, which writes into its target. Paste alone
 * tests coordinates against the image bounds, so the others rely on the caller for sensible sizes
 * and rectangles.
 */
#include "Image.h"

#include "Random.h"

#include <algorithm>
#include <cmath>

namespace artgen {

ByteImage ToBytesDithered(const FloatImage& image, std::uint64_t seed, double amplitude) {
    ByteImage out(image.Width(), image.Height());
    // Three random values are drawn per pixel, row by row in red, green, blue order. Changing that
    // order changes the output bytes even with the same seed.
    Random random(seed);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const double dr = random.Triangular() * amplitude;
            const double dg = random.Triangular() * amplitude;
            const double db = random.Triangular() * amplitude;
            out.At(x, y) = ToSrgb8(image.At(x, y), dr, dg, db);
        }
    return out;
}

ByteImage ToBytes(const FloatImage& image) {
    ByteImage out(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.At(x, y) = ToSrgb8(image.At(x, y));
    return out;
}

FloatImage ToFloat(const ByteImage& image) {
    FloatImage out(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.At(x, y) = ToLinear(image.At(x, y));
    return out;
}

// Each output pixel averages the source rectangle it covers, with partly covered pixels weighted
// by their overlap. Reducing width 5 to 2 gives sx = 2.5: output 0 takes columns 0 and 1 whole and
// half of column 2, and output 1 takes the other half plus columns 3 and 4. Both target sizes must
// be positive.
FloatImage Downsample(const FloatImage& image, int width, int height) {
    FloatImage out(width, height);
    const double sx = static_cast<double>(image.Width()) / width;
    const double sy = static_cast<double>(image.Height()) / height;
    for (int oy = 0; oy < height; ++oy) {
        const double y0 = oy * sy, y1 = (oy + 1) * sy;
        for (int ox = 0; ox < width; ++ox) {
            const double x0 = ox * sx, x1 = (ox + 1) * sx;
            Rgb sum;
            double weight = 0;
            // Rounding the end up includes a partly covered last row, while an end of exactly 4.0
            // stops after row 3.
            for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y) {
                const double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
                for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
                    const double wx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
                    sum += image.At(x, y) * (wx * wy);
                    weight += wx * wy;
                }
            }
            out.At(ox, oy) = sum * (1.0 / weight);
        }
    }
    return out;
}

// x and y may be negative or run past the target; only the overlapping pixels are copied.
void Paste(ByteImage& target, const ByteImage& source, int x, int y) {
    for (int sy = 0; sy < source.Height(); ++sy)
        for (int sx = 0; sx < source.Width(); ++sx)
            if (target.Contains(x + sx, y + sy)) target.At(x + sx, y + sy) = source.At(sx, sy);
}

ByteImage Enlarge(const ByteImage& image, int factor) {
    ByteImage out(image.Width() * factor, image.Height() * factor);
    // Integer division repeats each source pixel: with factor 3, output columns 0 to 2 all read
    // column 0.
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) out.At(x, y) = image.At(x / factor, y / factor);
    return out;
}

// The rectangle must lie wholly inside the image, since At does no range check.
ByteImage Crop(const ByteImage& image, int x, int y, int width, int height) {
    ByteImage out(width, height);
    for (int cy = 0; cy < height; ++cy)
        for (int cx = 0; cx < width; ++cx) out.At(cx, cy) = image.At(x + cx, y + cy);
    return out;
}

} // namespace artgen
