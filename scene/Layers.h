#pragma once
// Where each layer of the scene lands on the 800 x 600 back buffer, and the frame strips'
// geometry. Positions are the top-left pixel of the picture or frame.

#include <cstdint>

namespace Layers {

constexpr int32_t ScreenWidth = 800;
constexpr int32_t ScreenHeight = 600;

// Sea: one frame of a 32-frame strip, drawn first. Given the full width; the sprite copy
// leaves out the screen's last column.
constexpr int32_t SeaLeft = 0;
constexpr int32_t SeaTop = 381;
constexpr int32_t SeaWidth = 800;
constexpr int32_t SeaHeight = 166;
constexpr int32_t SeaFrameHeight = 166;
constexpr int32_t SeaFrameCount = 32;

// Sky: the top 385 rows of the still picture; its last four rows cover the first four of
// every sea frame.
constexpr int32_t SkyLeft = 0;
constexpr int32_t SkyTop = 0;
constexpr int32_t SkyWidth = 800;
constexpr int32_t SkyHeight = 385;

// Rocks: the whole picture, with its colour key.
constexpr int32_t RockLeft = 0;
constexpr int32_t RockTop = 423;
constexpr int32_t RockWidth = 800;
constexpr int32_t RockHeight = 177;

// Gull strips: 40 frames each, five groups of eight.
constexpr int32_t GullWidth = 30;
constexpr int32_t GullHeight = 11;
constexpr int32_t SmallGullWidth = 19;
constexpr int32_t SmallGullHeight = 7;
constexpr int32_t GullFrameCount = 40;

// Clock text: its top-left corner.
constexpr int32_t ClockLeft = 720;
constexpr int32_t ClockTop = 570;

} // namespace Layers
