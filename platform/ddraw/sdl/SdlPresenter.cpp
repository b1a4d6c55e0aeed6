#include "SdlPresenter.h"

#include "FrameFit.h"

#include <SDL.h>

#include <cstring>

std::unique_ptr<SdlPresenter> SdlPresenter::Create(const std::vector<SDL_Window*>& windows,
                                                   std::string& error) {
    if (windows.empty()) {
        error = "no window to show the saver in";
        return nullptr;
    }
    std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
    for (SDL_Window* window : windows) {
        TOutput output;
        output.Window = window;
        output.WindowId = window ? SDL_GetWindowID(window) : 0;
        if (output.WindowId == 0) {
            error = std::string("not a window: ") + SDL_GetError();
            return nullptr;
        }
        output.Renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!output.Renderer) output.Renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!output.Renderer && (output.Renderer = SDL_GetRenderer(window)) != nullptr)
            output.OwnsRenderer = false; // the window's owner made one already; borrow it
        if (!output.Renderer) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            return nullptr;
        }
        presenter->FOutputs.push_back(output);
    }
    return presenter;
}

SdlPresenter::~SdlPresenter() {
    for (TOutput& output : FOutputs) {
        if (WindowGone(output)) continue; // its renderer cannot be freed safely any more
        if (output.Texture) SDL_DestroyTexture(output.Texture);
        if (output.OwnsRenderer) SDL_DestroyRenderer(output.Renderer);
    }
}

bool SdlPresenter::WindowGone(const TOutput& output) const {
    return SDL_GetWindowFromID(output.WindowId) != output.Window;
}

bool SdlPresenter::IsLost() {
    if (FLost) return true;
    for (const TOutput& output : FOutputs)
        if (WindowGone(output)) FLost = true;
    return FLost;
}

void SdlPresenter::Convert(const TFrameView& frame, const DDGAMMARAMP* ramp) {
    // The ramp maps 8-bit channel values through its high bytes; a ramp that maps every
    // value to itself (any full-brightness straight line) costs nothing.
    bool identity = true;
    if (ramp) {
        const WORD* channels[3] = {ramp->red, ramp->green, ramp->blue};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                FLookup[size_t(c)][size_t(i)] = uint8_t(channels[c][i] >> 8);
                identity = identity && FLookup[size_t(c)][size_t(i)] == i;
            }
    }
    FStaging.resize(size_t(frame.Width) * size_t(frame.Height));
    uint32_t* target = FStaging.data();
    const auto& red = FLookup[0];
    const auto& green = FLookup[1];
    const auto& blue = FLookup[2];
    for (int32_t y = 0; y < frame.Height; ++y) {
        const uint8_t* source = frame.Pixels + ptrdiff_t(y) * frame.Pitch;
        if (identity) {
            for (int32_t x = 0; x < frame.Width; ++x, source += 3)
                *target++ = uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 | source[0];
        } else {
            for (int32_t x = 0; x < frame.Width; ++x, source += 3)
                *target++ = uint32_t(red[source[2]]) << 16 | uint32_t(green[source[1]]) << 8 |
                            blue[source[0]];
        }
    }
}

bool SdlPresenter::ShowOn(TOutput& output, int32_t width, int32_t height) {
    if (!output.Texture || output.TextureWidth != width || output.TextureHeight != height) {
        if (output.Texture) SDL_DestroyTexture(output.Texture);
        // 32-bit texels (0x00RRGGBB) are native to every renderer; the conversion to them
        // is the same pass that applies the ramp.
        output.Texture = SDL_CreateTexture(output.Renderer, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!output.Texture) return false;
        output.TextureWidth = width;
        output.TextureHeight = height;
        output.ScaleMode = -1;
    }
    if (SDL_UpdateTexture(output.Texture, nullptr, FStaging.data(), width * 4) != 0) return false;

    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(output.Renderer, &outputWidth, &outputHeight) != 0) return false;
    const TFrameFit fit = FitFrame(width, height, outputWidth, outputHeight);
    const int mode = fit.Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    if (mode != output.ScaleMode) {
        SDL_SetTextureScaleMode(output.Texture, SDL_ScaleMode(mode));
        output.ScaleMode = mode;
    }
    const SDL_Rect place{fit.X, fit.Y, fit.Width, fit.Height};
    SDL_SetRenderDrawColor(output.Renderer, 0, 0, 0, 255);
    SDL_RenderClear(output.Renderer);
    SDL_RenderCopy(output.Renderer, output.Texture, nullptr, &place);
    SDL_RenderPresent(output.Renderer);
    return true;
}

bool SdlPresenter::Present(const TFrameView& frame, const DDGAMMARAMP* ramp) {
    if (IsLost()) return false;
    if (!frame.Pixels || frame.Width <= 0 || frame.Height <= 0 || frame.Pitch < frame.Width * 3)
        return true; // nothing to show, and the output is still there
    Convert(frame, ramp);
    for (TOutput& output : FOutputs) ShowOn(output, frame.Width, frame.Height);
    return true;
}
