/*
 * Converts through 8-bit red, green and blue, so alpha is dropped on the way back.
 */
#include "setup/QtColors.h"

QColor ToQColor(TColor color) {
    const COLORREF rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor ToTColor(const QColor& color) {
    const QColor c = color.toRgb();
    return TColor(RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
}
