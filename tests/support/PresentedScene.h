#pragma once
// The saver's own scene (its pictures, ten gulls, the clock, the frame rate figure, the
// gamma pulse) ticking on the software display, each frame presented twice onto surfaces in
// memory: once as the saver presents it (only what changed is converted and sent) and once
// redrawn whole. Tests compare the two bit for bit; benchmarks count the pixels sent against
// the pixels that really change on each surface.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/pixels/FrameFit.h"
#include "ddraw/sdl/SdlPresenter.h"
#include "scene/SaverScene.h"
#include "settings/SaverSettings.h"
#include "win32/Win32.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

// One window's worth of output: its size and fit, shown both ways.
struct TTwinOutput {
    int32_t Width = 800;
    int32_t Height = 600;
    TFrameFitMode Fit = TFrameFitMode::Letterbox;
};

// How the saver's way is run: benchmarks set it beside the way it replaced.
struct TTwinOptions {
    bool WholeToo = true;    // also redraw each frame whole (off: the saver's way alone)
    bool Compared = false;   // find the changes by comparing frames, not from the drawing
    int32_t WholeEvery = 0;  // and send every so many frames whole (0: never)
    int32_t BlockPixels = 0; // block by block, blocks this big, as onto X11's shared image
};

class TTwinPresenterFactory final : public IPresenterFactory {
public:
    explicit TTwinPresenterFactory(std::vector<TTwinOutput> outputs, TTwinOptions options = {});
    ~TTwinPresenterFactory() override;
    TTwinPresenterFactory(const TTwinPresenterFactory&) = delete;
    TTwinPresenterFactory& operator=(const TTwinPresenterFactory&) = delete;

    std::string DisplayUnavailableReason() override { return {}; }
    std::unique_ptr<IPresenter> CreatePresenter(HWND window, std::string& error) override;

    size_t Count() const { return FOutputs.size(); }
    const TTwinOutput& Output(size_t i) const { return FOutputs[i]; }
    // What the saver's way shows (only what it sent reaches it), and the whole redraw.
    SDL_Surface* Damaged(size_t i) const { return FDamaged[i]; }
    SDL_Surface* Whole(size_t i) const { return FWhole[i]; }
    // The first row and column where output i's two surfaces differ; false when none does.
    bool FirstDifference(size_t i, int32_t& x, int32_t& y) const;
    // Pixels the saver's way sent to output i so far, and pixels of its whole picture that
    // differed from the frame before, summed over the frames since the first.
    int64_t SentPixels(size_t i) const;
    int64_t ChangedPixels(size_t i) const { return FChanged[i]; }
    int32_t Frames() const { return FFrames; }

private:
    class TTwinPresenter;
    void Presented();

    std::vector<TTwinOutput> FOutputs;
    TTwinOptions FOptions;
    std::vector<SDL_Surface*> FDrawn;   // the saver's way draws here,
    std::vector<SDL_Surface*> FDamaged; // and what it sends shows here
    std::vector<SDL_Surface*> FWhole;
    std::vector<std::vector<uint32_t>> FPrevious; // each whole picture as last presented
    std::vector<int64_t> FChanged;
    std::vector<int64_t> FSentAtFirst;
    // One presenter per output, the saver's way and the whole way.
    std::vector<TSdlPresenter*> FDamagedPresenters;
    int32_t FFrames = 0;
};

// The clock moves 50 ms per tick, its seconds with it; everything else is inert.
class TTickingWin32 final : public IWin32 {
public:
    int MessageBoxA(HWND, const char*, const char*, UINT) override { return IDOK; }
    int ShowCursor(BOOL) override { return 0; }
    BOOL SystemParametersInfoA(UINT, UINT, void*, UINT) override { return TRUE; }
    BOOL IsWindowVisible(HWND) override { return TRUE; }
    HDC GetDC(HWND) override { return nullptr; }
    int ReleaseDC(HWND, HDC) override { return 0; }
    BOOL PlaySoundA(const char*, HMODULE, DWORD) override { return TRUE; }
    DWORD timeGetTime() override { return FNow += 50; }
    void GetLocalTime(SYSTEMTIME* time) override;
    BOOL GetVersionExA(OSVERSIONINFOA*) override { return FALSE; }
    HMODULE LoadLibraryA(const char*) override { return nullptr; }
    FARPROC GetProcAddress(HMODULE, const char*) override { return nullptr; }
    BOOL FreeLibrary(HMODULE) override { return TRUE; }
    HINSTANCE ShellExecuteA(HWND, const char*, const char*, const char*, const char*,
                            int) override {
        return 0;
    }

private:
    DWORD FNow = 0;
};

// The scene on the program's own pictures, started as the saver starts it.
class TPresentedScene final : private ISaverHost {
public:
    TPresentedScene(IPresenterFactory& presenters, const SaverSettings& settings);
    ~TPresentedScene();
    TPresentedScene(const TPresentedScene&) = delete;
    TPresentedScene& operator=(const TPresentedScene&) = delete;

    // The display, the five pictures, the first values; false when any of it failed.
    bool Start(bool showFrameRate);
    void Tick() { FScene.Timer1Timer(); }
    TSaverScene& Scene() { return FScene; }
    int Quits() const { return FQuits; }

private:
    HWND DisplayWindowHandle() override { return 1; }
    void ShutdownAndQuit() override;
    bool Load(TPictureSlot slot, const char* name, bool keyed);

    TSoftwareDisplayDriver FDriver;
    TTickingWin32 FWin32;
    SaverSettings FSettings;
    TSaverScene FScene;
    std::vector<std::unique_ptr<class TPicture>> FPictures;
    int FQuits = 0;
};
