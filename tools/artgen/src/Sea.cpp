/*
 * Renders a looping sea as a sum of sine waves seen in perspective, mirroring the sky and the sun.
 * The constructor fixes the set of waves; Render then shares screen rows among threads, and each
 * row is computed for all frames at once so that its level-of-detail table is built once. Within a
 * row, wave slopes are summed first, then turned into normals, reflections and sun glitter.
 * Directions use x to the right, y up and z away from the camera.
 */
#include "Sea.h"

#include "Geometry.h"
#include "ParallelRows.h"
#include "Random.h"

#include <cmath>
#include <numbers>

namespace artgen {
namespace {

using namespace geometry;
constexpr double kPi = std::numbers::pi;
constexpr double kGravity = 9.81;
// Length of the loop at 20 frames per second; 32 frames last 1.6 seconds.
constexpr double kLoopSeconds = kSeaFrames / 20.0;
constexpr int kSub = 2; // samples per pixel along each axis

struct Vec3 {
    double x, y, z;
};
Vec3 Normalize(Vec3 v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Screen rows count downwards, so the height above the horizon is kHorizonY - kSunY.
Vec3 SunDirection() { return Normalize({kSunX - kCentreX, kHorizonY - kSunY, kFocalPixels}); }

} // namespace

Sea::Sea(const Sky& sky) : sky_(sky) {
    // The fixed seed makes the sea repeatable. Adding, removing or reordering a random draw below
    // changes the waves that follow it.
    Random random(0x5EA5EA);
    // Wavelengths from long swell to short ripples, evenly spread in log scale.
    constexpr int kCount = 44;
    const double longest = 7.5, shortest = 0.10;
    for (int i = 0; i < kCount; ++i) {
        // The jitter stays under half a step, so wavelengths keep their descending order.
        const double t = (i + random.Uniform(-0.3, 0.3)) / (kCount - 1);
        const double wavelength = longest * std::pow(shortest / longest, t);
        const double k = 2 * kPi / wavelength;
        // Most waves roll in towards the shore; a few cross them.
        // Swell rolls in towards the shore; short wind ripples run every way.
        double angle = random.Gaussian() * 0.5;
        if (wavelength < 1.2 || i % 4 == 3) angle = random.Uniform(-1.6, 1.6);
        // Deep-water waves: longer ones take longer to pass. Rounding to whole cycles makes the
        // loop close without a jump. A wavelength of 7.5 has a period of about 2.19 s, so 0.73
        // cycles becomes 1; at 0.10 the period is 0.25 s and 6.3 becomes 6.
        const double period = std::sqrt(2 * kPi * wavelength / kGravity);
        const int cycles = std::max(1, static_cast<int>(std::lround(kLoopSeconds / period)));
        const double slope = (wavelength > 1.5 ? 0.075 : 0.028) * random.Uniform(0.7, 1.2);
        // Dividing by k makes the steepness independent of wavelength. With the minus sign, a wave
        // at angle 0 travels towards the camera as time advances.
        waves_.push_back({k * std::sin(angle), -k * std::cos(angle), slope / k, cycles,
                          random.Uniform(0, 2 * kPi)});
    }
}

std::vector<FloatImage> Sea::Render(int firstRow, int rows, int frames) const {
    std::vector<FloatImage> images(static_cast<std::size_t>(frames),
                                   FloatImage(kScreenWidth, rows));
    // Each call writes just its own row in the frames, so the threads need no lock. They do share
    // sky_, whose Sample must therefore allow concurrent calls.
    ParallelRows(rows, [&](int row) {
        std::vector<std::vector<Rgb>> out;
        RenderRow(firstRow + row, frames, out);
        for (int f = 0; f < frames; ++f)
            for (int x = 0; x < kScreenWidth; ++x)
                images[static_cast<std::size_t>(f)].At(x, row) =
                    out[static_cast<std::size_t>(f)][static_cast<std::size_t>(x)];
    });
    return images;
}

void Sea::RenderRow(int screenRow, int frames, std::vector<std::vector<Rgb>>& out) const {
    out.assign(static_cast<std::size_t>(frames), std::vector<Rgb>(kScreenWidth, Rgb{}));
    const Vec3 sun = SunDirection();
    const Rgb body = FromSrgb8(14, 22, 36);
    const Rgb sunLight = Rgb{1.0, 0.62, 0.30} * 160.0;
    // Tilting a mirror turns the reflection by twice the angle, so the sun's radius counts half as
    // a slope. This term also keeps the variance above zero where no ripples were lost.
    const double sunSlopeVar = std::pow(kSunRadius / kFocalPixels * 0.5, 2);
    const std::size_t count = waves_.size();
    const double samplesPerRow = kScreenWidth * kSub;

    std::vector<double> atten(count * static_cast<std::size_t>(samplesPerRow));
    std::vector<double> unresolved(static_cast<std::size_t>(samplesPerRow));
    std::vector<double> re(count), im(count), stepRe(count), stepIm(count);
    std::vector<double> slopeX(static_cast<std::size_t>(samplesPerRow));
    std::vector<double> slopeZ(static_cast<std::size_t>(samplesPerRow));

    for (int sy = 0; sy < kSub; ++sy) {
        const double y = screenRow + (sy + 0.5) / kSub;
        // Must be positive, since the distance z is divided by it: rows have to lie below the
        // horizon. Halving it doubles z.
        const double below = y - kHorizonY;
        const double z = kCameraHeight * kFocalPixels / below;
        // World distance covered by one pixel downwards, the size of the derivative of z with
        // respect to y.
        const double dzdy = z * z / (kCameraHeight * kFocalPixels);
        const double dxdx = z / kFocalPixels;
        const double subFootprint = 0.45 / kSub;

        // Level of detail: waves too fine for a sample are faded out of the
        // normal and kept as roughness, which widens the sun's glitter.
        for (std::size_t s = 0; s < static_cast<std::size_t>(samplesPerRow); ++s) {
            const double x = (static_cast<double>(s) + 0.5) / kSub;
            const double lateral = (x - kCentreX) / kFocalPixels;
            double lost = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const Wave& w = waves_[i];
                // Phase change per pixel across and down. Moving down a column also shifts world x
                // by `lateral` times the change in z, hence the kx term in gy.
                const double gx = w.kx * dxdx;
                const double gy = (w.kz + w.kx * lateral) * dzdy;
                // Gaussian fade: with two samples per axis, a wave that turns half a cycle per
                // pixel keeps about 0.37 of its amplitude.
                const double a =
                    std::exp(-0.5 * subFootprint * subFootprint * (gx * gx + gy * gy) * 4);
                atten[i * static_cast<std::size_t>(samplesPerRow) + s] = a;
                const double slope = w.amplitude * std::sqrt(w.kx * w.kx + w.kz * w.kz);
                // A sine of peak slope s has mean square s * s / 2; the part not kept by `a` is
                // added to the roughness.
                lost += slope * slope * 0.5 * (1 - a * a);
            }
            unresolved[s] = lost;
        }

        for (int f = 0; f < frames; ++f) {
            // Stops one step short of 1, because t = 1 would repeat frame 0.
            const double t = static_cast<double>(f) / frames;
            const double x0 = 0.5 / kSub;
            for (std::size_t i = 0; i < count; ++i) {
                const Wave& w = waves_[i];
                const double worldX0 = (x0 - kCentreX) * z / kFocalPixels;
                const double phase = w.kx * worldX0 + w.kz * z - 2 * kPi * w.cycles * t + w.phase;
                re[i] = std::cos(phase);
                im[i] = std::sin(phase);
                // Distance is constant along a row, so the phase grows by the same step per
                // sample. Sine and cosine are needed once per wave and frame; after that a
                // rotation advances them.
                const double step = w.kx * z / kFocalPixels / kSub;
                stepRe[i] = std::cos(step);
                stepIm[i] = std::sin(step);
            }
            for (std::size_t s = 0; s < static_cast<std::size_t>(samplesPerRow); ++s) {
                double gxSum = 0, gzSum = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    const Wave& w = waves_[i];
                    const double a = atten[i * static_cast<std::size_t>(samplesPerRow) + s];
                    // Only the cosine part is used, as the slope of amplitude * sin(phase) is
                    // amplitude * k * cos(phase).
                    const double c = w.amplitude * a * re[i];
                    gxSum += w.kx * c;
                    gzSum += w.kz * c;
                    // Both new parts are computed from the old pair before either is stored.
                    // Samples must be visited in order, because re and im carry over to the next
                    // one.
                    const double nr = re[i] * stepRe[i] - im[i] * stepIm[i];
                    const double ni = re[i] * stepIm[i] + im[i] * stepRe[i];
                    re[i] = nr;
                    im[i] = ni;
                }
                slopeX[s] = gxSum;
                slopeZ[s] = gzSum;
            }

            for (int px = 0; px < kScreenWidth; ++px) {
                Rgb sum;
                for (int sx = 0; sx < kSub; ++sx) {
                    const std::size_t s = static_cast<std::size_t>(px * kSub + sx);
                    const double x = (static_cast<double>(s) + 0.5) / kSub;
                    const Vec3 view = Normalize({x - kCentreX, -below, kFocalPixels});
                    const Vec3 normal = Normalize({-slopeX[s], 1.0, -slopeZ[s]});
                    // The view vector points from the eye to the water, so the sign is flipped to
                    // make a facet facing the eye positive.
                    const double cosView = -Dot(view, normal);
                    Vec3 r{view.x + 2 * cosView * normal.x, view.y + 2 * cosView * normal.y,
                           view.z + 2 * cosView * normal.z};
                    // Unresolved ripples tilt towards the eye more often than away
                    // (the far sides hide behind crests), so the averaged mirror
                    // looks higher into the darker sky.
                    r.y = std::max(r.y, 0.0005) + 1.2 * std::sqrt(unresolved[s]);
                    // Keeps the reflected ray pointing forwards and the division below bounded. As
                    // r.y is positive too, skyY stays above the horizon.
                    r.z = std::max(r.z, 0.05);
                    const double skyX = kCentreX + kFocalPixels * r.x / r.z;
                    const double skyY = kHorizonY - kFocalPixels * r.y / r.z;
                    // Schlick's approximation: 2% reflection looking straight down, rising to full
                    // reflection at a grazing angle. The clamp covers facets turned away from the
                    // eye.
                    const double fresnel = 0.02 + 0.98 * std::pow(1 - Clamp01(cosView), 5);
                    Rgb c = sky_.Sample(skyX, skyY) * fresnel + body * (1 - fresnel);

                    // Glitter: how likely a facet here tilts just right to
                    // mirror the sun into the eye.
                    const Vec3 half = Normalize({sun.x - view.x, sun.y - view.y, sun.z - view.z});
                    // Slopes a facet must have for its normal to match the half vector, obtained
                    // by inverting the (-slopeX, 1, -slopeZ) form of the normal.
                    const double needX = -half.x / half.y, needZ = -half.z / half.y;
                    const double dx = needX - slopeX[s], dz = needZ - slopeZ[s];
                    // The lost slope variance is the total over both axes, so each axis gets half.
                    const double variance = unresolved[s] * 0.5 + sunSlopeVar;
                    // Dividing by the variance keeps the total constant: rougher water spreads the
                    // glitter wider and dimmer.
                    const double density =
                        std::exp(-(dx * dx + dz * dz) / (2 * variance)) / (2 * kPi * variance);
                    const double cosHalf = Dot(half, Vec3{-view.x, -view.y, -view.z});
                    const double fresnelHalf = 0.02 + 0.98 * std::pow(1 - cosHalf, 5);
                    // The floor limits the glitter near the horizon, where the view runs almost
                    // level.
                    const double grazing = std::max(-view.y, 0.01);
                    const double sunSolidAngle = kPi * std::pow(kSunRadius / kFocalPixels, 2);
                    c += sunLight * (fresnelHalf * density * sunSolidAngle / (4 * grazing) * 0.9);
                    sum += c;
                }
                // Each vertical pass adds its share, a quarter per sample at two samples per axis,
                // so the pixel is complete after the last pass.
                out[static_cast<std::size_t>(f)][static_cast<std::size_t>(px)] =
                    out[static_cast<std::size_t>(f)][static_cast<std::size_t>(px)] +
                    sum * (1.0 / (kSub * kSub));
            }
        }
    }
}

} // namespace artgen
