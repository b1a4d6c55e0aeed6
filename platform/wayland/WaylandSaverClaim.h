#pragma once
// One standalone saver per Wayland session. There is no selection to own there, so the
// first saver holds an exclusive flock on a file in the user's runtime folder named after
// the compositor's socket (WaylandSaverLockPath); a second one finds it locked and ends at
// once. The kernel drops the lock when its holder ends, however it ends.

#include <string>

class TWaylandSaverClaim {
public:
    explicit TWaylandSaverClaim(const std::string& lockPath);
    ~TWaylandSaverClaim();
    TWaylandSaverClaim(const TWaylandSaverClaim&) = delete;
    TWaylandSaverClaim& operator=(const TWaylandSaverClaim&) = delete;

    // False only when another process holds the lock: a file that cannot be made (no
    // runtime folder) claims nothing and stops nobody.
    bool Held() const { return FHeld; }

private:
    int FDescriptor = -1;
    bool FHeld = true;
};
