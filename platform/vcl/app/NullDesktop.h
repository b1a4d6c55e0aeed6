#pragma once
// The desktop where there is no display: no window is ever made, and the one line naming why
// is kept for whoever asks. SDL's queue still serves the timers.

#include "vcl/app/Desktop.h"

class TNullDesktop final : public IDesktop {
public:
    TNullDesktop(std::string reason, TDisplayServer server)
        : FReason(std::move(reason)), FServer(server) {}
    bool Video() const override { return false; }
    const std::string& NoVideoReason() const override { return FReason; }
    TDisplayServer Server() const override { return FServer; }
    std::string UnavailableReason() override { return FReason.empty() ? "no display" : FReason; }
    std::unique_ptr<IDesktopWindows> Cover(const TCoverRequest&) override { return nullptr; }
    void DispatchEvents(int timeoutMs, IDesktopEvents& events) override;
    void DispatchPending(IDesktopEvents& events) override;
    bool HandlesAreOwn() const override { return false; }

private:
    std::string FReason;
    TDisplayServer FServer;
};
