#pragma once
// The six user settings and the two operations that move them between memory and the
// per-user store (Registry.h). Failures raise ERegistryException with the message the user
// sees; nothing is cached between calls.

#include "Colors.h"

#include <cstdint>
#include <functional>
#include <string>

struct SaverSettings {
    int32_t GullCount = 0;
    bool GammaCycleEnabled = false;
    int32_t LowerGamma = 0;
    TColor ClockColor = 0;
    bool ClockVisible = false;
    bool SoundEnabled = false;
};

// The fields in the order they are always read and written.
enum class TSettingField { GullCount, GammaCycleEnabled, LowerGamma, ClockColor, ClockVisible, SoundEnabled };

constexpr SaverSettings DefaultSettings{7, false, 50, 33023, true, true};

// Reads the stored values into settings one by one in the fixed order, calling
// onTakenOver(field) right after each field is set; stores and gives the defaults when no
// settings are stored. A damaged value stops the load there with the fields before it set.
void LoadSettings(SaverSettings& settings,
                  const std::function<void(TSettingField)>& onTakenOver = {});
SaverSettings LoadSettings();

// What a save did beyond writing the values.
struct TSaveReport {
    // Where a stored file that could not be read was moved (kept, never deleted) before the
    // new values were written; empty when there was none.
    std::string SetAsidePath;
};

// Writes all six values; silently stores nothing when the store cannot be opened. A stored
// file that cannot be read is first moved aside, and the report says where.
TSaveReport SaveSettings(const SaverSettings& settings);
