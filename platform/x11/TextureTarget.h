#pragma once
// A window shown through an SDL renderer as a present target: the picture is drawn into a
// surface of its own size, the rectangles sent go up into a streaming texture, and the
// renderer scales that onto the window (aspect kept with black bars, or filling it) each time.
// Used where a GPU renders GL; elsewhere SDL's renderer would be a software rasterizer.

#include "ddraw/pixels/FrameFit.h"
#include "ddraw/sdl/PresentTarget.h"
#include "x11/TargetWindow.h"

#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

class TTextureTarget final : public IPresentTarget {
public:
    // On a renderer of its own (accelerated where possible, else software), or the one the
    // window's owner made already. Null, with error set, when the window can have none.
    static std::unique_ptr<TTextureTarget> ForWindow(TTargetWindow window, std::string& error);
    ~TTextureTarget() override;
    TTextureTarget(const TTextureTarget&) = delete;
    TTextureTarget& operator=(const TTextureTarget&) = delete;

    void SetPicture(int width, int height, TFrameFitMode fit) override;
    // The picture's own size: the renderer scales it.
    SDL_Surface* Acquire() override;
    bool Send(const SDL_Rect* rects, int count) override;
    bool Broken() const override { return FWindow.Gone(); }
    bool WantsFrame() override { return FWindow.Seen(); }

private:
    explicit TTextureTarget(TTargetWindow window) : FWindow(std::move(window)) {}
    void ReleasePicture();
    bool Render();

    TTargetWindow FWindow;
    SDL_Renderer* FRenderer = nullptr;
    bool FOwnsRenderer = true;
    int FWidth = 0;
    int FHeight = 0;
    TFrameFitMode FFit = TFrameFitMode::Letterbox;
    int FOutputWidth = 0; // the window's pixels the picture was made for
    int FOutputHeight = 0;
    SDL_Surface* FPicture = nullptr; // what the presenter draws, at the picture's size
    SDL_Texture* FTexture = nullptr;
    bool FSent = false; // the texture holds a picture
    int FScaleMode = -1;
};
