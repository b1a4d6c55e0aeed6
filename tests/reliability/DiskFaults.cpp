/*
 * Each replacement call locks the mutex, matches the descriptor's path against the armed prefix,
 * then refuses with ENOSPC or goes on to the kernel. The byte budget and refusal count change
 * under that lock, which is released before the kernel call.
 */
#include "tests/reliability/DiskFaults.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex Guard;
bool Armed = false;
DiskFaults::TFullDisk Disk;
int RefusalCount = 0;

std::string PathOf(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    // readlink adds no terminator, so n sets the length; a failure gives an empty path, which
    // matches no armed prefix.
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// The caller must hold Guard.
bool OnFullDisk(int fd) {
    return Armed && !Disk.PathPrefix.empty() && PathOf(fd).rfind(Disk.PathPrefix, 0) == 0;
}

} // namespace

namespace DiskFaults {

void Arm(const TFullDisk& disk) {
    std::lock_guard lock(Guard);
    Disk = disk;
    Armed = true;
    RefusalCount = 0;
}

void Disarm() {
    std::lock_guard lock(Guard);
    // RefusalCount stays readable after disarming.
    Armed = false;
}

int Refusals() {
    std::lock_guard lock(Guard);
    return RefusalCount;
}

} // namespace DiskFaults

// The program's own write and fsync: every call in this program (the store's included)
// lands here first.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    {
        std::lock_guard lock(Guard);
        if (OnFullDisk(fd) && Disk.BytesLeft >= 0) {
            if (Disk.BytesLeft == 0 && count > 0) {
                ++RefusalCount;
                errno = ENOSPC;
                return -1;
            }
            // With 10 bytes left, a 16-byte write passes on 10 and the next is refused.
            if (long(count) > Disk.BytesLeft) count = size_t(Disk.BytesLeft);
            Disk.BytesLeft -= long(count);
        }
    }
    // Calling write here would recurse into this definition.
    return ::syscall(SYS_write, fd, buffer, count);
}

extern "C" int fsync(int fd) {
    {
        std::lock_guard lock(Guard);
        if (OnFullDisk(fd) && Disk.FsyncFails) {
            ++RefusalCount;
            errno = ENOSPC;
            return -1;
        }
    }
    return int(::syscall(SYS_fsync, fd));
}
