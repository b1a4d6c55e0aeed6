#pragma once
// The real file system with failures switched on by the test: running as root, permission
// bits cannot make the store unwritable or a write fail, so the tests say so here.

#include "vcl/core/RegFileStore.h"

#include <functional>
#include <string>

class TFaultyFileSystem : public TPosixFileSystem {
public:
    bool Writable = true;                // what IsWritable answers for every path
    std::string ReadOnlyUnder;           // paths starting with this are not writable ("" for none)
    std::function<void()> BeforeLock;    // runs as a writer asks for the lock (another's save)
    std::function<void()> BeforeReplace; // runs as a writer holding the lock replaces the file
    int LockRequests = 0;                // times the writers' lock was asked for
    int ReplacesLeft = -1;               // replacements that succeed before all fail; -1: no limit
    int Replaces = 0;                    // replacements attempted

    bool IsWritable(const std::string& path) override {
        if (!ReadOnlyUnder.empty() && path.rfind(ReadOnlyUnder, 0) == 0) {
            return false;
        }
        return Writable && TPosixFileSystem::IsWritable(path);
    }

    std::unique_ptr<TLock> LockExclusive(const std::string& lockPath) override {
        ++LockRequests;
        if (BeforeLock) {
            const auto hook = std::move(BeforeLock);
            BeforeLock = nullptr;
            hook();
        }
        return TPosixFileSystem::LockExclusive(lockPath);
    }

    bool ReplaceFile(const std::string& path, const std::string& text) override {
        ++Replaces;
        if (BeforeReplace) {
            const auto hook = std::move(BeforeReplace);
            BeforeReplace = nullptr;
            hook();
        }
        if (ReplacesLeft == 0) {
            return false;
        }
        if (ReplacesLeft > 0) {
            --ReplacesLeft;
        }
        return TPosixFileSystem::ReplaceFile(path, text);
    }
};
