// The libFuzzer entry point; FUZZ_ENTRY names the target's entry (FuzzEntries.h).
#include "tests/fuzz/FuzzEntries.h"

#ifndef FUZZ_ENTRY
#error "FUZZ_ENTRY must name the entry function"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FUZZ_ENTRY(data, size);
}
