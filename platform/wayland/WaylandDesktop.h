#pragma once
// The Wayland desktop: our own client (WaylandClient) for the outputs and the keys, one
// full-screen toplevel per output (WaylandOutputWindow) drawn into through shared-memory
// buffers (WaylandSurface); SDL's video is never started, its queue only serves the timers.

#include "vcl/app/Desktop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWaylandClient;
class TWaylandDesktopWindows;

class TWaylandDesktop final : public IDesktop {
public:
    // Connects to the compositor WAYLAND_DISPLAY names; the wait also ends on wakeFd (an
    // eventfd another thread writes to after posting to SDL's queue). Null, with error set,
    // when the compositor does not answer or stop says so.
    static std::unique_ptr<TWaylandDesktop> Open(std::string& error, int wakeFd,
                                                 const std::function<bool()>& stop);
    ~TWaylandDesktop() override;

    bool Video() const override { return true; }
    const std::string& NoVideoReason() const override { return FNoReason; }
    TDisplayServer Server() const override { return TDisplayServer::Wayland; }
    std::string UnavailableReason() override;
    std::unique_ptr<IDesktopWindows> Cover(const TCoverRequest& request) override;
    void DispatchEvents(int timeoutMs, IDesktopEvents& events) override;
    void DispatchPending(IDesktopEvents& events) override;
    bool HandlesAreOwn() const override { return true; }

    TWaylandClient& Client() const { return *FClient; }
    void Register(TWaylandDesktopWindows* windows) { FWindows.push_back(windows); }
    void Unregister(TWaylandDesktopWindows* windows);

private:
    TWaylandDesktop(std::unique_ptr<TWaylandClient> client, int wakeFd);
    // What the compositor's last events changed: the outputs, a window closed.
    void TellChanges(IDesktopEvents& events);

    std::unique_ptr<TWaylandClient> FClient;
    int FWakeFd;
    std::string FNoReason;
    std::vector<TWaylandDesktopWindows*> FWindows;
    IDesktopEvents* FEvents = nullptr; // while dispatching: where the keys go
    uint64_t FOutputChanges = 0;       // the client's count last told of
};
