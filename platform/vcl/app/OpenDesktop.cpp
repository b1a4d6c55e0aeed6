#include "vcl/app/OpenDesktop.h"

#include "vcl/app/NullDesktop.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandSaverClaim.h"
#include "x11/SaverClaim.h"
#include "x11/X11Desktop.h"

#include <cstdlib>

namespace {

std::string NoVideoReason(const std::string& error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return "no X display: DISPLAY is not set";
    std::string reason = "cannot open the display";
    if (!error.empty()) reason += ": " + error;
    return reason;
}

// Where X11 was only the second choice, the first one's failure is the news.
std::string WaylandThenX11Reason(const std::string& waylandError, const char* socket,
                                 const std::string& x11Error) {
    std::string reason = "cannot open the display: " + waylandError;
    if (socket && *socket) reason += std::string(" (WAYLAND_DISPLAY=") + socket + ")";
    reason += ", nor X11";
    if (!x11Error.empty()) reason += ": " + x11Error;
    return reason;
}

template <class TClaim>
class THeldClaim final : public ISaverClaim {
public:
    template <class... Args>
    explicit THeldClaim(Args&&... args) : FClaim(std::forward<Args>(args)...) {}
    bool Held() const override { return FClaim.Held(); }

private:
    TClaim FClaim;
};

} // namespace

std::unique_ptr<ISaverClaim> ClaimSaverSession(TDisplayServer server,
                                               const std::optional<std::string>& lockPath) {
    if (server == TDisplayServer::Wayland)
        return std::make_unique<THeldClaim<TWaylandSaverClaim>>(lockPath.value_or(""));
    return std::make_unique<THeldClaim<TSaverClaim>>();
}

std::unique_ptr<IDesktop> OpenDesktop(TDisplayServerChoice choice, int wakeFd,
                                      const std::function<bool()>& stop) {
    std::string waylandError; // why the compositor WAYLAND_DISPLAY names was not had
    if (choice.Server == TDisplayServer::Wayland) {
        if (auto desktop = TWaylandDesktop::Open(waylandError, wakeFd, stop)) return desktop;
        // WAYLAND_DISPLAY names a compositor that does not answer: X11 may still.
        if (!choice.MayFallBackToX11 || (stop && stop()))
            return std::make_unique<TNullDesktop>(NoVideoReason(waylandError),
                                                  TDisplayServer::Wayland);
    }
    std::string x11Error;
    if (auto desktop = TX11Desktop::Open(x11Error, wakeFd)) return desktop;
    return std::make_unique<TNullDesktop>(
        waylandError.empty()
            ? NoVideoReason(x11Error)
            : WaylandThenX11Reason(waylandError, std::getenv("WAYLAND_DISPLAY"), x11Error),
        TDisplayServer::X11);
}
