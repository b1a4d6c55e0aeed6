/*
 * Works only from the parsed options, the override list and two folder names, and opens no lock
 * file itself.
 */
#include "app/SoundRule.h"

#include <utility>

bool InDaemonWindow(const TSaverOptions& options, bool daemonWindowVariable) {
    return daemonWindowVariable || options.Root || options.WindowId.has_value();
}

bool SilentUnlessAsked(const TSaverOptions& options, bool daemonWindowVariable) {
    return InDaemonWindow(options, daemonWindowVariable) || options.Wallpaper;
}

void SilenceSoundUnlessAsked(TSettingOverrides& overrides) {
    // The caller's entries keep their order behind the added one; an empty list becomes that
    // single entry.
    TSettingOverrides silenced;
    silenced.reserve(overrides.size() + 1);
    silenced.push_back({TSettingField::SoundEnabled, 0});
    silenced.insert(silenced.end(), overrides.begin(), overrides.end());
    overrides = std::move(silenced);
}

std::string SoundLockPath(const char* runtimeFolder, const std::string& settingsFolder) {
    // A null, empty or relative runtimeFolder falls through to the settings folder.
    if (runtimeFolder && runtimeFolder[0] == '/')
        return std::string(runtimeFolder) + "/ostrelle-sound.lock";
    if (!settingsFolder.empty()) return settingsFolder + "/sound.lock";
    return {};
}
