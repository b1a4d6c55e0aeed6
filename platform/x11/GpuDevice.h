#pragma once
// Whether the machine has a GPU at all, told from its device files without loading a GL
// driver: asking GL itself maps Mesa and LLVM (about 50 MB) for the rest of the run, only to
// learn on a machine without a GPU that GL is a software rasterizer.

#include <filesystem>

// True when devices (normally /dev) holds a DRM render node (dri/renderD*), through which
// every Mesa GPU driver renders, or the device of a driver that renders without one
// (nvidia0, nvidia1...).
bool HasGpuDevice(const std::filesystem::path& devices);
