#include "settings/SaverSettings.h"

#include "settings/SettingsStore.h"
#include "vcl/core/Registry.h"

namespace {

void TakenOver(const std::function<void(TSettingField)>& onTakenOver, TSettingField field) {
    if (onTakenOver) {
        onTakenOver(field);
    }
}

void PrepareRegistry(TRegistry& registry) {
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.SetAccess(KEY_ALL_ACCESS);
}

// Each field is set before the next value is read, so a failing value leaves the fields
// before it loaded and the rest as the caller had them.
void ReadStored(TRegistry& registry, SaverSettings& settings,
                const std::function<void(TSettingField)>& onTakenOver) {
    for (const TSettingRow& row : SettingTable) {
        const int32_t value = row.Kind == TSettingKind::Boolean
                                  ? int32_t(registry.ReadBool(row.ValueName))
                                  : registry.ReadInteger(row.ValueName);
        SetStoredValue(settings, row, value);
        TakenOver(onTakenOver, row.Field);
    }
}

void WriteAll(TRegistry& registry, const SaverSettings& settings) {
    for (const TSettingRow& row : SettingTable) {
        const int32_t value = StoredValue(settings, row);
        if (row.Kind == TSettingKind::Boolean) {
            registry.WriteBool(row.ValueName, value != 0);
        } else {
            registry.WriteInteger(row.ValueName, value);
        }
    }
}

} // namespace

void LoadSettingsFrom(const TRegFileStore& store, SaverSettings& settings,
                      const std::function<void(TSettingField)>& onTakenOver) {
    TRegistry registry(store);
    PrepareRegistry(registry);
    if (registry.OpenKey(SettingsKey, false)) {
        ReadStored(registry, settings, onTakenOver);
        registry.CloseKey();
        return;
    }

    for (const TSettingRow& row : SettingTable) {
        SetStoredValue(settings, row, row.Default);
        TakenOver(onTakenOver, row.Field);
    }

    if (registry.OpenKey(SettingsKey, true)) {
        if (!registry.KeyCreated()) {
            // Another process (a Save in Setup) stored settings while this one waited for
            // the lock: they stand, and they are what the caller gets.
            ReadStored(registry, settings, onTakenOver);
            registry.CloseKey();
            return;
        }
        // The key and its six values reach the file together at CloseKey. When that fails
        // nothing is stored, the file stays as it was, and this run goes on with the
        // defaults; the next start tries again.
        try {
            WriteAll(registry, DefaultSettings);
            registry.CloseKey();
        } catch (const ERegistryException&) {
        }
    }
}

TSaveReport SaveSettingsTo(const TRegFileStore& store, const SaverSettings& settings) {
    TSaveReport report;
    TRegistry registry(store);
    PrepareRegistry(registry);
    if (!registry.OpenKey(SettingsKey, true)) {
        // A file that cannot be read is kept under another name, so that the user's choice
        // is stored and nothing of theirs is lost.
        if (store.IsDamaged()) {
            report.SetAsidePath = store.SetAsideDamaged();
        }
        if (report.SetAsidePath.empty() || !registry.OpenKey(SettingsKey, true)) {
            // Nothing could be stored (the writers' lock not had, the folder refused): the
            // Save says so as a failed write does, instead of passing for a stored one.
            throw ERegistryException("Failed to set data for '" +
                                     std::string(SettingTable[0].ValueName) + "'");
        }
    }
    WriteAll(registry, settings);
    registry.CloseKey();
    return report;
}

void LoadSettings(SaverSettings& settings, const std::function<void(TSettingField)>& onTakenOver) {
    LoadSettingsFrom(TRegFileStore::ForCurrentUser(SettingsFolderName), settings, onTakenOver);
}

SaverSettings LoadSettings() {
    SaverSettings settings;
    LoadSettings(settings);
    return settings;
}

TSaveReport SaveSettings(const SaverSettings& settings) {
    return SaveSettingsTo(TRegFileStore::ForCurrentUser(SettingsFolderName), settings);
}
