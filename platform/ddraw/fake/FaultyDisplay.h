#pragma once
// A display driver that wraps another one, and every object it hands out, to make chosen
// calls fail: a test scripts "the next N calls of BltFast answer busy", runs the code under
// test, and reads how often each operation was called and in which order.
//
// Operation names are the method names: DirectDrawCreate, SetCooperativeLevel,
// SetDisplayMode, CreateSurface, GetCaps, GetAttachedSurface, BltFast, Flip, IsLost,
// Restore, Lock, Unlock, GetDC, ReleaseDC, SetColorKey, QueryInterface, GetGammaRamp,
// SetGammaRamp, AddRef, Release. AddRef and Release are counted but never fail.
// The wrappers live as long as the driver; it must outlive every object it handed out.

#include "ddraw/DDraw.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

enum class TFault { Busy, Lost, Failed }; // DDERR_WASSTILLDRAWING, DDERR_SURFACELOST, DDERR_GENERIC

struct TDisplayCall {
    std::string Operation;
    const void* Object = nullptr; // the wrapped object the call was made on (null: the driver)
};

class TFaultyObject;
class TFaultySurface;
class TFaultyGammaControl;

class TFaultyDisplayDriver final : public IDisplayDriver {
public:
    explicit TFaultyDisplayDriver(IDisplayDriver& inner);
    ~TFaultyDisplayDriver() override;
    TFaultyDisplayDriver(const TFaultyDisplayDriver&) = delete;
    TFaultyDisplayDriver& operator=(const TFaultyDisplayDriver&) = delete;

    HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) override;

    // The next count calls of the operation answer the fault without reaching the display
    // underneath; count < 0: every call from now on. Scripts of one operation run in the
    // order they were given.
    void Script(const std::string& operation, TFault fault, int count = 1);
    void ScriptResult(const std::string& operation, HRESULT result, int count = 1);
    // The next count calls raise std::runtime_error(message) instead of answering, as a
    // class library call made inside the operation would.
    void ScriptRaise(const std::string& operation, const std::string& message, int count = 1);
    void ClearScripts();

    // Calls made so far, faulted ones included.
    int Calls(const std::string& operation) const;
    int TotalCalls() const { return int(FLog.size()); }
    const std::vector<TDisplayCall>& CallLog() const { return FLog; }
    void ResetCalls();

    // Takes a wrapped surface's memory away in the display underneath (see ISurfaceLoss);
    // false when that display cannot.
    bool LoseSurface(IDirectDrawSurface* surface);

    // For the wrappers.
    std::optional<HRESULT> Enter(const char* operation, const void* object);
    void Count(const char* operation, const void* object);
    IDirectDrawSurface* WrapSurface(IDirectDrawSurface* inner);
    IDirectDrawGammaControl* WrapGammaControl(IDirectDrawGammaControl* inner);
    static IDirectDrawSurface* Unwrap(IDirectDrawSurface* surface);
    void Forget(const void* inner);

private:
    struct TScript {
        HRESULT Result;
        int Remaining;     // < 0: without end
        std::string Raise; // not empty: the call raises this instead
    };

    IDisplayDriver& FInner;
    std::map<std::string, std::deque<TScript>, std::less<>> FScripts;
    std::map<std::string, int, std::less<>> FCalls;
    std::vector<TDisplayCall> FLog;
    std::vector<std::unique_ptr<TFaultyObject>> FObjects;
    std::unordered_map<const void*, TFaultySurface*> FSurfaces;
    std::unordered_map<const void*, TFaultyGammaControl*> FGammaControls;
};
