/*
 * Creates DirectDraw objects inside one store that the driver owns, after asking the factory
 * whether a display is available.
 */
#include "ddraw/SoftwareDisplay.h"

#include "ddraw/SoftwareDirectDraw.h"

#include <cstdio>
#include <string>

TSoftwareDisplayDriver::TSoftwareDisplayDriver(IPresenterFactory& factory)
    : FFactory(factory), FStore(std::make_unique<TObjectStore>()) {}

// Defined here because the header only declares TObjectStore, and unique_ptr needs the full type
// to delete it.
TSoftwareDisplayDriver::~TSoftwareDisplayDriver() = default;

HRESULT TSoftwareDisplayDriver::DirectDrawCreate(GUID* driver, IDirectDraw** directDraw,
                                                 IUnknown* outer) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (driver) return DDERR_INVALIDPARAMS; // only the active display exists
    if (outer) return CLASS_E_NOAGGREGATION;
    // Asked on each call, so a display that appears later can still be used.
    const std::string reason = FFactory.DisplayUnavailableReason();
    if (!reason.empty()) {
        std::fprintf(stderr, "ostrelle: no display to show the saver on: %s\n", reason.c_str());
        return DDERR_NODIRECTDRAWHW;
    }
    *directDraw = FStore->Make<TSoftwareDirectDraw>(*FStore, FFactory);
    return DD_OK;
}

size_t TSoftwareDisplayDriver::ObjectCount() const { return FStore->Count(); }
