#pragma once
// One standalone saver per display. The first one owns the X selections
// "_OSTRELLE_SAVER_S<screen>" of every screen of the display on a connection of its own; a
// second one finds one of them owned and ends at once. The server gives the selection up when its
// owner's connection closes, so a saver that was killed leaves no claim behind. The owner
// window carries the saver's pid and host name (_NET_WM_PID, WM_CLIENT_MACHINE), so that the
// display's saver can be found and ended (HolderPid).

#include <optional>
#include <sys/types.h>

struct _XDisplay;

class TSaverClaim {
public:
    // Claims the display DISPLAY names.
    TSaverClaim();
    ~TSaverClaim();
    TSaverClaim(const TSaverClaim&) = delete;
    TSaverClaim& operator=(const TSaverClaim&) = delete;

    // False only when another saver holds the display. Without a display there is nothing
    // to claim, and the saver's own start-up says what is missing.
    bool Held() const { return FHeld; }

    // The pid of the saver that holds the display DISPLAY names, when it runs on this host;
    // nullopt when none does, it runs elsewhere, or there is no display.
    static std::optional<pid_t> HolderPid();

private:
    _XDisplay* FDisplay = nullptr;
    bool FHeld = true;
};
