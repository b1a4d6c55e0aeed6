/*
 * Lets the tests compare and print settings records and build the exact text expected in the store
 * file. The record overload of StoredFile converts its fields and hands them to the numeric one,
 * so both give the same layout.
 */
#pragma once
// Comparing and printing settings, and the store file as a save of six values leaves it.

#include "settings/SaverSettings.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

// A new field must be added here as well, or tests would pass with it wrong.
inline bool operator==(const SaverSettings& a, const SaverSettings& b) {
    return a.GullCount == b.GullCount && a.GammaCycleEnabled == b.GammaCycleEnabled &&
           a.LowerGamma == b.LowerGamma && a.ClockColor == b.ClockColor &&
           a.ClockVisible == b.ClockVisible && a.SoundEnabled == b.SoundEnabled;
}

// GoogleTest finds this by argument type and uses it in failure messages.
inline void PrintTo(const SaverSettings& s, std::ostream* out) {
    *out << "{" << s.GullCount << ", " << s.GammaCycleEnabled << ", " << s.LowerGamma << ", "
         << s.ClockColor << ", " << s.ClockVisible << ", " << s.SoundEnabled << "}";
}

inline const std::string Section = "[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n";

// Takes raw numbers so that tests can also store values no record yields, such as 2 for a boolean.
inline std::string StoredFile(uint32_t gulls, uint32_t gamma, uint32_t lower, uint32_t color,
                              uint32_t clock, uint32_t sound) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "\"NumSeaGull\"=dword:%08x\n\"GammaCycle\"=dword:%08x\n\"SetGamma\"=dword:%08x\n"
                  "\"ColorClock\"=dword:%08x\n\"ShowClock\"=dword:%08x\n\"PlaySound\"=dword:%08x\n",
                  gulls, gamma, lower, color, clock, sound);
    return "REGEDIT4\n\n" + Section + text;
}

inline std::string StoredFile(const SaverSettings& s) {
    // The casts keep the bits, so -1 becomes ffffffff; booleans become 0 or 1.
    return StoredFile(uint32_t(s.GullCount), s.GammaCycleEnabled, uint32_t(s.LowerGamma),
                      uint32_t(s.ClockColor), s.ClockVisible, s.SoundEnabled);
}
