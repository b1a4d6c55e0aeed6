#pragma once
// Colour arithmetic shared by every renderer. Renderers work in linear light and
// convert to sRGB bytes only when a picture is written.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace artgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(double s, Rgb a) { return a * s; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb& operator+=(Rgb& a, Rgb b) { return a = a + b; }

inline Rgb Mix(Rgb a, Rgb b, double t) { return a + (b - a) * t; }
inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double SmoothStep(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

inline double SrgbToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double LinearToSrgb(double c) {
    c = Clamp01(c);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// An sRGB colour given as 0..255 bytes, turned into linear light.
inline Rgb FromSrgb8(int r, int g, int b) {
    return {SrgbToLinear(r / 255.0), SrgbToLinear(g / 255.0), SrgbToLinear(b / 255.0)};
}

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

inline std::uint8_t ToByte(double v01) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v01 * 255.0), 0L, 255L));
}

// Linear light to sRGB bytes; dither is added in byte units before rounding.
inline Rgb8 ToSrgb8(Rgb c, double dr = 0, double dg = 0, double db = 0) {
    auto one = [](double lin, double d) {
        return static_cast<std::uint8_t>(
            std::clamp(std::lround(LinearToSrgb(lin) * 255.0 + d), 0L, 255L));
    };
    return {one(c.r, dr), one(c.g, dg), one(c.b, db)};
}

inline Rgb ToLinear(Rgb8 c) { return FromSrgb8(c.r, c.g, c.b); }

// Squashes values above the knee smoothly towards 1 so a bright sun keeps its hue.
inline double SoftClip(double v, double knee = 0.8) {
    if (v <= knee) return v;
    const double room = 1.0 - knee;
    return knee + room * (1.0 - std::exp(-(v - knee) / room));
}
inline Rgb SoftClip(Rgb c, double knee = 0.8) {
    return {SoftClip(c.r, knee), SoftClip(c.g, knee), SoftClip(c.b, knee)};
}

} // namespace artgen
