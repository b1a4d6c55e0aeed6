#pragma once
// The real file system with failures switched on by the test: running as root, permission
// bits cannot make the store unwritable or a write fail, so the tests say so here.

#include "RegFileStore.h"

class TFaultyFileSystem : public TPosixFileSystem {
public:
    bool Writable = true;       // what IsWritable answers for every path
    int ReplacesLeft = -1;      // replacements that succeed before all fail; -1: no limit
    int Replaces = 0;           // replacements attempted

    bool IsWritable(const std::string& path) override
    {
        return Writable && TPosixFileSystem::IsWritable(path);
    }

    bool ReplaceFile(const std::string& path, const std::string& text) override
    {
        ++Replaces;
        if (ReplacesLeft == 0) {
            return false;
        }
        if (ReplacesLeft > 0) {
            --ReplacesLeft;
        }
        return TPosixFileSystem::ReplaceFile(path, text);
    }
};
