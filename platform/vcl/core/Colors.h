#pragma once
// Class-library colours: red in bits 0-7, green 8-15, blue 16-23; a negative value names a
// system colour by the index in its low byte.

#include "WinTypes.h"

#include <cstdint>

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clBtnFace = TColor(0x8000000Fu);
constexpr TColor clWindowText = TColor(0x80000008u);

// The current RGB value of a system colour, a plain colour unchanged.
COLORREF ColorToRGB(TColor color);
