#pragma once
// LoadSettings and SaveSettings over a given registry store, so that tests can run them on a
// store whose file system fails on purpose. The public functions use the current user's.

#include "settings/SaverSettings.h"
#include "vcl/core/RegFileStore.h"

// The current user's store of this program: its folder in the user's configuration folder.
inline constexpr const char* SettingsFolderName = "ostrelle";

// The key below HKEY_CURRENT_USER that holds the six values.
inline constexpr const char* SettingsKey = "SOFTWARE\\Brenlow\\Ostrelle\\Setup";

void LoadSettingsFrom(const TRegFileStore& store, SaverSettings& settings,
                      const std::function<void(TSettingField)>& onTakenOver = {});
TSaveReport SaveSettingsTo(const TRegFileStore& store, const SaverSettings& settings);
