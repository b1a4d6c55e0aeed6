#pragma once
// Settings named for one run (on the command line): laid over what was loaded, never
// stored. Each names a field and its 32-bit value as the store holds it (a Boolean as 0 or
// 1, the clock colour as a TColor).

#include "settings/SaverSettings.h"

#include <cstdint>
#include <vector>

struct TSettingOverride {
    TSettingField Field;
    int32_t Value;
    bool operator==(const TSettingOverride&) const = default;
};

using TSettingOverrides = std::vector<TSettingOverride>;

// Sets each named field in turn; a field named twice takes the later value.
void ApplySettingOverrides(const TSettingOverrides& overrides, SaverSettings& settings);
