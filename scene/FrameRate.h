#pragma once
// The frames-per-second figure the desktop's savers can show in a corner: frames counted
// over each whole second of the millisecond counter, the figure renewed once a second.

#include <cstdint>

constexpr int32_t FrameRateTextSize = 16; // "FPS: 20.0" and more, with the terminating zero

class TFrameRateMeter {
public:
    // One frame shown at now (milliseconds; differences taken across the counter's wrap).
    void Frame(uint32_t now);
    // Frames per second over the last whole second; 0 until one has passed.
    double PerSecond() const { return FPerSecond; }

private:
    bool FStarted = false;
    uint32_t FSince = 0;
    int32_t FFrames = 0;
    double FPerSecond = 0.0;
};

// "FPS: 20.0" into text; gives the length.
int32_t FormatFrameRate(double perSecond, char (&text)[FrameRateTextSize]);
