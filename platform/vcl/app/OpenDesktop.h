#pragma once
// The desktop of the display server chosen (ChooseDisplayServer): the one place that knows
// every backend. Never null: where none answers, the null desktop names why in one line.

#include "vcl/app/Desktop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// wakeFd: an eventfd the wait also ends on; stop: a signal came, give up connecting.
std::unique_ptr<IDesktop> OpenDesktop(TDisplayServerChoice choice, int wakeFd,
                                      const std::function<bool()>& stop);

// One standalone saver per session, held while the claim lives; taken before the desktop is
// opened, so that a second saver ends before it connects.
class ISaverClaim {
public:
    virtual ~ISaverClaim() = default;
    // False only when another saver holds the session.
    virtual bool Held() const = 0;
};
// The claim of the server's session: X11's selections, or on Wayland the lock at lockPath
// (WaylandSaverLockPath; none claims nothing).
std::unique_ptr<ISaverClaim> ClaimSaverSession(TDisplayServer server,
                                               const std::optional<std::string>& lockPath);
