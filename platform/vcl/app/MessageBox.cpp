#include "MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace {
constexpr UINT kIconError = 0x10; // MB_ICONERROR
constexpr int kOk = 1;            // IDOK
} // namespace

int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type) {
    const Uint32 flags = (type & 0xF0u) == kIconError ? Uint32(SDL_MESSAGEBOX_ERROR) : 0u;
    // SDL opens a connection of its own for the box, with or without its video started.
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner) != 0)
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return kOk;
}
