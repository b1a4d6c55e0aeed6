#pragma once
// The X11 desktop: SDL's X11 video driver for the windows and their events, RandR for the
// monitors of every screen (MonitorWatch), the X keyboard grab, visibility and DPMS for the
// frames wanted, and a daemon's window adopted in place of our own.

#include "vcl/app/Desktop.h"

#include <string>
#include <vector>

class TX11DesktopWindows;

class TX11Desktop final : public IDesktop {
public:
    // Starts SDL's video on X11; null, with error set to SDL's word, when it cannot. The wait
    // also ends on wakeFd (an eventfd another thread writes to after posting to SDL's queue).
    static std::unique_ptr<TX11Desktop> Open(std::string& error, int wakeFd);

    bool Video() const override { return true; }
    const std::string& NoVideoReason() const override { return FNoReason; }
    TDisplayServer Server() const override { return TDisplayServer::X11; }
    std::string UnavailableReason() override;
    std::unique_ptr<IDesktopWindows> Cover(const TCoverRequest& request) override;
    void DispatchEvents(int timeoutMs, IDesktopEvents& events) override;
    void DispatchPending(IDesktopEvents& events) override;
    bool HandlesAreOwn() const override { return false; }
    bool SdlMayStop() const override;

    // For the window sets this desktop made, while they live.
    void Register(TX11DesktopWindows* windows) { FWindows.push_back(windows); }
    void Unregister(TX11DesktopWindows* windows);

private:
    explicit TX11Desktop(int wakeFd) : FWakeFd(wakeFd) {}
    // False when the application wants no more events handed out now.
    bool Dispatch(const SDL_Event& event, IDesktopEvents& events);
    // The native handle of an SDL window of ours; 0 for none.
    HWND HandleOfSdlWindow(uint32_t sdlWindowId) const;

    int FWakeFd;
    std::string FNoReason;
    std::vector<TX11DesktopWindows*> FWindows;
};
