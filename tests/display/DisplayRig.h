#pragma once
// The saver's display on the software display with a null presenter, wrapped by the fault
// injector: what the display tests drive.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/FaultyDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "display/SaverDisplay.h"
#include "tests/support/PictureFixtures.h"
#include "vcl/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

// The saver window's part as the display tests play it: the window handle, and a
// ShutdownAndQuit that releases the display objects as the saver's does and records itself.
class TTestHost final : public ISaverHost {
public:
    explicit TTestHost(TFaultyDisplayDriver& display) : FDisplay(display) {}

    static constexpr HWND Window = 0x5A00001;

    HWND DisplayWindowHandle() override {
        ++HandleRequests;
        return Window;
    }
    void ShutdownAndQuit() override {
        ++Shutdowns;
        if (Saver) Saver->ReleaseDisplayObjects();
        CallsAfterShutdown = FDisplay.TotalCalls();
    }

    TSaverDisplay* Saver = nullptr;
    int HandleRequests = 0;
    int Shutdowns = 0;
    int CallsAfterShutdown = -1;

private:
    TFaultyDisplayDriver& FDisplay;
};

struct TDisplayRig {
    TNullPresenterFactory Presenters;
    TSoftwareDisplayDriver Software{Presenters};
    TFaultyDisplayDriver Display{Software};
    TTestHost Host{Display};
    TSaverDisplay Saver{Display, Host};

    TDisplayRig() { Host.Saver = &Saver; }
    TDisplayRig(const TDisplayRig&) = delete;
    TDisplayRig& operator=(const TDisplayRig&) = delete;
};

namespace DisplayFixtures {

// A picture holding a bitmap of the given pixels.
inline void SetBitmap(TPicture& picture, int32_t width, int32_t height,
                      const Fixtures::TPixelFn& pixel) {
    picture.LoadFromFormData(
        Fixtures::FormData("TBitmap", Fixtures::BitmapFile24(width, height, pixel)));
}

inline void SetJpeg(TPicture& picture, int32_t width, int32_t height,
                    const Fixtures::TPixelFn& pixel) {
    picture.LoadFromFormData(
        Fixtures::FormData("TJPEGImage", Fixtures::Jpeg(width, height, pixel)));
}

constexpr uint32_t Value(Fixtures::TRgb c) {
    return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
}

} // namespace DisplayFixtures
