#include "SettingOverrides.h"

void ApplySettingOverrides(const TSettingOverrides& overrides, SaverSettings& settings) {
    for (const TSettingOverride& item : overrides) {
        switch (item.Field) {
        case TSettingField::GullCount: settings.GullCount = item.Value; break;
        case TSettingField::GammaCycleEnabled: settings.GammaCycleEnabled = item.Value != 0; break;
        case TSettingField::LowerGamma: settings.LowerGamma = item.Value; break;
        case TSettingField::ClockColor: settings.ClockColor = item.Value; break;
        case TSettingField::ClockVisible: settings.ClockVisible = item.Value != 0; break;
        case TSettingField::SoundEnabled: settings.SoundEnabled = item.Value != 0; break;
        }
    }
}
