#pragma once
// Where things sit on the 800 x 600 screen and the camera that the sea and sky
// share, so a reflection in the water lines up with the sky above it.

namespace artgen::geometry {

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

// The horizon line: rows above it are sky, rows from it on are water.
inline constexpr double kHorizonY = 380.0;
inline constexpr double kFocalPixels = 800.0;
inline constexpr double kCentreX = 400.0;
inline constexpr double kCameraHeight = 4.0; // metres above the water

inline constexpr double kSunX = 470.0;
inline constexpr double kSunY = 344.0;
inline constexpr double kSunRadius = 13.0;

// The scene layers as the saver draws them.
inline constexpr int kSkyShownRows = 385;
inline constexpr int kSeaScreenY = 381;
inline constexpr int kSeaFrameHeight = 166;
inline constexpr int kSeaFrames = 32;
inline constexpr int kRockScreenY = 423;
inline constexpr int kRockHeight = 177;

inline constexpr int kGullFrames = 40;
inline constexpr int kBigGullWidth = 30;
inline constexpr int kBigGullHeight = 11;
inline constexpr int kSmallGullWidth = 19;
inline constexpr int kSmallGullHeight = 7;

} // namespace artgen::geometry
