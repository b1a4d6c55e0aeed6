#pragma once
// The modal message box on X11, drawn with Xlib on a connection of its own: the text, an OK
// button and, where the box asks for it, the error icon (a red disc with a white cross), which
// SDL's X11 box does not draw. Return, Enter, space, Escape, the button and the window's close
// box end it.

#include <string>

struct TXMessageBox {
    std::string Caption;
    std::string Text; // lines split at '\n'
    bool ErrorIcon = false;
    unsigned long Owner = 0; // the X window the box belongs to, or 0
};

// Text in UTF-8 as 16-bit code points, one per character: the box's font covers the Basic
// Multilingual Plane; a byte that starts no valid character, and a character beyond the
// plane, become U+FFFD.
std::u16string Utf8ToBmp(const std::string& text);

// Shows the box on the display DISPLAY names and waits until the user closes it. False when
// it could not be shown (no display, no font).
bool ShowXMessageBox(const TXMessageBox& box);
