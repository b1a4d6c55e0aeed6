#pragma once
// One standalone saver per Wayland session. There is no selection to own there, so the
// first saver holds an exclusive flock on a file in the user's runtime folder named after
// the compositor's socket (WaylandSaverLockPath); a second one finds it locked and ends at
// once. The kernel drops the lock when its holder ends, however it ends. The holder writes
// its pid into the file, so that the session's saver can be found and ended (HolderPid).

#include <optional>
#include <string>
#include <sys/types.h>

class TWaylandSaverClaim {
public:
    explicit TWaylandSaverClaim(const std::string& lockPath);
    ~TWaylandSaverClaim();
    TWaylandSaverClaim(const TWaylandSaverClaim&) = delete;
    TWaylandSaverClaim& operator=(const TWaylandSaverClaim&) = delete;

    // False only when another process holds the lock: a file that cannot be made (no
    // runtime folder) claims nothing and stops nobody.
    bool Held() const { return FHeld; }

    // The pid of the saver that holds the lock at lockPath: the pid the file names, and only
    // while the lock is taken and that process has the file open (a pid written by a saver
    // that has ended, and since reused, names nobody). nullopt when no saver holds it.
    static std::optional<pid_t> HolderPid(const std::string& lockPath);

private:
    int FDescriptor = -1;
    bool FHeld = true;
};
