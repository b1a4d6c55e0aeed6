#pragma once
// SDL's key codes and modifier bits in the terms key handlers speak: virtual-key codes and
// the shift state.

#include "vcl/app/Form.h"

#include <cstdint>

// Letters as 'A' to 'Z', digits as '0' to '9', the common named keys by their virtual-key
// codes; 0 for keys without one.
WORD VirtualKeyFromSdl(int32_t sdlKeycode);
TShiftState ShiftStateFromSdl(uint16_t sdlModifiers);
