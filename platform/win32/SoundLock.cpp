#include "win32/SoundLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool TSoundLock::Acquire() {
    if (Held()) return true;
    if (FPath.empty()) return false;
    // Close-on-exec: a program started from here must not keep the lock alive.
    const int descriptor = open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return false;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        close(descriptor);
        return false;
    }
    FDescriptor = descriptor;
    return true;
}

void TSoundLock::Release() {
    if (!Held()) return;
    close(FDescriptor); // the lock goes with the last descriptor of the open file
    FDescriptor = -1;
}
