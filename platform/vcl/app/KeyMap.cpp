#include "vcl/app/KeyMap.h"

#include <SDL.h>

#include <string_view>

WORD VirtualKeyFromSdl(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return WORD('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return WORD(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return WORD(0x70 + (key - SDLK_F1));
    switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    default: return 0;
    }
}

TShiftState ShiftStateFromSdl(uint16_t mod) {
    uint8_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= ssShift;
    if (mod & KMOD_ALT) bits |= ssAlt;
    if (mod & KMOD_CTRL) bits |= ssCtrl;
    return TShiftState(bits);
}

namespace {

// The letters' rows as the keys lie from their first code on.
struct TKeyRow {
    uint32_t First;
    const char* Keys;
};
constexpr TKeyRow LetterRows[] = {
    {2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};

} // namespace

WORD VirtualKeyFromLinux(uint32_t code) {
    for (const TKeyRow& row : LetterRows) {
        const std::string_view keys(row.Keys);
        if (code >= row.First && code < row.First + keys.size())
            return WORD(keys[code - row.First]);
    }
    if (code >= 59 && code <= 68) return WORD(0x70 + (code - 59)); // F1 to F10
    switch (code) {
    case 87: return 0x7A; // F11
    case 88: return 0x7B; // F12
    case 14: return 0x08; // backspace
    case 15: return 0x09; // tab
    case 28:
    case 96: return 0x0D; // enter, keypad enter
    case 42:
    case 54: return 0x10; // shift
    case 29:
    case 97: return 0x11; // control
    case 56:
    case 100: return 0x12; // alt
    case 119: return 0x13; // pause
    case 58: return 0x14;  // caps lock
    case 1: return 0x1B;   // escape
    case 57: return 0x20;  // space
    case 104: return 0x21; // page up
    case 109: return 0x22; // page down
    case 107: return 0x23; // end
    case 102: return 0x24; // home
    case 105: return 0x25; // left
    case 103: return 0x26; // up
    case 106: return 0x27; // right
    case 108: return 0x28; // down
    case 110: return 0x2D; // insert
    case 111: return 0x2E; // delete
    case 125: return 0x5B; // left meta
    case 126: return 0x5C; // right meta
    default: return 0;
    }
}

TShiftState ShiftStateFromXkb(uint32_t mask) {
    uint8_t bits = 0;
    if (mask & 0x01) bits |= ssShift;
    if (mask & 0x04) bits |= ssCtrl;
    if (mask & 0x08) bits |= ssAlt;
    return TShiftState(bits);
}
