#pragma once
// The display API the saver composes its frames with: a DirectDraw object that owns
// surfaces, a two-buffer flip chain on the primary surface, fast rectangle copies with a
// source colour key, device contexts on surfaces, and a gamma control. Our own
// implementation is a CPU-memory one (SoftwareDisplay.h) that hands each flipped frame to a
// presenter; FaultyDisplay.h wraps any implementation to make calls fail on demand.

#include "base/WinTypes.h"
#include "gdi/Gdi.h"

#include <cstdint>

// Result codes.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_SURFACELOST = HRESULT(0x887601C2u);
constexpr HRESULT DDERR_WASSTILLDRAWING = HRESULT(0x8876021Cu);
constexpr HRESULT DDERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = HRESULT(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDRECT = HRESULT(0x88760096u);
constexpr HRESULT DDERR_NOTFOUND = HRESULT(0x887600FFu);
constexpr HRESULT DDERR_NODIRECTDRAWHW = HRESULT(0x88760253u);
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x887601E6u);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = HRESULT(0x887600E1u);
constexpr HRESULT DDERR_INVALIDMODE = HRESULT(0x88760078u);
constexpr HRESULT DDERR_IMPLICITLYCREATED = HRESULT(0x887602E0u);
constexpr HRESULT DDERR_SURFACEBUSY = HRESULT(0x887601AEu);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = HRESULT(0x88760234u);
constexpr HRESULT DDERR_NOTFLIPPABLE = HRESULT(0x88760246u);
constexpr HRESULT DDERR_NODC = HRESULT(0x8876024Au);
constexpr HRESULT DDERR_DCALREADYCREATED = HRESULT(0x8876026Cu);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = HRESULT(0x88760091u);
constexpr HRESULT DDERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// Surface description flags and capabilities.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_CKSRCBLT = 0x10000;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;

constexpr DWORD DDPF_RGB = 0x40;

// Copy flags.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x2;
constexpr DWORD DDBLTFAST_WAIT = 0x10;

constexpr DWORD DDFLIP_WAIT = 0x1;
// GetFlipStatus: may a flip be done now?
constexpr DWORD DDGFS_CANFLIP = 0x1;

constexpr DWORD DDCKEY_COLORSPACE = 0x1;
constexpr DWORD DDCKEY_SRCBLT = 0x8;

constexpr DWORD DDCAPS_BLT = 0x40;
constexpr DWORD DDCAPS_COLORKEY = 0x00400000;
constexpr DWORD DDCAPS2_PRIMARYGAMMA = 0x00020000;
constexpr DWORD DDCKEYCAPS_SRCBLT = 0x00000200;

// SetGammaRamp: apply the system's calibration (there is none here; the flag is accepted).
constexpr DWORD DDSGR_CALIBRATE = 0x1;

// The sizes callers put in dwSize, whatever the records' in-memory size is here.
constexpr DWORD DDSURFACEDESC_SIZE = 108;
constexpr DWORD DDCAPS_SIZE = 380;

struct DDSCAPS {
    DWORD dwCaps = 0;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue = 0;
    DWORD dwColorSpaceHighValue = 0;
};

struct DDPIXELFORMAT {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwFourCC = 0;
    DWORD dwRGBBitCount = 0;
    DWORD dwRBitMask = 0;
    DWORD dwGBitMask = 0;
    DWORD dwBBitMask = 0;
    DWORD dwRGBAlphaBitMask = 0;
};

struct DDSURFACEDESC {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    int32_t lPitch = 0;
    DWORD dwBackBufferCount = 0;
    DWORD dwRefreshRate = 0;
    DWORD dwAlphaBitDepth = 0;
    DWORD dwReserved = 0;
    void* lpSurface = nullptr;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDCAPS {
    DWORD dwSize = 0;
    DWORD dwCaps = 0;
    DWORD dwCaps2 = 0;
    DWORD dwCKeyCaps = 0;
    DWORD dwFXCaps = 0;
    DWORD dwFXAlphaCaps = 0;
    DWORD dwPalCaps = 0;
    DWORD dwSVCaps = 0;
    DWORD dwVidMemTotal = 0;
    DWORD dwVidMemFree = 0;
};

struct DDGAMMARAMP {
    WORD red[256] = {};
    WORD green[256] = {};
    WORD blue[256] = {};
};

// {69C11C3E-B46B-11D1-AD7A-00C04FC29B4E}
constexpr GUID IID_IDirectDrawGammaControl = {
    0x69C11C3E, 0xB46B, 0x11D1, {0xAD, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x9B, 0x4E}};

using ULONG = uint32_t;

// Reference counted like COM objects: Release() drops one reference; the object goes at 0.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDirectDrawSurface : public IUnknown {
public:
    virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) = 0;
    virtual HRESULT BltFast(int32_t x, int32_t y, IDirectDrawSurface* source, RECT* sourceRect,
                            DWORD flags) = 0;
    virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
    // DDGFS_CANFLIP on the primary: DD_OK when a flip now would be shown,
    // DDERR_WASSTILLDRAWING while its output wants no frame (nothing of it can be seen).
    virtual HRESULT GetFlipStatus(DWORD flags) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) = 0;
    virtual HRESULT Unlock(void* rect) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
};

class IDirectDrawGammaControl : public IUnknown {
public:
    virtual HRESULT GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) = 0;
    virtual HRESULT SetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) = 0;
};

class IDirectDraw : public IUnknown {
public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                                  IUnknown* outer) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
};

// Where DirectDraw objects come from. The saver and the Setup dialog are handed one; the
// program's start picks the software display with a real presenter, tests pick a null
// presenter or wrap it in the fault-injecting one.
class IDisplayDriver {
public:
    virtual ~IDisplayDriver() = default;
    virtual HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) = 0;
};
