/*
 * Declares one wrapper class per DirectDraw interface, each pairing a reference to the driver with
 * a plain pointer to the inner object. Callers hold the wrappers through the DirectDraw
 * interfaces, while the driver owns them through TFaultyObject. Release therefore ends the inner
 * object but does not delete the wrapper, and a call made too late still meets a live object.
 */
#pragma once
// The wrappers TFaultyDisplayDriver puts around each object of the display underneath.
// Each call is counted and may answer a scripted fault; otherwise it goes through, with
// surfaces passed in unwrapped and surfaces handed out wrapped.

#include "ddraw/fake/FaultyDisplay.h"

// Gives the wrappers, whose interfaces differ, one base with a virtual destructor, so the driver
// can keep and delete them all in a single list.
class TFaultyObject {
public:
    virtual ~TFaultyObject() = default;
};

class TFaultyDirectDraw final : public IDirectDraw, public TFaultyObject {
public:
    // Adds no reference: the wrapper stands for the one the inner call handed out, and no
    // destructor here releases it.
    TFaultyDirectDraw(TFaultyDisplayDriver& driver, IDirectDraw* inner)
        : FDriver(driver), FInner(inner) {}

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                          IUnknown* outer) override;
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;

private:
    // Used even when FInner is null, since late calls are counted too; hence the driver must
    // outlive use of the wrapper.
    TFaultyDisplayDriver& FDriver;
    IDirectDraw* FInner; // null after its final Release
};

class TFaultySurface final : public IDirectDrawSurface, public TFaultyObject {
public:
    TFaultySurface(TFaultyDisplayDriver& driver, IDirectDrawSurface* inner)
        : FDriver(driver), FInner(inner) {}
    // Null once the final Release went through; the pointer is lent without an added reference.
    IDirectDrawSurface* Inner() const { return FInner; }

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override;
    HRESULT BltFast(int32_t x, int32_t y, IDirectDrawSurface* source, RECT* sourceRect,
                    DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT GetFlipStatus(DWORD flags) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) override;
    HRESULT Unlock(void* rect) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;

private:
    TFaultyDisplayDriver& FDriver;
    // Cleared by Release when the inner count reaches 0, so a null here marks a dead surface.
    IDirectDrawSurface* FInner;
};

class TFaultyGammaControl final : public IDirectDrawGammaControl, public TFaultyObject {
public:
    TFaultyGammaControl(TFaultyDisplayDriver& driver, IDirectDrawGammaControl* inner)
        : FDriver(driver), FInner(inner) {}

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) override;
    HRESULT SetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) override;

private:
    TFaultyDisplayDriver& FDriver;
    // Follows the same rule as a surface's pointer: valid until Release sees a count of 0, then
    // null.
    IDirectDrawGammaControl* FInner;
};
