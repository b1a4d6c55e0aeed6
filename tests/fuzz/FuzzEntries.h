#pragma once
// One entry per parser of outside input. Each takes the bytes the way the program meets
// them and runs them through the same steps the program does (parse, decode, read every
// pixel or sample), so the libFuzzer wrappers and the corpus replay test share one code
// path. An entry returns 0; a broken promise of the parser (a result that contradicts its
// header) stops the process with a message, so that the fuzzer records the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

int FuzzRegFile(const uint8_t* data, size_t size);
int FuzzBmp(const uint8_t* data, size_t size);
int FuzzJpeg(const uint8_t* data, size_t size);
int FuzzFormPicture(const uint8_t* data, size_t size);
int FuzzWave(const uint8_t* data, size_t size);

namespace FuzzSupport {

// Prints what was broken and aborts (libFuzzer then writes the input to crash-<sha1>).
[[noreturn]] void Fail(const char* target, const std::string& what);

inline void Check(bool condition, const char* target, const char* what) {
    if (!condition) Fail(target, what);
}

// A sum over every byte, so each byte is really read (and checked by the address
// sanitizer) and the work cannot be optimised away.
uint32_t TouchAll(std::span<const uint8_t> bytes);

} // namespace FuzzSupport
