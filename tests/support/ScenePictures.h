#pragma once
// The scene's pictures for the benchmarks: the real assets when they exist, otherwise
// stand-ins of the same sizes and kinds with enough detail to cost what real ones do.

#include <cstdint>
#include <string>
#include <vector>

namespace Fixtures {

// A JFIF stream of the given size: assets/scene/<asset> when present.
std::vector<uint8_t> SceneJpeg(const std::string& asset, int32_t width, int32_t height);
// A 24-bit bitmap file whose top-left colour is the key and which holds it in about
// keyedShare of its pixels: assets/scene/<asset> when present.
std::vector<uint8_t> SceneBitmap(const std::string& asset, int32_t width, int32_t height,
                                 uint32_t key, double keyedShare);

} // namespace Fixtures
