#pragma once
// The index that ostrelle_rc generates at build time: one entry per embedded resource.

#include <cstddef>
#include <cstdint>
#include <span>

struct TResourceEntry {
    const char* Name;
    const char* Type;
    const uint8_t* Data;
    size_t Size;
};

std::span<const TResourceEntry> EmbeddedResources();
