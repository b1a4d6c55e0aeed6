/*
 * Forwards calls to the display underneath, going by way of the driver, which logs each call and
 * may answer a scripted fault first. Surfaces from CreateSurface and GetAttachedSurface are
 * wrapped on the way out, and the surfaces given to BltFast and Flip are unwrapped on the way in,
 * so the caller and the inner display each see their own kind. The reference count is the inner
 * object's own. When it reaches zero the wrapper stays behind with FInner null and answers later
 * calls itself.
 */
#include "ddraw/fake/FaultyObjects.h"

// The pattern of every wrapped call: count it, answer a scripted fault if there is one,
// refuse calls on an object whose final Release went through, else pass the call on.
#define FAULTY_ENTER(operation)                                                                    \
    if (auto fault = FDriver.Enter(operation, this)) return *fault;                                \
    if (!FInner) return DDERR_SURFACELOST

// DirectDraw object

HRESULT TFaultyDirectDraw::QueryInterface(const GUID& iid, void** object) {
    // Cleared before FAULTY_ENTER, which may return or raise: the caller then finds null and not
    // an old pointer.
    if (object) *object = nullptr;
    FAULTY_ENTER("QueryInterface");
    return FInner->QueryInterface(iid, object);
}

// Goes around FAULTY_ENTER because the result is a count, not an HRESULT that could carry a fault;
// after the final Release it answers 0.
ULONG TFaultyDirectDraw::AddRef() {
    FDriver.Count("AddRef", this);
    return FInner ? FInner->AddRef() : 0;
}

ULONG TFaultyDirectDraw::Release() {
    // Counted before FInner is looked at, so a Release too many still shows in the call log
    // although it reaches nothing.
    FDriver.Count("Release", this);
    if (!FInner) return 0;
    const ULONG left = FInner->Release();
    // Forget is not called here, unlike in the other two wrappers: the driver's lookup tables list
    // surfaces and gamma controls only.
    if (left == 0) FInner = nullptr;
    return left;
}

HRESULT TFaultyDirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    FAULTY_ENTER("SetCooperativeLevel");
    return FInner->SetCooperativeLevel(window, flags);
}

HRESULT TFaultyDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    FAULTY_ENTER("SetDisplayMode");
    return FInner->SetDisplayMode(width, height, bitsPerPixel);
}

HRESULT TFaultyDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                                         IUnknown* outer) {
    if (surface) *surface = nullptr;
    FAULTY_ENTER("CreateSurface");
    IDirectDrawSurface* inner = nullptr;
    // A null surface argument is passed on as null, so the inner display judges the caller's
    // mistake itself.
    const HRESULT result = FInner->CreateSurface(desc, surface ? &inner : nullptr, outer);
    // Done whatever the result was: after a failure that left inner null, WrapSurface is given
    // null.
    if (surface) *surface = FDriver.WrapSurface(inner);
    return result;
}

HRESULT TFaultyDirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    FAULTY_ENTER("GetCaps");
    return FInner->GetCaps(driverCaps, emulationCaps);
}

// Surface

HRESULT TFaultySurface::QueryInterface(const GUID& iid, void** object) {
    if (object) *object = nullptr;
    FAULTY_ENTER("QueryInterface");
    const HRESULT result = FInner->QueryInterface(iid, object);
    // Depends on the clearing above: if the inner call fails without writing to object, the
    // pointer is still null and nothing is wrapped.
    if (object && *object && iid == IID_IDirectDrawGammaControl)
        *object = FDriver.WrapGammaControl(static_cast<IDirectDrawGammaControl*>(*object));
    return result;
}

ULONG TFaultySurface::AddRef() {
    FDriver.Count("AddRef", this);
    return FInner ? FInner->AddRef() : 0;
}

ULONG TFaultySurface::Release() {
    FDriver.Count("Release", this);
    if (!FInner) return 0;
    IDirectDrawSurface* inner = FInner;
    const ULONG left = inner->Release();
    if (left == 0) {
        // The inner object may already be destroyed here, so its address serves only as a key and
        // must not be followed.
        FDriver.Forget(inner);
        FInner = nullptr;
    }
    return left;
}

HRESULT TFaultySurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) {
    if (surface) *surface = nullptr;
    FAULTY_ENTER("GetAttachedSurface");
    IDirectDrawSurface* inner = nullptr;
    const HRESULT result = FInner->GetAttachedSurface(caps, surface ? &inner : nullptr);
    if (surface) *surface = FDriver.WrapSurface(inner);
    return result;
}

HRESULT TFaultySurface::BltFast(int32_t x, int32_t y, IDirectDrawSurface* source, RECT* sourceRect,
                                DWORD flags) {
    FAULTY_ENTER("BltFast");
    // The inner display knows nothing of wrappers, so it has to be given its own surface as the
    // source.
    return FInner->BltFast(x, y, TFaultyDisplayDriver::Unwrap(source), sourceRect, flags);
}

HRESULT TFaultySurface::Flip(IDirectDrawSurface* target, DWORD flags) {
    FAULTY_ENTER("Flip");
    // DirectDraw allows a null target, so Unwrap may be given null here.
    return FInner->Flip(TFaultyDisplayDriver::Unwrap(target), flags);
}

HRESULT TFaultySurface::GetFlipStatus(DWORD flags) {
    FAULTY_ENTER("GetFlipStatus");
    return FInner->GetFlipStatus(flags);
}

HRESULT TFaultySurface::IsLost() {
    FAULTY_ENTER("IsLost");
    return FInner->IsLost();
}

HRESULT TFaultySurface::Restore() {
    FAULTY_ENTER("Restore");
    return FInner->Restore();
}

HRESULT TFaultySurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) {
    // On a fault desc is left as the caller filled it, so it holds no pixel pointer to draw
    // through.
    FAULTY_ENTER("Lock");
    return FInner->Lock(rect, desc, flags, event);
}

HRESULT TFaultySurface::Unlock(void* rect) {
    FAULTY_ENTER("Unlock");
    return FInner->Unlock(rect);
}

HRESULT TFaultySurface::GetDC(HDC* dc) {
    if (dc) *dc = nullptr;
    FAULTY_ENTER("GetDC");
    return FInner->GetDC(dc);
}

HRESULT TFaultySurface::ReleaseDC(HDC dc) {
    FAULTY_ENTER("ReleaseDC");
    return FInner->ReleaseDC(dc);
}

HRESULT TFaultySurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    FAULTY_ENTER("SetColorKey");
    return FInner->SetColorKey(flags, key);
}

// Gamma control

HRESULT TFaultyGammaControl::QueryInterface(const GUID& iid, void** object) {
    if (object) *object = nullptr;
    FAULTY_ENTER("QueryInterface");
    const HRESULT result = FInner->QueryInterface(iid, object);
    // Asking a gamma control for its own interface also gives a wrapper, so calls through the new
    // pointer are still counted and can still be made to fail.
    if (object && *object && iid == IID_IDirectDrawGammaControl)
        *object = FDriver.WrapGammaControl(static_cast<IDirectDrawGammaControl*>(*object));
    return result;
}

ULONG TFaultyGammaControl::AddRef() {
    FDriver.Count("AddRef", this);
    return FInner ? FInner->AddRef() : 0;
}

ULONG TFaultyGammaControl::Release() {
    FDriver.Count("Release", this);
    if (!FInner) return 0;
    IDirectDrawGammaControl* inner = FInner;
    const ULONG left = inner->Release();
    // Same order as for a surface: the driver drops the address, then the wrapper lets go of it.
    if (left == 0) {
        FDriver.Forget(inner);
        FInner = nullptr;
    }
    return left;
}

HRESULT TFaultyGammaControl::GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) {
    FAULTY_ENTER("GetGammaRamp");
    return FInner->GetGammaRamp(flags, ramp);
}

HRESULT TFaultyGammaControl::SetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) {
    FAULTY_ENTER("SetGammaRamp");
    return FInner->SetGammaRamp(flags, ramp);
}
