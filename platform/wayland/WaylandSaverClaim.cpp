#include "wayland/WaylandSaverClaim.h"

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether process pid has a descriptor open on the file with this device and inode.
bool HasFileOpen(pid_t pid, dev_t device, ino_t inode) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(folder.c_str());
    if (!descriptors) return false;
    bool found = false;
    while (const dirent* entry = readdir(descriptors)) {
        struct stat info {};
        if (entry->d_name[0] == '.') continue;
        if (stat((folder + "/" + entry->d_name).c_str(), &info) == 0 && info.st_dev == device &&
            info.st_ino == inode) {
            found = true;
            break;
        }
    }
    closedir(descriptors);
    return found;
}

} // namespace

TWaylandSaverClaim::TWaylandSaverClaim(const std::string& lockPath) {
    if (lockPath.empty()) return;
    // Close-on-exec: a program started from here must not keep the claim alive.
    FDescriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FDescriptor < 0) return;
    if (flock(FDescriptor, LOCK_EX | LOCK_NB) != 0) {
        FHeld = errno != EWOULDBLOCK;
        close(FDescriptor);
        FDescriptor = -1;
        return;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(FDescriptor, 0) == 0) {
        const ssize_t ignored = pwrite(FDescriptor, pid.data(), pid.size(), 0);
        (void)ignored; // without the note the saver still runs; only --stop cannot find it
    }
}

TWaylandSaverClaim::~TWaylandSaverClaim() {
    if (FDescriptor >= 0) close(FDescriptor);
}

std::optional<pid_t> TWaylandSaverClaim::HolderPid(const std::string& lockPath) {
    if (lockPath.empty()) return std::nullopt;
    const int descriptor = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return std::nullopt;
    std::optional<pid_t> holder;
    struct stat info {};
    char text[32] = {};
    const ssize_t length = pread(descriptor, text, sizeof text - 1, 0);
    // Locked by someone: taking a shared lock fails while the saver holds its exclusive one.
    const bool locked = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    pid_t pid = 0;
    if (locked && length > 0 && fstat(descriptor, &info) == 0 &&
        std::from_chars(text, text + length, pid).ec == std::errc() && pid > 0 &&
        HasFileOpen(pid, info.st_dev, info.st_ino))
        holder = pid;
    close(descriptor);
    return holder;
}
