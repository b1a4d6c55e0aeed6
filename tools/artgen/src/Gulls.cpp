#include "Gulls.h"

#include "Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace artgen {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kSuper = 8; // samples per pixel along each axis

// The drawing is laid out in the big strip's pixels and scaled for the small one.
constexpr int kBigWidth = 30;

enum class Part { None, Body, Head, Beak, Wing, FarWing, Tip, Tail };

Rgb8 PartColour(Part part) {
    switch (part) {
    case Part::Body: return {238, 232, 226};
    case Part::Head: return {248, 244, 238};
    case Part::Beak: return {238, 188, 50};
    case Part::Wing: return {150, 154, 170};
    case Part::FarWing: return {122, 124, 140};
    case Part::Tip: return {34, 32, 40};
    case Part::Tail: return {222, 218, 216};
    case Part::None: break;
    }
    return {};
}

struct Point {
    double x, y;
};

// Wing angles of one phase of the beat in degrees above level: the arm out to
// the wrist and the hand beyond it. Raised at 0 and 7, lowest at 3 and 4, and
// phase 2 is the shallow gull's "M" that also serves as the glide.
struct WingPose {
    double arm, hand;
};
constexpr std::array<WingPose, 8> kBeat = {
    WingPose{26, 22},   WingPose{16, 6},   WingPose{8, -14}, WingPose{-12, -22},
    WingPose{-20, -18}, WingPose{-4, -26}, WingPose{14, -6}, WingPose{24, 14},
};

class Canvas {
public:
    // The drawing's middle, (15, 5.5) in big-strip pixels, lands on the frame's.
    Canvas(int width, int height, double scale)
        : width_(width * kSuper), height_(height * kSuper), scale_(scale),
          originX_(width / 2.0 - 15 * scale), originY_(height / 2.0 - 5.5 * scale),
          parts_(static_cast<std::size_t>(width_ * height_), Part::None) {}

    Part At(int x, int y) const { return parts_[static_cast<std::size_t>(y * width_ + x)]; }

    template <typename Inside>
    void Fill(Part part, Inside inside) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                // Sample position in big-strip pixels.
                const Point p{((x + 0.5) / kSuper - originX_) / scale_,
                              ((y + 0.5) / kSuper - originY_) / scale_};
                if (inside(p)) parts_[static_cast<std::size_t>(y * width_ + x)] = part;
            }
    }

    void Ellipse(Part part, Point c, double rx, double ry, double angle) {
        const double ca = std::cos(angle * kDeg), sa = std::sin(angle * kDeg);
        Fill(part, [=](Point p) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            return u * u + v * v <= 1;
        });
    }

    // A stroke from a to b whose width runs from wa to wb.
    void Stroke(Part part, Point a, Point b, double wa, double wb) {
        Fill(part, [=](Point p) {
            const double vx = b.x - a.x, vy = b.y - a.y;
            const double len2 = vx * vx + vy * vy;
            double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double dx = p.x - (a.x + vx * t), dy = p.y - (a.y + vy * t);
            const double half = 0.5 * (wa + (wb - wa) * t);
            return dx * dx + dy * dy <= half * half;
        });
    }

    void Polygon(Part part, std::vector<Point> corners) {
        Fill(part, [corners = std::move(corners)](Point p) {
            bool inside = false;
            for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                const Point a = corners[i], b = corners[j];
                if ((a.y > p.y) != (b.y > p.y) &&
                    p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            return inside;
        });
    }

private:
    int width_, height_;
    double scale_;
    double originX_, originY_;
    std::vector<Part> parts_;
};

Point Along(Point from, double length, double degreesUp, double direction) {
    return {from.x + direction * length * std::cos(degreesUp * kDeg),
            from.y - length * std::sin(degreesUp * kDeg)};
}

// A spread wing seen from below and behind: arm and hand as tapering strokes,
// the outer part of the hand dark. `direction` is -1 for a wing to the left.
void SpreadWing(Canvas& canvas, Point shoulder, const WingPose& pose, double direction, double span,
                Part part) {
    const Point wrist = Along(shoulder, 5.6 * span, pose.arm, direction);
    const Point tip = Along(wrist, 7.2 * span, pose.hand, direction);
    const Point tipStart{wrist.x + (tip.x - wrist.x) * 0.55, wrist.y + (tip.y - wrist.y) * 0.55};
    canvas.Stroke(part, shoulder, wrist, 2.6, 2.2);
    canvas.Stroke(part, wrist, tipStart, 2.2, 1.5);
    canvas.Stroke(Part::Tip, tipStart, tip, 1.5, 0.9);
}

// Wings spread, nearly symmetric: the bird seen almost from behind, drifting left.
void DrawSymmetric(Canvas& canvas, const WingPose& pose) {
    const Point centre{15, 5.6};
    SpreadWing(canvas, {centre.x - 0.8, centre.y}, pose, -1, 0.94, Part::Wing);
    SpreadWing(canvas, {centre.x + 0.8, centre.y}, pose, 1, 1.0, Part::Wing);
    canvas.Ellipse(Part::Body, {centre.x, centre.y + 0.6}, 1.7, 2.3, 0);
    canvas.Ellipse(Part::Head, {centre.x - 0.9, centre.y - 1.1}, 1.25, 1.2, 0);
}

// Wings spread, turned to the left: the far wing foreshortened, head and beak
// showing on the left.
void DrawTurned(Canvas& canvas, const WingPose& pose) {
    const Point centre{15.2, 5.6};
    SpreadWing(canvas, {centre.x - 1.5, centre.y - 0.2}, pose, -1, 0.62, Part::FarWing);
    canvas.Ellipse(Part::Tail, {centre.x + 4.2, centre.y + 0.6}, 1.6, 0.9, 8);
    canvas.Ellipse(Part::Body, {centre.x + 0.8, centre.y + 0.4}, 3.9, 1.7, 6);
    canvas.Ellipse(Part::Head, {centre.x - 3.0, centre.y - 0.2}, 1.4, 1.3, 0);
    canvas.Polygon(Part::Beak, {{centre.x - 4.2, centre.y - 0.6},
                                {centre.x - 6.0, centre.y + 0.0},
                                {centre.x - 4.2, centre.y + 0.4}});
    SpreadWing(canvas, {centre.x + 1.2, centre.y}, pose, 1, 1.0, Part::Wing);
}

// Heading left, side-on and flying fast: the body long, the wings beating up
// and down across it, the far wing just showing behind.
// Seen side-on the wing tip's height over the body, per phase (down is
// positive); the level glide still shows the underside since the viewer is below.
constexpr std::array<double, 8> kSideReach = {-5.0, -3.4, 1.4, 3.8, 4.5, 2.6, -2.6, -4.6};

void DrawSideOn(Canvas& canvas, int phase) {
    const Point centre{15.5, 5.6};
    const double reach = kSideReach[static_cast<std::size_t>(phase)];
    auto wing = [&](Part part, double offset, double size) {
        const Point front{centre.x - 2.2 + offset, centre.y};
        const Point back{centre.x + 2.4 + offset, centre.y};
        const Point wrist{centre.x + 0.6 + offset, centre.y + reach * 0.5 * size};
        const Point tip{centre.x + 3.0 + offset, centre.y + reach * size};
        canvas.Polygon(part, {front, {wrist.x - 1.6, wrist.y}, {wrist.x + 0.6, wrist.y}, back});
        const Point tipStart{wrist.x + (tip.x - wrist.x) * 0.55,
                             wrist.y + (tip.y - wrist.y) * 0.55};
        canvas.Stroke(part, wrist, tipStart, 2.0, 1.4);
        canvas.Stroke(Part::Tip, tipStart, tip, 1.4, 0.9);
    };
    wing(Part::FarWing, 1.4, 0.85);
    canvas.Polygon(Part::Tail, {{centre.x + 4.5, centre.y - 0.9},
                                {centre.x + 8.0, centre.y - 0.5},
                                {centre.x + 8.0, centre.y + 0.9},
                                {centre.x + 4.5, centre.y + 1.1}});
    canvas.Ellipse(Part::Body, {centre.x, centre.y + 0.2}, 5.8, 1.75, 0);
    canvas.Ellipse(Part::Wing, {centre.x + 0.8, centre.y - 0.9}, 4.2, 0.75, 0); // grey back
    canvas.Ellipse(Part::Head, {centre.x - 5.6, centre.y - 0.8}, 1.6, 1.45, 0);
    canvas.Polygon(Part::Beak, {{centre.x - 6.9, centre.y - 1.2},
                                {centre.x - 9.2, centre.y - 0.5},
                                {centre.x - 6.9, centre.y - 0.1}});
    wing(Part::Wing, 0, 1.0);
}

ByteImage RenderFrame(const GullStripSize& size, int group, int phase) {
    const WingPose& pose = kBeat[static_cast<std::size_t>(phase)];
    // The small strip is drawn a little smaller still, so wing tips keep clear
    // of the frame's edges.
    const double scale = size.width < kBigWidth ? 0.6 : 1.0;
    Canvas canvas(size.width, size.height, scale);
    if (group == 0)
        DrawSideOn(canvas, phase);
    else if (group == 1)
        DrawTurned(canvas, pose);
    else
        DrawSymmetric(canvas, pose);

    // Each pixel takes the mean colour of the bird samples in it. Half-covered
    // pixels are blended towards a dusk tone, since the real background is
    // unknown; sparsely covered ones stay transparent except the thin dark tips.
    const Rgb backdrop = FromSrgb8(168, 112, 112);
    ByteImage frame(size.width, size.height, size.key);
    for (int py = 0; py < size.height; ++py)
        for (int px = 0; px < size.width; ++px) {
            Rgb sum;
            int covered = 0, tips = 0;
            for (int y = py * kSuper; y < (py + 1) * kSuper; ++y)
                for (int x = px * kSuper; x < (px + 1) * kSuper; ++x) {
                    const Part part = canvas.At(x, y);
                    if (part == Part::None) continue;
                    ++covered;
                    tips += part == Part::Tip;
                    sum += ToLinear(PartColour(part));
                }
            const double coverage = covered / static_cast<double>(kSuper * kSuper);
            const bool thinTip = tips * 2 >= covered && coverage >= 0.2;
            if (coverage < 0.36 && !thinTip) continue;
            const Rgb mean = sum * (1.0 / covered);
            const Rgb colour = Mix(backdrop, mean, std::min(1.0, 0.4 + coverage));
            Rgb8 out = ToSrgb8(colour);
            if (out == size.key) out.r = static_cast<std::uint8_t>(out.r ^ 1);
            frame.At(px, py) = out;
        }
    return frame;
}

ByteImage MirrorLeftRight(const ByteImage& image) {
    ByteImage out(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.At(x, y) = image.At(image.Width() - 1 - x, y);
    return out;
}

} // namespace

ByteImage RenderGullStrip(const GullStripSize& size) {
    constexpr int kPhases = 8;
    ByteImage strip(size.width, size.height * geometry::kGullFrames, size.key);
    for (int group = 0; group < 3; ++group)
        for (int phase = 0; phase < kPhases; ++phase) {
            const ByteImage frame = RenderFrame(size, group, phase);
            Paste(strip, frame, 0, (group * kPhases + phase) * size.height);
            // Groups 3 and 4 fly to the right: groups 1 and 0 mirrored.
            if (group < 2)
                Paste(strip, MirrorLeftRight(frame), 0,
                      ((4 - group) * kPhases + phase) * size.height);
        }
    return strip;
}

} // namespace artgen
