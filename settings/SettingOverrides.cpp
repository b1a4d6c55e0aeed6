/*
 * Writes through each field's table row, so any nonzero Boolean value becomes true.
 */
#include "settings/SettingOverrides.h"

void ApplySettingOverrides(const TSettingOverrides& overrides, SaverSettings& settings) {
    for (const TSettingOverride& item : overrides)
        SetStoredValue(settings, SettingRow(item.Field), item.Value);
}
