#include "SaverSettings.h"

#include "Registry.h"
#include "SettingsStore.h"

namespace {

void TakenOver(const std::function<void(TSettingField)>& onTakenOver, TSettingField field)
{
    if (onTakenOver) {
        onTakenOver(field);
    }
}

void PrepareRegistry(TRegistry& registry)
{
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.SetAccess(KEY_ALL_ACCESS);
}

// Each field is set before the next value is read, so a failing value leaves the fields
// before it loaded and the rest as the caller had them.
void ReadStored(TRegistry& registry, SaverSettings& settings,
                const std::function<void(TSettingField)>& onTakenOver)
{
    settings.GullCount = registry.ReadInteger("NumSeaGull");
    TakenOver(onTakenOver, TSettingField::GullCount);
    settings.GammaCycleEnabled = registry.ReadBool("GammaCycle");
    TakenOver(onTakenOver, TSettingField::GammaCycleEnabled);
    settings.LowerGamma = registry.ReadInteger("SetGamma");
    TakenOver(onTakenOver, TSettingField::LowerGamma);
    settings.ClockColor = registry.ReadInteger("ColorClock");
    TakenOver(onTakenOver, TSettingField::ClockColor);
    settings.ClockVisible = registry.ReadBool("ShowClock");
    TakenOver(onTakenOver, TSettingField::ClockVisible);
    settings.SoundEnabled = registry.ReadBool("PlaySound");
    TakenOver(onTakenOver, TSettingField::SoundEnabled);
}

} // namespace

void LoadSettingsFrom(const TRegFileStore& store, SaverSettings& settings,
                      const std::function<void(TSettingField)>& onTakenOver)
{
    TRegistry registry(store);
    PrepareRegistry(registry);
    if (registry.OpenKey(SettingsKey, false)) {
        ReadStored(registry, settings, onTakenOver);
        registry.CloseKey();
        return;
    }

    settings.GullCount = DefaultSettings.GullCount;
    TakenOver(onTakenOver, TSettingField::GullCount);
    settings.GammaCycleEnabled = DefaultSettings.GammaCycleEnabled;
    TakenOver(onTakenOver, TSettingField::GammaCycleEnabled);
    settings.LowerGamma = DefaultSettings.LowerGamma;
    TakenOver(onTakenOver, TSettingField::LowerGamma);
    settings.ClockColor = DefaultSettings.ClockColor;
    TakenOver(onTakenOver, TSettingField::ClockColor);
    settings.ClockVisible = DefaultSettings.ClockVisible;
    TakenOver(onTakenOver, TSettingField::ClockVisible);
    settings.SoundEnabled = DefaultSettings.SoundEnabled;
    TakenOver(onTakenOver, TSettingField::SoundEnabled);

    if (registry.OpenKey(SettingsKey, true)) {
        if (!registry.KeyCreated()) {
            // Another process (a Save in Setup) stored settings while this one waited for
            // the lock: they stand, and they are what the caller gets.
            ReadStored(registry, settings, onTakenOver);
            registry.CloseKey();
            return;
        }
        registry.WriteInteger("NumSeaGull", DefaultSettings.GullCount);
        registry.WriteBool("GammaCycle", DefaultSettings.GammaCycleEnabled);
        registry.WriteInteger("SetGamma", DefaultSettings.LowerGamma);
        registry.WriteInteger("ColorClock", DefaultSettings.ClockColor);
        registry.WriteBool("ShowClock", DefaultSettings.ClockVisible);
        registry.WriteBool("PlaySound", DefaultSettings.SoundEnabled);
        registry.CloseKey();
    }
}

TSaveReport SaveSettingsTo(const TRegFileStore& store, const SaverSettings& settings)
{
    TSaveReport report;
    TRegistry registry(store);
    PrepareRegistry(registry);
    if (!registry.OpenKey(SettingsKey, true)) {
        // A file that cannot be read is kept under another name, so that the user's choice
        // is stored and nothing of theirs is lost.
        report.SetAsidePath = store.SetAsideDamaged();
        if (report.SetAsidePath.empty() || !registry.OpenKey(SettingsKey, true)) {
            return report;
        }
    }
    registry.WriteInteger("NumSeaGull", settings.GullCount);
    registry.WriteBool("GammaCycle", settings.GammaCycleEnabled);
    registry.WriteInteger("SetGamma", settings.LowerGamma);
    registry.WriteInteger("ColorClock", settings.ClockColor);
    registry.WriteBool("ShowClock", settings.ClockVisible);
    registry.WriteBool("PlaySound", settings.SoundEnabled);
    registry.CloseKey();
    return report;
}

void LoadSettings(SaverSettings& settings, const std::function<void(TSettingField)>& onTakenOver)
{
    LoadSettingsFrom(TRegFileStore::ForCurrentUser(SettingsFolderName), settings, onTakenOver);
}

SaverSettings LoadSettings()
{
    SaverSettings settings;
    LoadSettings(settings);
    return settings;
}

TSaveReport SaveSettings(const SaverSettings& settings)
{
    return SaveSettingsTo(TRegFileStore::ForCurrentUser(SettingsFolderName), settings);
}
