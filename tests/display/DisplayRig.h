#pragma once
// The saver's display on the software display with a null presenter, wrapped by the fault
// injector: what the display tests drive.

#include "FaultyDisplay.h"
#include "Graphics.h"
#include "NullPresenter.h"
#include "PictureFixtures.h"
#include "SaverDisplay.h"
#include "SoftwareDisplay.h"

#include <gtest/gtest.h>

#include <functional>

class TTestDisplay final : public TSaverDisplay {
public:
    explicit TTestDisplay(FaultyDisplayDriver& display) : TSaverDisplay(display), FDisplay(display) {}

    static constexpr HWND Window = 0x5A00001;

    HWND DisplayWindowHandle() override {
        ++HandleRequests;
        return Window;
    }
    // As the saver window's: release the display objects (and the rest of its shutdown).
    void ShutdownAndQuit() override {
        ++Shutdowns;
        ReleaseDisplayObjects();
        CallsAfterShutdown = FDisplay.TotalCalls();
    }

    // Loads a picture into a field the way start-up does: a made surface stays even when
    // its picture is not in it.
    bool LoadInto(TComPtr<IDirectDrawSurface>& field, TPictureSurface loaded) {
        field = std::move(loaded.Surface);
        return loaded.Loaded;
    }

    using TSaverDisplay::FBackBuffer;
    using TSaverDisplay::FDirectDraw;
    using TSaverDisplay::FGammaControl;
    using TSaverDisplay::FGullSurface;
    using TSaverDisplay::FPrimary;
    using TSaverDisplay::FSeaSurface;
    using TSaverDisplay::FSkySurface;
    using TSaverDisplay::FSmallGullSurface;
    using TSaverDisplay::FStoneSurface;

    int HandleRequests = 0;
    int Shutdowns = 0;
    int CallsAfterShutdown = -1;

private:
    FaultyDisplayDriver& FDisplay;
};

struct TDisplayRig {
    NullPresenterFactory Presenters;
    SoftwareDisplayDriver Software{Presenters};
    FaultyDisplayDriver Display{Software};
    TTestDisplay Saver{Display};
};

namespace DisplayFixtures {

// A picture holding a bitmap of the given pixels.
inline void SetBitmap(TPicture& picture, int32_t width, int32_t height, const Fixtures::TPixelFn& pixel) {
    picture.LoadFromFormData(Fixtures::FormData("TBitmap", Fixtures::BitmapFile24(width, height, pixel)));
}

inline void SetJpeg(TPicture& picture, int32_t width, int32_t height, const Fixtures::TPixelFn& pixel) {
    picture.LoadFromFormData(Fixtures::FormData("TJPEGImage", Fixtures::Jpeg(width, height, pixel)));
}

constexpr uint32_t Value(Fixtures::TRgb c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; }

} // namespace DisplayFixtures
