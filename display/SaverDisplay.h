#pragma once
// The saver window's display: the DirectDraw object, the flip chain, the five picture
// surfaces and the operations that copy into the back buffer and flip it. TForm1 derives
// from it (through the scene), so these fields and operations are the saver window's own.

#include "DDraw.h"

class TPicture;

class TSaverDisplay {
public:
    explicit TSaverDisplay(IDisplayDriver& driver) : FDisplayDriver(driver) {}
    TSaverDisplay(const TSaverDisplay&) = delete;
    TSaverDisplay& operator=(const TSaverDisplay&) = delete;
    virtual ~TSaverDisplay();

    // Implemented by the saver window: its native handle (made on first request), and the
    // orderly end that releases everything and asks the application to quit.
    virtual HWND DisplayWindowHandle() = 0;
    virtual void ShutdownAndQuit() = 0;

    bool InitDisplay();
    HRESULT CreateFlipChain();
    void BlitImage(IDirectDrawSurface* surface, DWORD flags, int32_t x, int32_t y, int32_t width,
                   int32_t height);
    void BlitSprite(int32_t frame, int32_t frameHeight, IDirectDrawSurface* surface, DWORD flags,
                    int32_t x, int32_t y, int32_t width, int32_t height);
    void FlipFrame();

    bool LoadJpegSurface(IDirectDrawSurface*& field, TPicture& picture);
    bool LoadBitmapSurface(IDirectDrawSurface*& field, TPicture& picture);

    // Step 1 of the shutdown: releases FPrimary, FSkySurface, FSeaSurface, FStoneSurface,
    // FGammaControl and FDirectDraw in that order, each only if set, clearing each field.
    void ReleaseDisplayObjects();

protected:
    IDisplayDriver& FDisplayDriver;
    IDirectDraw* FDirectDraw = nullptr;
    IDirectDrawSurface* FPrimary = nullptr;
    IDirectDrawSurface* FBackBuffer = nullptr;
    IDirectDrawSurface* FSkySurface = nullptr;
    IDirectDrawSurface* FSeaSurface = nullptr;
    IDirectDrawSurface* FStoneSurface = nullptr;
    IDirectDrawSurface* FGullSurface = nullptr;
    IDirectDrawSurface* FSmallGullSurface = nullptr;
    IDirectDrawGammaControl* FGammaControl = nullptr;
};

// The surface's own pixel value for colour (or for its top-left pixel with CLR_INVALID);
// CLR_INVALID when the surface cannot be locked.
DWORD MatchSurfaceColor(IDirectDrawSurface* surface, COLORREF color);
HRESULT SetSurfaceColorKey(IDirectDrawSurface* surface, COLORREF color);
