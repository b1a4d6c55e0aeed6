#pragma once
// The right to play the sea sound, held by one process of the user at a time: an exclusive
// flock on a file. The kernel drops the lock when the process ends, however it ends (a
// SIGKILL too), so a saver started later can take it over.

#include <string>

class TSoundLock {
public:
    explicit TSoundLock(std::string path) : FPath(std::move(path)) {}
    ~TSoundLock() { Release(); }
    TSoundLock(const TSoundLock&) = delete;
    TSoundLock& operator=(const TSoundLock&) = delete;

    // True when this process holds the lock now (taken here or before); false when another
    // process holds it or the file cannot be opened. Never waits.
    bool Acquire();
    void Release();
    bool Held() const { return FDescriptor >= 0; }

private:
    std::string FPath;
    int FDescriptor = -1;
};
