#include "wayland/WaylandSaverClaim.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TWaylandSaverClaim::TWaylandSaverClaim(const std::string& lockPath) {
    if (lockPath.empty()) return;
    // Close-on-exec: a program started from here must not keep the claim alive.
    FDescriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FDescriptor < 0) return;
    if (flock(FDescriptor, LOCK_EX | LOCK_NB) != 0) {
        FHeld = errno != EWOULDBLOCK;
        close(FDescriptor);
        FDescriptor = -1;
    }
}

TWaylandSaverClaim::~TWaylandSaverClaim() {
    if (FDescriptor >= 0) close(FDescriptor);
}
