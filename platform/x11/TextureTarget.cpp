#include "x11/TextureTarget.h"

#include <SDL.h>

std::unique_ptr<TTextureTarget> TTextureTarget::ForWindow(TTargetWindow window,
                                                          std::string& error) {
    std::unique_ptr<TTextureTarget> target(new TTextureTarget(std::move(window)));
    SDL_Window* sdl = target->FWindow.Sdl();
    target->FRenderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED);
    if (!target->FRenderer) target->FRenderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!target->FRenderer && (target->FRenderer = SDL_GetRenderer(sdl)) != nullptr)
        target->FOwnsRenderer = false; // the window's owner made one already; borrow it
    if (!target->FRenderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    return target;
}

TTextureTarget::~TTextureTarget() {
    ReleasePicture();
    // SDL2 cannot free a renderer (or its textures) once the window is gone.
    if (FOwnsRenderer && !FWindow.Gone()) SDL_DestroyRenderer(FRenderer);
}

void TTextureTarget::ReleasePicture() {
    if (FTexture && !FWindow.Gone()) SDL_DestroyTexture(FTexture);
    FTexture = nullptr;
    if (FPicture) SDL_FreeSurface(FPicture);
    FPicture = nullptr;
    FSent = false;
}

void TTextureTarget::SetPicture(int width, int height, TFrameFitMode fit) {
    FFit = fit;
    if (width == FWidth && height == FHeight) return;
    ReleasePicture();
    FWidth = width;
    FHeight = height;
}

SDL_Surface* TTextureTarget::Acquire() {
    // The picture is the frame's size whatever the window's, so a resized window needs no new
    // one: what the texture holds is shown again at once, fitted to the new size, even when
    // nothing of the frame changes.
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(FRenderer, &outputWidth, &outputHeight) != 0) return nullptr;
    const bool resized = outputWidth != FOutputWidth || outputHeight != FOutputHeight;
    FOutputWidth = outputWidth;
    FOutputHeight = outputHeight;
    if (FPicture) {
        if (resized && FSent && !Render()) return nullptr;
        return FPicture;
    }
    if (FWidth <= 0 || FHeight <= 0) return nullptr;
    // 32-bit texels (XRGB, top byte ignored) are native to every renderer, and the very words
    // the presenter's conversion writes.
    FPicture = SDL_CreateRGBSurfaceWithFormat(0, FWidth, FHeight, 32, SDL_PIXELFORMAT_RGB888);
    FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 FWidth, FHeight);
    FScaleMode = -1;
    if (!FPicture || !FTexture) {
        ReleasePicture();
        return nullptr;
    }
    return FPicture;
}

bool TTextureTarget::Send(const SDL_Rect* rects, int count) {
    if (!FPicture || !FTexture) return false;
    const SDL_Rect whole{0, 0, FWidth, FHeight};
    if (count <= 0) {
        rects = &whole;
        count = 1;
    }
    // Only what changed goes up; the texture keeps the rest.
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& rect = rects[i];
        const auto* pixels = static_cast<const uint8_t*>(FPicture->pixels) +
                             ptrdiff_t(rect.y) * FPicture->pitch + ptrdiff_t(rect.x) * 4;
        if (SDL_UpdateTexture(FTexture, &rect, pixels, FPicture->pitch) != 0) return false;
    }
    FSent = true;
    return Render();
}

bool TTextureTarget::Render() {
    const TFrameFit fit = FitFrame(FWidth, FHeight, FOutputWidth, FOutputHeight, FFit);
    const int mode = fit.Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    if (mode != FScaleMode) {
        SDL_SetTextureScaleMode(FTexture, SDL_ScaleMode(mode));
        FScaleMode = mode;
    }
    const SDL_Rect place{fit.X, fit.Y, fit.Width, fit.Height};
    const SDL_Rect shown{fit.SourceX, fit.SourceY, fit.SourceWidth, fit.SourceHeight};
    // The back buffer holds nothing of the last picture after a present: all of it is drawn.
    SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255);
    SDL_RenderClear(FRenderer);
    SDL_RenderCopy(FRenderer, FTexture, &shown, &place);
    SDL_RenderPresent(FRenderer);
    return true;
}
