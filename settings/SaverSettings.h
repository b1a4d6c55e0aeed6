#pragma once
// The six user settings and the two operations that move them between memory and the
// per-user store (Registry.h). Failures raise ERegistryException with the message the user
// sees; nothing is cached between calls.

#include "vcl/core/Colors.h"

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
enum class TSettingField {
    GullCount,
    GammaCycleEnabled,
    LowerGamma,
    ClockColor,
    ClockVisible,
    SoundEnabled
};

// How a value is stored: a REG_DWORD either way, a Boolean as 0 or 1.
enum class TSettingKind { Integer, Boolean };

// One setting: the value's name in the store, its kind, its default as stored, and the
// member it fills (Whole for an Integer, Flag for a Boolean).
struct TSettingRow {
    TSettingField Field;
    const char* ValueName;
    TSettingKind Kind;
    int32_t Default;
    int32_t SaverSettings::*Whole = nullptr;
    bool SaverSettings::*Flag = nullptr;
};

// Orange: red 255, green 128, blue 0 (TColor keeps red in the low byte).
inline constexpr TColor DefaultClockColor = 0x000080FF;

// The six settings in the fixed order: loading, the first-run defaults, saving, the command
// line's overrides and the Setup dialog all walk this table.
inline constexpr TSettingRow SettingTable[] = {
    {TSettingField::GullCount, "NumSeaGull", TSettingKind::Integer, 7, &SaverSettings::GullCount},
    {TSettingField::GammaCycleEnabled, "GammaCycle", TSettingKind::Boolean, 0, nullptr,
     &SaverSettings::GammaCycleEnabled},
    {TSettingField::LowerGamma, "SetGamma", TSettingKind::Integer, 50, &SaverSettings::LowerGamma},
    {TSettingField::ClockColor, "ColorClock", TSettingKind::Integer, DefaultClockColor,
     &SaverSettings::ClockColor},
    {TSettingField::ClockVisible, "ShowClock", TSettingKind::Boolean, 1, nullptr,
     &SaverSettings::ClockVisible},
    {TSettingField::SoundEnabled, "PlaySound", TSettingKind::Boolean, 1, nullptr,
     &SaverSettings::SoundEnabled},
};

constexpr bool TableInFieldOrder() {
    int index = 0;
    for (const TSettingRow& row : SettingTable) {
        if (int(row.Field) != index++) return false;
        const bool whole = row.Whole != nullptr && row.Flag == nullptr;
        const bool flag = row.Flag != nullptr && row.Whole == nullptr;
        if (row.Kind == TSettingKind::Integer ? !whole : !flag) return false;
    }
    return index == int(TSettingField::SoundEnabled) + 1;
}
static_assert(TableInFieldOrder(),
              "one row per field, in the fields' order, with the member its kind fills");

// The row of a field.
constexpr const TSettingRow& SettingRow(TSettingField field) {
    for (const TSettingRow& row : SettingTable)
        if (row.Field == field) return row;
    return SettingTable[0]; // not reached: every field has its row
}

// A field's value as the store holds it, and setting a field from such a value.
constexpr int32_t StoredValue(const SaverSettings& settings, const TSettingRow& row) {
    return row.Kind == TSettingKind::Boolean ? int32_t(settings.*row.Flag) : settings.*row.Whole;
}
constexpr void SetStoredValue(SaverSettings& settings, const TSettingRow& row, int32_t value) {
    if (row.Kind == TSettingKind::Boolean)
        settings.*row.Flag = value != 0;
    else
        settings.*row.Whole = value;
}

constexpr SaverSettings DefaultsOfTable() {
    SaverSettings settings;
    for (const TSettingRow& row : SettingTable) SetStoredValue(settings, row, row.Default);
    return settings;
}

constexpr SaverSettings DefaultSettings = DefaultsOfTable();

// Reads the stored values into settings one by one in the fixed order, calling
// onTakenOver(field) right after each field is set; stores and gives the defaults when no
// settings are stored (the key and all six values in one replace, or nothing when that
// fails, silently). A damaged value stops the load there with the fields before it set.
void LoadSettings(SaverSettings& settings,
                  const std::function<void(TSettingField)>& onTakenOver = {});
SaverSettings LoadSettings();

// What a save did beyond writing the values.
struct TSaveReport {
    // Where a stored file that could not be read was moved (kept, never deleted) before the
    // new values were written; empty when there was none.
    std::string SetAsidePath;
};

// Writes all six values. A stored file that cannot be read is first moved aside, and the
// report says where. A save that creates the key stores it with its six values at once or not
// at all, and a save that cannot open the store at all stores nothing; both raise "Failed to
// set data for 'NumSeaGull'".
TSaveReport SaveSettings(const SaverSettings& settings);
