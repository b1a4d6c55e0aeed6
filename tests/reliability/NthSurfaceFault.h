#pragma once
// Makes the n-th CreateSurface fail, counting from 1 over every DirectDraw object the
// driver makes. TFaultyDisplayDriver scripts an operation's next calls, but start-up asks for
// six surfaces in one go (the flip chain, then the five pictures), so reaching the third of
// them needs a count of its own. Sits between TFaultyDisplayDriver and the display.

#include "ddraw/DDraw.h"

#include <memory>
#include <vector>

class TNthSurfaceFault final : public IDisplayDriver {
public:
    explicit TNthSurfaceFault(IDisplayDriver& inner) : FInner(inner) {}

    // CreateSurface calls number first .. first + count - 1 answer result (count < 0: every
    // call from first on).
    void FailFrom(int first, HRESULT result, int count) {
        FFirst = first;
        FResult = result;
        FCount = count;
    }
    int Calls() const { return FCalls; }

    HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) override {
        IDirectDraw* inner = nullptr;
        const HRESULT result =
            FInner.DirectDrawCreate(driver, directDraw ? &inner : nullptr, outer);
        if (directDraw) {
            *directDraw = nullptr;
            if (inner) {
                FObjects.push_back(std::make_unique<TDirectDraw>(*this, inner));
                *directDraw = FObjects.back().get();
            }
        }
        return result;
    }

private:
    // Passes every call on; only CreateSurface is counted.
    class TDirectDraw final : public IDirectDraw {
    public:
        TDirectDraw(TNthSurfaceFault& owner, IDirectDraw* inner) : FOwner(owner), FInner(inner) {}
        ~TDirectDraw() override = default;

        HRESULT QueryInterface(const GUID& iid, void** object) override {
            return FInner->QueryInterface(iid, object);
        }
        ULONG AddRef() override { return FInner->AddRef(); }
        ULONG Release() override { return FInner->Release(); }
        HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
            return FInner->SetCooperativeLevel(window, flags);
        }
        HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override {
            return FInner->SetDisplayMode(width, height, bitsPerPixel);
        }
        HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                              IUnknown* outer) override {
            const int call = ++FOwner.FCalls;
            const bool faulted = FOwner.FFirst > 0 && call >= FOwner.FFirst &&
                                 (FOwner.FCount < 0 || call < FOwner.FFirst + FOwner.FCount);
            if (faulted) {
                if (surface) *surface = nullptr;
                return FOwner.FResult;
            }
            return FInner->CreateSurface(desc, surface, outer);
        }
        HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override {
            return FInner->GetCaps(driverCaps, emulationCaps);
        }

    private:
        TNthSurfaceFault& FOwner;
        IDirectDraw* FInner;
    };

    IDisplayDriver& FInner;
    std::vector<std::unique_ptr<TDirectDraw>> FObjects;
    int FFirst = 0;
    HRESULT FResult = DD_OK;
    int FCount = 0;
    int FCalls = 0;
};
