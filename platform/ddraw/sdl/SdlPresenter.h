#pragma once
// Shows each flipped frame in SDL windows, one per monitor: the frame scaled to fit each
// window (aspect kept, black bars; see FrameFit.h for the filter), through one streaming
// texture per window. The gamma ramp is applied here, on the CPU while the frame is copied
// into the textures: the display's own ramp is never touched, so nothing is left dimmed
// should the program end abruptly. Presenting does not wait for the vertical blank: the
// 50 ms frame timer paces the frames, and waiting on each window in turn would add up
// with several monitors.
//
// The windows belong to the caller (the saver window), which must destroy this presenter
// before destroying them (SDL2 cannot free a renderer once its window is gone) and call
// MarkLost() when SDL reports one of them closed.

#include "Presenter.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlPresenter final : public IPresenter {
public:
    // A renderer per window, accelerated where possible, else software. Null, with error
    // set, when a window cannot get one. SDL's video subsystem must be running.
    static std::unique_ptr<SdlPresenter> Create(const std::vector<SDL_Window*>& windows,
                                                std::string& error);
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) override;
    // True once MarkLost was called or one of the windows no longer exists.
    bool IsLost() override;
    void MarkLost() { FLost = true; }

private:
    struct TOutput {
        SDL_Window* Window = nullptr;
        uint32_t WindowId = 0;
        SDL_Renderer* Renderer = nullptr;
        bool OwnsRenderer = true;
        SDL_Texture* Texture = nullptr;
        int32_t TextureWidth = 0;
        int32_t TextureHeight = 0;
        int ScaleMode = -1;
    };

    SdlPresenter() = default;
    bool WindowGone(const TOutput& output) const;
    bool ShowOn(TOutput& output, int32_t width, int32_t height);
    void Convert(const TFrameView& frame, const DDGAMMARAMP* ramp);

    std::vector<TOutput> FOutputs;
    std::vector<uint32_t> FStaging; // the frame as 32-bit pixels, ramp applied
    std::array<std::array<uint8_t, 256>, 3> FLookup{}; // red, green, blue
    bool FLost = false;
};
