#pragma once
// The display in CPU memory: DirectDraw objects whose surfaces are plain pixel blocks in the
// 800 x 600 x 24 mode, a two-buffer flip chain whose every new front buffer goes to a
// presenter (an SDL window, or nothing), and a gamma ramp applied by that presenter only.
//
// Lifetimes follow the DirectDraw rules the saver relies on: the DirectDraw object owns
// every surface made from it, and its final Release ends them all; the flip chain ends with
// the primary's final Release. An ended surface that a caller still holds stays in memory
// in a dead state (every call answers DDERR_SURFACELOST) until its own final Release or
// until the driver goes, so a late call never reaches freed memory. The driver must
// therefore outlive every object it made.

#include "ddraw/DDraw.h"
#include "ddraw/Presenter.h"

#include <cstddef>
#include <memory>

class TObjectStore;

class TSoftwareDisplayDriver final : public IDisplayDriver {
public:
    explicit TSoftwareDisplayDriver(IPresenterFactory& factory);
    ~TSoftwareDisplayDriver() override;
    TSoftwareDisplayDriver(const TSoftwareDisplayDriver&) = delete;
    TSoftwareDisplayDriver& operator=(const TSoftwareDisplayDriver&) = delete;

    // Only the active display (driver null) and no aggregation. Fails with
    // DDERR_NODIRECTDRAWHW, after one line on stderr, when the factory has no display.
    HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) override;

    // DirectDraw objects, surfaces and gamma controls still in memory, ended ones included.
    size_t ObjectCount() const;

private:
    IPresenterFactory& FFactory;
    std::unique_ptr<TObjectStore> FStore;
};

// Lets a test (through TFaultyDisplayDriver) take a surface's memory away, as another
// program taking the display would: the surface answers DDERR_SURFACELOST until Restore,
// which brings the memory back without its content. For a flip chain both buffers go.
class ISurfaceLoss {
public:
    virtual ~ISurfaceLoss() = default;
    virtual void LoseMemory() = 0;
};

// The display mode the software display offers, and its pixel layout.
namespace SoftwareDisplay {
constexpr DWORD ModeWidth = 800;
constexpr DWORD ModeHeight = 600;
constexpr DWORD ModeBitsPerPixel = 24;
// Largest side of a surface; larger requests fail with DDERR_INVALIDPARAMS.
constexpr DWORD MaxSurfaceSide = 16384;
} // namespace SoftwareDisplay
