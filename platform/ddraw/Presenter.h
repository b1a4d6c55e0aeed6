#pragma once
// Where a flipped frame goes. The software display hands every new front buffer to a
// presenter: SDL windows on the desktop (sdl/SdlPresenter.h) or nothing at all (tests,
// benchmarks). The gamma ramp is applied here, to the presented picture only.

#include "ddraw/DDraw.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Rows Top..Bottom-1, columns Left..Right-1.
struct TChangedBand {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    bool operator==(const TChangedBand&) const = default;
};

struct TFrameView {
    const uint8_t* Pixels = nullptr; // 3 bytes per pixel, blue first
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Pitch = 0; // bytes from one row to the next
    // Where known, rectangles outside which every pixel is as in the frame presented before
    // this one (the flip chain knows what it drew); null: anything may have changed.
    const std::vector<TChangedBand>* Changed = nullptr;
};

class IPresenter {
public:
    virtual ~IPresenter() = default;
    // Shows the frame; ramp is null while no gamma ramp has been set. False once the output
    // is gone.
    virtual bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) = 0;
    // True once the output window was closed or destroyed, or its display went away.
    virtual bool IsLost() = 0;
    // False while nothing of the output can be seen (covered, unmapped, on a hidden workspace,
    // the monitor off): a frame now would be drawn for nobody.
    virtual bool WantsFrame() = 0;
};

class IPresenterFactory {
public:
    virtual ~IPresenterFactory() = default;
    // Empty while there is a display to present on; otherwise one line naming the cause.
    virtual std::string DisplayUnavailableReason() = 0;
    // The output for the window handed to SetCooperativeLevel; null, with error set, when
    // that window cannot be presented on.
    virtual std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) = 0;
};
