#pragma once
// Class-library colours to Qt's and back.

#include "vcl/core/Colors.h"

#include <QColor>

// A system colour is resolved with ColorToRGB first.
QColor ToQColor(TColor color);
// Always a plain colour (red in bits 0-7, green 8-15, blue 16-23).
TColor ToTColor(const QColor& color);
