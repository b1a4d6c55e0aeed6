/*
 * Passes drawing on to the graphic; without a device context nothing happens.
 */
#include "vcl/graphics/Graphics.h"

void TCanvas::Draw(int32_t x, int32_t y, TGraphic& graphic) {
    if (Handle) graphic.Draw(Handle, x, y);
}
