#pragma once
// A full disk for the settings store, at the level of the system calls: this test program
// defines write() and fsync() itself, so the store's own code (the temporary file, its
// writes, its fsync, the rename) runs unchanged while the test decides when the disk is
// full. Only descriptors open on a file whose path starts with the armed prefix are
// touched; everything else goes straight to the kernel.

#include <string>

namespace DiskFaults {

struct TFullDisk {
    // Files whose path starts with this are on the "full" disk; empty: nothing is.
    std::string PathPrefix;
    // Bytes that still fit, over all writes to such files; < 0: no limit. A write that does
    // not fit writes what fits and the next one fails with ENOSPC, as a filling disk does.
    long BytesLeft = -1;
    // fsync of such a file fails with ENOSPC (delayed allocation reports the full disk here).
    bool FsyncFails = false;
};

// Arms the fault until Disarm (or the next Arm).
void Arm(const TFullDisk& disk);
void Disarm();
// Writes and fsyncs refused since the last Arm.
int Refusals();

} // namespace DiskFaults
