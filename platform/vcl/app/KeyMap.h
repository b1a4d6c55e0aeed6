#pragma once
// SDL's key codes and modifier bits, and the Linux key codes and xkb modifier mask a
// Wayland keyboard sends, in the terms key handlers speak: virtual-key codes and
// the shift state.

#include "vcl/app/Form.h"

#include <cstdint>

// Letters as 'A' to 'Z', digits as '0' to '9', the common named keys by their virtual-key
// codes; 0 for keys without one.
WORD VirtualKeyFromSdl(int32_t sdlKeycode);
TShiftState ShiftStateFromSdl(uint16_t sdlModifiers);

// A Linux input key code (a Wayland keyboard's) read on a US layout, which is all the
// saver's keys need; the same codes as VirtualKeyFromSdl, 0 for keys without one.
WORD VirtualKeyFromLinux(uint32_t code);
// The xkb modifier mask of the default keymap: shift, control and the first modifier (alt).
TShiftState ShiftStateFromXkb(uint32_t mask);
