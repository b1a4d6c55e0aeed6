#include "vcl/core/Colors.h"

#include <array>

namespace {

// A light Linux desktop: grey button faces, white windows, black text, blue selection.
constexpr std::array<COLORREF, SystemColorCount> SystemColors = {
    RGB(200, 200, 200), // 0 scroll bar
    RGB(58, 110, 165),  // 1 desktop background
    RGB(53, 132, 228),  // 2 active caption
    RGB(205, 205, 205), // 3 inactive caption
    RGB(255, 255, 255), // 4 menu
    RGB(255, 255, 255), // 5 window
    RGB(100, 100, 100), // 6 window frame
    RGB(0, 0, 0),       // 7 menu text
    RGB(0, 0, 0),       // 8 window text
    RGB(255, 255, 255), // 9 caption text
    RGB(180, 180, 180), // 10 active border
    RGB(244, 247, 252), // 11 inactive border
    RGB(171, 171, 171), // 12 application workspace
    RGB(0, 120, 215),   // 13 highlight
    RGB(255, 255, 255), // 14 highlight text
    RGB(240, 240, 240), // 15 button face
    RGB(160, 160, 160), // 16 button shadow
    RGB(109, 109, 109), // 17 grey text
    RGB(0, 0, 0),       // 18 button text
    RGB(70, 70, 70),    // 19 inactive caption text
    RGB(255, 255, 255), // 20 button highlight
    RGB(105, 105, 105), // 21 3D dark shadow
    RGB(227, 227, 227), // 22 3D light
    RGB(0, 0, 0),       // 23 tooltip text
    RGB(255, 255, 225), // 24 tooltip background
    RGB(0, 0, 0),       // 25 (no colour has this index)
    RGB(0, 102, 204),   // 26 hot-tracked item
    RGB(153, 180, 209), // 27 active caption gradient
    RGB(191, 205, 219), // 28 inactive caption gradient
    RGB(0, 120, 215),   // 29 menu highlight
    RGB(240, 240, 240), // 30 menu bar
};

} // namespace

COLORREF ColorToRGB(TColor color) {
    if (color >= 0) {
        return static_cast<COLORREF>(color);
    }
    const auto index = static_cast<uint32_t>(color) & 0xFFu;
    return index < SystemColors.size() ? SystemColors[index] : RGB(0, 0, 0);
}
