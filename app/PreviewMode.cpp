#include "app/PreviewMode.h"

#include "app/WindowNumber.h"

#include <thread>

namespace {

// The window's device context, returned with ReleaseDC however the drawing ends.
class TWindowDC {
public:
    TWindowDC(IWin32& win32, HWND window)
        : FWin32(win32), FWindow(window), FHandle(win32.GetDC(window)) {}
    ~TWindowDC() {
        if (FHandle) FWin32.ReleaseDC(FWindow, FHandle);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Handle() const { return FHandle; }

private:
    IWin32& FWin32;
    HWND FWindow;
    HDC FHandle;
};

} // namespace

int RunPreviewMode(IWin32& win32, const std::string& windowNumber,
                   const TWindowExists& windowExists, const TResourceFinder& resources) {
    const HWND window = WindowFromNumber(windowNumber);

    // The caller may name its window before showing it. Waiting has a bound: a number that
    // names no window (or one destroyed meanwhile) would otherwise hold the process forever.
    while (!win32.IsWindowVisible(window)) {
        if (!windowExists(window)) return 0;
        std::this_thread::sleep_for(PreviewPollInterval);
    }

    TWindowDC dc(win32, window);
    if (!dc.Handle()) return 0; // the window went away between the test and here

    {
        TCanvas canvas;
        canvas.Handle = dc.Handle();
        TBitmap bitmap;
        bitmap.LoadFromResourceName(resources, "PREV_BITMAP");
        canvas.Draw(0, 0, bitmap);
    } // the canvas lets go of the device context before ReleaseDC
    return 0;
}
