#include "tests/fuzz/FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "\n%s: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

uint32_t TouchAll(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (const uint8_t b : bytes) sum = sum * 31u + b;
    // An empty barrier that claims to read sum keeps the loop.
    __asm__ volatile("" : : "r"(sum) : "memory");
    return sum;
}

} // namespace FuzzSupport
