/*
 * Keeps a queue of scripted faults for each operation and a log of all calls, and hands out
 * wrappers that report to both. A wrapper calls Enter first; a result there replaces the real
 * call, an empty one lets it through. FObjects owns every wrapper until the driver ends, while the
 * two maps only find the live wrapper for an inner object, so the same object comes back as the
 * same pointer.
 */
#include "ddraw/fake/FaultyDisplay.h"

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/FaultyObjects.h"

#include <stdexcept>

namespace {

// Failed, and any value outside the enum, ends at DDERR_GENERIC.
HRESULT FaultResult(TFault fault) {
    switch (fault) {
    case TFault::Busy: return DDERR_WASSTILLDRAWING;
    case TFault::Lost: return DDERR_SURFACELOST;
    case TFault::Failed: break;
    }
    return DDERR_GENERIC;
}

} // namespace

TFaultyDisplayDriver::TFaultyDisplayDriver(IDisplayDriver& inner) : FInner(inner) {}

TFaultyDisplayDriver::~TFaultyDisplayDriver() = default;

HRESULT TFaultyDisplayDriver::DirectDrawCreate(GUID* driver, IDirectDraw** directDraw,
                                               IUnknown* outer) {
    if (auto fault = Enter("DirectDrawCreate", nullptr)) {
        if (directDraw) *directDraw = nullptr;
        return *fault;
    }
    IDirectDraw* inner = nullptr;
    // A null output pointer is passed on as null, so the inner driver gives its own answer to it.
    const HRESULT result = FInner.DirectDrawCreate(driver, directDraw ? &inner : nullptr, outer);
    if (directDraw) {
        *directDraw = nullptr;
        if (inner) {
            auto wrapper = std::make_unique<TFaultyDirectDraw>(*this, inner);
            *directDraw = wrapper.get();
            FObjects.push_back(std::move(wrapper));
        }
    }
    return result;
}

void TFaultyDisplayDriver::Script(const std::string& operation, TFault fault, int count) {
    ScriptResult(operation, FaultResult(fault), count);
}

void TFaultyDisplayDriver::ScriptResult(const std::string& operation, HRESULT result, int count) {
    // A count of 0 must not be queued: Enter removes a script only when it counts down to zero
    // from above, so this one would never end.
    if (count == 0) return;
    FScripts[operation].push_back(TScript{result, count, {}});
}

void TFaultyDisplayDriver::ScriptRaise(const std::string& operation, const std::string& message,
                                       int count) {
    if (count == 0) return;
    // The result is not used while the message has text, because Enter then throws instead of
    // returning.
    FScripts[operation].push_back(TScript{DDERR_GENERIC, count, message});
}

void TFaultyDisplayDriver::ClearScripts() { FScripts.clear(); }

int TFaultyDisplayDriver::Calls(const std::string& operation) const {
    const auto it = FCalls.find(operation);
    return it == FCalls.end() ? 0 : it->second;
}

void TFaultyDisplayDriver::ResetCalls() {
    FCalls.clear();
    FLog.clear();
}

bool TFaultyDisplayDriver::LoseSurface(IDirectDrawSurface* surface) {
    // A wrapper past its final Release unwraps to null, the cast gives null too, and the answer is
    // false.
    auto* loss = dynamic_cast<ISurfaceLoss*>(Unwrap(surface));
    if (!loss) return false;
    loss->LoseMemory();
    return true;
}

void TFaultyDisplayDriver::Count(const char* operation, const void* object) {
    ++FCalls[operation];
    FLog.push_back(TDisplayCall{operation, object});
}

std::optional<HRESULT> TFaultyDisplayDriver::Enter(const char* operation, const void* object) {
    Count(operation, object);
    const auto it = FScripts.find(std::string_view(operation));
    if (it == FScripts.end() || it->second.empty()) return std::nullopt;
    TScript& script = it->second.front();
    // Result and message are copied first, because pop_front destroys the script they come from.
    // With Busy queued for 2 calls and then Lost for 1, the calls answer busy, busy, lost, and the
    // fourth goes through.
    const HRESULT result = script.Result;
    const std::string raise = script.Raise;
    if (script.Remaining > 0 && --script.Remaining == 0) it->second.pop_front();
    if (!raise.empty()) throw std::runtime_error(raise);
    return result;
}

IDirectDrawSurface* TFaultyDisplayDriver::WrapSurface(IDirectDrawSurface* inner) {
    if (!inner) return nullptr;
    if (const auto it = FSurfaces.find(inner); it != FSurfaces.end()) return it->second;
    auto wrapper = std::make_unique<TFaultySurface>(*this, inner);
    TFaultySurface* made = wrapper.get();
    FObjects.push_back(std::move(wrapper));
    FSurfaces[inner] = made;
    return made;
}

IDirectDrawGammaControl* TFaultyDisplayDriver::WrapGammaControl(IDirectDrawGammaControl* inner) {
    if (!inner) return nullptr;
    if (const auto it = FGammaControls.find(inner); it != FGammaControls.end()) return it->second;
    auto wrapper = std::make_unique<TFaultyGammaControl>(*this, inner);
    TFaultyGammaControl* made = wrapper.get();
    FObjects.push_back(std::move(wrapper));
    FGammaControls[inner] = made;
    return made;
}

IDirectDrawSurface* TFaultyDisplayDriver::Unwrap(IDirectDrawSurface* surface) {
    // Null and surfaces that are not wrapped come back unchanged.
    if (auto* wrapper = dynamic_cast<TFaultySurface*>(surface)) return wrapper->Inner();
    return surface;
}

// Must run when an inner object's count reaches zero: a later object may get the same address and
// would otherwise be given the old, dead wrapper. The wrapper itself stays in FObjects, so
// pointers to it remain valid.
void TFaultyDisplayDriver::Forget(const void* inner) {
    FSurfaces.erase(inner);
    FGammaControls.erase(inner);
}
